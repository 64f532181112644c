// Pass registries for the compile driver's tests: passes that answer by a
// rule of the test's own, under the names the pipelines look up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/compile/pass.hpp"
#include "engine/catalog/registry.hpp"

namespace kiv_zuverur::engine::compile::fixture {

// What a stand-in pass does with its input.
using Rule = std::function<Result<PassOutput>(std::string_view name, const PassInput& input)>;

class RulePass final : public registry::Pass {
 public:
  RulePass(std::string name, Rule rule) : name_(std::move(name)), rule_(std::move(rule)) {}
  std::string name() const override { return name_; }
  std::string version() const override { return "1"; }
  nlohmann::ordered_json descriptor() const override { return nlohmann::ordered_json::object(); }
  registry::GateSet takes() const override { return registry::GateSet::Any; }
  registry::GateSet gives() const override { return registry::GateSet::Any; }
  std::optional<double> check() const override { return std::nullopt; }
  Result<PassOutput> run(const PassInput& input) const override { return rule_(name_, input); }

 private:
  std::string name_;
  Rule rule_;
};

// The ops as given, with the record {"how": "fixture", "verdict": verdict}.
inline PassOutput same_ops(const PassInput& input, std::string_view verdict, double distance = 0.0) {
  PassOutput out;
  out.ops.assign(input.ops.begin(), input.ops.end());
  out.record = record("fixture", verdict);
  out.distance = distance;
  return out;
}

// One built-in entry per name, every one run by `rule`.
inline std::vector<registry::Entry> passes(const std::vector<std::string>& names, const Rule& rule,
                                           registry::Origin origin = registry::Origin::BuiltIn) {
  std::vector<registry::Entry> entries;
  for (const std::string& name : names) {
    registry::Identity identity{registry::ComponentKind::Pass, name, "1", std::string(64, '0'), origin};
    entries.push_back(registry::Entry{std::move(identity), std::make_unique<RulePass>(name, rule)});
  }
  return entries;
}

// One op; a kind without parameters may leave them out.
inline qasm::Op gate_op(qasm::Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {}) {
  return qasm::Op{kind, std::move(qubits), std::move(params)};
}

// The built-in pass `name` on the ops of a program of `qubits` qubits,
// compiled to the basis.
inline Result<PassOutput> builtin_on(std::string_view name, const std::vector<qasm::Op>& ops, Basis basis,
                                     std::uint32_t qubits = 3) {
  Options options;
  options.basis = basis;
  return builtin_pass(name, PassInput{ops, &options, 0.0, qubits});
}

// Every name the pipelines and the options can ask for.
inline const std::vector<std::string> kAllNames = {"lower",      "simplify",   "phase_fold", "resynth_1q",
                                                   "resynth_2q", "approximate", "twirl",      "dd"};

}  // namespace kiv_zuverur::engine::compile::fixture
