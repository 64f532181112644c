// Program repair: mends the lines a program's diagnostics flag by fixed
// mechanical rules, rounds angles onto the bit-exact grid when asked, holds
// every edit to the lines it may touch, and hands what no rule settles to a
// person with advice.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "result.hpp"

namespace kiv_zuverur::engine::repair {

// The person's choices for a repair.
struct Choices {
  std::optional<std::uint32_t> max_iterations;  // the bound written for an unbounded `while`
  std::optional<std::uint32_t> dyadic_bits;     // K: angles rounded to multiples of 2π/2^K
  std::map<std::string, std::uint32_t, std::less<>> sizes;  // sizes of undeclared registers
  std::optional<std::string> proposed;          // a repaired text to check
  std::set<std::string, std::less<>> diagnostics;  // codes; "Q500" asks for the rounding
  bool rules = true;                            // whether the engine's rules run
};

// One mechanical edit a rule makes: the whole text after it, what it does in
// one sentence, an optional note, and the 1-based lines it means to change.
struct Rule {
  std::string text;
  std::string description;
  std::optional<nlohmann::ordered_json> note;
  std::set<std::size_t> lines;
};

// What a rule sees and cannot settle: the reason a person reads.
struct PersonCase {
  std::string reason;
  bool operator==(const PersonCase&) const = default;
};

// Repairs a program text under the request's "repair" value (true, or an
// object of the person's choices): the repair's output object, with "qasm"
// (the repaired text), "repairs" and "needs_person"; or a refusal (J022 for
// choices that do not read).
Result<nlohmann::ordered_json> repair(std::string_view text, const nlohmann::ordered_json& choices);

}  // namespace kiv_zuverur::engine::repair
