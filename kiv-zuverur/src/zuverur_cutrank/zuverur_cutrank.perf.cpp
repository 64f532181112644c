#include "zuverur_cutrank/zuverur_cutrank.hpp"

#include <benchmark/benchmark.h>

#include <numeric>

#include "splitmix.hpp"
#include "zuverur_cutrank/graph_form.hpp"

namespace {

using kiv_zuverur::splitmix::SplitMix64;
using kiv_zuverur::zuverur_cutrank::ProductMeasured;
using kiv_zuverur::zuverur_tableau::Clifford;
using K = Clifford::Kind;
namespace cutrank = kiv_zuverur::zuverur_cutrank;

// Layers of a random one-qubit gate on every qubit and a random two-qubit
// gate on every pair of a random matching: after a few, the state is as
// entangled as a random Clifford state, its cut ranks near min(k, n − k).
std::vector<Clifford> random_clifford(std::uint32_t n, int depth) {
  SplitMix64 g(1);
  std::vector<Clifford> gates;
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0U);
  for (int d = 0; d < depth; ++d) {
    for (std::uint32_t q = 0; q < n; ++q) gates.push_back(Clifford{static_cast<K>(g.next() % 8), q, 0});
    for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[g.next() % i]);
    for (std::uint32_t i = 0; i + 1 < n; i += 2) {
      gates.push_back(Clifford{static_cast<K>(8 + g.next() % 4), order[i], order[i + 1]});
    }
  }
  return gates;
}

// A brickwork on a line: entangled, with cut ranks bounded by its depth along
// the line's order and larger along a shuffled one.
std::vector<Clifford> brickwork(std::uint32_t n, int depth) {
  SplitMix64 g(17);
  std::vector<Clifford> gates;
  for (std::uint32_t q = 0; q < n; ++q) gates.push_back(Clifford{K::H, q, 0});
  for (int d = 0; d < depth; ++d) {
    for (std::uint32_t q = 0; q < n; ++q) gates.push_back(Clifford{static_cast<K>(g.next() % 8), q, 0});
    for (std::uint32_t q = d % 2; q + 1 < n; q += 2) gates.push_back(Clifford{static_cast<K>(8 + g.next() % 4), q, q + 1});
  }
  return gates;
}

std::vector<kiv_zuverur::gates::M2> identities(std::uint32_t n) {
  using kiv_zuverur::linalg::C;
  return std::vector<kiv_zuverur::gates::M2>(n, {C{1, 0}, C{}, C{}, C{1, 0}});
}

ProductMeasured form(std::uint32_t n, const std::vector<Clifford>& gates) {
  return std::move(cutrank::graph_form(n, gates, identities(n))).value();
}

// The tableau run, the reduction to the graph form, the ranks along the
// identity order and its plan.
void BM_GraphForm(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<Clifford> gates = random_clifford(n, 12);
  const auto finals = identities(n);
  std::uint32_t widest = 0;
  for (auto _ : state) {
    auto r = cutrank::graph_form(n, gates, finals);
    if (!r.ok()) state.SkipWithError("refused");
    widest = r->widest_cut();
    benchmark::DoNotOptimize(r->ranks.data());
  }
  state.counters["widest_cut"] = widest;
}
BENCHMARK(BM_GraphForm)->Arg(1000)->Arg(4096)->Unit(benchmark::kMillisecond);

// The cut ranks along a shuffled order of the same state.
void BM_CutRanks(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const ProductMeasured r = form(n, random_clifford(n, 12));
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0U);
  SplitMix64 g(3);
  for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[g.next() % i]);
  for (auto _ : state) {
    auto ranks = r.cut_ranks_of(order);
    benchmark::DoNotOptimize(ranks.data());
  }
}
BENCHMARK(BM_CutRanks)->Arg(1000)->Arg(4096)->Unit(benchmark::kMillisecond);

// Annealing attempts per second from a shuffled order of a brickwork state.
void BM_AnnealSteps(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const ProductMeasured line = form(n, brickwork(n, 4));
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0U);
  SplitMix64 g(5);
  for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[g.next() % i]);
  const ProductMeasured r = std::move(ProductMeasured(line).with_order(order)).value();
  constexpr std::uint64_t kSteps = 2000;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    auto found = r.anneal_order(kSteps, seed++);
    benchmark::DoNotOptimize(found.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
}
BENCHMARK(BM_AnnealSteps)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

// The whole order search of the planner (seed 1 alone) and of the run (four
// more on threads) on a 60-qubit brickwork.
void BM_SearchOrder(benchmark::State& state) {
  const ProductMeasured r = form(60, brickwork(60, 4));
  const bool wide = state.range(0) != 0;
  for (auto _ : state) {
    auto found = cutrank::search_order(r, wide);
    benchmark::DoNotOptimize(found->order.data());
  }
}
BENCHMARK(BM_SearchOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
