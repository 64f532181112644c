// The cut-rank method's form of a program: a Clifford circuit on |0…0⟩,
// then one layer of one-qubit gates.
#pragma once

#include <cstdint>
#include <vector>

#include "gates.hpp"
#include "linalg.hpp"
#include "zuverur_tableau.hpp"

namespace kiv_zuverur::zuverur_cutrank {

// The program's matrix is `phase` times the tensor product of `finals` times
// the product of `gates` in list order.
struct ProductMeasured {
  // The Clifford part, in program order.
  std::vector<zuverur_tableau::Clifford> gates;
  // One 2×2 matrix per qubit, row-major; the identity for a qubit without a
  // final gate.
  std::vector<kiv_zuverur::gates::M2> finals;
  // A complex number of modulus 1.
  linalg::C phase{1.0, 0.0};
  // The order of the qubits the table is walked along, and the rank of each
  // cut along it (empty until an order is found).
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> ranks;

  bool operator==(const ProductMeasured&) const = default;
};

}  // namespace kiv_zuverur::zuverur_cutrank
