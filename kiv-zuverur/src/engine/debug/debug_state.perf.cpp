/*
 * Times one gate on a debugger state: a request for a single cx is prepared, a zero state is
 * built, and the loop applies operation 0 to it. The same state carries over from one iteration to
 * the next, so the preparation and the allocation of the first state stay outside the timing.
 */
#include "engine/debug/state.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

namespace debug = kiv_zuverur::engine::debug;

// A cx across the register, prepared for `method` on `qubits` qubits
// (under two-qubit depolarizing noise for the density matrix).
debug::Prepared state_bench_prepared(const char* method, std::uint32_t qubits) {
  debug::Json request = debug::Json::object();
  request["qasm"] = "OPENQASM 3.0;\nqubit[" + std::to_string(qubits) + "] q;\ncx q[0], q[" +
                    std::to_string(qubits - 1) + "];\n";
  request["method"] = method;
  if (std::string(method) == "density_matrix") request["noise"] = debug::Json{{"depolarizing_2q", 0.01}};
  auto prepared = debug::prepare(request);
  if (!prepared.ok()) kiv_zuverur::internal_fault("the state benchmark's program is refused");
  return std::move(prepared).value();
}

// Arguments: the method (0 exact, 1 statevector, 2 density_matrix) and the
// thread count (0 for every processor).
void BM_DebugStateGate(benchmark::State& state) {
  const char* methods[] = {"exact", "statevector", "density_matrix"};
  const auto method = static_cast<std::size_t>(state.range(0));
  // A density matrix on 8 qubits has 4^8 = 65536 entries, as many as the 2^16 amplitudes of a
  // 16-qubit vector.
  const std::uint32_t qubits = method == 2 ? 8 : 16;
  const debug::Prepared prepared = state_bench_prepared(methods[method], qubits);
  std::optional<kiv_zuverur::zuverur_sv::ProcessorOverride> threads;
  // Kept in the optional until the function returns, so the override spans the loop; with 0 none
  // is made.
  if (state.range(1) != 0) threads.emplace(static_cast<std::size_t>(state.range(1)));
  auto current = debug::State::zero(prepared.method, qubits);
  if (!current.ok()) kiv_zuverur::internal_fault("the state benchmark's state is refused");
  for (auto _ : state) {
    const auto done = current->gate(prepared, 0);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_DebugStateGate)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->ArgNames({"method", "threads"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
