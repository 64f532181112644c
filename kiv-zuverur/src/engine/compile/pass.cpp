/*
 * Runs a built-in pass by name and builds the small JSON records in which passes report their
 * checks. A name is matched against one table of function pointers, and the pass found there
 * receives the caller's input as it is.
 */
#include "engine/compile/pass.hpp"

#include <cmath>
#include <utility>

#include "engine/compile/approximate.hpp"
#include "engine/compile/dd.hpp"
#include "engine/compile/lower.hpp"
#include "engine/compile/phase_fold.hpp"
#include "engine/compile/resynth_1q.hpp"
#include "engine/compile/resynth_2q.hpp"
#include "engine/compile/simplify.hpp"
#include "engine/compile/twirl.hpp"
#include "qasm/gate_table.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using Arm = Result<PassOutput> (*)(const PassInput&);

// A new built-in pass needs a row in the table below, or its name is refused.
struct NamedArm {
  std::string_view name;
  Arm arm;
};

// Compared whole and byte for byte: a name that differs in case, by a blank
// or by a hyphen is no pass.
constexpr NamedArm kArms[] = {
    {"dd", dd_pass},
    {"lower", lower_pass},
    {"twirl", twirl_pass},
    {"simplify", simplify_pass},
    {"phase_fold", phase_fold_pass},
    {"resynth_1q", resynth_1q_pass},
    {"resynth_2q", resynth_2q_pass},
    {"approximate", approximate_pass},
};

}  // namespace

bool fixed_basis_kind(qasm::Kind kind) { return qasm::gate_record(kind).basis_gate; }

// NaN and the infinities have no JSON form, so they become null before they enter a record.
nlohmann::ordered_json record_number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// The ordered object keeps insertion order, so members a pass adds later follow these two.
nlohmann::ordered_json record(std::string_view how, std::string_view verdict) {
  nlohmann::ordered_json r = nlohmann::ordered_json::object();
  r["how"] = how;
  r["verdict"] = verdict;
  return r;
}

// The distance and the approximation fields keep their defaults, which say that nothing was
// changed.
PassOutput unchanged(std::span<const qasm::Op> ops, std::string why) {
  PassOutput out;
  out.ops.assign(ops.begin(), ops.end());
  out.record = record("none", "skipped");
  out.record["why"] = std::move(why);
  return out;
}

Result<PassOutput> builtin_pass(std::string_view name, const PassInput& input) {
  for (const NamedArm& named : kArms) {
    if (named.name == name) return named.arm(input);
  }
  return Error{"no pass " + std::string(name)};
}

}  // namespace kiv_zuverur::engine::compile
