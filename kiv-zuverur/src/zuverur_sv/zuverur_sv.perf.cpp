// Dense state-vector speed, as memory bandwidth beside a plain copy of the
// same arrays (the machine's limit). Every benchmark makes its own state and
// drops it before the next one starts: at 28 qubits a state takes 4 GiB.
#include "zuverur_sv/zuverur_sv.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include "numeric/random_gates.test.hpp"

namespace {

using kiv_zuverur::random_gates::random_circuit;
using kiv_zuverur::random_gates::random_unitary;
using kiv_zuverur::gates::Gate;
using kiv_zuverur::zuverur_sv::ForcedKernels;
using kiv_zuverur::zuverur_sv::KernelForm;
using kiv_zuverur::zuverur_sv::StateVector;

StateVector make_state(std::uint32_t n) {
  StateVector s = std::move(StateVector::zero(n)).value();
  // Touch every page once so that the timed passes do not fault them in.
  const double h = 1.0 / std::sqrt(2.0);
  for (std::uint32_t q = 0; q < 2; ++q) {
    Gate g;
    g.qubits = {q};
    g.matrix = {{h, 0}, {h, 0}, {h, 0}, {-h, 0}};
    s.apply_unchecked(g);
  }
  kiv_zuverur::zuverur_sv::par_slices(s.im.span(), s.re.span(), 1,
                                      [](std::span<double> im, std::span<double>, std::uint64_t) {
                                        std::memset(im.data(), 0, im.size() * sizeof(double));
                                      });
  return s;
}

// Bytes a pass over the state moves: both arrays read and written.
double pass_bytes(std::uint32_t n) { return 32.0 * std::ldexp(1.0, static_cast<int>(n)); }

void report(benchmark::State& st, double bytes_per_iteration) {
  st.counters["GB/s"] = benchmark::Counter(bytes_per_iteration * static_cast<double>(st.iterations()) / 1e9,
                                           benchmark::Counter::kIsRate);
}

// The machine's limit: the real parts copied onto the imaginary parts with
// the same threads the kernels use (16 bytes moved per amplitude).
void BM_Copy(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  StateVector s = make_state(n);
  for (auto _ : st) {
    kiv_zuverur::zuverur_sv::par_slices(s.re.span(), s.im.span(), 1,
                                        [](std::span<double> re, std::span<double> im, std::uint64_t) {
                                          std::memcpy(im.data(), re.data(), re.size() * sizeof(double));
                                        });
    benchmark::ClobberMemory();
  }
  report(st, 16.0 * std::ldexp(1.0, static_cast<int>(n)));
}

// A dense one-qubit gate (a random unitary) on qubit range(1).
void BM_Gate1(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  StateVector s = make_state(n);
  std::mt19937_64 rng(1);
  Gate g;
  g.qubits = {static_cast<std::uint32_t>(st.range(1))};
  g.matrix = random_unitary(2, rng);
  for (auto _ : st) {
    s.apply_unchecked(g);
    benchmark::ClobberMemory();
  }
  report(st, pass_bytes(n));
}

// A dense two-qubit gate on qubits range(1) and range(2).
void BM_Gate2(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  StateVector s = make_state(n);
  std::mt19937_64 rng(2);
  Gate g;
  g.qubits = {static_cast<std::uint32_t>(st.range(1)), static_cast<std::uint32_t>(st.range(2))};
  g.matrix = random_unitary(4, rng);
  for (auto _ : st) {
    s.apply_unchecked(g);
    benchmark::ClobberMemory();
  }
  report(st, pass_bytes(n));
}

// The kernel form of range(i): 0 portable, 1 AVX2, 2 AVX-512, 3 the widest
// the processor has (what jobs run). A form the processor lacks is skipped.
bool force_form(benchmark::State& st, std::int64_t code, std::optional<ForcedKernels>& forced) {
  if (code >= 3) return true;
  const auto form = static_cast<KernelForm>(code);
  if (!kiv_zuverur::zuverur_sv::kernel_form_available(form)) {
    st.SkipWithError("this processor lacks the form");
    return false;
  }
  forced.emplace(form);
  return true;
}

// One fused gate of range(1) qubits (a random unitary) on the range(1)
// neighbouring qubits that start at qubit range(2), in the form range(3).
void BM_FusedGate(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  const auto k = static_cast<std::uint32_t>(st.range(1));
  const auto first = static_cast<std::uint32_t>(st.range(2));
  std::optional<ForcedKernels> forced;
  if (!force_form(st, st.range(3), forced)) return;
  StateVector s = make_state(n);
  std::mt19937_64 rng(5);
  Gate g;
  for (std::uint32_t j = 0; j < k; ++j) g.qubits.push_back(first + j);
  g.matrix = random_unitary(std::size_t{1} << k, rng);
  for (auto _ : st) {
    s.apply_unchecked(g);
    benchmark::ClobberMemory();
  }
  report(st, pass_bytes(n));
}

// One fused gate of range(0) qubits on a tile of 2^15 amplitudes held in
// cache, on one thread: the arithmetic alone. The gate's lowest position is
// range(1) (its positions consecutive from there), the form range(2).
void BM_TileKernel(benchmark::State& st) {
  const auto k = static_cast<std::uint32_t>(st.range(0));
  const auto low = static_cast<std::uint32_t>(st.range(1));
  std::optional<ForcedKernels> forced;
  if (!force_form(st, st.range(2), forced)) return;
  constexpr std::size_t tile = std::size_t{1} << 15;
  std::vector<double> re(tile, 0.25), im(tile, -0.125);
  std::mt19937_64 rng(6);
  const auto matrix = random_unitary(std::size_t{1} << k, rng);
  std::vector<std::uint64_t> offsets(std::size_t{1} << k, 0);
  std::vector<std::uint32_t> sorted;
  for (std::uint32_t j = 0; j < k; ++j) sorted.push_back(low + j);
  for (std::size_t x = 0; x < offsets.size(); ++x)
    for (std::uint32_t j = 0; j < k; ++j)
      if ((x >> (k - 1 - j)) & 1) offsets[x] |= std::uint64_t{1} << (low + k - 1 - j);
  for (auto _ : st) {
    kiv_zuverur::zuverur_sv::kernel_block(re, im, matrix, offsets, sorted);
    benchmark::ClobberMemory();
  }
  st.counters["ns/amp"] = benchmark::Counter(static_cast<double>(tile) * static_cast<double>(st.iterations()) / 1e9,
                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The 20-layer random circuit, gate by gate (width 0: each gate on the
// whole vector) or fused and tiled (width 2 to 5), in the form range(2).
// "GB/s" counts one pass over the state per gate of the circuit, so fused
// runs show the bandwidth a gate-by-gate run would need to match them.
void BM_Circuit(benchmark::State& st) {
  const auto n = static_cast<std::uint32_t>(st.range(0));
  const auto width = static_cast<std::uint64_t>(st.range(1));
  std::optional<ForcedKernels> forced;
  if (!force_form(st, st.range(2), forced)) return;
  const auto list = random_circuit(n, 20);
  StateVector s = make_state(n);
  for (auto _ : st) {
    if (width == 0) {
      for (const auto& g : list) s.apply_unchecked(g);
    } else if (!s.run_scheduled(list, width).ok()) {
      st.SkipWithError("refused");
    }
    benchmark::ClobberMemory();
  }
  st.counters["gates"] = static_cast<double>(list.size());
  report(st, pass_bytes(n) * static_cast<double>(list.size()));
}

BENCHMARK(BM_Copy)->Arg(24)->Arg(28)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gate1)
    ->Args({24, 0})
    ->Args({24, 12})
    ->Args({24, 23})
    ->Args({28, 0})
    ->Args({28, 14})
    ->Args({28, 27})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Gate2)
    ->Args({24, 0, 1})
    ->Args({24, 5, 17})
    ->Args({24, 22, 23})
    ->Args({28, 0, 1})
    ->Args({28, 5, 21})
    ->Args({28, 26, 27})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Fused gates of 1 to 5 qubits, low (ending at the last qubit) and high,
// in each form: the kernels alone.
void fused_gate_args(benchmark::internal::Benchmark* b) {
  for (std::int64_t k = 1; k <= 5; ++k)
    for (std::int64_t first : {std::int64_t{0}, 24 - k, 20 - k})
      for (std::int64_t form = 0; form <= 2; ++form) b->Args({24, k, first, form});
}
BENCHMARK(BM_FusedGate)->Apply(fused_gate_args)->Unit(benchmark::kMillisecond)->UseRealTime();
void tile_kernel_args(benchmark::internal::Benchmark* b) {
  for (std::int64_t k = 1; k <= 5; ++k)
    for (std::int64_t low : {0, 1, 2, 3, 6})
      for (std::int64_t form = 0; form <= 2; ++form) b->Args({k, low, form});
}
BENCHMARK(BM_TileKernel)->Apply(tile_kernel_args)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Circuit)
    ->Args({24, 0, 3})
    ->Args({24, 2, 3})
    ->Args({24, 3, 0})
    ->Args({24, 3, 1})
    ->Args({24, 3, 2})
    ->Args({24, 4, 0})
    ->Args({24, 4, 1})
    ->Args({24, 4, 2})
    ->Args({24, 5, 0})
    ->Args({24, 5, 1})
    ->Args({24, 5, 2})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// At 28 qubits only the fused runs (gate by gate the circuit takes minutes):
// the AVX2 form at width 3 stands for the kernels before AVX-512.
BENCHMARK(BM_Circuit)
    ->Args({28, 3, 1})
    ->Args({28, 3, 2})
    ->Args({28, 4, 2})
    ->Args({28, 5, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
