// Amplitudes and samples per second of the cut-rank walk on 1,000 qubits at a
// given widest cut, with the table in double and in single precision.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "zuverur_cutrank/graph_form.hpp"

namespace {

using kiv_zuverur::linalg::C;
using kiv_zuverur::splitmix::SplitMix64;
using kiv_zuverur::zuverur_cutrank::ProductMeasured;
using kiv_zuverur::zuverur_tableau::Clifford;
namespace cutrank = kiv_zuverur::zuverur_cutrank;

constexpr std::uint32_t kQubits = 1000;

// A Hadamard on every qubit, then a controlled Z from each of the first `cut`
// qubits to one of the next `cut`: along the identity order the cut grows to
// `cut` bits and falls back; then a random one-qubit gate on every qubit.
ProductMeasured tied_record(std::uint32_t cut) {
  std::vector<Clifford> gates;
  for (std::uint32_t q = 0; q < kQubits; ++q) gates.push_back(Clifford{Clifford::Kind::H, q, 0});
  for (std::uint32_t q = 0; q < cut; ++q) gates.push_back(Clifford{Clifford::Kind::Cz, q, q + cut});
  SplitMix64 g(5);
  std::vector<kiv_zuverur::gates::M2> finals;
  for (std::uint32_t q = 0; q < kQubits; ++q) {
    const double t = 3 * g.next_double(), p = 6 * g.next_double();
    const double c = std::cos(t / 2), s = std::sin(t / 2);
    finals.push_back({C{c, 0}, C{-s, 0}, C{s * std::cos(p), s * std::sin(p)}, C{c * std::cos(p), c * std::sin(p)}});
  }
  return std::move(cutrank::graph_form(kQubits, gates, finals)).value();
}

void BM_CutRankAmplitudes(benchmark::State& state) {
  const auto cut = static_cast<std::uint32_t>(state.range(0));
  const bool single = state.range(1) != 0;
  const ProductMeasured record = tied_record(cut);
  SplitMix64 g(9);
  std::vector<bool> bits(kQubits);
  for (auto _ : state) {
    for (std::uint32_t q = 0; q < kQubits; ++q) bits[q] = (g.next() & 1) != 0;
    auto a = record.amplitude_in(bits, cut, single);
    if (!a.ok()) state.SkipWithError("refused");
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["widest_cut"] = record.widest_cut();
}
BENCHMARK(BM_CutRankAmplitudes)
    ->ArgsProduct({{10, 20, 26}, {0, 1}})
    ->ArgNames({"cut", "single"})
    ->Unit(benchmark::kMillisecond);

void BM_CutRankSamples(benchmark::State& state) {
  const auto cut = static_cast<std::uint32_t>(state.range(0));
  const bool single = state.range(1) != 0;
  const ProductMeasured record = tied_record(cut);
  constexpr std::uint64_t kShots = 4;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    auto shots = record.sample_in(kShots, seed++, cut, single);
    if (!shots.ok()) state.SkipWithError("refused");
    benchmark::DoNotOptimize(shots);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kShots));
  state.counters["widest_cut"] = record.widest_cut();
}
BENCHMARK(BM_CutRankSamples)
    ->ArgsProduct({{10, 20, 26}, {0, 1}})
    ->ArgNames({"cut", "single"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
