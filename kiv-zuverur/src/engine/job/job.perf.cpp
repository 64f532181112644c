// The exact method at 24 qubits on 8 threads against the statevector method
// on the same job: 10 layers of one of h, t, s on every qubit, each followed
// by cx on neighbouring pairs (even pairs, then odd), every qubit measured,
// 1,000 shots. Each job is a process of its own, as the job process runs it.
//
// Measured on a shared 8-processor machine under load, both jobs in one run,
// three runs: exact 5.5, 3.7 and 6.0 s (6.1, 6.6 and 5.9 s of processor time,
// 272 MiB), statevector 3.2, 1.15 and 3.0 s (3.0, 2.8 and 3.2 s): 1.7, 3.2
// and 2.0 times; processor time, the steadier figure, 2.0, 2.4 and 1.9 times.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/job/job_process.perf.hpp"
#include "json.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;

std::string dense_layers(std::uint32_t n, int layers) {
  splitmix::SplitMix64 gen(24);
  const std::string n_text = std::to_string(n);
  std::string out = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + n_text + "] q;\nbit[" + n_text + "] c;\n";
  const char* one[] = {"h", "t", "s"};
  for (int l = 0; l < layers; ++l) {
    for (std::uint32_t q = 0; q < n; ++q) out += std::string(one[gen.next() % 3]) + " q[" + std::to_string(q) + "];\n";
    for (std::uint32_t q = static_cast<std::uint32_t>(l % 2); q + 1 < n; q += 2) {
      out += "cx q[" + std::to_string(q) + "], q[" + std::to_string(q + 1) + "];\n";
    }
  }
  out += "c = measure q;\n";
  return out;
}

void BM_ExactAgainstStatevectorAt24Qubits(benchmark::State& state) {
  const std::string qasm = dense_layers(24, 10);
  const auto request = [&](const char* method) {
    json::Json r = json::Json::object();
    r["qasm"] = qasm;
    r["method"] = method;
    r["shots"] = 1000;
    r["seed"] = 1;
    return json::dump(r);
  };
  bench::ProcessFigures exact, dense;
  for (auto _ : state) {
    exact = bench::job_in_child(request("exact"), 8);
    dense = bench::job_in_child(request("statevector"), 8);
    if (!exact.ok || !dense.ok) state.SkipWithError("a 24-qubit job failed");
  }
  state.counters["exact_wall_s"] = exact.wall_seconds;
  state.counters["statevector_wall_s"] = dense.wall_seconds;
  state.counters["exact_over_statevector"] = exact.wall_seconds / dense.wall_seconds;
  state.counters["exact_cpu_s"] = exact.cpu_seconds;
  state.counters["statevector_cpu_s"] = dense.cpu_seconds;
  state.counters["exact_peak_MiB"] = exact.peak_mib;
}

BENCHMARK(BM_ExactAgainstStatevectorAt24Qubits)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
