// Planning a provider job of a 20-qubit, 2,000-gate program on a 27-qubit
// device (a line), with the bit-exact check of the compiled program against
// the circuit: milliseconds per plan.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/scripted_provider.test.hpp"
#include "job_plan.hpp"

namespace kiv_zuverur_qpu::job {
namespace {

constexpr std::uint16_t kDeviceQubits = 27;
constexpr int kProgramQubits = 20;
constexpr int kGates = 2000;

// 2,000 gates over 20 qubits: layers of dyadic rotations and neighbour cx.
std::string program() {
  // The register widths are written out here, so they must change together with `kProgramQubits`,
  // or the loops below would index past `q` or leave qubits idle.
  std::string qasm = "OPENQASM 3.0; qubit[20] q; bit[20] c; ";
  int gates = 0;
  for (int layer = 0; gates < kGates; ++layer) {
    // Both inner loops also test `gates`, so the total is exact even in mid-layer: an even layer
    // adds 20 + 10 gates and an odd one 20 + 9, so layer 67 starts at 1,977 and stops after its
    // third cx.
    for (int q = 0; q < kProgramQubits && gates < kGates; ++q, ++gates) {
      qasm += (layer % 2 == 0 ? "h q[" : "t q[") + std::to_string(q) + "]; ";
    }
    // The start alternates between 0 and 1, so successive layers pair different neighbours and
    // entanglement spreads along the whole line.
    for (int q = layer % 2; q + 1 < kProgramQubits && gates < kGates; q += 2, ++gates) {
      qasm += "cx q[" + std::to_string(q) + "], q[" + std::to_string(q + 1) + "]; ";
    }
  }
  return qasm + "c = measure q;";
}

void BM_PlanOn27Qubits(benchmark::State& state) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  Json connectivity = Json::array();
  // One loop fills both lists, so the device's coupling and its JSON description state the same 26
  // links.
  for (std::uint16_t q = 0; q + 1 < kDeviceQubits; ++q) {
    pairs.emplace_back(q, q + 1);
    connectivity.push_back({q, q + 1});
  }
  auto provider = std::make_unique<testing::ScriptedProvider>();
  provider->devices.push(Device{kiv_zuverur::zuverur_fabric::Silicon{}, "line-27",
                                Coupling::create(kDeviceQubits, pairs).value(), 0});
  Details details;
  details.protocol = "kiv.zuverur.provider/1";
  details.billing = Billing{Billing::Free{}};
  details.device = Json{{"protocol", "kiv.zuverur.provider/1"},
                        {"qubits", kDeviceQubits},
                        {"native_gates", {"rz", "sx", "x", "cz", "measure"}},
                        {"connectivity", connectivity}};
  provider->details_answers.push(details);
  Target target;
  target.name = "bench";
  target.kind = registry::Kind{registry::Kind::Value::Http};
  // The answers are scripted before this move, which leaves `provider` null.
  target.provider = std::move(provider);
  const QpuSampler sampler = QpuSampler::create(*target.provider).value();
  // Built outside the timed loop, so generating the program text costs the measurement nothing.
  const Json request = Json{{"qasm", program()}, {"shots", 1000}};
  for (auto _ : state) {
    auto plan = plan_with(target, sampler, request);
    // A refused plan is reported as an error, not as a fast time.
    if (!plan.ok()) state.SkipWithError(plan.error().message().c_str());
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_PlanOn27Qubits)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kiv_zuverur_qpu::job
