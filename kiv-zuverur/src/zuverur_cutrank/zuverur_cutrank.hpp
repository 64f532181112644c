// The cut-rank method's form of a program: a Clifford circuit on |0…0⟩, then
// one layer of one-qubit gates, measured in the computational basis.
//
// The Clifford state is held as a weighted graph state: a symmetric 0/1
// adjacency matrix Γ and one 2×2 weight matrix W per qubit, so that up to a
// global phase the amplitude of outcome y is
//   A(y) = Σₓ Πᵢ Wᵢ[yᵢ][xᵢ] · (−1)^(Σ_{i<j} Γᵢⱼ xᵢ xⱼ).
// The sum is taken qubit by qubit along an order; after a prefix P has been
// placed, the rest of the sum needs only Γ[P, R]ᵀ x_P (R the qubits left),
// which lives in a space of dimension rank Γ[P, R] over GF(2), the cut rank.
// The walk's table has 2^(cut rank) entries, so the order search minimises
// the cut ranks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "numeric/linalg.hpp"
#include "result.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::zuverur_cutrank {

// The most qubits the form holds.
inline constexpr std::uint32_t kMaxQubits = 4096;
// 2^−½ as the weights and a Hadamard-flagged local carry it.
inline constexpr double kHalfRoot = 0.7071067811865476;

// A program split for the form: its matrix is `phase` times the tensor
// product of `finals` times the product of `gates` in list order.
struct ProductForm {
  // The Clifford part, in program order.
  std::vector<zuverur_tableau::Clifford> gates;
  // One 2×2 matrix per qubit, row-major; the identity for a qubit without a
  // final gate.
  std::vector<gates::M2> finals;
  // A complex number of modulus 1.
  linalg::C phase{1.0, 0.0};

  bool operator==(const ProductForm&) const = default;
};

// A failure of the form; its display is `message()`.
struct CutRankError {
  struct FinalGates {
    std::uint64_t qubits = 0;
    std::uint64_t gates = 0;
    bool operator==(const FinalGates&) const = default;
  };
  struct NotPermutation {
    bool operator==(const NotPermutation&) const = default;
  };
  struct TooWide {
    std::uint64_t cut = 0;
    std::uint64_t limit = 0;
    bool operator==(const TooWide&) const = default;
  };
  struct BitString {
    bool operator==(const BitString&) const = default;
  };
  std::variant<FinalGates, NotPermutation, TooWide, BitString> kind;

  std::string message() const;
  // The error as callers that speak in messages carry it.
  Error to_error() const { return Error{message()}; }
  bool operator==(const CutRankError&) const = default;
};

// One step of the walk. The table index is a bit string of coordinates: bit j
// is the coefficient of basis vector j of the current boundary space. Masks
// are 64-bit, so a plan is meaningful for boundary spaces below 64
// coordinates only (see `plan`).
struct WalkStep {
  // Exchange coordinates a < b of the table before anything else.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> swap;
  // When present, the last coordinate vanishes: its basis vector became the
  // sum of the basis vectors in the mask (which never holds the last one).
  std::optional<std::uint64_t> drop;
  // Whether the placed qubit's new boundary row lies in the span of the
  // remaining basis vectors, and when it does, which of them sum to it.
  bool in_span = false;
  std::uint64_t shift = 0;
  // The qubit placed at this step.
  std::uint32_t qubit = 0;
  // The coordinates whose basis vectors hold the placed qubit's column (after
  // `swap`, before the column is removed): the step's sign factor is
  // (−1)^popcount(index AND sign).
  std::uint64_t sign = 0;

  bool operator==(const WalkStep&) const = default;
};

// One sampled outcome (entry q is qubit q) and its exact probability.
using Shot = std::pair<std::vector<bool>, double>;

// The weighted graph form with an order of its qubits, the cut ranks along
// that order and the walk plan. `with_order` replaces order, ranks and plan
// together, so the three always agree.
struct ProductMeasured {
  // Γ: bit j of row i (word j/64, bit j mod 64) is Γᵢⱼ; symmetric, with a
  // clear diagonal; each row ⌈n/64⌉ words.
  std::vector<std::vector<std::uint64_t>> rows;
  // Wᵢ, row-major: entry [y][x] at 2y + x belongs to outcome y and summed x.
  std::vector<gates::M2> weights;
  // The local Clifford Lᵢ of each qubit, kept so that the weights can be
  // rebuilt with other final gates.
  std::vector<gates::M2> locals;
  // A permutation of 0..n−1: the order the walk places the qubits in.
  std::vector<std::uint32_t> order;
  // ranks[k]: the cut rank once order[0..=k] is placed.
  std::vector<std::uint32_t> ranks;
  std::vector<WalkStep> plan;
  std::uint32_t n = 0;

  // The record along `order` (a permutation of 0..n−1, else NotPermutation).
  Result<ProductMeasured, CutRankError> with_order(std::vector<std::uint32_t> new_order) &&;
  // The cut ranks along `along`, one per entry; the order is not checked
  // (every entry must be below n).
  std::vector<std::uint32_t> cut_ranks_of(std::span<const std::uint32_t> along) const;
  // The best order simulated annealing finds in `steps` attempts from the
  // record's own order, drawing from SplitMix64 seeded with `seed`.
  std::vector<std::uint32_t> anneal_order(std::uint64_t steps, std::uint64_t seed) const;

  // The largest cut rank (0 without ranks).
  std::uint32_t widest_cut() const;

  // The walks along the plan (zuverur_cutrank/walk.cpp). One walk with the
  // table stored as F (double or float): with `bits` (one per qubit) the
  // amplitude of that outcome, the stream untouched; without, each qubit's
  // outcome drawn from its exact marginal, the stream advanced. Returns the
  // outcomes by qubit and the final amplitude.
  template <class F>
  std::pair<std::vector<bool>, linalg::C> run(const std::vector<bool>* bits, std::uint64_t& stream) const;
  // The amplitude of `bits` (BitString unless one per qubit; TooWide when the
  // widest cut passes max_cut).
  Result<linalg::C, CutRankError> amplitude_in(const std::vector<bool>& bits, std::uint32_t max_cut,
                                               bool single) const;
  // `shots` walks drawing from one stream seeded with `seed`, in shot order.
  Result<std::vector<Shot>, CutRankError> sample_in(std::uint64_t shots, std::uint64_t seed, std::uint32_t max_cut,
                                                    bool single) const;
  // Multiplies every amplitude by z, through the weights of the first
  // qubit of the order (qubit 0 when the order is empty, nothing without it).
  void scale(linalg::C z);

  bool operator==(const ProductMeasured&) const = default;
};

// The work of one walk along ranks: Σ 2^rank in double precision, in position
// order from −0.0; a rank of 1024 or more counts as +∞.
double order_cost(std::span<const std::uint32_t> ranks);

// The walk's instructions along `order` over the adjacency rows of n qubits.
// Coordinates have 64-bit masks; from the first step whose boundary space
// would reach 64 coordinates on, the steps carry only their qubit (such a
// record is refused as too wide before any walk).
std::vector<WalkStep> plan(const std::vector<std::vector<std::uint64_t>>& rows, std::uint32_t n,
                           std::span<const std::uint32_t> order);

// Wᵢ = (Fᵢ · Lᵢ) · 2^−½ per qubit, as many as the shorter list.
std::vector<gates::M2> weights(std::span<const gates::M2> locals, std::span<const gates::M2> finals);

// The order search over an identity-order record: one annealing run with
// seed 1, and when `wide`, four more (seeds 1 to 4, on scoped threads) whose
// best order replaces it only with a widest cut not larger and a strictly
// smaller Σ 2^rank. No search when one rank evaluation costs too much.
Result<ProductMeasured> search_order(const ProductMeasured& identity, bool wide);

// The word operations `search_order` spends on the identity-order record:
// its annealing runs' attempts, each about one rank evaluation.
std::uint64_t search_work(const ProductMeasured& identity, bool wide);

}  // namespace kiv_zuverur::zuverur_cutrank
