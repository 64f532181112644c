// Programs that measure in the middle, reset or branch on measured bits: the
// walk over their steps, on a stabilizer tableau or a dense state vector.
//
// The walk is written once over four engine operations and instantiated for
// the three engines below. A branch is one simulator state with its measured
// bits; it splits only where a measurement or reset is uncertain, so the cost
// follows the number of distinct branches, not the number of shots.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/program.hpp"
#include "result.hpp"
#include "zuverur_sv/zuverur_sv.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::engine::dynamic {

// The measured-bit places a branch holds: one more than the largest bit a
// Measure step writes or a Branch step reads, and at least `bits`.
std::uint32_t width(const std::vector<qasm::Instr>& steps, std::uint32_t bits);

// One flag per step: true for the Measure steps that nothing later in the list
// depends on (no later step acts on the qubit, no later Branch reads the
// bit). Jumps and branch targets are not followed.
std::vector<bool> terminal(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops);

// What the walk asks of a simulator. Each operation answers success or a
// message; a copy owns its own state and shares the op list.
template <class E>
concept Engine = std::copyable<E> && requires(E& engine, std::size_t op, std::uint32_t qubit, bool outcome) {
  { engine.gate(op) } -> std::same_as<Status>;             // apply op number `op`
  { engine.prob_one(qubit) } -> std::same_as<Result<double>>;  // probability that the qubit reads 1
  { engine.collapse(qubit, outcome) } -> std::same_as<Status>;  // project on the outcome, renormalised
  { engine.flip(qubit) } -> std::same_as<Status>;               // Pauli X on the qubit
};

// A tableau with each op's elementary Clifford gates.
struct Stabilizer {
  std::shared_ptr<const std::vector<std::vector<zuverur_tableau::Clifford>>> ops;
  zuverur_tableau::Tableau tableau;

  // The program's ops as Clifford lists on |0…0⟩; the lowering's message for
  // an op that is not Clifford, the tableau's for too many qubits.
  static Result<Stabilizer> make(const qasm::Program& program);

  Status gate(std::size_t op);
  Result<double> prob_one(std::uint32_t qubit);
  // Measurement with the outcome imposed; an outcome the state cannot give is
  // refused and leaves the tableau as it was.
  Status collapse(std::uint32_t qubit, bool outcome);
  Status flip(std::uint32_t qubit);
};

// A state vector with one dense gate per op.
struct Dense {
  std::shared_ptr<const std::vector<gates::Gate>> ops;
  zuverur_sv::StateVector state;

  // The program's dense gates on |0…0⟩; "TooLarge" past 32 qubits.
  static Result<Dense> make(const qasm::Program& program);

  Status gate(std::size_t op);
  Result<double> prob_one(std::uint32_t qubit);
  Status collapse(std::uint32_t qubit, bool outcome);
  Status flip(std::uint32_t qubit);
};

// A state vector with one state-vector step per op (for programs holding a
// controlled gate whole).
struct DenseOps {
  std::shared_ptr<const std::vector<zuverur_sv::SvOp>> ops;
  zuverur_sv::StateVector state;

  // The program's state-vector steps on |0…0⟩; "TooLarge" past 32 qubits.
  static Result<DenseOps> make(const qasm::Program& program);

  Status gate(std::size_t op);
  Result<double> prob_one(std::uint32_t qubit);
  Status collapse(std::uint32_t qubit, bool outcome);
  Status flip(std::uint32_t qubit);
};

// What a sampling walk gives: shots per outcome text (the highest bit first),
// the branches that reached the end, and the most states held at once (the
// walk's peak, copied in by the caller when the walk has ended).
struct Sampled {
  std::map<std::string, std::uint64_t> counts;
  std::uint64_t branches_run = 0;
  std::uint64_t states_at_once = 0;
};

// One sampling walk. The caller sets the steps, the outcome length, the seed
// as `rng` and the branch limit, then calls `sample` once from step 0.
struct Walk {
  const std::vector<qasm::Instr>* steps = nullptr;
  std::uint32_t outcome_bits = 0;  // characters of an outcome text
  std::uint64_t rng = 0;           // SplitMix64 state, one generator for the whole walk
  std::uint64_t limit = 1;         // the most branches held at once
  std::uint64_t live = 1;
  std::uint64_t peak = 1;

  // Walks one branch from step `start` with its state, bits and shots and adds
  // its outcomes to `sampled`; branches that split off are walked first, by
  // the same call. The draws, and so the counts, depend only on the seed, the
  // steps and the shots.
  template <Engine E>
  Status sample(std::size_t start, E engine, std::vector<bool> bits, std::uint64_t shots, Sampled& sampled);
};

// One Pauli product as (qubit, letter) factors.
using Observable = std::vector<std::pair<std::uint32_t, char>>;

// Exact expectation values over every branch above 1e-12, the final
// measurements left out: one value per observable, and the branches weighed.
struct Weighed {
  std::vector<double> values;
  std::uint64_t branches = 0;
};
// The stabilizer engine holds at most 64 states at once; the dense engines
// at most `limit`.
Result<Weighed> expectations(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops, std::uint32_t bits,
                             Stabilizer engine, const std::vector<Observable>& observables);
Result<Weighed> expectations(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops, std::uint32_t bits,
                             Dense engine, const std::vector<Observable>& observables, std::uint64_t limit);
Result<Weighed> expectations(const std::vector<qasm::Instr>& steps, std::span<const qasm::Op> ops, std::uint32_t bits,
                             DenseOps engine, const std::vector<Observable>& observables, std::uint64_t limit);

// The branch limit of the stabilizer engine.
inline constexpr std::uint64_t kStabilizerLimit = 64;
// The most branches the expectation values follow to their end.
inline constexpr std::uint64_t kMostLeaves = 4096;

extern template Status Walk::sample<Stabilizer>(std::size_t, Stabilizer, std::vector<bool>, std::uint64_t, Sampled&);
extern template Status Walk::sample<Dense>(std::size_t, Dense, std::vector<bool>, std::uint64_t, Sampled&);
extern template Status Walk::sample<DenseOps>(std::size_t, DenseOps, std::vector<bool>, std::uint64_t, Sampled&);

}  // namespace kiv_zuverur::engine::dynamic
