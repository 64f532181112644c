// The principal power of a one-qubit unitary and its reading as a `U` gate
// with a global phase: what a fractional power of a gate that no fixed rule
// covers (`U`, `cu`, or a gate carrying a global phase) is written as.
#pragma once

#include "numeric/gates.hpp"

namespace kiv_zuverur::qasm::elab {

// e^{i·gamma}·U(theta, phi, lambda).
struct UForm {
  double theta = 0.0;
  double phi = 0.0;
  double lambda = 0.0;
  double gamma = 0.0;
};

// The matrix a^k with a's eigenvalue phases taken in (−π, π] (a unitary,
// row-major). Sines, cosines and angles come from the reproducible routines,
// so the result has the same bits on every machine.
gates::M2 principal_power(const gates::M2& a, double k);

// The angles that write a unitary m as e^{iγ}·U(θ, φ, λ), θ in [0, π].
UForm u_form(const gates::M2& m);

// The angle brought into (−π, π], halves rounded away from zero.
double wrapped(double angle);

// The matrix e^{i·gamma}·m.
gates::M2 phased(const gates::M2& m, double gamma);

}  // namespace kiv_zuverur::qasm::elab
