// Phase polynomials: a block of CNOT-like gates, X flips and diagonal phase
// gates sends |x⟩ to an affine map of the bits times a phase that sums angles
// times parities (XORs) of the input bits. Phase gates that see one parity
// merge into one, and two blocks with the same parity map and the same
// polynomial are equal up to a global phase.
//
// Variables name input bits: qubit q starts holding variable q; a gate that
// leaves no affine map (H, a rotation off the z axis, …) gives each qubit it
// touches a fresh variable, numbered from the qubit count up in op order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::synth::phase {

// A sorted list of variables without repeats, read as their XOR.
using Parity = std::vector<std::uint32_t>;

// One phase gate as the walk saw it: the parity its qubit held, the op's
// index in the block, −1 when that parity was complemented (else +1) and the
// gate's angle in radians.
struct Term {
  Parity parity;
  std::size_t index = 0;
  double sign = 1.0;
  double angle = 0.0;

  bool operator==(const Term&) const = default;
};

// One entry per op, in op order: a term for Z, S, Sdg, T, Tdg, Rz and P,
// nothing for every other op. Every qubit of every op must be below n, and
// Rz and P must carry their angle.
std::vector<std::optional<Term>> walk(std::uint32_t n, std::span<const qasm::Op> ops);

// The phase of one parity: the signed angles added up, and while every one
// of them was a whole multiple of π/4 their count of eighths of a turn (not
// reduced: only its value modulo 8 means anything).
struct Coefficient {
  std::optional<std::int64_t> eighths;
  double angle = 0.0;

  bool operator==(const Coefficient&) const = default;
};

// Ordered by parity, a list before every longer list it begins; the empty
// parity (a global phase) is left out.
using Polynomial = std::map<Parity, Coefficient>;

Polynomial polynomial(std::uint32_t n, std::span<const qasm::Op> ops);

}  // namespace kiv_zuverur::engine::synth::phase
