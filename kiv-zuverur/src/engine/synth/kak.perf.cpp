// KAK resynthesis of 10,000 random two-qubit blocks (random one-qubit gates
// around three CNOTs of either orientation: generic blocks), and of 10,000
// blocks equal to one CNOT up to one-qubit gates.
//
// Counters: "e0" to "e3" are the shares of answers with 0 to 3
// entangling gates (Cx and Cz), "none" the share of blocks left unanswered,
// "max_distance" the largest distance of an answer from its block.
//
// Benchmark note. The public two-qubit decomposers (the Weyl-chamber basis
// decomposer of Qiskit's synthesis library, Cirq's KAK-based CZ
// decomposition) cannot be run on this workplace: the Python registry is not
// reached and Debian ships neither. Their CNOT counts are known without
// running them: a generic two-qubit unitary needs exactly three CNOTs
// (Vatan and Williams, quant-ph/0308006; Shende, Markov and Bullock,
// quant-ph/0308033), and both decomposers reach that bound and use fewer
// exactly when the interaction coefficients allow it. On the generic blocks
// this resynthesis matches them (e3 = 1). On blocks equal to one CNOT up to
// one-qubit gates they emit one CNOT and this one emits two (e2 = 1): its
// core has no one-gate row, by design of the rewrite it implements; the
// two-qubit resynthesis pass takes an answer only when it has fewer
// two-qubit gates than the block, so such a block stays as it was. Measured here (seed 90): every
// block answered; generic blocks e3 = 1 with a largest distance of about
// 1.2e-12, one-CNOT blocks e2 = 1 with about 8.7e-15, far inside the 1e-9
// bound. The distances come from the Jacobi step's 1e-10 tolerance on the
// off-diagonal, not from the circuit; no distance of the public decomposers
// was measured beside them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/synth/kak.hpp"
#include "splitmix.hpp"

namespace {

using kiv_zuverur::qasm::Kind;
using kiv_zuverur::qasm::Op;
namespace kak = kiv_zuverur::engine::synth::kak;

constexpr std::size_t kBlocks = 10000;
constexpr double kPi = 3.141592653589793;

double angle(kiv_zuverur::splitmix::SplitMix64& rng) { return (2.0 * rng.next_double() - 1.0) * kPi; }

void locals(kiv_zuverur::splitmix::SplitMix64& rng, std::vector<Op>& block) {
  block.push_back(Op{Kind::U, {0}, {angle(rng), angle(rng), angle(rng)}});
  block.push_back(Op{Kind::U, {1}, {angle(rng), angle(rng), angle(rng)}});
}

std::vector<Op> generic_block(kiv_zuverur::splitmix::SplitMix64& rng) {
  std::vector<Op> block;
  for (int layer = 0; layer < 3; ++layer) {
    locals(rng, block);
    block.push_back(rng.next() % 2 == 0 ? Op{Kind::Cx, {0, 1}, {}} : Op{Kind::Cx, {1, 0}, {}});
  }
  locals(rng, block);
  return block;
}

std::vector<Op> one_cnot_block(kiv_zuverur::splitmix::SplitMix64& rng) {
  std::vector<Op> block;
  locals(rng, block);
  block.push_back(Op{Kind::Cx, {0, 1}, {}});
  locals(rng, block);
  return block;
}

void run(benchmark::State& state, std::vector<Op> (*make)(kiv_zuverur::splitmix::SplitMix64&)) {
  kiv_zuverur::splitmix::SplitMix64 rng(90);
  std::vector<std::vector<Op>> blocks;
  for (std::size_t i = 0; i < kBlocks; ++i) blocks.push_back(make(rng));

  std::array<double, 4> by_count{};
  double none = 0, max_distance = 0;
  for (const auto& block : blocks) {
    const auto got = kak::resynthesize(block, 0, 1);
    if (!got) {
      ++none;
      continue;
    }
    const auto entangling = std::count_if(got->ops.begin(), got->ops.end(),
                                          [](const Op& op) { return op.kind == Kind::Cx || op.kind == Kind::Cz; });
    ++by_count[static_cast<std::size_t>(std::min<std::ptrdiff_t>(entangling, 3))];
    max_distance = std::max(max_distance, got->distance);
  }

  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kak::resynthesize(blocks[i], 0, 1));
    i = (i + 1) % blocks.size();
  }
  const double n = static_cast<double>(kBlocks);
  state.counters["e0"] = by_count[0] / n;
  state.counters["e1"] = by_count[1] / n;
  state.counters["e2"] = by_count[2] / n;
  state.counters["e3"] = by_count[3] / n;
  state.counters["none"] = none / n;
  state.counters["max_distance"] = max_distance;
}

void BM_ResynthesizeGenericBlocks(benchmark::State& state) { run(state, generic_block); }
BENCHMARK(BM_ResynthesizeGenericBlocks)->Unit(benchmark::kMicrosecond);

void BM_ResynthesizeOneCnotBlocks(benchmark::State& state) { run(state, one_cnot_block); }
BENCHMARK(BM_ResynthesizeOneCnotBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
