// Stabilizer-rank simulation of Clifford+T circuits: every T gate is a sum
// of two Clifford gates of equal weight, so the state is a sum of stabilizer
// states ("branches"), each a phased tableau with an exact amplitude at any
// basis state. The branches' amplitudes are counted exactly (`ExactSum`) and
// turned into doubles once at the end, so a result never depends on the
// order the branches were visited in nor on the number of threads.
//
// Two modes: `amplitudes` visits all 2^t branches of t T gates; `sampled`
// draws N of them, each seeded by its index, and gives an unbiased estimate
// with a bound that holds at a chosen confidence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "result.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"
#include "zuverur_tableau/phased.hpp"

namespace kiv_zuverur::zuverur_stabrank {

// A failure of the stabilizer-rank operations: a tableau's, or a term of an
// observable that does not fit the circuit (its letter followed by its
// qubit, "Z9").
struct StabrankError {
  struct Term {
    std::string text;
    bool operator==(const Term&) const = default;
  };
  std::variant<zuverur_tableau::TableauError, Term> error;

  // The tableau error's message, or "{term}: not a Pauli string of this
  // circuit".
  std::string message() const;
  bool operator==(const StabrankError&) const = default;
};

// A Clifford+T circuit of `qubits` qubits. Its gates are the tableau's
// Clifford records (codes 0 to 11) and T and T† (codes 12 and 13, on the
// first qubit); its matrix is e^(2πi·phase/16) times the product of the
// gates in list order (only the low four bits of `phase` count).
struct CliffordT {
  std::vector<zuverur_tableau::Clifford> gates;
  std::uint32_t qubits = 0;
  std::uint8_t phase = 0;

  // The number of T and T† gates.
  std::uint32_t t_count() const;

  // U, then the Pauli string, then U⁻¹: its amplitude at |0…0⟩ is the
  // expectation of the observable in U|0…0⟩. Phase 0 (U's cancels). A
  // qubit past the circuit, named twice or with a letter other than I, X,
  // Y, Z (either case) is a `Term` error.
  Result<CliffordT, StabrankError> sandwich(std::span<const zuverur_tableau::PauliPair> observable) const;

  bool operator==(const CliffordT&) const = default;
};

// An exact complex number Σ_r (1/√2)^r · Σ_k c[r][k] · e^(iπk/8): record r
// holds the eight counts of power r. A term of k+8 sixteenths of a turn is
// −1 in slot k. Missing records count as zero.
struct ExactSum {
  std::vector<std::array<std::int64_t, 8>> records;

  // One term of magnitude (1/√2)^power and phase `sixteenths` (0 to 15).
  void add_term(std::size_t power, unsigned sixteenths);
  // Adds another sum in, record by record and slot by slot.
  void add(const ExactSum& other);
  // (real, imaginary) · scale, evaluated once in double precision with
  // the records in increasing power.
  std::pair<double, double> value(double scale) const;

  bool operator==(const ExactSum&) const = default;
};

// Bit strings to read amplitudes at, packed once: entry q of a target is
// qubit q.
struct Targets {
  std::vector<std::vector<std::uint64_t>> words;
  std::vector<std::size_t> lengths;

  static Targets pack(std::span<const std::vector<bool>> targets);
  std::size_t size() const { return lengths.size(); }
};

// What a task adds to: one sum per target.
using Sums = std::vector<ExactSum>;

// Runs `task(index, sums)` for indices 0..tasks-1 over min(threads,
// max(tasks, 1)) workers (on the calling thread when that is one or threads
// is 0), each taking the next index from a shared counter into its own
// sums; the totals are added up in worker order. The first error, in worker
// order, is returned.
zuverur_tableau::TableauResult<Sums> spread(
    std::uint64_t tasks, std::size_t outputs, std::size_t threads,
    const std::function<zuverur_tableau::TableauResult<Unit>(std::uint64_t, Sums&)>& task);

// Visits every branch of the circuit's gates from `position` on, depth
// first, identity branch first, adding each leaf to the sums. `phase` is
// the branch's phase so far in sixteenths of a turn.
zuverur_tableau::TableauResult<Unit> walk(zuverur_tableau::PhasedTableau state, std::size_t position, unsigned phase,
                                          const CliffordT& circuit, const Targets& targets, Sums& sums);

// Adds the state's amplitude at each target, times e^(2πi·phase/16), to
// that target's sum. A target whose length is not the qubit count is the
// tableau's QubitOutOfRange error (its length as the qubit), before
// anything is added.
zuverur_tableau::TableauResult<Unit> leaf(const zuverur_tableau::PhasedTableau& state, unsigned phase,
                                          const Targets& targets, Sums& sums);

// (real, imaginary) per target: the exact sum over all 2^t branches.
using Amplitudes = std::vector<std::pair<double, double>>;
zuverur_tableau::TableauResult<Amplitudes> amplitudes(const CliffordT& circuit,
                                                      std::span<const std::vector<bool>> targets,
                                                      std::size_t threads);

// The estimates from `terms` seeded branch draws and the bound every one
// meets with probability 1 − delta.
struct Estimate {
  Amplitudes values;
  double bound = 0.0;
};
// terms from 1 to 100,000,000; delta = 1 − confidence, strictly between 0
// and 1.
zuverur_tableau::TableauResult<Estimate> sampled(const CliffordT& circuit, std::span<const std::vector<bool>> targets,
                                                 std::size_t threads, std::uint64_t terms, double delta,
                                                 std::uint64_t seed);

// sec²(π/8) to the power t, formed by t multiplications from 1.0: the
// mean squared distance of one draw is this minus 1.
double extent_power(std::uint32_t t);

}  // namespace kiv_zuverur::zuverur_stabrank
