// The time evolution of a pulse model: the Lindblad master equation
// integrated sample by sample on the density matrix, each sample in the
// frame of each qubit's tone with the generator held constant over it, by a
// Taylor series of order 12 in every substep; then the readout of captures
// and populations. Every operation keeps a fixed order, so the same inputs
// give the same bits on every machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qasm/pulse/pulse_schedule.hpp"
#include "zuverur_pulse/model.hpp"
#include "zuverur_pulse/plan.hpp"

namespace kiv_zuverur::zuverur_pulse {

struct C {
  double re = 0.0;
  double im = 0.0;
  bool operator==(const C&) const = default;
};

// One capture read at its sample.
struct Capture {
  std::size_t instruction = 0;
  std::uint64_t sample = 0;
  double p1 = 0.0;  // the qubit above level 0
  double p2 = 0.0;  // the qubit in level 2
  std::uint32_t qubit = 0;
};

struct Outcome {
  Plan plan;
  std::vector<C> density;           // dim × dim, row-major
  std::vector<double> populations;  // read_out of every simulated qubit
  std::vector<double> leakage;      // per simulated qubit, its level 2
  std::vector<Capture> captures;    // by (sample, instruction, qubit)
  std::optional<std::vector<double>> joint;  // the captures read together, when they share one sample
  double trace = 0.0;
};

// Integrates the model under its plan; the schedule gives the envelopes.
Outcome integrate(const Model& model, const Plan& plan, const qasm::pulse::Schedule& schedule);

// The probabilities of the 2^m readings of the listed physical qubits (bit i
// for the i-th, set when that qubit is above level 0) in the density matrix.
std::vector<double> read_out(const Model& model, std::span<const C> density, std::span<const std::uint32_t> qubits);

// BLAKE3 of every entry's real and imaginary part as little-endian IEEE-754
// doubles, in order: 64 lower-case hexadecimal digits.
std::string density_hash(std::span<const C> density);

}  // namespace kiv_zuverur::zuverur_pulse
