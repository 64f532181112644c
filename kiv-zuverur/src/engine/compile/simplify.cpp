#include "engine/compile/simplify.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/rewrite/loop.hpp"
#include "engine/synth/lower.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

// Whether every gate the step writes stays one gate when lowered to the
// compile basis. A Clifford+T compile ends with a lowering, so a step that
// writes, say, sx for h s h (or rx(π/4) for h t h, whose outer h's may be
// shared with a neighbour's) would come back longer than it went in.
bool writes_single_basis_gates(const rewrite::Step& step) {
  return std::all_of(step.replacement.begin(), step.replacement.end(), [](const auto& put) {
    const qasm::Op& op = put.second;
    return !op.is_whole() && synth::lower::lower(op).size() <= 1;
  });
}

}  // namespace

Result<PassOutput> simplify_pass(const PassInput& input) {
  const std::size_t n = input.ops.size();
  if (n > kMostSimplified) {
    return unchanged(input.ops, std::to_string(n) + " gates, more than the rewriting pass takes (" +
                                    std::to_string(kMostSimplified) + ")");
  }
  // Steps are priced in the compile's basis: the standard basis takes every
  // step, Clifford+T only those whose gates its last lowering leaves as one.
  const rewrite::Admit admit =
      input.options != nullptr && input.options->basis == Basis::CliffordT ? rewrite::Admit(writes_single_basis_gates)
                                                                             : rewrite::Admit();
  auto [ops, steps] = rewrite::simplify(std::vector<qasm::Op>(input.ops.begin(), input.ops.end()), admit);
  PassOutput out;
  out.ops = std::move(ops);
  out.record = record("rewrites, each checked on the qubits it touches by tableau or on every basis state", "exact");
  out.record["steps"] = steps.size();
  return out;
}

}  // namespace kiv_zuverur::engine::compile
