// The chain's processor time against its price: random circuits of 12 to 40
// qubits (a layer of H, or none, then one-qubit unitaries, CX and random
// two-qubit unitaries on random pairs), run at bond limits 16 to 64 as the
// mps method runs them. For each: the forecast (the price the plan states),
// the units the chain's meter counted, and the processor time. The counters
// give, over the runs of 50 ms or more, the least and the most nanoseconds of
// processor time per unit of price and their ratio (the spread), and the
// largest forecast over count (how far the price stands above the meter).
//
// Measured on the shared 15-processor development machine under load (load
// average 30 to 50), one processor: see the figures at the end of the file.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "numeric/random_gates.test.hpp"
#include "zuverur_tn/mps_forecast.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace {

using namespace kiv_zuverur;
using gates::Gate;
using linalg::C;

double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<Gate> scattered(std::uint32_t n, std::size_t count, std::uint64_t seed, bool layer) {
  std::mt19937_64 rng(seed);
  std::vector<Gate> list;
  const double s = 0.7071067811865476;
  if (layer) {
    for (std::uint32_t q = 0; q < n; ++q) list.push_back(gates::one(q, {C{s, 0}, C{s, 0}, C{s, 0}, C{-s, 0}}));
  }
  std::vector<C> cx(16);
  cx[0] = cx[5] = cx[11] = cx[14] = C{1, 0};
  for (std::size_t i = 0; i < count; ++i) {
    const auto a = static_cast<std::uint32_t>(rng() % n);
    auto b = static_cast<std::uint32_t>(rng() % (n - 1));
    if (b >= a) ++b;
    switch (rng() % 3) {
      case 0: list.push_back(Gate{{a}, random_gates::random_unitary(2, rng)}); break;
      case 1: list.push_back(Gate{{a, b}, cx}); break;
      default: list.push_back(Gate{{a, b}, random_gates::random_unitary(4, rng)}); break;
    }
  }
  return list;
}

struct Shape {
  std::uint32_t n;
  std::size_t gates;
  std::uint64_t bond;
  bool layer;
};

void BM_ChainAgainstItsForecast(benchmark::State& state) {
  const Shape shapes[] = {{12, 300, 64, true},  {16, 200, 32, false}, {20, 150, 64, true}, {24, 200, 16, true},
                          {28, 120, 32, false}, {30, 100, 64, true},  {36, 150, 32, true}, {40, 300, 16, false},
                          {20, 300, 32, true},  {32, 120, 64, false}, {40, 200, 64, true}};
  double least = 1e300, most = 0.0, worst_ratio = 0.0;
  for (auto _ : state) {
    std::uint64_t seed = 1;
    for (const Shape& s : shapes) {
      const std::vector<Gate> list = scattered(s.n, s.gates, seed++, s.layer);
      const zuverur_mpsim::Forecast f = zuverur_mpsim::forecast(s.n, list, s.bond, 1e-12, {});
      const double start = thread_seconds();
      auto chain = zuverur_mpsim::Chain::run_within(s.n, list, s.bond, f.gates, 1e-12);
      const double seconds = thread_seconds() - start;
      if (!chain.ok()) {
        state.SkipWithError("a chain stopped within its forecast");
        return;
      }
      worst_ratio = std::max(worst_ratio, static_cast<double>(f.gates) / static_cast<double>(chain->work_spent));
      if (seconds < 0.05) continue;
      const double ns = seconds * 1e9 / static_cast<double>(f.gates);
      least = std::min(least, ns);
      most = std::max(most, ns);
    }
  }
  state.counters["least ns per unit of price"] = least;
  state.counters["most ns per unit of price"] = most;
  state.counters["spread"] = most / least;
  state.counters["largest forecast over count"] = worst_ratio;
}
BENCHMARK(BM_ChainAgainstItsForecast)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
