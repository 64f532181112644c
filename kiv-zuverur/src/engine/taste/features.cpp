/*
 * Turns a program and its source text into the named numbers that the taste model compares.
 * `features_of` takes gate counts and the error estimate from the critique's measures, counts
 * statements and comments from the raw lines, and works out repetition from the ops. `vector` then
 * lays a stored map out in the fixed order of `kFeatures`, which is the form the fitting and
 * ranking code works on.
 */
#include "engine/taste/features.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "engine/checks/critique.hpp"
#include "engine/editor/lex.hpp"
#include "engine/checks/novelty.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::taste {

namespace {

// The features compare programs, they are not sealed results: the
// platform's maths serves.
double compressed(double count) { return std::log1p(count); }

// A member that is missing, negative or not an integer counts as 0, so the result is always a
// valid argument for `compressed`.
double count_member(const json::Json& measures, std::string_view name) {
  const json::Json* value = json::member(measures, name);
  if (value == nullptr) return 0.0;
  // The unsigned case goes first because the library's integer test also accepts unsigned values,
  // and reading those as signed would spoil any above the signed range.
  if (value->is_number_unsigned()) return static_cast<double>(value->get<std::uint64_t>());
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) return static_cast<double>(value->get<std::int64_t>());
  return 0.0;
}

// −ln of the modelled estimate, held at the smallest normal double where
// the estimate underflows.
double modelled_error(const json::Json& measures) {
  const json::Json& model = json::member_or_null(measures, "fidelity_model");
  const std::optional<double> estimate = json::number_member(model, "estimate");
  if (!estimate) return 0.0;
  return -std::log(std::max(*estimate, std::numeric_limits<double>::min()));
}

// 1 − distinct ÷ (n − 1) over the pairs of neighbouring gate tokens.
double repetition(const qasm::Program& program) {
  const std::size_t n = program.ops.size();
  // With fewer than two ops there are no neighbours, and n − 1 below would be zero or wrap round.
  if (n < 2) return 0.0;
  std::vector<std::string> tokens;
  tokens.reserve(n);
  for (const qasm::Op& op : program.ops) tokens.push_back(novelty::token(op));
  // The views point into `tokens`, so that vector has to be complete before this line and must
  // outlive the set.
  std::set<std::pair<std::string_view, std::string_view>> pairs;
  for (std::size_t i = 0; i + 1 < n; ++i) pairs.emplace(tokens[i], tokens[i + 1]);
  // Four equal gates give 3 neighbouring pairs but 1 distinct, so 1 − 1/3 ≈ 0.667; a program whose
  // pairs all differ gives 0.
  return 1.0 - static_cast<double>(pairs.size()) / static_cast<double>(n - 1);
}

}  // namespace

FeatureMap features_of(std::string_view text, const qasm::Program& program) {
  const json::Json measures = critique::measures(program);
  std::size_t statements = 0;
  std::size_t comments = 0;
  for (const std::string_view line : critique::lines_of(text)) {
    const std::string_view trimmed = editor::lex::trim_white_space(line);
    if (trimmed.empty()) continue;
    // Only a line that starts with the slashes is a comment. "} // end" is neither that nor a bare
    // brace, so it counts as a statement.
    if (trimmed.starts_with("//")) {
      ++comments;
    } else if (trimmed != "{" && trimmed != "}") {
      ++statements;
    }
  }
  const json::Json& by_gate = json::member_or_null(measures, "by_gate");
  FeatureMap out;
  for (const std::string_view name : {"gates", "two_qubit", "depth", "two_qubit_depth", "t_count"}) {
    out[std::string(name)] = compressed(count_member(measures, name));
  }
  out["error"] = modelled_error(measures);
  out["statements"] = compressed(static_cast<double>(statements));
  // The number of different gates is stored as it is, without the logarithm used for the counts.
  out["kinds"] = by_gate.is_object() ? static_cast<double>(by_gate.size()) : 0.0;
  out["repetition"] = repetition(program);
  out["comments"] = compressed(static_cast<double>(comments));
  return out;
}

Features vector(const FeatureMap& map) {
  Features out{};
  for (std::size_t j = 0; j < kFeatureCount; ++j) {
    const auto found = map.find(std::string(kFeatures[j]));
    out[j] = found == map.end() ? 0.0 : found->second;
  }
  return out;
}

}  // namespace kiv_zuverur::engine::taste
