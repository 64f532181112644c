// The exact matrix product state route: the bond every cut of the qubits'
// own order needs, bounded by the gates that cross it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/shortcuts/routes.hpp"
#include "numeric/gates.hpp"

namespace kiv_zuverur::engine::shortcuts {

// log2 of the bond bound at every cut 0 … n (cut c lies between qubits c − 1
// and c): the operator Schmidt ranks of the gates across it, added, and
// capped by min(c, n − c).
std::vector<double> bond_bounds(std::uint32_t n, const std::vector<gates::Gate>& gates);

// The operator Schmidt rank of `gate` across the split `left` (one flag per
// gate qubit, in gate order): the rank of its matrix realigned into
// (left in, left out) × (right in, right out).
std::size_t schmidt_rank(const gates::Gate& gate, const std::vector<bool>& left);

Route mps_route(const qasm::Program& program);

}  // namespace kiv_zuverur::engine::shortcuts
