// How long the forecast takes with its Clifford frame on Clifford+T programs
// of 40 qubits × 300 lines (H, S, T, T†, CX, CZ on random pairs, and a tenth
// of the lines Toffolis written out in H, T and CX as the chain takes them),
// at bond limits 8 and 64: the frame follows every gate, reads basis-state
// controls from its signs and takes each update that may drop weight, so it
// must stay a small part of a plan's time.
//
// Run on one processor of the shared 15-processor development machine; the
// figures are at the end of the file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "zuverur_tn/mps_circuits.test.hpp"
#include "zuverur_tn/mps_forecast.hpp"

namespace {

using namespace kiv_zuverur;
using gates::Gate;

std::vector<Gate> clifford_t_lines(std::uint32_t n, std::size_t lines, std::uint64_t seed) {
  using namespace zuverur_mpsim::circuits;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Gate> list;
  for (std::size_t line = 0; line < lines; ++line) {
    const auto a = static_cast<std::uint32_t>(rng() % n);
    auto b = static_cast<std::uint32_t>(rng() % n);
    if (b == a) b = (a + 1) % n;
    auto c = static_cast<std::uint32_t>(rng() % n);
    while (c == a || c == b) c = (c + 1) % n;
    const double k = unit(rng);
    if (k < 0.45)
      list.push_back(k < 0.15 ? h(a) : k < 0.25 ? s(a) : k < 0.4 ? t(a) : tdg(a));
    else if (k < 0.9)
      list.push_back(k < 0.7 ? cx(a, b) : cz(a, b));
    else
      toffoli(list, a, b, c);
  }
  return list;
}

void BM_ForecastOfACliffordTProgram(benchmark::State& state) {
  const auto bond = static_cast<std::uint64_t>(state.range(0));
  const std::vector<Gate> list = clifford_t_lines(40, 300, 17);
  std::uint64_t price = 0;
  for (auto _ : state) {
    const zuverur_mpsim::Forecast f = zuverur_mpsim::forecast(40, list, bond, 1e-12, {});
    price = f.total;
    benchmark::DoNotOptimize(price);
  }
  state.counters["gates"] = static_cast<double>(list.size());
  state.counters["price"] = static_cast<double>(price);
}
BENCHMARK(BM_ForecastOfACliffordTProgram)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

// Figures, one core of the shared machine, release build:
