// Three small pieces of arithmetic under the debugger's probes: the bit text
// of a basis index, the entropy of a list of probabilities, and the index
// tables of a partial trace.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "numeric/tolerance.hpp"

namespace kiv_zuverur::engine::debug {

// ln 2 as the debugger's entropies and negativities divide by it.
inline constexpr double kLn2 = 0.6931471805599453;
// Eigenvalues and probabilities at or below this count as absent, and
// entropies below it as zero.
inline constexpr double kNegligible = tolerance::kNegligibleProbability;

// `count` characters, character t "1" when bit t (mod 64) of `value` is set:
// the lowest bit first. bits_of(6, 3) is "011".
std::string bits_of(std::uint64_t value, std::uint32_t count);

// −Σ v·ln v / ln 2 over the values above 1e-12 in list order, with the
// reproducible logarithm; a result below 1e-12 in magnitude is +0.0. On
// eigenvalues this is the von Neumann entropy in bits.
double entropy(std::span<const double> values);

// The partial-trace tables of an n-qubit register (qubit q at bit n−1−q):
// one list per pattern i of the kept qubits (kept[0] the most significant
// bit of i), each holding the full index for every pattern of the other
// qubits in ascending order (the lowest-numbered the most significant bit).
// The kept qubits must be distinct and below n.
std::vector<std::vector<std::uint64_t>> split(std::uint32_t n, std::span<const std::uint32_t> kept);

}  // namespace kiv_zuverur::engine::debug
