// Program equivalence: whether two programs are the same circuit, answered
// as a small JSON object that says what was found, how and why.
//
// Every answer is {"verdict", "how", "why"} in that order; an "equivalent"
// answer settled on input states adds "global_phase" (the phase of the first
// program's output against the second's on the first input, over π), and
// one proved by rewriting adds "steps". Nothing here fails: "unchecked" is
// an answer too.
#pragma once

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

// The same unitary up to one global phase, writing the same qubits to the
// same bits: the cheapest rung that settles it answers (shape and readout,
// Clifford tableaus, every basis input, the rewriting proof, three seeded
// random product states). A rung on state vectors that would take more than
// `memory_bytes` is not run: the answer is "unchecked", naming both sizes.
json::Json equivalent_programs(const qasm::Program& first, const qasm::Program& second,
                               std::uint64_t memory_bytes = kUnbounded);

// Whether the two prepare the same state from |0…0⟩ up to a global phase;
// measurements are not compared. "how" is "state", "shape" or "none"; state
// vectors that would take more than `memory_bytes` are not made.
json::Json same_state(const qasm::Program& first, const qasm::Program& second,
                      std::uint64_t memory_bytes = kUnbounded);

// Whether two programs of at most 8 qubits are proved the same unitary up to
// a global phase by an exact method; false means only that no proof was
// found. Measurements are not compared.
bool proved_equal(const qasm::Program& first, const qasm::Program& second);

// The ladder for two program texts, both read without inputs; a text that
// does not read answers "unchecked" by "none", naming the first that fails.
json::Json equivalent(std::string_view first, std::string_view second);

// One input state: one-qubit gates applied to |0…0⟩.
using Preparation = std::vector<gates::Gate>;

// Compares the two gate lists on every input in order: the first input whose
// outputs differ (overlap below 0.99999999) or agree only up to another
// phase than the first input's ends it with "different" by `how`; when all
// agree, "equivalent" by `how` with `agreeing` and the first input's phase.
json::Json compare(std::uint32_t n, std::span<const Preparation> inputs, std::span<const gates::Gate> first,
                   std::span<const gates::Gate> second, std::string_view how,
                   const std::function<std::string(std::size_t)>& label, std::string_view agreeing);

// |0…0⟩ of n qubits after the input's gates and then the program's, each checked
// against the state before it is applied; nothing when n exceeds 32 or a gate
// does not apply.
std::optional<zuverur_sv::StateVector> state(std::uint32_t n, std::span<const gates::Gate> input,
                                             std::span<const gates::Gate> program);

// Basis input `index`: an X on each qubit q whose bit n−1−q of `index` is 1,
// in increasing q.
Preparation basis(std::uint32_t n, std::uint64_t index);
// Its n characters, qubit 0 first.
std::string bits(std::uint32_t n, std::uint64_t index);

// The three random product inputs of n qubits, drawn in turn from one
// SplitMix64 seeded with 0x2545F4914F6CDD1D: the same on every machine.
std::vector<Preparation> random_products(std::uint32_t n);

}  // namespace kiv_zuverur::engine::equiv
