// The result document of a large provider job: a 22-qubit program, 1,000,000
// shots spread over 100,000 distinct outcomes, with its exact distribution
// (2^22 outcomes) compared against them.
#include "engine/provider/job_result.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace {

using kiv_zuverur::engine::provider::Json;
using kiv_zuverur::engine::provider::Measured;
using kiv_zuverur::engine::provider::Request;
using kiv_zuverur::engine::provider::Stated;

constexpr std::uint64_t kShots = 1000000;
constexpr std::uint64_t kOutcomes = 100000;

// The request names no provider itself, so read_named takes "bench" from its second argument.
Request uniform_request() {
  std::string qasm = "OPENQASM 3.0; qubit[22] q; bit[22] c; h q; c = measure q;";
  Json request = Json{{"qasm", qasm}, {"shots", kShots}};
  return kiv_zuverur::engine::provider::read_named(request, "bench").value();
}

// 100,000 register values spread over the register, 10 shots each.
Measured measured_counts() {
  Measured measured;
  // The multiplier is odd, so multiplying modulo 2^22 maps different i below 2^22 to different
  // values: the 100,000 keys do not collide, and 100,000 * 10 gives exactly the 1,000,000 shots
  // result_of checks for.
  for (std::uint64_t i = 0; i < kOutcomes; ++i) measured.counts[(i * 2654435761U) % (std::uint64_t{1} << 22)] += 10;
  measured.provider = Json{{"provenance", "simulator:bench"}};
  measured.compiled = Json::object();
  measured.job = Json::object();
  measured.cost = Json::object();
  measured.energy = Json::object();
  return measured;
}

double peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in KiB, hence one division by 1024. It is the high-water mark of the
  // whole process, setup included.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ProviderResult22Qubits(benchmark::State& state) {
  const Request request = uniform_request();
  const Measured measured = measured_counts();
  for (auto _ : state) {
    // result_of takes its Measured by value, so each timed iteration also copies the map of
    // 100,000 entries; moving it in would leave nothing for the next iteration.
    auto document = kiv_zuverur::engine::provider::result_of(request, measured, Stated{});
    benchmark::DoNotOptimize(document);
  }
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_ProviderResult22Qubits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
