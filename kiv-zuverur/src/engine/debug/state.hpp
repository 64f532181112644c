// The quantum state the step debugger carries, in the form of its method:
// the bit-exact fixed-point vector (qubit q is bit q of the index), the
// double-precision state vector (qubit q is bit n−1−q), or the density matrix
// under the request's noise. Each operation changes the state in place.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "engine/debug/prepare.hpp"
#include "numeric/gates.hpp"
#include "numeric/quantum.hpp"
#include "result.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::debug {

// A density matrix ρ of n qubits held as a vector of 2n qubits: ρ(r, c) is
// the amplitude at r·2^n + c, so the row's qubit q is vector qubit q and the
// column's is vector qubit q + n (both numbered as a state vector numbers
// them), and a gate on the row qubits is a gate on the vector.
struct Rho {
  zuverur_sv::StateVector vector;
  std::uint32_t n = 0;

  // Resets qubit q to |0⟩ as a channel: the |1⟩ population moves to |0⟩ and
  // the coherences with it are dropped. Never fails.
  void reset(std::uint32_t q);
  // Conditions ρ on a reading of `outcome` from qubit q when each reading is
  // flipped with probability `flip`; answers the probability of that record
  // (0, leaving ρ as it was, when it cannot happen). The result has trace 1.
  double record(std::uint32_t q, std::uint8_t outcome, double flip);
  // ρ ← U ρ U†; a refused gate gives its "BadGate(…)" text.
  Status sandwich(const gates::Gate& u);
  // ρ ← Σ w·K ρ K† over the terms in order; ρ is unchanged when a term fails.
  Status channel(const zuverur_noisy::KrausList& terms);
};

struct State {
  std::variant<quantum::StateVector, zuverur_sv::StateVector, Rho> form;

  // |0…0⟩ of n qubits in the method's form; "TooLarge" past 32 qubits of a
  // state vector or 16 of a density matrix.
  static Result<State> zero(Method method, std::uint32_t n);

  // Applies operation `op` of the prepared program (on the density matrix
  // followed by the request's built-in noise).
  Status gate(const Prepared& prepared, std::size_t op);
  // The probability, in [0, 1], that qubit q reads 1.
  double prob_one(std::uint32_t q) const;
  // Projects qubit q on `outcome` and renormalises; "qubit {} cannot read {}"
  // when that outcome has no weight.
  Status collapse(std::uint32_t q, std::uint8_t outcome);
  // X on qubit q.
  Status flip(std::uint32_t q);
  // The real then imaginary part of every entry in index order, 8 bytes of
  // each double little-endian; empty for the exact form, whose digest is its own.
  std::vector<std::uint8_t> bytes() const;
  // The pure state in double precision (the exact state converted to the
  // floating-point qubit order); none for a density matrix.
  std::optional<zuverur_sv::StateVector> pure() const;
};

// The Pauli gate k (0 I, 1 X, 2 Y, 3 Z) on one qubit.
gates::Gate pauli(std::uint32_t qubit, std::uint8_t k);

}  // namespace kiv_zuverur::engine::debug
