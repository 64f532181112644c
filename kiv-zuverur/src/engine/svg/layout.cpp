#include "engine/svg/layout.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/svg/pieces.hpp"

namespace kiv_zuverur::engine::svg {

namespace {

// A cell is a list led by a qubit number and a label; any other entry gives
// none.
std::optional<LaidCell> cell_from(const json::Json& entry) {
  if (!entry.is_array() || entry.size() < 2) return std::nullopt;
  const auto qubit = whole_number(entry[0]);
  if (!qubit || !entry[1].is_string()) return std::nullopt;
  return LaidCell{*qubit, entry[1].get<std::string>()};
}

LaidItem item_from(const json::Json& entry) {
  LaidItem item;
  if (!entry.is_object()) return item;
  if (const json::Json* cells = json::member(entry, "cells"); cells != nullptr && cells->is_array()) {
    for (const json::Json& c : *cells) {
      if (auto cell = cell_from(c)) item.cells.push_back(std::move(*cell));
    }
  }
  item.joined = json::bool_member(entry, "joined").value_or(false);
  if (const json::Json* op = json::member(entry, "op")) item.op = whole_number(*op);
  return item;
}

}  // namespace

std::optional<std::uint64_t> whole_number(const json::Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    // 2^64 itself is past the range; every double below it that is whole fits.
    if (!(v >= 0) || v >= 18446744073709551616.0 || std::floor(v) != v) return std::nullopt;
    return static_cast<std::uint64_t>(v);
  }
  return std::nullopt;
}

Laid read_layout(const json::Json& layout) {
  Laid laid;
  laid.legend = texts(json::member(layout, "legend"));
  const json::Json* columns = json::member(layout, "columns");
  if (columns == nullptr || !columns->is_array()) return laid;
  laid.column_count = columns->size();
  for (const json::Json& column : *columns) {
    const bool drawn = laid.columns.size() < kMostColumnsDrawn;
    if (drawn) laid.columns.emplace_back();
    if (!column.is_array()) continue;
    laid.item_count += column.size();
    if (!drawn) continue;
    for (const json::Json& entry : column) laid.columns.back().push_back(item_from(entry));
  }
  // A layout of the first columns alone counts the whole drawing's; a count
  // below what it holds is passed over.
  const auto whole_count = [&](const char* key, std::size_t at_least) {
    const json::Json* given = json::member(layout, key);
    const std::optional<std::uint64_t> count = given ? whole_number(*given) : std::nullopt;
    return count && *count >= at_least ? static_cast<std::size_t>(*count) : at_least;
  };
  laid.column_count = whole_count("column_count", laid.column_count);
  laid.item_count = whole_count("item_count", laid.item_count);
  return laid;
}

}  // namespace kiv_zuverur::engine::svg
