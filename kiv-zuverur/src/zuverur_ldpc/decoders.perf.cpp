// Code-capacity sampling: X flips with probability p on every qubit, the
// syndrome decoded, the residual judged against the code's stabilizers.
// Reports microseconds per shot and the logical failure rate per point.
#include "zuverur_qec/decoders.hpp"

#include <benchmark/benchmark.h>

#include <chrono>

#include "splitmix.hpp"
#include "zuverur_ldpc/zuverur_ldpc.hpp"

namespace {

using kiv_zuverur::zuverur_qec::CssCode;

constexpr int kShots = 100000;

enum class Decoder { kUnionFind, kRelayBp };

// Each benchmark iteration runs a full batch of `kShots` shots and starts its failure count and
// clock afresh, so the counters describe the last iteration. The clock also covers drawing the
// errors and judging the residuals, not the decoder alone.
void sample(benchmark::State& state, const CssCode& code, Decoder decoder) {
  const double p = static_cast<double>(state.range(0)) / 100.0;
  // Seeded by the percentage alone, so runs at the same p draw from the same random stream,
  // whatever the code or decoder.
  kiv_zuverur::splitmix::SplitMix64 rng(static_cast<std::uint64_t>(state.range(0)));
  std::int64_t failures = 0;
  double seconds = 0;
  for (auto _ : state) {
    failures = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> error(code.n);
    for (int shot = 0; shot < kShots; ++shot) {
      for (auto& bit : error) bit = rng.next_double() < p ? 1 : 0;
      const std::vector<std::uint8_t> syndrome = kiv_zuverur::zuverur_qec::syndrome_of(code.checks, error);
      std::vector<std::uint8_t> correction;
      if (decoder == Decoder::kUnionFind) {
        correction = kiv_zuverur::zuverur_qec::union_find_correct(code, syndrome).value_or(error);
      } else {
        // The seed stays 1 for every shot, which leaves the correction a function of the syndrome.
        correction = kiv_zuverur::zuverur_qec::relay_bp_correct(code, syndrome, 1).correction;
      }
      std::vector<std::size_t> residual;
      for (std::size_t q = 0; q < code.n; ++q) {
        if ((error[q] ^ correction[q]) != 0) residual.push_back(q);
      }
      // Two conditions make a success: the correction has the error's syndrome, and what remains
      // after both is a product of stabilizers. A correction that misses the syndrome fails
      // whatever its residual.
      const bool reproduces = kiv_zuverur::zuverur_qec::syndrome_of(code.checks, correction) == syndrome;
      if (!reproduces || !code.stab_basis.contains(residual)) ++failures;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_shot"] = seconds * 1e6 / kShots;
  state.counters["failure_rate"] = static_cast<double>(failures) / kShots;
}

void BM_UnionFindSurface(benchmark::State& state) {
  sample(state, CssCode::surface(static_cast<std::size_t>(state.range(1))), Decoder::kUnionFind);
}
void BM_UnionFindToric(benchmark::State& state) {
  sample(state, CssCode::toric(static_cast<std::size_t>(state.range(1))), Decoder::kUnionFind);
}
void BM_RelayBpGross(benchmark::State& state) {
  // The 144 qubits passed below are 2·12·6, two blocks of 12 by 6.
  const kiv_zuverur::zuverur_ldpc::BbCode gross{12, 6, 3, 1, 2, 3, 1, 2};
  sample(state, CssCode::from_families("bb", 144, gross.hz(), gross.hx()), Decoder::kRelayBp);
}

// Arguments: p in percent, then the distance or size.
BENCHMARK(BM_UnionFindSurface)
    ->ArgsProduct({{5, 8, 10, 12}, {5, 9, 13}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnionFindToric)->ArgsProduct({{5, 8, 10, 12}, {8, 12}})->Iterations(1)->Unit(benchmark::kMillisecond);
// Only p is given here, since the code is fixed and `range(1)` is never read.
BENCHMARK(BM_RelayBpGross)->Arg(2)->Arg(4)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
