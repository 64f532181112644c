// What the quick discovery calls cost at the bound they answer at once on the
// quick lane (kDiscoverAtOnce, kDiscoverSizesAtOnce): the reference
// judged at every size, each size a program of rotations that no rewrite
// shortens, at the most qubits and steps the bound lets through. At the
// bound the answer must come well within a second.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "json.hpp"
#include "main/commands/discover.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {
namespace {

// Sizes m = 1..8, each 2·m·per_size steps on 10 qubits.
std::string spec_at_the_bound(bool prepares, int per_size) {
  const std::string reference =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint m;\nqubit[10] q;\n"
      "for uint k in [0:m * " + std::to_string(per_size) + " - 1] { rz(0.1 + 0.001 * k) q[k % 10]; cx q[k % 9], q[k % 9 + 1]; }\n";
  return kiv_zuverur::json::dump(kiv_zuverur::json::Json{{"name", "bound"},
                                                        {"task", prepares ? "prepares" : "equivalent"},
                                                        {"reference", reference},
                                                        {"inputs", {{"m", {1, 2, 3, 4, 5, 6, 7, 8}}}},
                                                        {"cost", {{"gates", 1}}},
                                                        {"axes", {"two_qubit", "depth"}}});
}

void BM_DiscoverStartAtTheBound(benchmark::State& state) {
  const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1});
  const std::string spec = spec_at_the_bound(state.range(0) % 2 == 1, state.range(0) < 2 ? 120 : 60);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = discover_start(spec, key).size();
    benchmark::DoNotOptimize(bytes);
  }
  // range(0): even "equivalent", odd "prepares"; 0 and 1 above the bound's
  // steps at the largest size, 2 and 3 within.
  state.SetLabel(state.range(0) % 2 == 1 ? "prepares" : "equivalent");
  state.counters["within"] = discover_route(spec, {}, {}).index() == 0 ? 1 : 0;
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DiscoverStartAtTheBound)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
