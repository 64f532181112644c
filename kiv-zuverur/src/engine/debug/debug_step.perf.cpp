/*
 * Times the debugger's walk along the longest path it takes, and its way back from there. Both
 * benchmarks build the program by hand as a `Prepared`, so no source is read, and any failure on
 * the path ends the run as an internal fault.
 */
#include "engine/debug/debugger.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

namespace debug = kiv_zuverur::engine::debug;
using kiv_zuverur::qasm::Kind;
using kiv_zuverur::qasm::Op;

// A path of `steps` gate steps over 16 qubits on the state vector, cycling
// through h on each qubit and a chain of cx.
debug::Prepared step_bench_prepared(std::size_t steps) {
  debug::Prepared prepared;
  prepared.method = debug::Method::statevector;
  prepared.program.qubit_count = 16;
  for (std::uint32_t q = 0; q < 16; ++q) prepared.program.ops.push_back(Op{Kind::H, {q}, {}});
  // 16 h and 15 cx make 31 operations; the steps below cycle through them, so step 31 is operation
  // 0 again.
  for (std::uint32_t q = 0; q + 1 < 16; ++q) prepared.program.ops.push_back(Op{Kind::Cx, {q, q + 1}, {}});
  for (const Op& op : prepared.program.ops) prepared.matrices.push_back(op.matrix().value());
  for (std::size_t s = 0; s < steps; ++s) {
    prepared.steps.emplace_back(kiv_zuverur::qasm::instr::Gate{s % prepared.program.ops.size()});
  }
  // Both lists run parallel to the steps and need one entry for each.
  prepared.step_lines.assign(steps, std::nullopt);
  prepared.final_flags.assign(steps, false);
  return prepared;
}

void BM_DebugWalkPath(benchmark::State& state) {
  const debug::Prepared prepared = step_bench_prepared(debug::kMostPathSteps);
  for (auto _ : state) {
    // `start` takes its program by value, so a copy of `prepared` is part of the time measured.
    auto debugger = debug::Debugger::start(prepared, {});
    if (!debugger.ok() || !debugger->go_to(debug::kMostPathSteps).ok()) {
      kiv_zuverur::internal_fault("the stepping benchmark's path fails");
    }
    benchmark::DoNotOptimize(debugger->position);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(debug::kMostPathSteps));
}
BENCHMARK(BM_DebugWalkPath)->Iterations(1)->Unit(benchmark::kSecond);

// Back from the end of the longest path to position 1: a mark restored and one step replayed.
void BM_DebugGoBack(benchmark::State& state) {
  const debug::Prepared prepared = step_bench_prepared(debug::kMostPathSteps);
  auto walked = debug::Debugger::start(prepared, {});
  if (!walked.ok() || !walked->go_to(debug::kMostPathSteps).ok()) {
    kiv_zuverur::internal_fault("the stepping benchmark's path fails");
  }
  for (auto _ : state) {
    state.PauseTiming();
    // `go_to` moves the debugger it is called on, so each iteration needs a fresh copy at the end
    // of the path, made while the clock is paused.
    debug::Debugger debugger = *walked;
    state.ResumeTiming();
    if (!debugger.go_to(1).ok()) kiv_zuverur::internal_fault("the stepping benchmark cannot go back");
    benchmark::DoNotOptimize(debugger.position);
  }
}
BENCHMARK(BM_DebugGoBack)->Unit(benchmark::kMillisecond);

}  // namespace
