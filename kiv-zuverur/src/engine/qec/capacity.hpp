// Code-capacity sampling: independent X flips on a code's data qubits at a
// rate p, perfect syndromes, one code-capacity decoder per shot, and the count
// of shots whose residual is not a product of stabilizers.
//
// Every family draws its flips with one resolution: a 64-bit SplitMix64
// output flips its qubit when its top 32 bits fall below ⌊p × 2^32⌋, so a
// rate as small as 2^-32 is still simulated as given.
#pragma once

#include <cstdint>
#include <span>

namespace kiv_zuverur::engine::qec {
struct Code;
}

namespace kiv_zuverur::engine::qec::capacity {

// ⌊min(max(p, 0), 1) × 2^32⌋: the bound below which an output's top 32 bits
// flip a qubit.
std::uint64_t flip_threshold(double p);

// The flips of shot `shot` of a point seeded `point_seed` for the codes
// without colours: a generator of its own per shot, started at
// (point_seed + shot) × 0xFB04E8828C6A2F61 + 1, one output per qubit in
// order. `flips` gets one byte 0 or 1 per qubit.
void shot_flips(std::uint64_t point_seed, std::uint64_t shot, std::uint64_t threshold, std::span<std::uint8_t> flips);

// Failures of `shots` shots at rate p on `code`: union-find for surface and
// toric codes, the lifting decoder for a colour code (whose one generator
// serves the whole point, started at point_seed ⊕ 0xC01012C0DE5EED00). A shot
// fails when the decoder finds no correction or the residual leaves the span
// of the stabs.
std::uint64_t failures(const Code& code, double p, std::uint64_t point_seed, std::uint64_t shots);

}  // namespace kiv_zuverur::engine::qec::capacity
