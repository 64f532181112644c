// Two small gate lists compared exactly: what each does to the same input
// states, their Clifford tableaus, and whether two programs are proved the
// same unitary. The equivalence ladder's rungs on states and tableaus, and
// the rewriting checker's proof of a rewritten window, both stand on these.
//
// An answer is {"verdict", "how", "why"} in that order; an "equivalent"
// answer settled on input states adds "global_phase" (the phase of the first
// program's output against the second's on the first input, over π).
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/gates.hpp"
#include "json.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::zuverur_sv {
struct StateVector;
}

namespace kiv_zuverur::engine::equiv {

// The widest program checked on random product states or for the state it
// prepares.
inline constexpr std::uint32_t kWidestDense = 22;
// The widest program whose every basis input is compared, and the most work
// that comparison may take: gates of both programs times 4^n.
inline constexpr std::uint32_t kWidestExact = 8;
inline constexpr double kMostExactWork = 2e8;

// No memory bound: the checks made outside a job.
inline constexpr std::uint64_t kUnbounded = UINT64_MAX;

// The memory that the rungs on state vectors take at n qubits: two vectors
// of 16.5 bytes an amplitude, and 64 MiB for the gates and inputs beside
// them.
std::uint64_t dense_bytes(std::uint32_t n);

// Whether two programs of at most 8 qubits are proved the same unitary up to
// a global phase by an exact method; false means only that no proof was
// found. Measurements are not compared.
bool proved_equal(const qasm::Program& first, const qasm::Program& second);

// One input state: one-qubit gates applied to |0…0⟩.
using Preparation = std::vector<gates::Gate>;

// Compares the two gate lists on every input in order: the first input whose
// outputs differ (overlap below 0.99999999) or agree only up to another
// phase than the first input's ends it with "different" by `how`; when all
// agree, "equivalent" by `how` with `agreeing` and the first input's phase.
// A `stop` seen set between two gates ends it "unchecked": the caller that
// gave the flag reads nothing into that answer.
json::Json compare(std::uint32_t n, std::span<const Preparation> inputs, std::span<const gates::Gate> first,
                   std::span<const gates::Gate> second, std::string_view how,
                   const std::function<std::string(std::size_t)>& label, std::string_view agreeing,
                   const std::atomic<bool>* stop = nullptr);

// |0…0⟩ of n qubits after the input's gates and then the program's, each checked
// against the state before it is applied; nothing when n exceeds 32, a gate
// does not apply, or `stop` is seen set between two gates.
std::optional<zuverur_sv::StateVector> state(std::uint32_t n, std::span<const gates::Gate> input,
                                             std::span<const gates::Gate> program,
                                             const std::atomic<bool>* stop = nullptr);

// Basis input `index`: an X on each qubit q whose bit n−1−q of `index` is 1,
// in increasing q.
Preparation basis(std::uint32_t n, std::uint64_t index);
// Its n characters, qubit 0 first.
std::string bits(std::uint32_t n, std::uint64_t index);

// The three random product inputs of n qubits, drawn in turn from one
// SplitMix64 seeded with 0x2545F4914F6CDD1D: the same on every machine.
std::vector<Preparation> random_products(std::uint32_t n);

// An answer with its verdict, how it was settled and why.
json::Json answer(std::string_view verdict, std::string_view how, std::string why);
// The answer "unchecked" by "none": nothing was settled, for this reason.
json::Json unchecked(std::string why);

// Whether both programs lower to Clifford gates and both tableaus hold them:
// then whether the tableaus are equal; nothing otherwise.
std::optional<bool> same_tableau(std::uint32_t n, const qasm::Program& first, const qasm::Program& second);

// The dense gates of both programs, or why the first that cannot be written
// so was not compared.
struct Dense {
  std::vector<gates::Gate> first;
  std::vector<gates::Gate> second;
  std::string failure;  // empty when both were written
};
Dense dense_pair(const qasm::Program& first, const qasm::Program& second);

// Whether every basis input of both gate lists may be compared: at most
// kWidestExact qubits and kMostExactWork gates times 4^n.
bool exact_rung_holds(std::uint32_t n, std::size_t first_gates, std::size_t second_gates);

// The comparison's answer, and whether every output agreed to rounding (not
// only within the tolerance of overlap and phase).
struct Compared {
  json::Json answer;
  bool to_rounding = false;
};

// Both gate lists on every basis input of n qubits, "exact".
Compared every_basis_input(std::uint32_t n, std::span<const gates::Gate> first,
                           std::span<const gates::Gate> second, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::equiv
