// What the landscape answer rules share: how they read a JSON document (a
// member is present when its key is there, given when it is also not null;
// numbers are read as doubles), the fixed words of an answer, the form of a
// rule message, and the rules of each operation.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/landscape/landscape.hpp"

namespace kiv_zuverur::engine::landscape {

using Problems = std::vector<std::string>;

inline constexpr std::string_view kProtocol = "kiv.zuverur.landscape/1";
inline constexpr std::string_view kSettleKernel = "kiv.zuverur.landscape/settle";
inline constexpr std::string_view kSampleKernel = "kiv.zuverur.landscape/sample";
inline constexpr std::string_view kReferenceId = "cpu:reference";

// Adds "rule {rule}: {text}".
void add_rule(Problems& problems, int rule, std::string_view text);

// The cells of a state text, as `cells` reads them.
std::optional<std::vector<std::int8_t>> state_cells(std::string_view text);

namespace reading {

bool present(const Json& object, std::string_view key);
bool given(const Json& object, std::string_view key);
std::optional<double> number(const Json& value);
// A number whose double equals its truncation.
bool whole(const Json& value);
// A whole number of at least 0.
bool count(const Json& value);
// A whole number from `least` to `most`.
bool whole_within(const Json& value, double least, double most);
bool is_string(const Json& value, std::string_view text);
bool one_of(const Json& value, std::initializer_list<std::string_view> words);
bool kernel_word(const Json& value);
bool parity_word(const Json& value);
bool non_empty_string(const Json& value);
// One or more of the digits 0 to 9, and nothing else.
bool digits(std::string_view text);
// Exactly `length` of 0 to 9 and a to f.
bool lower_hex(std::string_view text, std::size_t length);

}  // namespace reading

// Rule 10: a run's answer against its request.
void run_rule(const Json& request, const Json& result, Problems& problems);
// Rule 11: a replay's seeds and its lines, one a seed.
void replay_rule(const Json& request, const Json& result, Problems& problems);
// Rule 12: a sweep's or comparison's rows against the member's kernels and
// parities and against the plans the request gives.
void row_rule(const Json& request, const Json& result, std::string_view op, const std::vector<Pair>& pairs,
              Problems& problems);

}  // namespace kiv_zuverur::engine::landscape
