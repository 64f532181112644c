#include "engine/debug/branches.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

namespace debug = kiv_zuverur::engine::debug;

// 16 qubits in superposition, ten of them measured in the middle and used
// again: 1024 leaves. The ten are flipped, not put back in superposition, so
// each leaf's final distribution holds the 64 outcomes of the other six;
// with all sixteen in superposition the answer alone would hold 1024 times
// 65536 entries, more memory than the tree's walk is about.
debug::Json tree_bench_request(const char* method, const char* rotation) {
  std::string text = "OPENQASM 3.0;\nqubit[16] q;\nbit[16] c;\nh q;\n";
  text += std::string(rotation);
  for (int q = 0; q < 10; ++q) text += "c[" + std::to_string(q) + "] = measure q[" + std::to_string(q) + "];\n";
  for (int q = 0; q < 10; ++q) text += "x q[" + std::to_string(q) + "];\n";
  text += "c = measure q;\n";
  debug::Json request = debug::Json::object();
  request["qasm"] = text;
  request["method"] = method;
  return request;
}

void run_tree(benchmark::State& state, const debug::Json& request) {
  for (auto _ : state) {
    auto answer = debug::branches(request);
    if (!answer.ok() || (*answer)["leaves"].size() != debug::kMostLeaves) {
      kiv_zuverur::internal_fault("the outcome tree benchmark does not make 1024 leaves");
    }
    benchmark::DoNotOptimize(answer);
  }
}

// A Clifford program: the tableau decides beside the fixed-point state.
void BM_BranchesExactClifford(benchmark::State& state) { run_tree(state, tree_bench_request("auto", "")); }
BENCHMARK(BM_BranchesExactClifford)->Unit(benchmark::kMillisecond);

// With a rotation the weights come from the double-precision state alone.
void BM_BranchesStatevector(benchmark::State& state) {
  run_tree(state, tree_bench_request("statevector", "rz(0.3) q[12];\n"));
}
BENCHMARK(BM_BranchesStatevector)->Unit(benchmark::kMillisecond);

}  // namespace
