// How a mitigation evaluates its circuits: the ideal values on the state
// vector, the exact noisy values on the density matrix under each gate's
// Pauli-twirled noise, the Pauli channels behind that noise, the shot
// estimate that turns an exact value into what a device run would measure,
// and the row a method writes per observable.
//
// Pauli index: a Pauli on one or two qubits is numbered by base-4 digits,
// I = 0, X = 1, Y = 2, Z = 3, the first qubit the more significant digit;
// every table of fidelities or probabilities has 4^k entries in that order.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <span>
#include <vector>

#include "numeric/gates.hpp"
#include "result.hpp"
#include "splitmix.hpp"
#include "zuverur_noisy/zuverur_noisy.hpp"

namespace kiv_zuverur::engine::catalog {
struct Observable;
}

namespace kiv_zuverur::engine::mitigate {

// The Pauli fidelities of a channel on `width` (1 or 2) qubits, 4^width
// entries by Pauli index; the width is the table's kind.
struct Fidelities {
  std::uint32_t width = 1;
  std::vector<double> values;
  bool operator==(const Fidelities&) const = default;
};

// Re⟨ψ|P|ψ⟩ of each observable's bare Pauli string (its coefficient is left
// to `row`) after the gates from |0…0⟩; the simulator's error text otherwise.
Result<std::vector<double>> ideal(std::uint32_t n, const std::vector<gates::Gate>& gates,
                                  const std::vector<catalog::Observable>& observables);

// The noisy circuit: every gate followed by its twirled noise channels.
std::vector<zuverur_noisy::Step> steps_of(const std::vector<gates::Gate>& gates, const zuverur_noisy::BuiltinNoise& noise);

// The Pauli twirl of the job's noise on one gate of `qubits` qubits: the
// two-qubit table for a pair, the one-qubit table for any other width.
Fidelities native(const zuverur_noisy::BuiltinNoise& noise, std::size_t qubits);

// Appends the channel steps of `table` after a gate on `qubits`: one step on
// the pair for a two-qubit table, else one step per qubit in the gate's order.
void noise_steps(const Fidelities& table, const std::vector<std::uint32_t>& qubits,
                 std::vector<zuverur_noisy::Step>& steps);

// Re Tr(ρ P) of each observable's bare Pauli string after the steps from
// |0…0⟩⟨0…0|; the simulator's error text otherwise.
Result<std::vector<double>> exact(std::uint32_t n, const std::vector<zuverur_noisy::Step>& steps,
                                  const std::vector<catalog::Observable>& observables);

// The 4^k (quasi-)probabilities of the Pauli channel on k qubits with these
// fidelities (at least 4^k of them).
std::vector<double> probs_of(std::uint32_t k, std::span<const double> fidelities);

// The entry-by-entry product of two tables of one kind.
Fidelities mul(const Fidelities& a, const Fidelities& b);

// The fidelities of a Pauli–Lindblad channel on n (1 or 2) qubits with these
// generator rates by Pauli index: exp(−2 × the rates of the Paulis that
// anticommute with each entry's), entry 0 being 1.
Fidelities fidelities_of(std::uint32_t n, std::span<const double> rates);

// The (probability, Pauli gate) terms of the channel on n (1 or 2) qubits:
// the identity always first, then every other Pauli whose probability is not
// exactly zero, by Pauli index.
zuverur_noisy::KrausList channel_terms(std::uint32_t n, std::span<const double> fidelities,
                                       const std::vector<std::uint32_t>& qubits);

// A Pauli string over n qubits as it acts on a basis state h (qubit q is bit
// n − 1 − q): P|h⟩ = i^ys × (−1)^popcount(h AND phase) |h XOR flip⟩.
struct PauliMasks {
  std::uint64_t flip = 0;   // the bits of its X and Y letters
  std::uint64_t phase = 0;  // the bits of its Y and Z letters
  std::uint32_t ys = 0;     // its number of Y letters
};
PauliMasks masks_of(std::uint32_t n, const catalog::Observable& observable);

// Whether the Paulis of indices i and j on k qubits anticommute.
bool anticommute(std::uint32_t k, std::uint32_t i, std::uint32_t j);

// A number of the record: a value that is not finite is written as null.
nlohmann::ordered_json number(double value);

// One observable's row: the bare Pauli string's values scaled by its
// coefficient (the standard errors by its magnitude).
nlohmann::ordered_json row(double raw, double raw_stderr, double mitigated, double stderr, double ideal,
                           const catalog::Observable& observable);

// Random stream j (from 1) of a mitigation under its seed.
splitmix::SplitMix64 stream(std::uint64_t seed, std::uint64_t j);

// What `shots` draws of a ±1 measurement whose exact mean is v give, the
// draws taken from `random`.
double shot_estimate(double v, std::uint64_t shots, splitmix::SplitMix64& random);
// The standard error of a shot estimate e over `shots` draws.
double shot_stderr(double e, std::uint64_t shots);

}  // namespace kiv_zuverur::engine::mitigate
