// The Braket back-end's own work, without the network: reading the largest
// device description it accepts (1024 qubits, fully connected: 523776
// pairs) from an answer already at hand, and signing requests.
#include <benchmark/benchmark.h>

#include "cloud_tasks.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {
namespace {

// Answers every request with one canned response, in this process.
class Canned : public transport::Transport {
 public:
  explicit Canned(transport::Response response) : response_(std::move(response)) {}
  // The response is copied on each call, so that copy is part of the measured time.
  QpuResult<transport::Response> send(const transport::Request&) const override { return response_; }

 private:
  transport::Response response_;
};

void BM_CapabilitiesOfAFullyConnected1024QubitDevice(benchmark::State& state) {
  // The gates prx and cz are there so that a native family is found; without one the reading would
  // stop before any pair is built.
  const Json capabilities = {
      {"service", {{"shotsRange", {1, 100000}}, {"deviceCost", {{"price", 0.00035}, {"unit", "shot"}}}}},
      {"paradigm",
       {{"qubitCount", 1024}, {"nativeGateSet", {"prx", "cz"}}, {"connectivity", {{"fullyConnected", true}}}}}};
  const Json answer = {{"deviceName", "Wide"}, {"deviceType", "QPU"}, {"deviceCapabilities", capabilities.dump()}};
  const transport::Response response{200, answer.dump()};
  for (auto _ : state) {
    // A new back-end for each round, because one that has read its device answers from the kept
    // copy, and later rounds would time no parsing.
    auto tasks = CloudTasks::create(std::make_unique<Canned>(response), Keys{"AKID", "SECRET", std::nullopt},
                                    "us-east-1", "arn:aws:braket:us-east-1::device/qpu/lab/wide", "results");
    auto caps = tasks.value().capabilities();
    if (!caps.ok()) {
      state.SkipWithError(caps.error().message().c_str());
      break;
    }
    // Uses the result's neighbour lists, so that the optimizer cannot drop the work that built
    // them.
    benchmark::DoNotOptimize(caps.value().coupling.neighbours.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CapabilitiesOfAFullyConnected1024QubitDevice)->Unit(benchmark::kMillisecond);

void BM_AThousandSignatures(benchmark::State& state) {
  transport::Request request;
  request.method = transport::Method::Post;
  request.url = "https://braket.us-east-1.amazonaws.com/" + std::string(kTaskSegment);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = std::string(4096, 'x');
  const Keys keys{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY", "TOKEN"};
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      // The fixed time stamp gives each signature the same input. `request` is passed as a copy
      // and stays unsigned for the next turn, so copying its 4096-byte body is timed as well.
      transport::Request signed_request = sign_with(request, "braket", "us-east-1", keys, "20150830T123600Z", false);
      benchmark::DoNotOptimize(signed_request.headers.data());
    }
  }
  // Counts signatures, not rounds, so the reported rate is signatures per second.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AThousandSignatures)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_qpu::cloud_tasks
