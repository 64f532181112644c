// The stabilizer method as a job process runs it, on a random Clifford
// circuit of 1000 qubits and 150,000 gates (100 layers of one of h, s, x on
// every qubit, each followed by 500 cx on a random pairing; every qubit
// measured), seed 1: 100,000 shots against the same job of 1,000 shots, so
// that the ratio holds on any machine. Each job is a process of its own; its
// processor time and peak memory are the system's figures for that process.
//
// Noisy, the same circuit with one- and two-qubit depolarizing noise runs on
// the Pauli frames, also 100,000 shots against 1,000.
//
// Measured from outside on a shared 15-processor machine, quiet, pinned to
// four cores (taskset 11-14): the job process (`worker`, the request on its
// standard input) against the public sampler's `sample` of the same circuit
// with its compact binary output (b8), five runs alternated, medians:
// noiseless, 100,000 shots 0.29 s of processor time (0.23 s wall) and 56 to
// 59 MiB at most resident, theirs 0.26 s (0.27 s wall) and 19 MiB: 1.12×
// their CPU. 1,000 shots 0.15 s and 34 MiB.
// Noisy, 1,000 shots 0.26 s and 62 MiB, 100,000 shots 3.1 s and 107 MiB.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/job/job_process.perf.hpp"
#include "json.hpp"
#include "splitmix.hpp"

namespace {

using namespace kiv_zuverur;

std::string random_clifford(std::uint32_t n, int layers, std::uint64_t seed) {
  splitmix::SplitMix64 gen(seed);
  const std::string n_text = std::to_string(n);
  std::string out = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + n_text + "] q;\nbit[" + n_text + "] c;\n";
  const char* one[] = {"h", "s", "x"};
  std::vector<std::uint32_t> order(n);
  for (int l = 0; l < layers; ++l) {
    for (std::uint32_t q = 0; q < n; ++q) out += std::string(one[gen.next() % 3]) + " q[" + std::to_string(q) + "];\n";
    for (std::uint32_t q = 0; q < n; ++q) order[q] = q;
    for (std::uint32_t q = n; q > 1; --q) std::swap(order[q - 1], order[gen.next() % q]);
    for (std::uint32_t q = 0; q + 1 < n; q += 2) {
      out += "cx q[" + std::to_string(order[q]) + "], q[" + std::to_string(order[q + 1]) + "];\n";
    }
  }
  out += "c = measure q;\n";
  return out;
}

std::string request(const std::string& qasm, std::uint64_t shots, bool noisy) {
  json::Json r = json::Json::object();
  r["qasm"] = qasm;
  r["method"] = "stabilizer";
  r["shots"] = shots;
  r["seed"] = 1;
  if (noisy) r["noise"] = json::Json::parse(R"({"depolarizing_1q":0.001,"depolarizing_2q":0.01})");
  return json::dump(r);
}

// The job of `shots` shots in a child. The request text is made just before
// and is all the parent holds beside its own: the child inherits the
// parent's memory, and a job process holds one request, as it arrived.
bench::ProcessFigures clifford_job(std::uint64_t shots, bool noisy) {
  const std::string text = request(random_clifford(1000, 100, 2024), shots, noisy);
  return bench::job_in_child(text, 8);
}

void clifford_jobs(benchmark::State& state, bool noisy) {
  bench::ProcessFigures a, b;
  for (auto _ : state) {
    a = clifford_job(1000, noisy);
    b = clifford_job(100000, noisy);
    if (!a.ok || !b.ok) state.SkipWithError("a stabilizer job failed");
  }
  state.counters["cpu_s_1k"] = a.cpu_seconds;
  state.counters["cpu_s_100k"] = b.cpu_seconds;
  state.counters["cpu_100k_over_1k"] = b.cpu_seconds / a.cpu_seconds;
  state.counters["wall_s_100k"] = b.wall_seconds;
  state.counters["peak_MiB_1k"] = a.peak_mib;
  state.counters["peak_MiB_100k"] = b.peak_mib;
}

void BM_CliffordJob100kShotsAgainst1k(benchmark::State& state) { clifford_jobs(state, false); }
void BM_NoisyCliffordJob100kShotsAgainst1k(benchmark::State& state) { clifford_jobs(state, true); }

BENCHMARK(BM_CliffordJob100kShotsAgainst1k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_NoisyCliffordJob100kShotsAgainst1k)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
