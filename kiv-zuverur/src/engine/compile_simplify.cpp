/*
 * Hands a circuit to the rewriting loop and wraps the shortened ops and the step count in an exact
 * record.
 */
#include "engine/compile_simplify.hpp"

#include <string>
#include <vector>

#include "engine/rewrite_loop.hpp"

namespace kiv_zuverur::engine::compile {

Result<PassOutput> simplify_pass(const PassInput& input) {
  const std::size_t n = input.ops.size();
  // Exactly kMostSimplified gates are still rewritten; one more returns the input with the reason.
  if (n > kMostSimplified) {
    return unchanged(input.ops, std::to_string(n) + " gates, more than the rewriting pass takes (" +
                                    std::to_string(kMostSimplified) + ")");
  }
  // The loop works on its own copy, so input.ops is left alone.
  auto [ops, steps] = rewrite::simplify(std::vector<qasm::Op>(input.ops.begin(), input.ops.end()));
  PassOutput out;
  out.ops = std::move(ops);
  out.record = record("rewrites, each checked on the qubits it touches by tableau or on every basis state", "exact");
  out.record["steps"] = steps.size();
  return out;
}

}  // namespace kiv_zuverur::engine::compile
