// The numbers under the debugger's probe of a state: the largest amplitudes
// and outcomes, reduced density matrices of chosen qubits, Bloch vectors,
// and the entanglement across a cut. They read a state and never change it;
// every number is a double written unrounded (a non-finite one as null).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "numeric/linalg.hpp"
#include "result.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::debug {

using Json = nlohmann::ordered_json;
struct Rho;

// A double as the debugger's answers write it: unrounded, null when not finite.
Json number(double value);

// Reduced matrices, the smaller side of a cut and the logarithmic
// negativity's whole matrix stay within this many qubits.
inline constexpr std::uint32_t kMostCutQubits = 6;

// The `top` largest amplitudes of a pure state as {"bits", "re", "im", "p",
// "phase"} (p descending, ties by index), with the count of non-zero ones.
std::pair<Json, std::uint64_t> amplitudes(const zuverur_sv::StateVector& psi, std::uint64_t top);
// The `top` likeliest outcomes above 1e-12 as {"bits", "p"}, with the count
// of those above it.
std::pair<Json, std::uint64_t> probabilities(std::span<const double> p, std::uint32_t n, std::uint64_t top);

// The reduced density matrix of `qubits` (distinct, below n; the first the
// most significant bit of a reduced index), row-major, divided by its trace
// when that is positive.
std::vector<linalg::C> reduced_pure(const zuverur_sv::StateVector& psi, std::span<const std::uint32_t> qubits);
std::vector<linalg::C> reduced_rho(const Rho& rho, std::span<const std::uint32_t> qubits);

// {"qubits", "matrix", "purity", "entropy_bits", "note"} of a reduced matrix.
Json reduced_json(std::span<const std::uint32_t> qubits, const std::vector<linalg::C>& reduced);
// {"qubit", "x", "y", "z", "length", "purity", "p1"} of one qubit's 2×2
// reduced matrix; no component is written as −0.
Json bloch_json(std::uint32_t qubit, const std::vector<linalg::C>& reduced);

// The cut asked for, checked, or the default first ⌊n/2⌋ qubits; none below
// two qubits; refused when its smaller side passes 6 qubits.
Result<std::optional<std::vector<std::uint32_t>>> cut_of(const std::optional<std::vector<std::uint32_t>>& cut,
                                                         std::uint32_t n);

// The entanglement across the cut: {"note"} for a refused cut, null for
// none; the entropy and Schmidt rank of a pure state, the logarithmic
// negativity of a density matrix of at most 6 qubits.
Json entanglement_pure(const zuverur_sv::StateVector& psi,
                       const Result<std::optional<std::vector<std::uint32_t>>>& cut);
Json entanglement_rho(const Rho& rho, const Result<std::optional<std::vector<std::uint32_t>>>& cut);

}  // namespace kiv_zuverur::engine::debug
