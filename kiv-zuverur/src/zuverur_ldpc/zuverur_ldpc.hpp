// Bivariate bicycle codes: quantum LDPC codes whose two check families come
// from two polynomials in two commuting cyclic shifts, and the incremental
// GF(2) span that gives their ranks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "zuverur_qec/zuverur_qec.hpp"

namespace kiv_zuverur::zuverur_ldpc {

// Rows in fully reduced echelon form; their count is the rank of everything
// inserted. Callers pack vectors themselves, toggling bit q per member.
struct Span {
  std::vector<zuverur_qec::Gf2Row> rows;
  // Adds the vector when it is independent of the rows; drops it otherwise.
  void insert(std::span<const std::uint64_t> vector);
};

// A = x^a0 + y^a1 + y^a2 and B = y^b0 + x^b1 + x^b2 in the shifts x (order l)
// and y (order m); exponents are reduced modulo the shift's order. The 2lm
// qubits form two blocks of lm, position r·m + o standing for x^r y^o.
struct BbCode {
  std::uint32_t l = 0;
  std::uint32_t m = 0;
  std::uint32_t a0 = 0;
  std::uint32_t a1 = 0;
  std::uint32_t a2 = 0;
  std::uint32_t b0 = 0;
  std::uint32_t b1 = 0;
  std::uint32_t b2 = 0;

  // [A | B]: lm supports of six qubits, in check order, unsorted.
  zuverur_qec::Family hx() const;
  // [Bᵀ | Aᵀ]: lm supports of six qubits, in check order, unsorted.
  zuverur_qec::Family hz() const;
  // 2lm - rank(hx) - rank(hz).
  std::size_t k() const;
};

}  // namespace kiv_zuverur::zuverur_ldpc
