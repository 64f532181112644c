// CSS codes given by two families of qubit supports, and the GF(2) algebra
// their users need: a fully reduced row basis, syndromes, and the canonical
// bytes of a code's check matrix.
//
// Errors are X flips on the data qubits. `checks` is the Z-type family (what
// those flips violate); `stabs` is the X-type family, against which a
// residual (error plus correction) is judged: one in their span leaves the
// logical state unharmed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kiv_zuverur::zuverur_qec {

// The qubits one check acts on.
using Support = std::vector<std::size_t>;
// One support per check; a check's number is its position.
using Family = std::vector<Support>;

// One row of a GF(2) span: its pivot (its lowest set bit) and its bits, bit
// q in bit (q mod 64) of word q/64.
struct Gf2Row {
  std::size_t pivot = 0;
  std::vector<std::uint64_t> vector;
};

// Reduces `vector` by every row whose pivot it has set and, when something is
// left, clears the new pivot from every row that has it and appends the rest:
// the rows stay in fully reduced echelon form. Whether the vector was
// independent of the rows.
bool insert_reduced(std::vector<Gf2Row>& rows, std::span<const std::uint64_t> vector);

// A fully reduced row basis over GF(2): bit q of a row is bit (q mod 64) of
// word q/64, the pivot of each row is its lowest set bit, and no other row
// has that bit set.
struct Gf2Basis {
  std::vector<std::vector<std::uint64_t>> rows;
  std::vector<std::size_t> pivots;
  // Words per row: ceil(n/64), and 1 when n is 0.
  std::size_t words = 1;

  // The basis of the rows over n qubits; a member repeated in a support counts
  // once. A member at or beyond the packed width stops the program.
  static Gf2Basis from_rows(const Family& rows, std::size_t n);

  // Whether the vector with exactly the given qubits set lies in the span.
  bool contains(std::span<const std::size_t> ids) const;
};

// A CSS code. Built once and only read afterwards.
struct CssCode {
  std::string name;
  Family checks;
  Family stabs;
  Gf2Basis stab_basis;
  std::size_t n = 0;
  // n - rank(checks) - rank(stabs), and 0 when that is negative.
  std::size_t k = 0;

  // Keeps both families exactly as given.
  static CssCode create(std::string name, std::size_t n, Family checks, Family stabs);
  // Sorts every support ascending and drops repeated members first.
  static CssCode from_families(std::string name, std::size_t n, Family checks, Family stabs);
  // The toric code of size L: 2L² qubits, named "toric:L{L}".
  static CssCode toric(std::size_t size);
  // The rotated surface code of odd distance d >= 3: d² qubits, named
  // "surface:d{d}". Any other d is a fault of the caller and stops.
  static CssCode surface(std::size_t distance);

  // The canonical bytes of `checks` for hashing: tag and version, n as 8
  // bytes, then each support as its length and members, 4 bytes each; every
  // integer little-endian.
  std::vector<std::uint8_t> check_matrix_bytes() const;
};

// The parity of the flip bytes over each support, in order: 0 or 1 per
// support. A member beyond the flips stops the program.
std::vector<std::uint8_t> syndrome_of(const Family& rows, std::span<const std::uint8_t> bits);

// The positions, ascending, whose byte is exactly 1.
std::vector<std::uint32_t> bits_to_ids(std::span<const std::uint8_t> bits);

}  // namespace kiv_zuverur::zuverur_qec
