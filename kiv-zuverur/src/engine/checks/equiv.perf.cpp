// The equivalence checks at their bounds: the exact rung at 8 qubits with
// 3051 dense gates in both programs (its largest case: 256 basis inputs,
// about 2·10^8 amplitude updates), the random rung at 22 qubits (three
// product inputs, two state vectors of 64 MiB), and proved equality over its
// 256 basis inputs, as the rewrite checker and the compile windows call it.
// Each pair is equivalent, so every input is compared.
//
// A comparison with a public circuit-equivalence checker: MQT QCEC is the
// checker of this kind (decision diagrams built from both circuits or
// alternately from one and the other's inverse, falsification by simulating
// random stimuli, ZX rewriting). It ships only on PyPI, which this machine
// cannot reach, and neither Debian nor npm carries it or another such
// checker, so it was not run here; the figures below stand alone. Its
// decision-diagram checks do not grow with 4^n as this exact rung does, so
// on structured circuits wider than 8 qubits it proves what the ladder here
// leaves to the random rung.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "engine/checks/equiv.hpp"
#include "engine/layers.perf.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace {

using namespace kiv_zuverur;

using bench::layers;

qasm::Program program(std::uint32_t n, const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\nqubit[" + std::to_string(n) + "] q;\n" + body);
  if (!read) internal_fault("a benchmark program does not read: " + read.error().message);
  return std::move(*read);
}

// `gates` gates of layers against the same gates and one rz(0): equivalent
// programs that differ, so that no rung can stop at equal texts.
std::pair<qasm::Program, qasm::Program> equivalent_pair(std::uint32_t n, std::size_t gates) {
  const std::string body = layers(n, gates);
  return {program(n, body + "rz(0) q[0];\n"), program(n, body)};
}

// The same gates ending in rx(0.3) written two ways, once as a turn about y
// between quarter turns about z: equivalent programs that no rewrite proves
// equal, so that the check goes on to the random rung.
std::pair<qasm::Program, qasm::Program> unprovable_pair(std::uint32_t n, std::size_t gates) {
  const std::string body = layers(n, gates);
  return {program(n, body + "rz(pi/2) q[0];\nry(0.3) q[0];\nrz(-pi/2) q[0];\n"), program(n, body + "rx(0.3) q[0];\n")};
}

void expect(const json::Json& answer, const char* how, benchmark::State& state) {
  if (answer["verdict"] != "equivalent" || answer["how"] != how) state.SkipWithError(json::dump(answer).c_str());
}

void BM_ExactRungAt8Qubits(benchmark::State& state) {
  // 1526 and 1525 gates: 3051 together.
  const auto [first, second] = equivalent_pair(8, 1525);
  for (auto _ : state) {
    const json::Json answer = engine::equiv::equivalent_programs(first, second);
    expect(answer, "exact", state);
  }
  state.counters["amplitude_updates"] = benchmark::Counter(3051.0 * 256 * 256 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExactRungAt8Qubits)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RandomRungAt22Qubits(benchmark::State& state) {
  const auto gates = static_cast<std::size_t>(state.range(0));
  const auto [first, second] = unprovable_pair(22, gates);
  for (auto _ : state) {
    const json::Json answer = engine::equiv::equivalent_programs(first, second);
    expect(answer, "random", state);
  }
  // Three inputs, each 22 preparation gates and the program's gates, twice.
  const double passes = 3.0 * (22 + static_cast<double>(gates) + 3 + 22 + static_cast<double>(gates) + 1);
  state.counters["gate_passes"] = benchmark::Counter(passes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RandomRungAt22Qubits)->Arg(22)->Arg(220)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ProvedEqualOver256Inputs(benchmark::State& state) {
  const auto [first, second] = equivalent_pair(8, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!engine::equiv::proved_equal(first, second)) state.SkipWithError("not proved");
  }
}
BENCHMARK(BM_ProvedEqualOver256Inputs)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
