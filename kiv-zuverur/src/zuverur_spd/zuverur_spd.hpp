// The circuit that sparse Pauli dynamics propagates observables through:
// fixed Clifford gates and rotations about Pauli strings. Each operation
// stands for its gate up to a global phase, which the propagation of
// observables cannot see.
//
// An observable propagates through it as a sparse sum of Pauli strings: the
// keys (`Key`, in five widths of 64·N qubits) and the term table (`Terms`)
// that inserts, merges and truncates them on a run's worker pool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "numeric/gate_ops.hpp"
#include "pool.hpp"

namespace kiv_zuverur::zuverur_spd {

// The letters of a Pauli factor (any other value counts as Z).
inline constexpr std::uint8_t kLetterX = 0;
inline constexpr std::uint8_t kLetterY = 1;
inline constexpr std::uint8_t kLetterZ = 2;

// One factor of a Pauli string: a qubit and its letter.
struct Factor {
  std::uint32_t qubit = 0;
  std::uint8_t letter = kLetterZ;
  bool operator==(const Factor&) const = default;
};

// The operations, in the order of their variant numbers 0 to 12.
namespace op {
using H = gate_ops::H;
using S = gate_ops::S;
using Sdg = gate_ops::Sdg;
using Sx = gate_ops::Sx;
using Sxdg = gate_ops::Sxdg;
using X = gate_ops::X;
using Y = gate_ops::Y;
using Z = gate_ops::Z;
using Cx = gate_ops::Cx;
using Cz = gate_ops::Cz;
using Swap = gate_ops::Swap;
// exp(−iθ/2·P) for the Pauli string P of the factors.
struct Rotation {
  double angle = 0.0;
  std::vector<Factor> pauli;
  bool operator==(const Rotation&) const = default;
};
// exp(−i·t·π/4·P): t quarter turns (1 to 3) about the Pauli string P.
struct PauliClifford {
  std::uint8_t quarter_turns = 1;
  std::vector<Factor> pauli;
  bool operator==(const PauliClifford&) const = default;
};
}  // namespace op

// Variants 0 to 10 are the fixed Cliffords.
using Op = std::variant<op::H, op::S, op::Sdg, op::Sx, op::Sxdg, op::X, op::Y, op::Z, op::Cx, op::Cz, op::Swap,
                        op::Rotation, op::PauliClifford>;

// A plain value built by appending operations; nothing checks the qubits
// when an operation is appended (the caller of the propagation does).
struct RotCircuit {
  std::vector<Op> ops;  // first applied first
  std::uint32_t qubits = 0;

  bool operator==(const RotCircuit&) const = default;
};

// A Pauli string on up to 64·N qubits: qubit q is bit q mod 64 of word
// ⌊q / 64⌋ of each half; X sets the x bit, Z the z bit, Y both.
template <std::size_t N>
struct Key {
  std::array<std::uint64_t, N> x{};
  std::array<std::uint64_t, N> z{};

  // The key of a factor list naming each qubit at most once; every qubit
  // must be below 64·N.
  static Key of(std::span<const Factor> factors);

  // SplitMix64's finaliser folded over x[0], z[0], x[1], z[1], …
  std::uint64_t hash() const;
  // The number of qubits whose factor is not the identity.
  std::uint32_t weight() const;

  bool operator==(const Key&) const = default;
};

// An index slot that holds no position.
inline constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFU;

// A sum of Pauli strings with real coefficients. Entries stay in insertion
// order; an entry whose coefficient became zero stays in place as a dead
// entry (counted in `zeros`) until a compaction. The hash index holds
// positions into `keys` under linear probing and is kept at most half full.
template <std::size_t N>
struct Terms {
  std::vector<Key<N>> keys;
  std::vector<double> coeffs;                                            // coeffs[i] belongs to keys[i]
  std::vector<std::uint32_t> index = std::vector<std::uint32_t>(16, kEmptySlot);  // a power of two, ≥ 16
  std::size_t zeros = 0;  // entries whose coefficient is exactly zero (−0 too, NaN not)
  bool stale = false;     // keys moved or changed in place: re-index before the next lookup

  std::size_t size() const { return keys.size(); }

  // Adds c to the key's term, creating it when the key is new. The table
  // must not be stale.
  void add(const Key<N>& key, double c, pool::Pool pool);

  // Places a position for a key that is not in the index yet, by atomic
  // compare-and-exchange from empty, so several threads may enter at once.
  static void enter(std::uint32_t* slots, std::size_t count, const Key<N>& key, std::uint32_t position);

  // Rebuilds the index for the present keys (dead ones included) with room
  // for `extra` more; keeps the slot array while it is between the needed
  // size and eight times it. Clears `stale`.
  void reindex_for(std::size_t extra, pool::Pool pool);

  // Zeroes every live term with |c| < threshold or weight above max_weight
  // and returns the sum of their magnitudes, summed in entry order; compacts
  // when dead entries outnumber live ones.
  double truncate(double threshold, std::optional<std::uint32_t> max_weight, pool::Pool pool);

  // Removes the dead entries, keeping the others' order; sets `stale`.
  void compact();
};

extern template struct Key<1>;
extern template struct Key<2>;
extern template struct Key<4>;
extern template struct Key<8>;
extern template struct Key<16>;
extern template struct Terms<1>;
extern template struct Terms<2>;
extern template struct Terms<4>;
extern template struct Terms<8>;
extern template struct Terms<16>;

}  // namespace kiv_zuverur::zuverur_spd
