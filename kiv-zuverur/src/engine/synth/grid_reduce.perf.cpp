// Grid reduction of skewed ellipse pairs like those the rotation search
// meets: thin ellipses pulled through products of up to seven grid
// operators. Built with the release flags, it also checks the reduction's
// bits against the digest the tests pin: "bits_match" is 1 when the
// optimised build chose exactly the operators the test build chose.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "engine/synth/grid_reduce.hpp"
#include "engine/synth/grid_reduce.test.hpp"

namespace {

namespace grid = kiv_zuverur::engine::synth::grid;

void BM_GridReduceSkewedPairs(benchmark::State& state) {
  const std::vector<grid::testing::EllipsePair> pairs = grid::testing::pinned_pairs();
  const bool bits_match = grid::testing::reduction_digest(pairs) == grid::testing::kPinnedDigest;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(grid::reduce(pairs[i].e1, pairs[i].e2));
    i = (i + 1) % pairs.size();
  }
  state.counters["bits_match"] = bits_match ? 1 : 0;
}
BENCHMARK(BM_GridReduceSkewedPairs)->Unit(benchmark::kMicrosecond);

}  // namespace
