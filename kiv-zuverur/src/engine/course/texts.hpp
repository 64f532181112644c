// The course's sentences about numbers, intents and constraints: what an
// exercise asks, told in the learner's locale without its reference program.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::course {

using Json = nlohmann::ordered_json;

// A number as the course writes it: "0" for zero of either sign, two-decimal
// scientific form below 0.001 ("9.90e-4"), else four decimals with trailing
// zeros and a trailing point removed ("0.5", "12", "0.3333").
std::string num(double x);

// "exactly 2 cx", "at least 1 cx", "at most 3 cx", "between 1 and 3 cx", or
// the empty text for a bound with neither a whole min nor a whole max.
std::string bound_text(const Json& bound, std::string_view gate, std::string_view locale);

// One constraint of an exercise in words.
struct ConstraintText {
  std::string rule;     // "allow", "count", "t_count", "two_qubit", "no_smells", "estimate", "qubits", "inject"
  std::string subject;  // the gate, estimate count or input the item is about; empty for the others
  std::string text;
};

// The texts of an exercise's "constraints" member (null when it has none), in
// the fixed order of the constraint kinds.
std::vector<ConstraintText> constraint_texts(const Json& constraints, std::string_view locale);

// An outcome-to-probability object as one text: "00 with probability 0.5, ...".
std::string outcomes(const Json& distribution, std::string_view locale);

// What one intent asks, without the program an equivalent or prepares
// intent names: {"kind", ..., "text"}.
Json public_intent(const Json& intent, std::string_view locale);

// The same for an intent member: null for null, a list of views otherwise.
Json public_intents(const Json& intent, std::string_view locale);

}  // namespace kiv_zuverur::engine::course
