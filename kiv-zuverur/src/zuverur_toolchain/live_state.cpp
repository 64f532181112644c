#include "zuverur_toolchain/live_state.hpp"

#include <algorithm>
#include <cstddef>

#include "result.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

LiveState::LiveState() : amplitudes_{quantum::Amplitude{quantum::kOne, 0}} {}

std::uint8_t LiveState::slot_of(std::uint8_t qubit) {
  const auto found = std::find(qubit_of_slot_.begin(), qubit_of_slot_.end(), qubit);
  if (found != qubit_of_slot_.end()) return static_cast<std::uint8_t>(found - qubit_of_slot_.begin());
  if (qubit_of_slot_.size() + 1 >= quantum::kQubitLimit) internal_fault("a live state wider than a state holds");
  // The new top bit starts at zero: the state times |0⟩.
  amplitudes_.resize(amplitudes_.size() * 2);
  qubit_of_slot_.push_back(qubit);
  return static_cast<std::uint8_t>(qubit_of_slot_.size() - 1);
}

void LiveState::release_if_zero(std::uint8_t qubit) {
  const auto found = std::find(qubit_of_slot_.begin(), qubit_of_slot_.end(), qubit);
  if (found == qubit_of_slot_.end()) return;
  const auto slot = static_cast<unsigned>(found - qubit_of_slot_.begin());
  const std::size_t bit = std::size_t{1} << slot;
  const quantum::Amplitude zero{};
  // Every index with the bit set, in order; a qubit that holds something is
  // usually seen so at once.
  for (std::size_t i = bit; i < amplitudes_.size(); i = (i + 1) | bit) {
    if (!(amplitudes_[i] == zero)) return;
  }
  const std::size_t low = bit - 1;
  std::vector<quantum::Amplitude> kept(amplitudes_.size() / 2);
  for (std::size_t j = 0; j < kept.size(); ++j) kept[j] = amplitudes_[((j & ~low) << 1) | (j & low)];
  amplitudes_ = std::move(kept);
  qubit_of_slot_.erase(found);
}

void LiveState::run(const quantum::Gate& gate) {
  quantum::Gate on_slots{{}, gate.k, gate.base, slot_of(gate.target)};
  on_slots.controls.reserve(gate.controls.size());
  for (const std::uint8_t c : gate.controls) on_slots.controls.push_back(slot_of(c));
  quantum::apply(amplitudes_, static_cast<std::uint8_t>(qubit_of_slot_.size()), on_slots);
  release_if_zero(gate.target);
  for (const std::uint8_t c : gate.controls) release_if_zero(c);
}

std::vector<std::uint8_t> LiveState::live() const {
  std::vector<std::uint8_t> out = qubit_of_slot_;
  std::sort(out.begin(), out.end());
  return out;
}

quantum::StateVector LiveState::over(std::span<const std::uint8_t> qubits) const {
  if (qubits.size() >= quantum::kQubitLimit) internal_fault("a live state wider than a state holds");
  std::vector<std::size_t> place_bit(qubit_of_slot_.size());
  for (std::size_t s = 0; s < qubit_of_slot_.size(); ++s) {
    const auto at = std::lower_bound(qubits.begin(), qubits.end(), qubit_of_slot_[s]);
    if (at == qubits.end() || *at != qubit_of_slot_[s]) internal_fault("a live qubit outside the state asked for");
    place_bit[s] = std::size_t{1} << static_cast<unsigned>(at - qubits.begin());
  }
  quantum::StateVector out;
  out.n_qubits = static_cast<std::uint8_t>(qubits.size());
  out.amplitudes.assign(std::size_t{1} << qubits.size(), quantum::Amplitude{});
  for (std::size_t i = 0; i < amplitudes_.size(); ++i) {
    std::size_t to = 0;
    for (std::size_t s = 0; s < place_bit.size(); ++s) {
      if (((i >> s) & 1U) != 0) to |= place_bit[s];
    }
    out.amplitudes[to] = amplitudes_[i];
  }
  return out;
}

}  // namespace kiv_zuverur::zuverur_toolchain::native
