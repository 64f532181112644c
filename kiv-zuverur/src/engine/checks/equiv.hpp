// Program equivalence: whether two programs are the same circuit, answered
// as a small JSON object that says what was found, how and why.
//
// Every answer is {"verdict", "how", "why"} in that order; an "equivalent"
// answer settled on input states adds "global_phase" (the phase of the first
// program's output against the second's on the first input, over π), and
// one proved by rewriting adds "steps". Nothing here fails: "unchecked" is
// an answer too.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "engine/equal/equal.hpp"
#include "json.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::equiv {

// The same unitary up to one global phase, writing the same qubits to the
// same bits: the cheapest rung that settles it answers (shape and readout,
// Clifford tableaus, every basis input, the rewriting proof, three seeded
// random product states). A rung on state vectors that would take more than
// `memory_bytes` is not run: the answer is "unchecked", naming both sizes.
// A `stop` seen set (between two rewriting steps or two gates on a state)
// ends the ladder early with an answer the caller that gave the flag does
// not read.
json::Json equivalent_programs(const qasm::Program& first, const qasm::Program& second,
                               std::uint64_t memory_bytes = kUnbounded, const std::atomic<bool>* stop = nullptr);

// Whether the two prepare the same state from |0…0⟩ up to a global phase;
// measurements are not compared. "how" is "state", "shape" or "none"; state
// vectors that would take more than `memory_bytes` are not made. A `stop`
// seen set between two gates ends it as it ends the ladder above.
json::Json same_state(const qasm::Program& first, const qasm::Program& second, std::uint64_t memory_bytes = kUnbounded,
                      const std::atomic<bool>* stop = nullptr);

// The ladder for two program texts, both read without inputs; a text that
// does not read answers "unchecked" by "none", naming the first that fails.
// `stop` ends it as it ends `equivalent_programs`.
json::Json equivalent(std::string_view first, std::string_view second, const std::atomic<bool>* stop = nullptr);

// What the ladder may spend on two programs before it answers, in units of
// work of about a nanosecond each in the release build (as measured: a gate
// taken through a state of n qubits about 400 + 1.5 min(2^n, 1024) + 2^n / 4
// units, through a tableau 600, and each gate the rewriting proof takes 400
// for every gate before it that it looks at again, up to 128). The most the
// ladder spends whatever its answer: every input of a rung is counted even
// where the first one settles it, and the memory bound is not looked at. A
// price for those who must decide, before it runs, whether to wait for it.
std::uint64_t ladder_work(const qasm::Program& first, const qasm::Program& second);

// The same for programs of n qubits and these gate counts that are not both
// Clifford circuits: the exact rung where it holds, else the rewriting proof
// and the random product states.
std::uint64_t dense_ladder_work(std::uint32_t n, std::uint64_t first_gates, std::uint64_t second_gates);

// What `same_state` may spend on programs of n qubits and these gate counts.
std::uint64_t state_work(std::uint32_t n, std::uint64_t first_gates, std::uint64_t second_gates);

}  // namespace kiv_zuverur::engine::equiv
