// How long the forecast takes with its Clifford frame on a Clifford+T program
// of 40 qubits × 300 lines (H, S, CX, CZ and swaps on random pairs, a third
// of the lines T or T†, a tenth Toffolis written out in H, T and CX as the
// chain takes them),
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

// Random H, S, CX, CZ and swaps on pairs any distance apart, a T or T† on a
// random qubit after every third and a Toffoli on three random qubits after
// every tenth: `lines` lines in all.
std::vector<Gate> clifford_t_lines(std::uint32_t n, std::size_t lines, std::uint64_t seed) {
  using namespace zuverur_mpsim::circuits;
  std::mt19937_64 rng(seed);
  const std::vector<Gate> base = clifford(n, lines, seed);
  std::vector<Gate> list;
  for (std::size_t line = 0; line < lines; ++line) {
    const auto q = static_cast<std::uint32_t>(rng() % n);
    if (line % 10 == 9) {
      std::uint32_t a = 0, b = 0;
      distant_pair(n, rng, a, b);
      std::uint32_t c = q;
      while (c == a || c == b) c = (c + 1) % n;
      toffoli(list, a, b, c);
    } else if (line % 3 == 2) {
      list.push_back(rng() % 2 == 0 ? t(q) : tdg(q));
    } else {
      list.push_back(base[line]);
    }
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

// Figures, one core of the shared machine (load average 20 to 30), release
// build: 13.4 ms at bond limit 8 and 16.9 ms at 64 for the program's 720
// gates (10.2 and 14.6 ms with a frame that kept no signs, let no gate wait
// and was switched off at the first update that may drop weight).
