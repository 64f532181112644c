// A stabilizer tableau that keeps its global phase: besides the stabilizers
// it holds one basis state in the support (the reference) and the exact
// amplitude there, 2^(−r/2)·e^(iπp/4). From these every amplitude of the
// state follows exactly, so sums over many stabilizer states keep their
// relative phases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::zuverur_tableau {

// The stabilizers of a tableau, ready to find the one whose X part is a given
// set of qubits: their rows, and their X parts in reduced echelon form, each
// reduced row remembering the stabilizers it is the product of. Reducing X
// parts alone, without tracking signs, is what keeps Hadamards and amplitude
// read-outs cheap; the signed product is formed only for the answer.
class StabilizerSpan {
 public:
  explicit StabilizerSpan(const Tableau& tableau);

  // The rank of the X parts: the support holds 2^rank basis states.
  std::size_t rank() const { return pivots_.size(); }
  // Whether a product of stabilizers has X part exactly `x` (⌈n/64⌉ words);
  // if so, that product (sign, x and z bits) becomes row 0 of `scratch` (two
  // rows over n qubits; row 1 is overwritten). Any two such products differ
  // by a Z-type stabilizer, which acts as +1 on every basis state of the
  // support, so every amplitude read from one is read from the other too.
  bool product_with_x(const std::uint64_t* x, Rows& scratch) const;

 private:
  Rows stabilizers_;                  // rows n..2n-1 of the tableau
  std::vector<std::uint64_t> x_;      // reduced X parts, one row of `words_` per pivot first
  std::vector<std::uint64_t> made_of_;  // per reduced row: the stabilizers multiplied, `mask_words_` each
  std::vector<std::size_t> pivots_;   // pivot qubit of reduced row i
  std::size_t words_ = 0;
  std::size_t mask_words_ = 0;
};

struct PhasedTableau {
  Tableau tableau;
  // A basis state y with ⟨y|ψ⟩ ≠ 0: bit q (bit q mod 64 of word q/64) is
  // qubit q's value.
  std::vector<std::uint64_t> reference;
  // r: the amplitude at the reference has magnitude 2^(−r/2); r is the rank
  // of the stabilizers' X part, so the support holds 2^r basis states.
  std::int32_t halvings = 0;
  // p in 0..7: the amplitude's phase is e^(iπp/4).
  std::uint8_t phase = 0;

  // |0…0⟩ of n qubits (refuses more than a tableau holds).
  static TableauResult<PhasedTableau> create(std::uint32_t n);

  // Applies one Clifford gate (codes 0 to 11), global phase included. The
  // qubit checks and their errors are the tableau's; on error nothing
  // changes.
  TableauResult<Unit> apply(const Clifford& gate);
  // The Hadamard on qubit q, without checks (q below n). The only gate that
  // needs a row reduction: whether y ⊕ e_q is in the support decides how
  // the reference and its amplitude move.
  void h(std::size_t q);

  bool reference_bit(std::size_t q) const { return (reference[q / 64] >> (q % 64)) & 1U; }

  bool operator==(const PhasedTableau&) const = default;

 private:
  void flip(std::size_t q) { reference[q / 64] ^= std::uint64_t{1} << (q % 64); }
  void turn(unsigned eighths) { phase = static_cast<std::uint8_t>((phase + eighths) & 7U); }
};

}  // namespace kiv_zuverur::zuverur_tableau
