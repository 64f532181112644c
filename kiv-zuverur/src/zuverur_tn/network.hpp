// A circuit as a closed tensor network for one amplitude ⟨x|U|0…0⟩, and its
// simplification before a contraction path is searched.
//
// Built networks: the n kets |0⟩, then per gate its copy tensors (one per
// qubit on which the gate is diagonal, split off in the gate's order while
// more than one qubit is left) followed by its core, then the n bras ⟨x_q|.
// Every leg has dimension 2 and none stays open, so the contraction is a
// scalar.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "numeric/gates.hpp"
#include "zuverur_tn/tensor.hpp"

namespace kiv_zuverur::zuverur_tn {

// Where a leg sits: (qubit position, time). Initial legs are at time −1, a
// gate's legs at its index in the gate list; a bond between a gate's qubits
// at the mean of their numbers.
using Place = std::pair<double, double>;

struct Built;

struct Network {
  std::vector<Tensor> tensors;  // a plan's tensor numbers are positions here
  Dims dims;                    // by leg number; removed legs keep theirs
  std::vector<Leg> open;        // empty for built networks

  // The network of the gates on n qubits for output byte q = value of qubit
  // q, with one place per leg number. `BadOutput` when the output is not n
  // bytes of 0 and 1 (checked first); otherwise `BadGate` with the index of
  // the first gate without qubits, with a qubit twice, with a qubit of n or
  // more, or without 4^k matrix entries.
  static TnResult<Built> build(std::uint32_t n, const std::vector<gates::Gate>& gates,
                               std::span<const std::uint8_t> output);

  // Each tensor's legs, in list order: what the path search works on.
  static std::vector<std::vector<Leg>> shape(const std::vector<Tensor>& tensors);

  // Pushes legs fixed at one value through every tensor holding them, folds
  // the scalars into one tensor, and absorbs tensors of one or two legs into
  // a neighbour where that does not make it larger. Changes only `tensors`.
  void reduce();

  bool operator==(const Network&) const = default;
};

struct Built {
  Network network;
  std::vector<Place> places;  // by leg number
};

}  // namespace kiv_zuverur::zuverur_tn
