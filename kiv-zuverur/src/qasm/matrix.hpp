// The exact matrix of every gate kind and the dense gate of an op.
//
// Every sine, cosine and complex exponential comes from the reproducible
// routine, and each entry is formed in a fixed order, so two builds give the
// same bits. Angles beyond 2^20 radians (where the sine and cosine are NaN)
// are refused rather than turned into a NaN matrix.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {

// A gate as messages print it: the kind's name, then its parameters between
// parentheses in their brief form, separated by ", " ("T", "Rz(2000000)",
// "U(1, 2, 3)", "Rx(1e300)").
std::string gate_text(Kind kind, std::span<const double> params);

// (sine of x, cosine of x) from the reproducible routine.
std::pair<double, double> sin_cos(double x);

// e^(ix) as (cosine of x, sine of x).
linalg::C cis(double x);

// The 2×2 matrix of a one-qubit kind (Id … U) with its parameters. A kind of
// two or three qubits, or a missing parameter, is an internal fault.
Result<gates::M2> one_qubit(Kind kind, std::span<const double> params);

// U(θ, φ, λ).
Result<gates::M2> u_matrix(double theta, double phi, double lambda);

// exp(−iθ/2 P⊗P) for a Pauli matrix P with entries in {0, ±1, ±i}; the first
// factor acts on the high bit.
Result<gates::M4> pair_rotation(const gates::M2& p, double theta);

// The (d·2^k)×(d·2^k) matrix that applies the d×d matrix `m` (its d² entries,
// row-major) when all k controls, the high bits, are 1.
std::vector<linalg::C> controlled(std::span<const linalg::C> m, std::uint32_t k);

// The refusal of an op with an angle beyond 2^20 radians, or success. Every
// parameter is checked, and for U and Cu also the sum φ + λ.
Status check_angles(Kind kind, std::span<const double> params);

}  // namespace kiv_zuverur::qasm
