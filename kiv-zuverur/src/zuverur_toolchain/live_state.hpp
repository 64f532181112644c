// A bit-exact state held only over the qubits that may differ from |0⟩.
//
// A routed program moves its k logical qubits through more places than k,
// so its whole register of places would take 2^places amplitudes (a GiB at
// 26) although at any moment only about k + 1 places hold anything. Here a
// qubit gets a slot (the next bit up) when a gate first touches it, and gives
// it back as soon as every amplitude with its bit set is exactly zero: the
// state is then exactly that of the other slots times |0⟩ on that qubit.
// Every amplitude kept is, bit for bit, the one the whole register would
// hold, since a gate maps exact zeros to exact zeros.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "numeric/quantum.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

class LiveState {
 public:
  // |0…0⟩: no qubit live, the one amplitude 1.
  LiveState();

  // Applies one gate (valid for the register it came from: distinct qubits).
  void run(const quantum::Gate& gate);

  // The live qubits, ascending.
  std::vector<std::uint8_t> live() const;

  // The state over `qubits` (ascending, every live qubit among them), qubit
  // qubits[i] as bit i; each qubit listed but not live is |0⟩.
  quantum::StateVector over(std::span<const std::uint8_t> qubits) const;

 private:
  std::uint8_t slot_of(std::uint8_t qubit);
  void release_if_zero(std::uint8_t qubit);

  std::vector<std::uint8_t> qubit_of_slot_;
  std::vector<quantum::Amplitude> amplitudes_;
};

}  // namespace kiv_zuverur::zuverur_toolchain::native
