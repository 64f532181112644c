// Code-capacity sampling on the triangular colour code: X flips with
// probability p on every qubit, the syndrome decoded by restriction and
// lifting (with the lightest-error search above (d - 1)/2), the residual
// judged against the plaquettes. Reports microseconds per shot and the
// logical failure rate per point; an absent correction counts as a failure.
//
// Figures of one run (-O2, 20,000 shots a point, the machine shared with
// other builds at a load average of 16 to 19 on 8 cores). Failure rate:
//
//   p      d=3     d=5     d=7     d=9     d=11    d=13    d=15
//   0.02   0.0085  0.0029  0.00055 0.00035 0.00025 0.0001  0
//   0.06   0.058   0.045   0.039   0.036   0.032   0.028   0.023
//   0.08   0.092   0.086   0.090   0.092   0.094   0.093   0.086
//   0.10   0.130   0.135   0.153   0.171   0.179   0.187   0.208
//   0.12   0.169   0.191   0.231   0.251   0.275   0.294   0.319
//
// The curves cross near p = 0.08. No shot came back without a correction,
// and the search replaced at most 1.2% of the lifts. Wall time per shot:
// about 10 µs at d = 3, 50 to 100 µs at d = 7, 100 to 370 µs at d = 11 and
// 0.5 to 1.6 ms at d = 15 (the processor time about half of that under the
// load); the stars found by scanning every qubit dominate at large d.
//
// Benchmark note: no public colour-code decoder of this kind could be run
// beside it. The packaged ones (the Möbius matching decoder Chromobius, the
// restriction decoders of research code) are published for Python's
// registry, which this machine does not reach, and neither Debian nor npm
// carries one. The comparison is with their published code-capacity
// thresholds for independent X flips on the 6.6.6 code: about 8.7% for
// matching on the three restricted lattices (projection onto surface codes),
// 8.2% for concatenated matching and 9.0% for Möbius matching, against
// about 10.9% for maximum likelihood. The crossing here, near 8%, is in line
// with the matching-based decoders.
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
