// The noise a device's calibration implies for a program placed on it: the
// native gates as dense gates on the simulated physical qubits, groups of
// channels between them (each gate's reported error as depolarising noise,
// and the amplitude damping and dephasing that T1 and T2 give over gate and
// idle times), the readout errors, the notes on calibration gaps, and the
// model's JSON record. Markovian and gate-local; every figure comes from the
// reproducible exponential, sine and cosine, so a model has the same bits on
// every machine.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/targets/layout.hpp"
#include "engine/targets/mod.hpp"
#include "engine/targets/placement.hpp"
#include "numeric/gates.hpp"
#include "numeric/linalg.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"

namespace kiv_zuverur::engine::targets::noise {

using Json = nlohmann::ordered_json;
using zuverur_noisy::Channel;

// The model of one placed program, as the target run executes it.
struct DeviceNoise {
  // The simulated physical qubits, ascending, each once: position i is
  // simulated qubit i.
  std::vector<std::uint16_t> qubits;
  // One dense gate per native gate, then one Z rotation per owed rotation;
  // their qubits are positions in `qubits`.
  std::vector<gates::Gate> ops;
  // ops.size() + 1 groups: group k applies just before op k, the last after
  // the last op. No channel with a probability of 0.
  std::vector<std::vector<Channel>> channels;
  // (p01, p10) per simulated qubit; (0, 0) where the target gives none.
  std::vector<std::pair<double, double>> readout;
  // For program qubit k, the position of final_layout[k] in `qubits`.
  std::vector<std::uint32_t> map;
  std::vector<std::string> notes;
  Json summary;               // the record a run's target record carries under "noise"
  double duration_ns = 0.0;   // the schedule's length, at least 0
  std::uint64_t channel_count = 0;
};

// The noise model of `placement` (made for `target`) with the costing of
// `entries`, the placement's native entries. Never fails on a placement made
// for that target; calibration gaps become notes.
DeviceNoise derive(const Target& target, std::span<const layout::NativeEntry> entries,
                   const layout::Placement& placement);

// The product A·B of two 2×2 matrices of four entries each, row-major, each
// entry summed over k = 0, 1 in a fixed order.
gates::M2 mul2(std::span<const linalg::C> a, std::span<const linalg::C> b);

// The one-qubit matrix `m` turned about Z by φ radians, Z₊·(M·Z₋), as a
// dense gate on simulated qubit `qubit`.
gates::Gate phased(std::uint32_t qubit, std::span<const linalg::C> m, double phi);

}  // namespace kiv_zuverur::engine::targets::noise
