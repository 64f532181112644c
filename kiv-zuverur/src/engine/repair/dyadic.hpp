// The rounding of angles onto the bit-exact method's grid: the lines whose
// gates that method refuses, each angle rewritten as the nearest multiple of
// 2π/2^K with its rounding stated on its line.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "engine/repair/repair.hpp"

namespace kiv_zuverur::engine::repair {

// Nothing to round: the text does not read, measures mid-way, resets or
// branches, or every angle already lies on the grid.
struct NothingToRound {
  bool operator==(const NothingToRound&) const = default;
};

// With `bits` K (1 to 32) the rewritten text; without it, or when a line's
// angle cannot be rewritten mechanically, a person's case.
std::variant<NothingToRound, PersonCase, Rule> dyadic(std::string_view text, std::optional<std::uint32_t> bits);

}  // namespace kiv_zuverur::engine::repair
