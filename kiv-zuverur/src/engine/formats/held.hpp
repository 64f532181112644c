// The read-back check of a conversion: whether the program written and read
// back is the program that was read. The comparison is priced first, so a
// quick command never starts one it cannot finish: programs without steps go
// to the equivalence ladder, programs with steps are compared step for step
// or, failing that, by the distributions of their outcome trees.
#pragma once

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
// Two probabilities this close or closer count as equal.
inline constexpr double kSameProbability = 1e-9;

// Outcome bit strings to their probabilities, in the order of the strings.
using Distribution = std::map<std::string, double>;

// {"verdict", "how", "why"} for programs `a` and `b`, read from the texts
// `ta` and `tb`.
json::Json held(const qasm::Program& a, std::string_view ta, const qasm::Program& b, std::string_view tb);

// The distribution of a program's outcomes from its outcome tree: each
// leaf's final distribution weighted by its path. None when the tree cannot
// be built or does not sum to 1 within 1e-9.
std::optional<Distribution> distribution(std::string_view qasm);

// The verdict of two distributions: the first outcome, in text order, whose
// probabilities differ by more than 1e-9 makes them "different".
json::Json compared(const Distribution& a, const Distribution& b);

}  // namespace kiv_zuverur::engine::formats
