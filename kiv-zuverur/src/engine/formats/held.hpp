// The read-back check of a conversion: whether the program written and read
// back is the program that was read. The comparison is priced first, so a
// quick command never starts one it cannot finish: programs without steps go
// to the equivalence ladder, programs with steps are compared step for step
// or, failing that, by the distributions of their outcome trees.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::formats {

// The widest programs without steps a conversion compares.
inline constexpr std::uint32_t kMostCheckedQubits = 2048;
// The most gate applications and amplitude updates a check spends.
inline constexpr double kMostCheckGates = 262144;
inline constexpr double kMostCheckAmplitudes = 4e9;

// Outcome bit strings to their probabilities, in the order of the strings.
using Distribution = std::map<std::string, double>;

// {"verdict", "how", "why"} for programs `a` and `b`, read from the texts
// `ta` and `tb`. A `stop` seen set (between two steps of a rewriting, two
// gates on a state or two steps of the outcome tree) ends the check early
// with an answer the caller that gave the flag does not read.
json::Json held(const qasm::Program& a, std::string_view ta, const qasm::Program& b, std::string_view tb,
                const std::atomic<bool>* stop = nullptr);

// The most work `held` does comparing `program` with a reading back of it
// that holds `read_back_ops` ops, in units of about a nanosecond of the
// release build (a gate visited by a scan of the rewriting; an amplitude
// updated, or a qubit's rows of a tableau, three), or UINT64_MAX where
// nothing bounds it in advance. With n the program's qubits and g its ops
// and those read back together:
// - without steps: nothing above 2048 qubits (unchecked at once); the
//   tableaus of Clifford programs, 3 × n × g + n²; else every basis input,
//   3 × g × 4^n, where that rung holds; else the proof by rewriting, whose
//   every step scans back 128 gates and from each of them along the list,
//   (128 + 1) × g² + 20,000 × g for the windows it proves, while g is
//   within the proof's 8192 gates, and, up to 22 qubits, three random
//   product states, 9 × g × 2^n;
// - with steps: the steps compared, g, and up to 16 qubits the outcome
//   trees, 3 × g × 2^min(m, 10) × 2^n for m measurements and resets; from
//   17 qubits the trees are bounded only by their own limits.
std::uint64_t held_work(const qasm::Program& program, std::uint64_t read_back_ops);

// The distribution of a program's outcomes from its outcome tree: each
// leaf's final distribution weighted by its path. None when the tree cannot
// be built, does not sum to 1 within 1e-9, or `stop` is seen set.
std::optional<Distribution> distribution(std::string_view qasm, const std::atomic<bool>* stop = nullptr);

// The verdict of two distributions: the first outcome, in text order, whose
// probabilities differ by more than 1e-9 makes them "different".
json::Json compared(const Distribution& a, const Distribution& b);

}  // namespace kiv_zuverur::engine::formats
