// Saved landscape jobs as the checker of sealed jobs sees them: the numbered
// rules a request and its answer must keep, and the statement of what the
// answer names and of what could be recomputed from the request alone.
// Nothing here runs a landscape program, and nothing here fails.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::landscape {

using Json = nlohmann::ordered_json;

// One kernel and the parity a member states for it.
struct Pair {
  std::string kernel;
  std::string parity;
  bool operator==(const Pair&) const = default;
};

// Every rule the request and its answer break, one "rule N: ..." sentence a
// rule, in the order the rules are tested; empty when the answer keeps them
// all.
std::vector<std::string> answer_problems(const Json& request, const Json& result);

// {"op", "member", "parities", "problems", "recomputed"}: the operation and
// member the result names, the parities it states, the problems handed in,
// and, only when there are none, what `recomputed` finds.
Json statement(const Json& request, const Json& result, const std::vector<std::string>& problems);

// {"energy", "plan"} for a run or a replay whose program reads again and
// whose figures read; null when anything needed cannot be read.
Json recomputed(const Json& request, const Json& result);

// "replay" with "lines", "compare" with "rows" and "target", "sweep" with
// "rows", "run" with "state"; none otherwise. Only presence counts.
std::optional<std::string_view> op_of(const Json& result);

// The kernel parities a result's member states: its own kernel and parity
// when `single` (a run or replay), else one per entry of its "kernels".
std::vector<Pair> stated(const Json& member, bool single);

// A temperature as a request gives it: a number, or a decimal such as "0.5"
// in a string of at most 40 bytes; only finite values that are 0 or at least
// 0.000001.
std::optional<double> temperature_value(const Json& value);

// A state text of 1 to 4,096 characters "+", "-" and "0", as cells of +1,
// -1 and 0.
std::optional<std::vector<std::int8_t>> cells(const Json& value);

// A seed: a whole number 0 <= x < 2^64 read as a double, or a string of 1 to
// 20 decimal digits that fits 64 bits. `good` is false for anything else.
struct Seed {
  bool good = false;
  std::uint64_t value = 0;
};
Seed seed_value(const Json& value);

// The string when it is 64 lower-case hexadecimal digits.
std::optional<std::string_view> hex_of(const Json& value);

}  // namespace kiv_zuverur::engine::landscape
