// Small device targets for the placement tests: a chain or any coupling of
// plain qubits offering rz, sx, x and cz, with the errors a test gives.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/targets/mod.hpp"
#include "numeric/quantum.hpp"

namespace kiv_zuverur::engine::targets::placement_fixture {

struct Device {
  std::uint16_t qubits = 0;
  std::vector<Pair> coupling;
  std::map<std::uint16_t, double> sx_error;  // qubits not listed report none
  std::map<Pair, double> cz_error;           // pairs not listed report none
};

// Gates in the order a target keeps them: by name, then by qubits.
inline void sort_gates(Target& target) {
  std::sort(target.gates.begin(), target.gates.end(),
            [](const GateAt& a, const GateAt& b) { return a.gate != b.gate ? a.gate < b.gate : a.qubits < b.qubits; });
}

inline Target target_of(const Device& device) {
  Target target;
  target.name = "fixture";
  target.qubits.resize(device.qubits);
  target.coupling = device.coupling;
  std::sort(target.coupling.begin(), target.coupling.end());
  auto figure = [](const auto& table, const auto& key) -> std::optional<double> {
    const auto found = table.find(key);
    if (found == table.end()) return std::nullopt;
    return found->second;
  };
  for (const Pair& pair : target.coupling) {
    target.gates.push_back(GateAt{"cz", {pair.first, pair.second}, figure(device.cz_error, pair), std::nullopt});
  }
  for (std::uint16_t q = 0; q < device.qubits; ++q) {
    target.gates.push_back(GateAt{"rz", {q}, std::nullopt, std::nullopt});
    target.gates.push_back(GateAt{"sx", {q}, figure(device.sx_error, q), std::nullopt});
    target.gates.push_back(GateAt{"x", {q}, std::nullopt, std::nullopt});
  }
  sort_gates(target);
  return target;
}

inline std::vector<Pair> chain(std::uint16_t qubits) {
  std::vector<Pair> pairs;
  for (std::uint16_t q = 0; q + 1 < qubits; ++q) pairs.emplace_back(q, q + 1);
  return pairs;
}

// Each pair a cz (a controlled Z on the second qubit), after an H on every
// qubit so that the state depends on where each qubit went.
inline quantum::Circuit entangling(std::uint8_t qubits, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  quantum::Circuit circuit;
  circuit.n_qubits = qubits;
  for (std::uint8_t q = 0; q < qubits; ++q) circuit.gates.push_back(quantum::Gate{{}, 0, quantum::BaseGate::H, q});
  for (const auto& [a, b] : pairs) circuit.gates.push_back(quantum::Gate{{a}, 0, quantum::BaseGate::Z, b});
  return circuit;
}

}  // namespace kiv_zuverur::engine::targets::placement_fixture
