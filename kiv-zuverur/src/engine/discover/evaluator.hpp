// The judge of candidate programs against one discovery specification. A
// candidate is read at every instance of the specification's inputs, held to
// its rules (allowed gates, neighbours on a line), compared with the
// reference read at the same instance, measured, and its weighted measures
// summed into one cost. A candidate that breaks a rule but is right without
// it comes back refused, with what it would have been worth (the
// aberration).
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/discover/spec.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::discover {

using Json = nlohmann::ordered_json;

// The judgement of one candidate.
struct Evaluation {
  // Read at every instance, kept the rules that applied, matched everywhere.
  bool verified = false;
  // When verified: the method word of the weakest comparison (see `rank`).
  std::optional<std::string> strength;
  // When not verified: why, as one message.
  std::optional<std::string> failure;
  // {"inputs", "verdict", "how", "measures"} per instance judged, in order.
  std::vector<Json> sizes;
  // When verified: the weighted measures summed over every instance.
  std::optional<double> cost;
  // When verified: the x and y axis measures at the last instance.
  std::optional<std::array<std::uint64_t, 2>> axes;
  // Only when a rule broke and the candidate was right without the rules:
  // {"rule", "broke", "cost", "axes", "strength"}.
  std::optional<Json> aberration;

  // {"verified", "strength", "failure", "sizes", "cost", "axes",
  // "aberration"}, absent members left out, a cost that is not finite null.
  Json to_json() const;
};

// A judgement and, beside it, the rule that broke: {"kind": "gates", "gate":
// name} or {"kind": "connectivity"}.
struct Judgement {
  Evaluation evaluation;
  std::optional<Json> broke;
};

// The reference read at one instance.
struct Reference {
  Instance instance;
  qasm::Program program;
};

class Evaluator {
 public:
  // Checks the specification again and reads the reference at every
  // instance; a reference that measures in the middle is refused.
  static Result<Evaluator> make(Spec spec);

  const Spec& spec() const { return spec_; }
  // The reference at each instance, in instance order; never empty.
  const std::vector<Reference>& references() const { return references_; }

  // Judges with the rules, and again without them when a rule broke, to
  // fill the aberration. Never fails as a call.
  Evaluation evaluate(std::string_view source) const;

  // One judgement, the rules applied when `strict`.
  Judgement judge(std::string_view source, bool strict) const;

 private:
  Evaluator(Spec spec, std::optional<std::set<std::string>> allowed, std::vector<Reference> references)
      : spec_(std::move(spec)), allowed_(std::move(allowed)), references_(std::move(references)) {}

  Spec spec_;
  // The allowed gate names lower-cased; none when every gate is allowed.
  std::optional<std::set<std::string>> allowed_;
  std::vector<Reference> references_;
};

// The strength of a comparison's method: 2 for a proof ("exact", "state",
// "tableau", "rewrites"), 1 for "random", 0 for any other word.
int rank(std::string_view how);

}  // namespace kiv_zuverur::engine::discover
