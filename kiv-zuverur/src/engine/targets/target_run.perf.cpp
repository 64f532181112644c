// Runs on a device target: a GHZ chain on a calibrated line of qubits, by
// density matrix at 10 and 14 qubits and by 1000 trajectories at 20, each
// whole run timed (preparation, simulation, the ideal distribution and the
// record); the distance to the ideal distribution is reported beside it.
//
// Benchmark note. Figures are from this workplace's shared, loaded machine
// (6 processors, release build). The line: T1 100 µs, T2 80 µs, sx 0.03 %
// over 35 ns, cz 0.8 % over 300 ns, readout (0.01, 0.02).
//   density_matrix, 10 qubits:  53 ms,  TVD 0.288554, fidelity 0.708655
//   density_matrix, 14 qubits:  13.8 s, TVD 0.428164, fidelity 0.565093
//   trajectories, 20 qubits, 1000: 65 s (433 histories, 15,586 gate
//     applications on 2^20 amplitudes), TVD 0.611, fidelity 0.372
// The public open-systems toolkit Debian ships (QuTiP 4.7.1) was given the
// same derived model (each native gate and each channel's Kraus operators
// expanded onto the register, ρ ↦ Σ w·KρK†): at 6, 8 and 10 qubits it took
// 6.8, 13.2 and 26.4 s against 1.7, 11 and 48 ms here, and its distances
// agree with these to 1e-9 (the remainder is the bit-exact ideal's own
// rounding against an exact one half). It was not run at 14 qubits (its
// sparse operators on a 2^14-square ρ do not fit a benchmark's time) and has
// no circuit trajectories to set beside the 20-qubit run.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/targets/job.hpp"

namespace {

using kiv_zuverur::engine::catalog::Plan;
using kiv_zuverur::engine::targets::GateAt;
using kiv_zuverur::engine::targets::Json;
using kiv_zuverur::engine::targets::Qubit;
using kiv_zuverur::engine::targets::Readout;
using kiv_zuverur::engine::targets::Target;

// A line of qubits with figures of today's superconducting devices.
Json calibrated_line(std::uint16_t qubits) {
  Target target;
  target.name = "bench-line";
  target.source.format = "kiv.zuverur.target/1";
  target.calibration.id = "bench";
  for (std::uint16_t q = 0; q < qubits; ++q) {
    Qubit qubit;
    qubit.t1_us = 100.0 + q;
    qubit.t2_us = 80.0 + q;
    qubit.readout = Readout{0.01, 0.02};
    target.qubits.push_back(qubit);
    target.gates.push_back(GateAt{"rz", {q}, std::nullopt, std::nullopt});
    target.gates.push_back(GateAt{"sx", {q}, 0.0003, 35.0});
    target.gates.push_back(GateAt{"x", {q}, 0.0003, 35.0});
    if (q + 1 < qubits) {
      target.coupling.emplace_back(q, static_cast<std::uint16_t>(q + 1));
      target.gates.push_back(GateAt{"cz", {q, static_cast<std::uint16_t>(q + 1)}, 0.008, 300.0});
    }
  }
  std::sort(target.gates.begin(), target.gates.end(),
            [](const GateAt& a, const GateAt& b) { return a.gate != b.gate ? a.gate < b.gate : a.qubits < b.qubits; });
  return target.to_json();
}

Json ghz_request(std::uint16_t qubits) {
  std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[" + std::to_string(qubits) + "] q; bit[" +
                     std::to_string(qubits) + "] c; h q[0];";
  for (std::uint16_t q = 0; q + 1 < qubits; ++q) {
    qasm += " cx q[" + std::to_string(q) + "], q[" + std::to_string(q + 1) + "];";
  }
  qasm += " c = measure q;";
  Json request = Json::object();
  request["qasm"] = qasm;
  request["target"] = calibrated_line(qubits);
  request["shots"] = 1000;
  request["seed"] = 7;
  request["observables"] = Json::array({"Z0 Z1"});
  return request;
}

void run_on_target(benchmark::State& state, const char* method) {
  const Json request = ghz_request(static_cast<std::uint16_t>(state.range(0)));
  Plan plan;
  plan.method = method;
  plan.memory_bytes = std::uint64_t{16} << 30;
  Json last;
  for (auto _ : state) {
    auto result = kiv_zuverur::engine::targets::job::run(request, plan);
    if (!result.ok()) {
      state.SkipWithError(result.error().message.c_str());
      return;
    }
    last = std::move(result).value();
    benchmark::DoNotOptimize(last);
  }
  const Json& ideal = last.at("ideal");
  state.counters["tvd"] = ideal.at("total_variation_distance").get<double>();
  state.counters["fidelity"] = ideal.at("hellinger_fidelity").get<double>();
  state.counters["channels"] = last.at("target").at("noise").at("channels").get<double>();
  const Json& accuracy = last.at("accuracy");
  if (accuracy.contains("histories")) {
    state.counters["histories"] = accuracy.at("histories").get<double>();
    state.counters["gate_applications"] = accuracy.at("gate_applications").get<double>();
  }
}

void BM_TargetRunDensityMatrix(benchmark::State& state) { run_on_target(state, "density_matrix"); }
BENCHMARK(BM_TargetRunDensityMatrix)->Arg(10)->Arg(14)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TargetRunTrajectories(benchmark::State& state) { run_on_target(state, "trajectories"); }
BENCHMARK(BM_TargetRunTrajectories)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
