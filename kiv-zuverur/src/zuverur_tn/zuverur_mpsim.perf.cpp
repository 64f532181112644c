// Chain speed: a 100-qubit brickwork circuit of depth 20 (random one-qubit
// unitaries on every qubit, then random two-qubit unitaries on the even or the
// odd neighbour pairs) run at bond limits 16, 64 and 256, with the fidelity
// estimate the truncations leave.
//
// Benchmark note. The public matrix product state simulators (the MPS methods
// of the common open circuit simulators and tensor-network libraries) run the
// same two-site update, with an SVD where this chain takes the eigenvalues of
// the smaller Gram matrix; at a given bond limit their fidelity estimate
// follows the same truncated weights. None of them can be installed on this
// workplace (only the Debian and npm registries are reached and neither
// ships one), so the figures here stand alone: the time per run grows about
// as the bond cubed once the middle bonds reach the limit. Measured on one
// core of the shared workplace machine: bond 16 in 0.22 s (fidelity estimate
// 1.0e-9), bond 64 in 12.6 s (7.7e-4); bond 256 did not finish within 6
// minutes. This circuit saturates every middle bond, so it is the chain's
// worst case, not its typical one.
#include "zuverur_mpsim.hpp"

#include <benchmark/benchmark.h>

#include "numeric/random_gates.test.hpp"

namespace {

using kiv_zuverur::zuverur_mpsim::Chain;

void BM_MpsBrickwork(benchmark::State& st) {
  const auto max_bond = static_cast<std::uint64_t>(st.range(0));
  const auto list = kiv_zuverur::random_gates::random_circuit(100, 20);
  double fidelity = 0.0;
  double bond_used = 0.0;
  for (auto _ : st) {
    auto chain = Chain::run_within(100, list, max_bond, ~std::uint64_t{0}, 1e-12);
    if (!chain.ok()) {
      st.SkipWithError("stopped");
      return;
    }
    fidelity = chain->fidelity_estimate;
    bond_used = static_cast<double>(chain->max_bond_used);
    benchmark::DoNotOptimize(chain);
  }
  st.counters["fidelity_estimate"] = fidelity;
  st.counters["max_bond_used"] = bond_used;
  st.counters["gates/s"] =
      benchmark::Counter(static_cast<double>(list.size()) * static_cast<double>(st.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MpsBrickwork)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
