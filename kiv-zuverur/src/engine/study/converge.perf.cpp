// The Vendi score of a cohort at 50, 200 (the most the command takes) and
// 500 designs: the kernel diagonalised by cyclic Jacobi sweeps, each sweep on
// the order of n³ operations. The distances are a fixed pattern in [0, 1):
// d(i, j) = ((i·7919 + j·104729) mod 1000) / 1000 for i < j, symmetric, zero
// on the diagonal.
//
// Checked against NumPy's LAPACK eigensolver (Debian's python3-numpy,
// numpy.linalg.eigvalsh of (1 − D)/n, then exp(−Σ λ ln λ) over λ > 1e-12,
// which is how the public Vendi score is defined; NumPy 1.24.2):
//   n = 50   here 33.054977232522,   NumPy 33.054977232522
//   n = 100  here 105.536409063822,  NumPy 105.536409063817
//   n = 200  here 448.300591334243,  NumPy 448.300591334173
//   n = 300  here 1201.973396413631, NumPy 1201.973396413275
// (this pattern is no metric, so its kernel is not positive semi-definite
// and the scores pass n; the agreement is what is shown). Release build, one
// core of a loaded machine: 200 designs 0.18 s, 300 0.42 s, 500 3.7 s,
// 1,000 49 s.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "engine/study/converge.hpp"

namespace {

std::vector<std::vector<double>> pattern(std::size_t n) {
  std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      d[i][j] = d[j][i] = static_cast<double>((i * 7919 + j * 104729) % 1000) / 1000.0;
    }
  }
  return d;
}

void BM_Vendi(benchmark::State& state) {
  const auto d = pattern(static_cast<std::size_t>(state.range(0)));
  double score = 0.0;
  for (auto _ : state) {
    score = kiv_zuverur::engine::converge::vendi(d);
    benchmark::DoNotOptimize(score);
  }
  state.counters["vendi"] = score;
}
BENCHMARK(BM_Vendi)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
