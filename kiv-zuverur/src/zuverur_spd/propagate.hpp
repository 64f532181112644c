// Sparse Pauli propagation: the expectation ⟨0…0| U†·O·U |0…0⟩ of an
// observable O = Σ c_k·P_k after a circuit U, computed in the Heisenberg
// picture. The sum starts as O and walks the circuit from its last op to its
// first; Clifford runs map every term to one term, each rotation splits the
// terms that anticommute with its axis in two, and after every rotation the
// small and the heavy terms are dropped and their magnitudes summed into a
// bound on the error. At the end the terms without an X or Y factor give the
// value.
//
// Every operation exists for the key widths 1, 2, 4, 8 and 16 and gives the
// same bits for any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <atomic>
#include <limits>

#include "pool.hpp"
#include "zuverur_spd/zuverur_spd.hpp"

namespace kiv_zuverur::zuverur_spd {

// One term of an observable. Equal strings may repeat (they merge); an empty
// factor list is the identity.
struct ObservableTerm {
  double coefficient = 0.0;
  std::vector<Factor> pauli;
  bool operator==(const ObservableTerm&) const = default;
};

// What is dropped after every rotation: terms with |c| below `threshold`
// and, when given, terms on more than `max_weight` qubits.
// `work_budget`: the most term updates the propagation may make (each op
// charged the live terms it reads before it runs, each truncation pass the
// same); `stop`, when given, is read before every op. Either ends the
// propagation early, and its result then says so.
struct Truncation {
  std::optional<std::uint32_t> max_weight;
  double threshold = 0.0;
  std::uint64_t work_budget = std::numeric_limits<std::uint64_t>::max();
  const std::atomic<bool>* stop = nullptr;
};

struct SpdResult {
  double value = 0.0;           // the estimate of the expectation
  double bound = 0.0;           // Σ|c| of every dropped term: a bound on the truncation error
  std::size_t peak_terms = 0;   // the most live terms seen after the start and after any op
  std::uint64_t work = 0;       // the term updates charged
  bool stopped = false;         // the work budget or the stop flag ended it before its last op
  bool operator==(const SpdResult&) const = default;
};

// The smallest key width (1, 2, 4, 8 or 16 words) whose keys hold `qubits`
// qubits (1 to 1024).
std::size_t key_width(std::uint32_t qubits);

// The most bytes a propagation over `qubits` qubits on `threads` threads
// holds when at most `max_terms` terms live after each rotation, at the
// height of a rotation: up to three entries (key and coefficient) per live
// term (the live one, as many dead, the one its split adds) and each held
// twice while the lists move to a larger block; the index at up to twelve
// slots per term; the split terms and the positions of the new ones in the
// threads' own lists, which may hold twice what they are given; and a part
// for each thread.
std::uint64_t held_bytes(std::uint32_t qubits, std::uint64_t max_terms, std::size_t threads);

// The most live terms whose propagation `held_bytes` keeps within `bytes`;
// 0 when not even the threads' parts fit.
std::uint64_t terms_within(std::uint32_t qubits, std::uint64_t bytes, std::size_t threads);

// One rotation exp(−iθ/2·P), with s = sin θ and c = cos θ, on a table that
// is not stale: an anticommuting term Q with coefficient a becomes c·a·Q and
// adds ±s·a to the term of Q ⊕ P. Terms with coefficient 0 are untouched.
template <std::size_t N>
void rotate(Terms<N>& table, const Key<N>& axis, double s, double c, pool::Pool pool);

// The propagation of a checked circuit and observable (see `check`) with
// at most `max_terms` live terms after each rotation: the threshold doubles
// until they fit and stays raised. Returns the result and the threshold in
// force at the end.
template <std::size_t N>
std::pair<SpdResult, double> propagate(std::span<const Op> ops, std::span<const ObservableTerm> observable,
                                       const Truncation& truncation, pool::Pool pool, std::size_t max_terms);

// `propagate` on the calling thread alone below 2 threads, otherwise with
// threads − 1 workers alive exactly as long as the propagation.
template <std::size_t N>
std::pair<SpdResult, double> run(std::span<const Op> ops, std::span<const ObservableTerm> observable,
                                 const Truncation& truncation, std::size_t threads, std::size_t max_terms);

}  // namespace kiv_zuverur::zuverur_spd
