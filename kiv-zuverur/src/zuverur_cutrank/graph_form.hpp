// The stabilizer state of a Clifford circuit on |0…0⟩ as a weighted graph
// state: up to a global phase it is a Hadamard on every flagged qubit applied
// to 2^(−n/2) Σₓ Πᵢ pᵢ^(xᵢ) (−1)^(Σ_{i<j} Γᵢⱼ xᵢ xⱼ) |x⟩ with pᵢ one of 1, −1,
// i, −i. Each qubit's Hadamard flag and phase make its local Clifford.
#pragma once

#include <cstdint>
#include <span>

#include "numeric/gates.hpp"
#include "result.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::zuverur_cutrank {

// The record of `gates` run on |0…0⟩ of n qubits followed by `finals` (one
// per qubit), along the identity order. A tableau error fails with its text,
// a count of finals other than n with FinalGates' text.
Result<ProductMeasured> graph_form(std::uint32_t n, std::span<const zuverur_tableau::Clifford> gates,
                                   std::span<const gates::M2> finals);

}  // namespace kiv_zuverur::zuverur_cutrank
