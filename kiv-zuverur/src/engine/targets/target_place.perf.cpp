// What the target_place command does (read the program, place it on the
// target, derive the noise, write the target record), timed for every
// example program the interface lists on every built-in target, and for a
// 20-qubit program of 52 gates on the 27-qubit heavy hex. A program a target
// cannot take (40 qubits on 27, a measurement in the middle) is timed to its
// refusal and labelled with it.
//
// Figures of December 2026, release build (-O2), on the shared 8-core machine
// (load 7 to 10): every example on every built-in target places (or is
// refused) in 0.05 to 3.2 ms: bell 0.26 to 1.4 ms, qft 0.7 to 1.8 ms, grover
// 0.9 to 3.2 ms (15 or 16 swaps, at most 47 layouts on the heavy hex); ghz
// (40 qubits), rotation (an angle no device gate takes exactly) and teleport
// (a measurement in the middle) are refused in under 0.7 ms. The 20-qubit
// program of 52 gates places on the heavy hex in 6.8 s (6.4 s of processor):
// 109 layouts compared, 107 swaps chosen against 87 for the fewest, nearly
// all of it the bit-exact check of the chosen program over 2^20 amplitudes.
// The check holds only the places that differ from |0⟩, so a program routed
// through more places than it has qubits does not take a state of 2^places.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/targets/job.hpp"
#include "engine/targets/library.hpp"
#include "splitmix.hpp"

namespace {

using kiv_zuverur::engine::targets::Json;
namespace job = kiv_zuverur::engine::targets::job;
namespace library = kiv_zuverur::engine::targets::library;

const std::string kHeader = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

std::string chain(int n) {
  std::string out;
  for (int i = 0; i + 1 < n; ++i) out += "cx q[" + std::to_string(i) + "], q[" + std::to_string(i + 1) + "];\n";
  return out;
}

const std::string kGroverRound =
    "x q[1];\nh q[2];\nccx q[0], q[1], q[2];\nh q[2];\nx q[1];\nh q;\nx q;\nh q[2];\nccx q[0], q[1], q[2];\nh q[2];\n"
    "x q;\nh q;\n";

struct Example {
  const char* id;
  std::string qasm;
};

// The interface's examples, program for program (their requests' other
// members do not reach placement).
std::vector<Example> examples() {
  const std::string bell = "qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
  return {
      {"bell", kHeader + bell},
      {"ghz", kHeader + "qubit[40] q;\nbit[40] c;\nh q[0];\n" + chain(40) + "c = measure q;\n"},
      {"rotation", kHeader + "qubit[1] q;\nrx(0.3) q[0];\n"},
      {"qft", kHeader + "qubit[3] q;\nx q[2];\nh q[0];\ncp(pi/2) q[1], q[0];\ncp(pi/4) q[2], q[0];\nh q[1];\n"
                        "cp(pi/2) q[2], q[1];\nh q[2];\nswap q[0], q[2];\n"},
      {"teleport", kHeader + "qubit[3] q;\nbit[3] c;\nry(0.7) q[0];\nh q[1];\ncx q[1], q[2];\ncx q[0], q[1];\n"
                             "h q[0];\nc[0] = measure q[0];\nc[1] = measure q[1];\nif (c[1]) x q[2];\n"
                             "if (c[0]) z q[2];\nc[2] = measure q[2];\n"},
      {"grover", kHeader + "qubit[3] q;\nbit[3] c;\nh q;\n" + kGroverRound + kGroverRound + "c = measure q;\n"},
      {"noisy-bell", kHeader + bell},
  };
}

// 20 qubits, an H on each and 32 cx between random pairs: 52 gates, every
// qubit measured.
std::string twenty_qubits() {
  std::string qasm = kHeader + "qubit[20] q;\nbit[20] c;\nh q;\n";
  kiv_zuverur::splitmix::SplitMix64 draws(52);
  for (int placed = 0; placed < 32;) {
    const auto a = draws.next() % 20;
    const auto b = draws.next() % 20;
    if (a == b) continue;
    qasm += "cx q[" + std::to_string(a) + "], q[" + std::to_string(b) + "];\n";
    ++placed;
  }
  return qasm + "c = measure q;\n";
}

// One target_place per iteration; the label says what came of the last.
void place(benchmark::State& state, const std::string& qasm, std::string_view target) {
  Json request = Json::object();
  request["qasm"] = qasm;
  request["target"] = std::string(target);
  std::string outcome;
  for (auto _ : state) {
    const auto prepared = job::prepare(request);
    if (!prepared.ok()) {
      outcome = "refused: " + prepared.error().message;
      continue;
    }
    const Json record = job::target_json(*prepared);
    benchmark::DoNotOptimize(record);
    const Json& placement = record["placement"];
    outcome = "swaps " + placement["swaps"].dump() + ", fewest " + placement["fewest_swaps"]["swaps"].dump() +
              ", layouts " + placement["layouts_compared"].dump();
  }
  state.SetLabel(outcome);
}

const bool kRegistered = [] {
  for (const Example& example : examples()) {
    for (const std::string_view target : library::kNames) {
      benchmark::RegisterBenchmark(("BM_TargetPlace/" + std::string(example.id) + "/" + std::string(target)).c_str(),
                                   [qasm = example.qasm, target](benchmark::State& state) { place(state, qasm, target); })
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("BM_TargetPlace/twenty-qubits-52-gates/synthetic-heavy-hex-27",
                               [](benchmark::State& state) { place(state, twenty_qubits(), "synthetic-heavy-hex-27"); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace
