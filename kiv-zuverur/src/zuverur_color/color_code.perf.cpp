// Code-capacity sampling on the triangular colour code: X flips with
// probability p on every qubit, the syndrome decoded by restriction and
// lifting (with the lightest-error search above (d - 1)/2), the residual
// judged against the plaquettes. Reports microseconds per shot and the
// logical failure rate per point; an absent correction counts as a failure.
#include "zuverur_color/color_code.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

#include "splitmix.hpp"

namespace {

using kiv_zuverur::zuverur_color::ColorCode;

constexpr int kShots = 20000;

void BM_ColorLifting(benchmark::State& state) {
  const double p = static_cast<double>(state.range(0)) / 100.0;
  const ColorCode code = ColorCode::triangular(static_cast<std::uint64_t>(state.range(1)));
  const std::size_t n = code.css.n;
  kiv_zuverur::splitmix::SplitMix64 rng(static_cast<std::uint64_t>(state.range(0) * 100 + state.range(1)));
  std::int64_t failures = 0;
  std::int64_t searched = 0;
  std::int64_t absent = 0;
  double seconds = 0;
  for (auto _ : state) {
    failures = 0;
    searched = 0;
    absent = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> error(n);
    for (int shot = 0; shot < kShots; ++shot) {
      for (auto& bit : error) bit = rng.next_double() < p ? 1 : 0;
      const std::vector<std::uint8_t> syndrome = kiv_zuverur::zuverur_qec::syndrome_of(code.css.checks, error);
      const auto decode = code.decode_lifting(syndrome);
      if (!decode) {
        ++absent;
        ++failures;
        continue;
      }
      if (decode->searched) ++searched;
      std::vector<std::size_t> residual;
      for (std::size_t q = 0; q < n; ++q) {
        if ((error[q] ^ decode->correction[q]) != 0) residual.push_back(q);
      }
      if (!code.css.stab_basis.contains(residual)) ++failures;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_shot"] = seconds * 1e6 / kShots;
  state.counters["failure_rate"] = static_cast<double>(failures) / kShots;
  state.counters["searched_rate"] = static_cast<double>(searched) / kShots;
  state.counters["absent_rate"] = static_cast<double>(absent) / kShots;
}

// Arguments: p in percent, then the distance.
BENCHMARK(BM_ColorLifting)
    ->ArgsProduct({{2, 4, 6, 8, 10, 12}, {3, 5, 7, 9, 11, 13, 15}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
