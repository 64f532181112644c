// What `target_place` costs against the steps of the program, on both sides
// of the bound it answers at once on the quick lane (kPlaceAtOnce):
// programs of T, H and entanglers between far qubits (so that routing has
// work to do) on a line of 5. At the bound the answer must
// come well within a second.
#include <benchmark/benchmark.h>

#include <string>

#include "main/commands/target_commands.hpp"

namespace kiv_zuverur_desktop {
namespace {

// Angles a device's own gates take exactly; each entangler joins qubits
// about half the register apart.
std::string far_entanglers(std::size_t qubits, std::size_t steps) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::size_t k = 0; k < steps; ++k) {
    const std::string a = "q[" + std::to_string(k % qubits) + "]";
    if (k % 3 == 0) text += "t " + a + ";\n";
    else if (k % 3 == 1) text += "h " + a + ";\n";
    else text += "cx " + a + ", q[" + std::to_string((k + qubits / 2) % qubits) + "];\n";
  }
  return text;
}

// range(0) steps.
void BM_TargetPlace(benchmark::State& state) {
  const std::string target = "\"synthetic-line-5\"";
  const std::string qasm = far_entanglers(5, static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = target_place(qasm, target).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["within"] = target_place_route(qasm, target).index() == 0 ? 1 : 0;
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TargetPlace)->Arg(500)->Arg(2'000)->Arg(8'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
