// The simulated device: the physical parameters of every qubit a pulse
// schedule acts on, and the static ZZ couplings between them. Frequencies,
// Rabi rates and strengths are in hertz, times in nanoseconds.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kiv_zuverur::zuverur_pulse {

struct Qubit {
  double frequency_hz = 0.0;
  double rabi_hz = 0.0;
  double anharmonicity_hz = 0.0;
  std::optional<double> t1_ns;
  std::optional<double> t2_ns;
  bool operator==(const Qubit&) const = default;
};

// A ZZ coupling between two qubits, the lower index first.
struct Coupling {
  std::uint32_t lower = 0;
  std::uint32_t higher = 0;
  double strength_hz = 0.0;
  bool operator==(const Coupling&) const = default;
};

struct Device {
  std::uint32_t levels = 2;  // of every simulated qubit
  std::map<std::uint32_t, Qubit> qubits;  // by physical index
  std::vector<Coupling> couplings;        // in the order they were given
  bool operator==(const Device&) const = default;
};

}  // namespace kiv_zuverur::zuverur_pulse
