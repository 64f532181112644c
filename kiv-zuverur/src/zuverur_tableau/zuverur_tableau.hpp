// The stabilizer tableau: the state a Clifford circuit prepares from |0…0⟩,
// for up to 32768 qubits, with its read-outs (determined Z outcomes, Pauli
// expectations, the support of a computational-basis measurement and seeded
// sampling of it).
//
// The bit layout is part of the interface: the mid-circuit walker and the
// step debugger read and edit the columns directly when they collapse a
// measured qubit, so the fields of `Tableau` are public and documented here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::zuverur_tableau {

// The most qubits a tableau holds.
inline constexpr std::uint32_t kMaxQubits = 32768;

// One elementary Clifford gate: kind code, first qubit, second qubit (the
// second is read only by the two-qubit kinds). The Clifford+T list of the
// stabilizer-rank simulator uses the same record with codes 12 (T) and 13
// (Tdg); the tableau itself applies codes 0 to 11 only.
struct Clifford {
  enum class Kind : std::uint32_t {
    H = 0,
    S = 1,
    Sdg = 2,
    X = 3,
    Y = 4,
    Z = 5,
    Sx = 6,    // square root of X, H·S·H
    Sxdg = 7,  // H·Sdg·H
    Cx = 8,    // control a, target b
    Cy = 9,    // control a, target b
    Cz = 10,
    Swap = 11,
    T = 12,    // diag(1, e^(iπ/4)); Clifford+T lists only
    Tdg = 13,  // its inverse; Clifford+T lists only
  };
  Kind kind = Kind::H;
  std::uint32_t a = 0;
  std::uint32_t b = 0;

  bool is_two_qubit() const {
    const auto code = static_cast<std::uint32_t>(kind);
    return code >= 8 && code <= 11;
  }
  bool operator==(const Clifford&) const = default;
};

// A failure of a tableau operation; its display is `message()`.
struct TableauError {
  enum class Kind : std::uint8_t { TooLarge, QubitOutOfRange, QubitTwice, NotPauli, NotProbability };
  Kind kind = Kind::TooLarge;
  std::uint32_t qubit = 0;  // QubitOutOfRange, QubitTwice: the qubit
  std::uint32_t count = 0;  // TooLarge: the count asked for; QubitOutOfRange: the tableau's qubits
  char letter = 0;          // NotPauli: the letter after upper-casing
  std::string text;         // NotProbability: the value as written

  static TableauError too_large(std::uint32_t requested);
  static TableauError qubit_out_of_range(std::uint32_t qubit, std::uint32_t qubits);
  static TableauError qubit_twice(std::uint32_t qubit);
  static TableauError not_pauli(char letter);
  static TableauError not_probability(std::string text);

  std::string message() const;
  // The error as callers that speak in messages carry it.
  Error to_error() const { return Error{message()}; }
  bool operator==(const TableauError&) const = default;
};

// A value, or the tableau error that prevented it.
template <class T>
class [[nodiscard]] TableauResult {
 public:
  TableauResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  TableauResult(TableauError error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<TableauResult*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const TableauError& error() const {
    if (ok()) internal_fault("error taken from a successful tableau result");
    return std::get<1>(state_);
  }
  // The same outcome with the error written as its message.
  Result<T> to_result() && {
    if (ok()) return std::move(std::get<0>(state_));
    return std::get<1>(state_).to_error();
  }

 private:
  T& checked_value() {
    if (!ok()) internal_fault("value taken from a failed tableau result: " + std::get<1>(state_).message());
    return std::get<0>(state_);
  }
  std::variant<T, TableauError> state_;
};

// A row-major copy of some tableau rows, for Gaussian elimination: row i
// holds `row_words` words of x bits and as many of z bits (qubit q is bit
// q mod 64 of word q/64), and one sign (0 or 1).
struct Rows {
  std::vector<std::uint64_t> x_bits;
  std::vector<std::uint64_t> z_bits;
  std::vector<std::uint8_t> signs;
  std::size_t row_words = 0;

  Rows() = default;
  // `rows` rows over `qubits` qubits, every bit and sign zero.
  Rows(std::size_t rows, std::size_t qubits);

  std::size_t count() const { return signs.size(); }
  std::uint64_t* x_row(std::size_t i) { return x_bits.data() + i * row_words; }
  std::uint64_t* z_row(std::size_t i) { return z_bits.data() + i * row_words; }
  const std::uint64_t* x_row(std::size_t i) const { return x_bits.data() + i * row_words; }
  const std::uint64_t* z_row(std::size_t i) const { return z_bits.data() + i * row_words; }

  // Exchanges rows i and j.
  void swap(std::size_t i, std::size_t j);
  // Row i becomes row j · row i (row j on the left), with its sign. The two
  // rows must commute.
  void mul_into(std::size_t i, std::size_t j);
  // Brings the rows into reduced row-echelon form on their x bits: pivots in
  // increasing column order on rows 0..rank-1, every pivot column set in its
  // own row only, rows rank.. free of x bits. Returns the rank. Every row
  // stays a product of the original rows with its sign, and the steps are
  // always the same, so the result is a function of the input rows.
  std::size_t reduce_x();

  bool operator==(const Rows&) const = default;
};

// One Z-type stabilizer of a support: every member y has parity(z ∧ y) = sign.
struct Check {
  std::vector<std::uint64_t> z;
  bool sign = false;
  bool operator==(const Check&) const = default;
};

// (outcome words, count): bit i of the outcome is the i-th measured value.
using OutcomeCount = std::pair<std::vector<std::uint64_t>, std::uint64_t>;

// Sampled outcomes handed over a block at a time: `outcomes` keys of `width`
// words, key r being words r·width … (r+1)·width − 1 of `keys`, standing for
// counts[r] shots (one shot each when `counts` is empty).
struct KeyBlock {
  std::span<const std::uint64_t> keys;
  std::size_t width = 0;
  std::size_t outcomes = 0;
  std::span<const std::uint64_t> counts;

  const std::uint64_t* key(std::size_t r) const { return keys.data() + r * width; }
  std::uint64_t count(std::size_t r) const { return counts.empty() ? 1 : counts[r]; }
};

// Takes the blocks of one sampling run, one call at a time (never two at
// once), in whatever order the threads finish them.
using KeySink = std::function<void(const KeyBlock&)>;

// The support restricted to a list of measured qubits.
struct Sampler {
  std::vector<std::uint64_t> shift;                    // ⌈bits/64⌉ words
  std::vector<std::vector<std::uint64_t>> generators;  // non-zero projections, in basis order
  std::size_t bits = 0;

  // Seeded sampling of `shots` outcomes, tallied; sorted by count, larger
  // first, equal counts by outcome (word 0 first, each as unsigned).
  std::vector<OutcomeCount> counts(std::uint64_t shots, std::uint64_t seed) const;

  // The same shots as `counts` draws, handed to `sink` in blocks of one
  // outcome a shot, never all at once. The generator is a counter, so each
  // block of shots starts its draws where the single stream would be: blocks
  // run on up to `threads` threads with the same outcomes as on one.
  void stream(std::uint64_t shots, std::uint64_t seed, std::size_t threads, const KeySink& sink) const;
};

// The support of a computational-basis measurement of every qubit: the set
// shift ⊕ span(basis), uniform, each member of probability 2^-basis.size().
struct Support {
  std::vector<std::uint64_t> shift;               // ⌈qubits/64⌉ words
  std::vector<std::vector<std::uint64_t>> basis;  // one per free qubit, increasing
  std::vector<Check> checks;                      // reduced echelon form on z
  std::size_t qubits = 0;

  // The support projected on `measured` (a qubit may appear more than once;
  // an index at or above the qubit count reads as a constant 0).
  Sampler sampler(std::span<const std::uint32_t> measured) const;
};

// One factor of a Pauli observable: a qubit and its letter (I, X, Y or Z in
// either case).
using PauliPair = std::pair<std::uint32_t, char>;

// The tableau: 2n rows, destabilizers 0..n-1 and stabilizers n..2n-1
// (stabilizer n+i is the partner of destabilizer i). Column-major bits: the
// x column of qubit q is x_bits[q*words .. (q+1)*words), row r being bit
// r mod 64 of word r/64; z_bits likewise; bit r of `signs` is row r's sign
// (1 for a factor −1). (x, z) = (1, 1) is the letter Y. Bits of rows 2n and
// above are always 0.
struct Tableau {
  std::size_t qubits = 0;
  std::size_t words = 0;  // ⌈2n/64⌉
  std::vector<std::uint64_t> x_bits;
  std::vector<std::uint64_t> z_bits;
  std::vector<std::uint64_t> signs;

  // The state |0…0⟩ of n qubits; refuses more than 32768.
  static TableauResult<Tableau> create(std::uint32_t n);
  // create(n), then every gate in order; the first error is returned.
  static TableauResult<Tableau> run(std::uint32_t n, std::span<const Clifford> gates);

  // Checks the gate's qubits, then conjugates every row by it. On error the
  // tableau is unchanged.
  TableauResult<Unit> apply(const Clifford& gate);
  // Controlled X without checks: both indices below n and different.
  void cx(std::size_t control, std::size_t target);

  // Rows first..end-1 as a row-major copy over n qubits.
  Rows rows(std::size_t first, std::size_t end) const;

  // Whether the determined Z outcome of qubit q (no stabilizer with an x bit
  // at q) is 1. Meaningless when the outcome is random.
  bool z_negative(std::size_t q) const;
  // ⟨P⟩ of a Pauli observable: −1, 0 or +1.
  TableauResult<std::int8_t> expectation(std::span<const PauliPair> observable) const;
  // The support of measuring every qubit in the computational basis.
  Support support() const;

  std::uint64_t* x_col(std::size_t q) { return x_bits.data() + q * words; }
  std::uint64_t* z_col(std::size_t q) { return z_bits.data() + q * words; }
  const std::uint64_t* x_col(std::size_t q) const { return x_bits.data() + q * words; }
  const std::uint64_t* z_col(std::size_t q) const { return z_bits.data() + q * words; }

  bool operator==(const Tableau&) const = default;
};

}  // namespace kiv_zuverur::zuverur_tableau
