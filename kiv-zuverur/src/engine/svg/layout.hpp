// A circuit layout (`draw::layout`'s JSON) as the pictures read it. The
// reading is forgiving: a member of the wrong type reads as empty and a cell
// or an operation index that does not read is passed over, so any JSON value
// gives a picture. Only the first columns are drawn; the rest are counted,
// or, for a layout of the first columns alone, taken from its "column_count"
// and "item_count".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"

namespace kiv_zuverur::engine::svg {

// A picture draws at most this many columns and notes the rest.
inline constexpr std::size_t kMostColumnsDrawn = 400;

struct LaidCell {
  std::uint64_t qubit = 0;
  std::string label;  // as the layout gives it, condition mark included
};

struct LaidItem {
  std::vector<LaidCell> cells;
  bool joined = false;
  std::optional<std::uint64_t> op;
};

struct Laid {
  std::vector<std::vector<LaidItem>> columns;  // the drawn ones, left to right
  std::size_t column_count = 0;                // every column, drawn or not
  std::size_t item_count = 0;                  // the items of every column
  std::vector<std::string> legend;
  bool cut() const { return column_count > columns.size(); }
};

// A JSON number that is a non-negative whole number within 64 bits (a double
// only when whole), else none.
std::optional<std::uint64_t> whole_number(const json::Json& value);

Laid read_layout(const json::Json& layout);

}  // namespace kiv_zuverur::engine::svg
