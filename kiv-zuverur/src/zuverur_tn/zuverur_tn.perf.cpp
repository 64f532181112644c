// Contraction speed: one 2^12 × 2^12 × 2^12 complex product through
// `contract` (fanned out over rows), and a sliced contraction of a random
// 16-qubit circuit along the sweep path (slices spread over threads); and
// one reconfiguration pass with window 8 over a 400-tensor grid.
//
// For comparison, measured on the 8-core development machine while other
// builds kept it loaded (load average above 20), pinned to 6 cores:
// - BM_Product4096: 88 s, 6.2 GFLOP/s over 6 threads, about 1 GFLOP/s per
//   core.
// - numpy.einsum('ij,jk->ik', optimize=True), a public contraction library,
//   on Debian's numpy over its reference BLAS, one core: 0.55 GFLOP/s at
//   1024³ and 0.29 GFLOP/s at 2048³ (238 s), so this kernel is two to three
//   times faster per core. An optimised BLAS with fused multiply-adds
//   typically reaches tens of GFLOP/s per core; this kernel gives that up to
//   keep every sum in a fixed order with each operation rounded on its own.
// - BM_SlicedCircuit: about 2 s for 16 slices of 1.4 million operations
//   each; along the sweep path every step rewrites the whole running tensor,
//   so memory traffic, not the product, sets the time.
#include <benchmark/benchmark.h>

#include <random>

#include "zuverur_tn/contract_plan.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/greedy.hpp"
#include "zuverur_tn/reconfigure.hpp"

namespace {

using kiv_zuverur::linalg::C;
using namespace kiv_zuverur::zuverur_tn;
using kiv_zuverur::zuverur_tn::fixtures::random_entries;

void BM_Product4096(benchmark::State& state) {
  // a over legs 0–23 (12 free, then 12 contracted), b over legs 12–35.
  const Dims dims(36, 2);
  Tensor a;
  Tensor b;
  for (Leg l = 0; l < 24; ++l) a.legs.push_back(l);
  for (Leg l = 12; l < 36; ++l) b.legs.push_back(l);
  a.data = random_entries(std::size_t{1} << 24, 1);
  b.data = random_entries(std::size_t{1} << 24, 2);
  for (auto _ : state) {
    Tensor out = contract(a, b, dims, {});
    benchmark::DoNotOptimize(out.data.data());
  }
  // Eight floating-point operations per complex multiply-add.
  state.counters["GFLOP/s"] = benchmark::Counter(8.0 * 4096.0 * 4096.0 * 4096.0 * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Product4096)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_SlicedCircuit(benchmark::State& state) {
  constexpr std::uint32_t n = 16;
  const auto circuit = kiv_zuverur::zuverur_tn::fixtures::random_h_t_cx(n, 160, 3);
  auto built = Network::build(n, circuit, std::vector<std::uint8_t>(n, 0));
  Network net = std::move(built).value().network;
  net.reduce();
  const Shape shape = Network::shape(net.tensors);
  const auto path = kiv_zuverur::zuverur_tn::fixtures::sweep_path(shape.size());
  SearchOptions whole;
  const Plan plain = plan_of(PlanContext{whole, shape, net.dims, net.open}, path);
  SearchOptions cut;
  cut.size_target = plain.largest / 16.0;
  const Plan plan = plan_of(PlanContext{cut, shape, net.dims, net.open}, path);
  for (auto _ : state) {
    auto amplitude = contract_plan(net, plan);
    benchmark::DoNotOptimize(amplitude);
  }
  state.counters["slices"] = plan.slices;
  state.counters["largest"] = plan.largest;
  state.counters["flops/slice"] = plan.flops;
}
BENCHMARK(BM_SlicedCircuit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReconfigurePass(benchmark::State& state) {
  // A 20 × 20 grid of bond 2 (400 tensors) along its plain greedy path.
  const auto g = kiv_zuverur::zuverur_tn::fixtures::grid(20, 20, 2);
  Entries entries = entries_of(g.shape);
  const auto ids = kiv_zuverur::zuverur_tn::fixtures::all_ids(g.shape.size());
  std::vector<Step> path;
  kiv_zuverur::splitmix::SplitMix64 random(0);
  greedy_steps(1.0, 0.0, ids, entries, path, g.dims, {}, random);
  SearchOptions options;
  options.window = 8;
  const PlanContext context{options, g.shape, g.dims, {}};
  const Plan plan = plan_of(context, path);
  for (auto _ : state) {
    auto rebuilt = reconfigure_pass(context, plan);
    benchmark::DoNotOptimize(rebuilt.data());
  }
  state.counters["inner nodes"] = static_cast<double>(path.size());
}
BENCHMARK(BM_ReconfigurePass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
