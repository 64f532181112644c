// Contraction speed: one 2^12 × 2^12 × 2^12 complex product through
// `contract` (fanned out over rows), and a sliced contraction of a random
// 16-qubit circuit along the sweep path (slices spread over threads); one
// reconfiguration pass with window 8 over a 400-tensor grid; and the path
// search as its callers run it (64 trials, window 8, 8 restarts, the
// sweeps as warm starts) on the all-zero amplitude of grid circuits.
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
// - BM_SearchGridCircuit, pinned to one core (so the 8 restarts run one
//   after another) while the machine was loaded (load average 8 to 10):
//     36 qubits (6 × 6), 12 cycles, 216 tensors: 21 s; log10 flops 6.85,
//       largest tensor 2^16 (wire sweep: log10 flops 8.60).
//     53 qubits (6 × 9 less one), 12 cycles, 292 tensors: 23 s; log10 flops
//       6.87, largest 2^16 (wire sweep: 10.77).
//     53 qubits, 20 cycles, 694 tensors: 102 s (71 s of processor time);
//       log10 flops 14.15, largest 2^34 (wire sweep: 19.51).
//   The circuits use CZ, whose copy tensors keep the networks thinner than
//   those of circuits with non-diagonal two-qubit gates.
//   Against a public hyper-optimising path finder: cotengra is not packaged
//   for Debian 12 and the Python package index cannot be reached from the
//   development machine, so the same networks could not be costed by it
//   here; that comparison is still to be made.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "zuverur_tn/anneal.hpp"
#include "zuverur_tn/bisect.hpp"
#include "zuverur_tn/contract_plan.hpp"
#include "zuverur_tn/find_path.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/greedy.hpp"
#include "zuverur_tn/price.hpp"
#include "zuverur_tn/reconfigure.hpp"
#include "zuverur_tn/sweeps.hpp"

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

// A circuit on the qubits of a rows × cols grid (the last `missing` sites
// left out): per cycle H or T on every qubit, then CZ on one of the four
// coupler patterns (horizontal even and odd columns, vertical even and odd
// rows) in turn.
std::vector<kiv_zuverur::gates::Gate> grid_circuit(std::uint32_t rows, std::uint32_t cols, std::uint32_t missing,
                                                   int cycles, std::uint64_t seed) {
  namespace fx = kiv_zuverur::zuverur_tn::fixtures;
  const std::uint32_t n = rows * cols - missing;
  std::mt19937_64 rng(seed);
  std::vector<kiv_zuverur::gates::Gate> list;
  for (std::uint32_t q = 0; q < n; ++q) list.push_back(fx::hadamard(q));
  for (int cycle = 0; cycle < cycles; ++cycle) {
    for (std::uint32_t q = 0; q < n; ++q) list.push_back(rng() % 2 ? fx::hadamard(q) : fx::t_gate(q));
    const int pattern = cycle % 4;
    for (std::uint32_t r = 0; r < rows; ++r)
      for (std::uint32_t c = 0; c < cols; ++c) {
        const bool across = pattern < 2;
        const std::uint32_t parity = pattern % 2;
        if ((across ? c : r) % 2 != parity) continue;
        const std::uint32_t r2 = across ? r : r + 1;
        const std::uint32_t c2 = across ? c + 1 : c;
        if (r2 >= rows || c2 >= cols) continue;
        const std::uint32_t a = r * cols + c;
        const std::uint32_t b = r2 * cols + c2;
        if (a < n && b < n) list.push_back(fx::cz(a, b));
      }
  }
  return list;
}

// The search as the callers run it: reduced network of the all-zero
// amplitude, sweep warm starts, 64 trials, window 8, 8 restarts.
void BM_SearchGridCircuit(benchmark::State& state) {
  const auto rows = static_cast<std::uint32_t>(state.range(0));
  const auto cols = static_cast<std::uint32_t>(state.range(1));
  const auto missing = static_cast<std::uint32_t>(state.range(2));
  const int cycles = static_cast<int>(state.range(3));
  const std::uint32_t n = rows * cols - missing;
  const auto circuit = grid_circuit(rows, cols, missing, cycles, 2026);
  auto built = Network::build(n, circuit, std::vector<std::uint8_t>(n, 0)).value();
  Network net = std::move(built.network);
  net.reduce();
  const auto places = tensor_places(net.tensors, built.places);
  const auto [wire, time] = sweep_orders(places);
  const std::vector<std::vector<Step>> warm = {sweep_path(wire), sweep_path(time)};
  const Shape shape = Network::shape(net.tensors);
  Plan plan;
  for (auto _ : state) {
    plan = find_path_restarts_seeded(shape, net.dims, net.open, SearchOptions{}, 8, warm);
    benchmark::DoNotOptimize(plan.path.data());
  }
  const SearchOptions defaults;
  const Plan wire_plan = plan_of(PlanContext{defaults, shape, net.dims, net.open}, warm[0]);
  state.counters["qubits"] = n;
  state.counters["tensors"] = static_cast<double>(shape.size());
  state.counters["log10 flops"] = std::log10(plan.cost());
  state.counters["log2 largest"] = std::log2(plan.largest);
  state.counters["log10 flops wire sweep"] = std::log10(wire_plan.cost());
}
BENCHMARK(BM_SearchGridCircuit)
    ->Args({6, 6, 0, 12})
    ->Args({6, 9, 1, 12})
    ->Args({6, 9, 1, 20})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// Each step of the tensor-network method against its price: the processor
// time of one run divided by the units `price` charges for it, on networks
// of four qubits under written-out controls (hundreds to tens of thousands
// of tensors), on one of 96 qubits whose greedy contraction makes tensors of
// hundreds of legs, and on a grid circuit of 36 qubits. The prices are what the
// method's budgets and its plan count, so each ratio must stay at or below
// about one nanosecond a unit; a ratio above 1.5 fails the benchmark.
double seconds_of(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  do {
    step();
    ++runs;
  } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(50));
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_StepsAgainstTheirPrices(benchmark::State& state) {
  namespace fx = kiv_zuverur::zuverur_tn::fixtures;
  const auto gates = static_cast<std::size_t>(state.range(0));
  const bool grid = gates == 0;
  const auto n = static_cast<std::uint32_t>(state.range(1));
  const auto circuit = grid ? grid_circuit(6, 6, 0, 12, 2026) : fx::controlled_circuit(n, gates, 7);
  double worst = 0.0;
  const char* worst_step = "";
  for (auto _ : state) {
    std::uint64_t network_units = 0;
    for (const auto& g : circuit) network_units += gate_network_price(g.qubits.size());
    Network net;
    std::vector<Place> leg_places;
    const double reduce = seconds_of([&] {
      auto built = Network::build(n, circuit, std::vector<std::uint8_t>(n, 0)).value();
      net = std::move(built.network);
      leg_places = std::move(built.places);
      net.reduce();
    });
    const Shape shape = Network::shape(net.tensors);
    const Extent extent = extent_of(shape);
    const SearchOptions options;
    const PlanContext context{options, shape, net.dims, net.open};
    const auto ids = fx::all_ids(shape.size());
    kiv_zuverur::splitmix::SplitMix64 random(3);
    Plan greedy_plan;
    const double greedy = seconds_of([&] {
      Entries entries = entries_of(shape);
      std::vector<Step> path;
      greedy_steps(1.0, 0.1, ids, entries, path, net.dims, net.open, random);
      greedy_plan = plan_of(context, path);
    });
    const double bisection = seconds_of([&] {
      Entries entries = entries_of(shape);
      std::vector<Step> path;
      PartitionParams params;
      params.passes = 5;
      partition_rec(ids, entries, path, net.dims, net.open, params, random);
      plan_of(context, path);
    });
    Meter pass_meter;
    const double pass = seconds_of([&] {
      pass_meter = Meter();
      reconfigure_pass(context, greedy_plan, &pass_meter);
    });
    const double annealing = seconds_of([&] { anneal(context, greedy_plan, random); });
    const double ratios[] = {reduce * 1e9 / static_cast<double>(network_units),
                             greedy * 1e9 / static_cast<double>(greedy_price(extent)),
                             bisection * 1e9 / static_cast<double>(bisection_price(extent)),
                             pass * 1e9 / static_cast<double>(std::max<std::uint64_t>(pass_meter.spent(), 1)),
                             annealing * 1e9 / static_cast<double>(anneal_price(extent))};
    state.counters["tensors"] = static_cast<double>(extent.tensors);
    state.counters["ns/unit network"] = ratios[0];
    state.counters["ns/unit greedy"] = ratios[1];
    state.counters["ns/unit bisection"] = ratios[2];
    state.counters["ns/unit reconfigure"] = ratios[3];
    state.counters["ns/unit anneal"] = ratios[4];
    const char* const names[] = {"network", "greedy", "bisection", "reconfigure", "anneal"};
    for (std::size_t i = 0; i < std::size(ratios); ++i) {
      if (ratios[i] > worst) {
        worst = ratios[i];
        worst_step = names[i];
      }
    }
  }
  if (worst > 1.5) {
    const std::string message = std::string("the ") + worst_step + " took more than 1.5 ns a unit of its price: " +
                                std::to_string(worst);
    state.SkipWithError(message.c_str());
  }
}
BENCHMARK(BM_StepsAgainstTheirPrices)
    ->Args({200, 4})
    ->Args({2000, 4})
    ->Args({20000, 4})
    ->Args({20000, 96})
    ->Args({0, 36})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
