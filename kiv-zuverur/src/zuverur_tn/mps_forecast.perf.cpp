// The chain's processor time against its price: random circuits of 12 to 40
// qubits (a layer of H, or none, then one-qubit unitaries, CX and random
// two-qubit unitaries on random pairs), run at bond limits 16 to 64 as the
// mps method runs them. For each: the forecast (the price the plan states),
// the units the chain's meter counted, and the processor time. The counters
// give, over the runs of 50 ms or more, the least and the most nanoseconds of
// processor time per unit of price and their ratio (the spread), and the
// largest forecast over count (how far the price stands above the meter).
//
// Run on one processor of the shared 15-processor development machine; the
// figures of the circuits by kind are at the end of the file.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "zuverur_tn/mps_circuits.test.hpp"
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

struct RunShape {
  std::uint32_t n;
  std::size_t gates;
  std::uint64_t bond;
  bool layer;
};

void BM_ChainAgainstItsForecast(benchmark::State& state) {
  const RunShape shapes[] = {{12, 300, 64, true},  {16, 200, 32, false}, {20, 150, 64, true}, {24, 200, 16, true},
                             {28, 120, 32, false}, {30, 100, 64, true},  {36, 150, 32, true}, {40, 300, 16, false},
                             {20, 300, 32, true},  {32, 120, 64, false}, {40, 200, 64, true}};
  double least = 1e300, most = 0.0, worst_ratio = 0.0;
  for (auto _ : state) {
    std::uint64_t seed = 1;
    for (const RunShape& s : shapes) {
      const std::vector<Gate> list = zuverur_mpsim::circuits::scattered(s.n, s.gates, seed++, s.layer);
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

// Circuits as programs of three kinds reach the chain: general (named and
// rotated one-qubit gates, CX, CZ, swaps, rotations on pairs, controlled
// rotations, Toffolis), Clifford+T (H, S, T, CX, CZ, Toffolis) and Clifford
// (H, S, CX, CZ, swaps); half with pairs near each other, half any distance
// apart.
enum class Kind { General, CliffordT, Clifford };

std::vector<Gate> program(Kind kind, std::uint32_t n, std::size_t lines, std::uint64_t seed) {
  using namespace zuverur_mpsim::circuits;
  std::mt19937_64 rng(seed);
  const bool near = rng() % 2 == 0;
  std::uniform_real_distribution<double> unit(0.0, 1.0), angle(-3.1, 3.1);
  const auto rz = [](std::uint32_t q, double a) {
    return gates::one(q, {C{std::cos(a / 2), -std::sin(a / 2)}, C{}, C{}, C{std::cos(a / 2), std::sin(a / 2)}});
  };
  const auto rx = [](std::uint32_t q, double a) {
    return gates::one(q,
                      {C{std::cos(a / 2), 0}, C{0, -std::sin(a / 2)}, C{0, -std::sin(a / 2)}, C{std::cos(a / 2), 0}});
  };
  std::vector<Gate> list;
  for (std::size_t line = 0; line < lines; ++line) {
    const auto a = static_cast<std::uint32_t>(rng() % n);
    std::uint32_t b =
        near ? static_cast<std::uint32_t>((a + 1 + rng() % 2) % n) : static_cast<std::uint32_t>(rng() % n);
    if (b == a) b = (a + 1) % n;
    std::uint32_t c = static_cast<std::uint32_t>(rng() % n);
    while (c == a || c == b) c = (c + 1) % n;
    const double k = unit(rng);
    if (kind == Kind::Clifford) {
      if (k < 0.45)
        list.push_back(k < 0.2 ? h(a) : s(a));
      else if (k < 0.85)
        list.push_back(k < 0.65 ? cx(a, b) : cz(a, b));
      else
        list.push_back(swap(a, b));
    } else if (kind == Kind::CliffordT) {
      if (k < 0.45)
        list.push_back(k < 0.15 ? h(a) : k < 0.25 ? s(a) : k < 0.4 ? t(a) : tdg(a));
      else if (k < 0.9)
        list.push_back(k < 0.7 ? cx(a, b) : cz(a, b));
      else
        toffoli(list, a, b, c);
    } else {
      if (k < 0.25)
        list.push_back(k < 0.1 ? h(a) : t(a));
      else if (k < 0.45)
        list.push_back(k < 0.35 ? rz(a, angle(rng)) : rx(a, angle(rng)));
      else if (k < 0.7)
        list.push_back(k < 0.55 ? cx(a, b) : k < 0.62 ? cz(a, b) : swap(a, b));
      else if (k < 0.82)
        list.push_back(Gate{{a, b}, random_gates::random_unitary(4, rng)});
      else if (k < 0.94) {
        list.push_back(rx(b, angle(rng) / 2));
        list.push_back(cx(a, b));
        list.push_back(rx(b, -angle(rng) / 2));
        list.push_back(cx(a, b));
      } else {
        toffoli(list, a, b, c);
      }
    }
  }
  return list;
}

// For each kind, at bond limits 8 to 64 drawn per circuit or at the one
// given: nanoseconds of processor time per unit the chain's meter counted
// and per unit of the forecast (runs of 50 ms or more), the forecast over
// the meter, and the longest forecast itself took. Where two runs of one
// price differ in time, these say which part differs: the forecast's bound
// over what the chain does, or the time of a unit of the chain's own steps.
void BM_ChainAgainstItsForecastByKind(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  const auto given = static_cast<std::uint64_t>(state.range(1));
  double least_meter = 1e300, most_meter = 0.0, least_price = 1e300, most_price = 0.0;
  double least_over = 1e300, most_over = 0.0, forecast_ms = 0.0;
  for (auto _ : state) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      std::mt19937_64 rng(seed * 7919);
      const auto n = static_cast<std::uint32_t>(20 + rng() % 21);
      const std::uint64_t drawn = std::uint64_t{8} << (rng() % 4);
      const std::uint64_t bond = given == 0 ? drawn : given;
      const std::vector<Gate> list = program(kind, n, 300, seed);
      double start = thread_seconds();
      const zuverur_mpsim::Forecast f = zuverur_mpsim::forecast(n, list, bond, 1e-12, {});
      forecast_ms = std::max(forecast_ms, (thread_seconds() - start) * 1e3);
      start = thread_seconds();
      auto chain = zuverur_mpsim::Chain::run_within(n, list, bond, f.gates, 1e-12);
      const double seconds = thread_seconds() - start;
      if (!chain.ok()) {
        state.SkipWithError("a chain stopped within its forecast");
        return;
      }
      const double meter = static_cast<double>(chain->work_spent), price = static_cast<double>(f.gates);
      least_over = std::min(least_over, price / meter);
      most_over = std::max(most_over, price / meter);
      if (seconds < 0.05) continue;
      least_meter = std::min(least_meter, seconds * 1e9 / meter);
      most_meter = std::max(most_meter, seconds * 1e9 / meter);
      least_price = std::min(least_price, seconds * 1e9 / price);
      most_price = std::max(most_price, seconds * 1e9 / price);
    }
  }
  state.counters["ns per unit metered, least"] = least_meter;
  state.counters["ns per unit metered, most"] = most_meter;
  state.counters["ns per unit of price, least"] = least_price;
  state.counters["ns per unit of price, most"] = most_price;
  state.counters["forecast over meter, least"] = least_over;
  state.counters["forecast over meter, most"] = most_over;
  state.counters["longest forecast ms"] = forecast_ms;
}
BENCHMARK(BM_ChainAgainstItsForecastByKind)
    ->ArgsProduct({{static_cast<int>(Kind::General), static_cast<int>(Kind::CliffordT), static_cast<int>(Kind::Clifford)},
                   {0, 16, 32, 64}})
    ->ArgNames({"kind", "bond"})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

// Figures, one core of the shared machine (core 10 alone, the others
// building at load average 10 to 12), release build, 10 circuits of 20 to
// 40 qubits × 300 lines per kind (BM_ChainAgainstItsForecastByKind), at
// bond limits drawn from 8 to 64 and at 16, 32 and 64 each:
//   general:     forecast over meter 1.05-1.76, 0.79-1.32 ns per unit metered,
//                0.59-1.12 ns per unit of price; longest forecast 9.4 ms;
//   Clifford+T:  forecast over meter 1.06-71 (3.7 at most at bond 16, 14 at
//                32, 71 at 64), 0.76-1.54 ns per unit metered, 0.011-0.98 ns
//                per unit of price; longest forecast 13.5 ms;
//   Clifford:    forecast over meter 1.00-2.08 (the frame stops at the first
//                truncation), 0.78-1.14 ns per unit metered, 0.39-0.70 ns per
//                unit of price; longest forecast 3.0 ms.
// The meter's weights hold across kinds and bond limits: each kind of step
// (updates of every size, centre steps, one-qubit gates) moves together from
// run to run, so what is left of the spread per metered unit is the machine's.
// What differs is how far the bonds stay below their bounds: Clifford+T
// circuits whose T gates and Toffolis fill the frame's span early, and any
// circuit after the first update that may drop weight switches the frame off.
