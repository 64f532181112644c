// The registered-pass runner at the dense check's bound: 8 qubits and 3051
// gates in both circuits together (3051 · 4^8 just below 2·10^8), where two
// 256 × 256 unitaries are multiplied out and compared; and the ladder check
// of the same pair, settled by every basis input.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "engine/compile/runner.hpp"

namespace {

using namespace kiv_zuverur;
using qasm::Kind;
using qasm::Op;

// A pass that gives its input back with one identity added.
class PaddingPass final : public engine::registry::Pass {
 public:
  // The bound picks the check the runner uses: a value leads to the dense comparison, nullopt to
  // the ladder.
  explicit PaddingPass(std::optional<double> bound) : bound_(bound) {}
  std::string name() const override { return "padding"; }
  std::string version() const override { return "1"; }
  nlohmann::ordered_json descriptor() const override { return nlohmann::ordered_json::object(); }
  // Any is needed on both sides, since the rx gates and the added id lie outside the basis set.
  engine::registry::GateSet takes() const override { return engine::registry::GateSet::Any; }
  engine::registry::GateSet gives() const override { return engine::registry::GateSet::Any; }
  std::optional<double> check() const override { return bound_; }
  Result<engine::compile::PassOutput> run(const engine::compile::PassInput& input) const override {
    engine::compile::PassOutput out;
    out.ops.assign(input.ops.begin(), input.ops.end());
    // Makes the output one gate longer than the input, so 1525 gates in and 1526 out give the 3051
    // of the bound.
    out.ops.push_back(Op{Kind::Id, {0}, {}});
    return out;
  }

 private:
  std::optional<double> bound_;
};

// Each turn appends one gate, so the list ends at exactly count ops. The cx wraps from the last
// wire to wire 0 and needs n of at least 2, or it would name one wire twice.
std::vector<Op> layers(std::uint32_t n, std::size_t count) {
  std::vector<Op> ops;
  for (std::size_t i = 0; ops.size() < count; ++i) {
    const auto q = static_cast<std::uint32_t>(i % n);
    switch (i % 4) {
      case 0: ops.push_back(Op{Kind::H, {q}, {}}); break;
      case 1: ops.push_back(Op{Kind::T, {q}, {}}); break;
      case 2: ops.push_back(Op{Kind::Rx, {q}, {0.1 + 0.01 * static_cast<double>(i % 9)}}); break;
      default: ops.push_back(Op{Kind::Cx, {q, (q + 1) % n}, {}}); break;
    }
  }
  return ops;
}

void run_at_bound(benchmark::State& state, std::optional<double> bound, const char* verdict) {
  const std::vector<Op> ops = layers(8, 1525);
  engine::compile::Options options;
  // Far above the 1e-9 bound, so the budget does not decide the outcome.
  options.epsilon = 0.5;
  const engine::compile::PassInput input{ops, &options, 0.0, 8};
  const PaddingPass pass(bound);
  for (auto _ : state) {
    auto out = engine::compile::registered_pass(pass, input);
    // A refused pair could return before the costly work and still look like a fast run, so the
    // verdict is checked on every iteration.
    if (!out || out->record["verdict"] != verdict) internal_fault("the benchmark's pass was not checked as expected");
    benchmark::DoNotOptimize(out->ops.data());
  }
}

void BM_RunnerDenseCheckAtBound(benchmark::State& state) { run_at_bound(state, 1e-9, "exact"); }
BENCHMARK(BM_RunnerDenseCheckAtBound)->Unit(benchmark::kMillisecond);

// The rx angles keep the pair from being Clifford, and the expected word is "exact", not "proof".
void BM_RunnerLadderCheckAtBound(benchmark::State& state) { run_at_bound(state, std::nullopt, "exact"); }
BENCHMARK(BM_RunnerLadderCheckAtBound)->Unit(benchmark::kMillisecond);

}  // namespace
