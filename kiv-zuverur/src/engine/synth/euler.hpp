// Euler angles of one-qubit gates: a 2×2 unitary as a global phase times
// Rz(φ)·Ry(θ)·Rz(λ), and the one op (or none) that a resynthesis writes for
// it. Every angle comes from the reproducible arctangent, so equal matrices
// give the same bits on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::synth::euler {

// The matrix equals e^(iα)·Rz(φ)·Ry(θ)·Rz(λ), with Rz(x) = diag(e^(−ix/2),
// e^(ix/2)), Ry(x) = [[cos x/2, −sin x/2], [sin x/2, cos x/2]], θ in [0, π].
struct Angles {
  double alpha = 0.0;
  double phi = 0.0;
  double theta = 0.0;
  double lambda = 0.0;

  bool operator==(const Angles&) const = default;
};

// The angles of a unitary (taken as unitary; nothing checks it). When the
// lower-left entry (after the phase) is at most 1e-14 in magnitude φ = λ;
// when the lower-right one is, λ = −φ.
Angles zyz(const gates::M2& m);

// At most one op on `qubit` equal to the unitary up to a global phase: none
// for a multiple of the identity (θ and φ + λ modulo 2π within 1e-15 of 0),
// Rz(φ + λ) when θ is at most 1e-15, else U(θ, φ, λ).
std::vector<qasm::Op> ops(const gates::M2& m, std::uint32_t qubit);

}  // namespace kiv_zuverur::engine::synth::euler
