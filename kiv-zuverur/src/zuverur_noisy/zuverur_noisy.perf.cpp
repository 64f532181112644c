// Density-matrix speed: a 20-layer noisy random circuit evolved at 10, 12
// and 14 qubits, in program gates per second, and as memory bandwidth beside
// a plain copy of the doubled vector (the machine's limit).
//
// "GB/s" of BM_NoisyEvolve counts one pass over the doubled vector (both
// arrays read and written) per entry of the doubled list (two per gate, one
// per channel), so it shows the bandwidth a run without fusion would need to
// match the fused, tiled one.
//
// Benchmark note. The tools of this kind (the density-matrix methods of the
// common open simulators) hold ρ the same way, as a vector of 2n qubits, and
// apply a channel as one superoperator, so their cost per gate is the same
// number of passes over 16·4^n bytes and is bounded by the same bandwidth.
// None of them can be installed on this workplace (only the Debian and npm
// registries are reached and neither ships one), so the comparison kept here
// is with the copy: a run near BM_DoubledCopy's bandwidth per fused pass is as
// fast as such a tool can be on this machine.
#include "zuverur_noisy/zuverur_noisy.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>

#include "zuverur_noisy/builtin_noise.hpp"
#include "numeric/random_gates.test.hpp"

namespace {

using kiv_zuverur::random_gates::random_circuit;
using kiv_zuverur::gates::Gate;
using kiv_zuverur::zuverur_noisy::DensityMatrix;
using kiv_zuverur::zuverur_sv::StateVector;

// Entries of the doubled list `evolve` builds under the noise below: two per
// gate; after a one-qubit gate depolarizing, dephasing and damping; after a
// two-qubit gate its depolarizing and, per qubit, dephasing and damping.
double doubled_entries(const std::vector<Gate>& list) {
  double entries = 0;
  for (const Gate& g : list) entries += g.qubits.size() == 2 ? 2 + 1 + 4 : 2 + 3;
  return entries;
}

double doubled_bytes(std::uint32_t n) { return 32.0 * std::ldexp(1.0, static_cast<int>(2 * n)); }

void BM_NoisyEvolve(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  const auto list = random_circuit(n, 20);
  const kiv_zuverur::zuverur_noisy::BuiltinNoise noise{.depolarizing_1q = 0.001, .depolarizing_2q = 0.01,
                                                         .amplitude_damping = 0.002, .dephasing = 0.001};
  for (auto _ : st) {
    auto rho = DensityMatrix::evolve(list, n, noise);
    if (!rho) st.SkipWithError("refused");
    benchmark::DoNotOptimize(rho);
  }
  const double runs = static_cast<double>(st.iterations());
  st.counters["gates/s"] = benchmark::Counter(static_cast<double>(list.size()) * runs, benchmark::Counter::kIsRate);
  st.counters["GB/s"] =
      benchmark::Counter(doubled_bytes(n) * doubled_entries(list) * runs / 1e9, benchmark::Counter::kIsRate);
}

// The doubled vector's real parts copied onto its imaginary parts with the
// kernels' threads (16 bytes moved per amplitude).
void BM_DoubledCopy(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  StateVector s = std::move(StateVector::zero(2 * n)).value();
  for (auto _ : st) {
    kiv_zuverur::zuverur_sv::par_slices(s.re.span(), s.im.span(), 1,
                                        [](std::span<double> re, std::span<double> im, std::uint64_t) {
                                          std::memcpy(im.data(), re.data(), re.size() * sizeof(double));
                                        });
    benchmark::ClobberMemory();
  }
  st.counters["GB/s"] = benchmark::Counter(16.0 * std::ldexp(1.0, static_cast<int>(2 * n)) *
                                               static_cast<double>(st.iterations()) / 1e9,
                                           benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DoubledCopy)->Arg(10)->Arg(12)->Arg(14)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NoisyEvolve)->Arg(10)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
// At 14 qubits the doubled vector takes 4 GiB and one run takes long.
BENCHMARK(BM_NoisyEvolve)->Arg(14)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
