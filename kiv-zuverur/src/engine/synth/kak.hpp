// KAK resynthesis of two-qubit blocks: a block's 4×4 unitary written as
// (Lp ⊗ Lq)·exp(i(a·X⊗X + b·Y⊗Y + c·Z⊗Z))·(Rp ⊗ Rq), then rebuilt with at
// most three entangling gates (Cx with its control on the first qubit, Cz)
// and one Euler op per qubit around them.
//
// A 4×4 matrix of the pair is indexed 2·(bit of local qubit 0) + (bit of
// local qubit 1): local qubit 0 is the more significant bit. The core never
// has exactly one entangling gate: a block equal to one CNOT up to one-qubit
// gates comes out with two.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::synth::kak {

using gates::M2;
using gates::M4;
// A real 4×4 matrix, row-major.
using R4 = std::array<double, 16>;

M4 mul4(const M4& a, const M4& b);

// By Gaussian elimination with partial pivoting (the first of equally large
// pivots); 0 as soon as a pivot is exactly zero.
linalg::C det4(const M4& m);

// Pᵀ·X·P.
R4 similar(const R4& x, const R4& p);

// K = P ⊗ Q with P on local qubit 0 and det Q = 1, or "the local part is not
// a tensor product (off by {})" when some entry of P ⊗ Q misses K's by more
// than 1e-9.
Result<std::pair<M2, M2>> split(const M4& k);

// U = e^(iγ)·(lp ⊗ lq)·exp(i(a·XX + b·YY + c·ZZ))·(rp ⊗ rq) for some phase γ.
struct Decomposition {
  M2 lp{}, lq{}, rp{}, rq{};
  double a = 0.0, b = 0.0, c = 0.0;
};

// The decomposition of a 4×4 unitary, or why none was found: "no real
// rotation diagonalises the two parts together", "the left factor is not a
// real rotation", or a refusal of `split`.
Result<Decomposition> kak(const M4& u);

// Ops on the local qubits 0 and 1 equal to the decomposition up to a global
// phase: one Euler op per qubit around an entangling core of 0, 2 or 3 gates.
std::vector<qasm::Op> circuit(const Decomposition& d);

struct Resynthesis {
  std::vector<qasm::Op> ops;  // on q0 and q1, in circuit order
  double distance = 0.0;      // from the block, up to a global phase; at most 1e-9
};

// The block (ops on q0 and q1 only; any qubit but q1 is read as q0) rebuilt
// from its KAK decomposition, or nothing when no decomposition is found or
// the rebuilt circuit is not within 1e-9 of the block. Every Cx of the answer
// has q0 as its control.
std::optional<Resynthesis> resynthesize(std::span<const qasm::Op> block, std::uint32_t q0, std::uint32_t q1);

}  // namespace kiv_zuverur::engine::synth::kak
