// The simulation model of a pulse schedule on a device: the simulated
// qubits, each qubit's plays in the frame rotating at its frequency, the
// captures, the static Hamiltonian's diagonal, the decay operators, and the
// norms the integration plan bounds its error with. All rates are radians
// per nanosecond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qasm/pulse/pulse_schedule.hpp"
#include "result.hpp"
#include "zuverur_pulse/device.hpp"

namespace kiv_zuverur::zuverur_pulse {

// The largest space the simulator holds: 4 qubits at 2 levels, 2 at 3.
inline constexpr std::uint64_t kMostDimension = 16;

// One play of a waveform on one simulated qubit.
struct Play {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // the play covers start ≤ sample < end
  std::uint32_t waveform = 0;
  double phase = 0.0;      // the frame's phase at the start, radians
  double offset = 0.0;     // the tone's phase against the qubit's frame at the start, cycles in [0, 1)
  double advance = 0.0;    // detuning in cycles per sample
  double detuning = 0.0;   // detuning in radians per nanosecond
  double frequency = 0.0;  // the frame's frequency, Hz
};

// One entry of a sparse real operator.
struct Entry {
  std::size_t row = 0;
  std::size_t column = 0;
  double value = 0.0;
};

struct CaptureMark {
  std::size_t instruction = 0;  // index in the schedule
  std::uint32_t qubit = 0;      // physical
  std::uint64_t start = 0;
};

struct Model {
  std::vector<std::uint32_t> qubits;     // simulated, ascending; position j is qubit j of the model
  std::vector<std::vector<Play>> plays;  // per qubit, by (start, end), ties in schedule order
  std::vector<double> rabi;
  std::vector<std::uint32_t> digits;  // digits[k × n + j]: qubit j's level in basis state k
  std::vector<double> diagonal;       // the static Hamiltonian
  std::vector<std::vector<Entry>> jumps;  // one relaxation operator per qubit with a T1
  std::vector<double> damping;            // dim × dim, row-major
  std::vector<CaptureMark> captures;      // in schedule order
  std::uint32_t levels = 2;
  std::size_t dim = 1;
  double static_norm = 0.0;
  double decay_norm = 0.0;

  // Qubit j's level in basis state k.
  std::uint32_t level(std::size_t k, std::size_t j) const { return digits[k * qubits.size() + j]; }
  // levels^j: the step between basis states that differ in qubit j alone.
  std::size_t stride(std::size_t j) const;
};

// The model, or the refusal's message (the caller tags it).
Result<Model> model(const qasm::pulse::Schedule& schedule, const Device& device);

// Which plays sound on each qubit at a sample; samples are visited in
// non-decreasing order.
class Sweep {
 public:
  explicit Sweep(std::size_t qubits) : next_(qubits, 0), sounding_(qubits) {}

  void at(const Model& model, std::uint64_t sample);
  // Indices into the qubit's plays, in their sorted order.
  const std::vector<std::size_t>& sounding(std::size_t qubit) const { return sounding_[qubit]; }

 private:
  std::vector<std::size_t> next_;
  std::vector<std::vector<std::size_t>> sounding_;
};

// 2π as the rates are converted with it.
inline constexpr double kTwoPi = 6.283185307179586;

// Hz to radians per nanosecond: (f × 2π) × 1e-9.
double rate_of(double hz);

}  // namespace kiv_zuverur::zuverur_pulse
