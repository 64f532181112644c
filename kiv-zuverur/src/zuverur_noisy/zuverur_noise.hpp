// Sparse Pauli–Lindblad noise models of one gate's noise on one or two
// qubits, and their learning by simulated cycle benchmarking. The learning
// runs in Q20 fixed point (an integer v stands for v / 2^20, products formed
// exactly in 128 bits and shifted down, rounding toward minus infinity), so
// a learned model and its hash are the same on every machine.
//
// A Pauli is a pair of masks (x, z), bit q of each for qubit q: I (0, 0),
// X (1, 0), Y (1, 1), Z (0, 1) on that qubit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kiv_zuverur::zuverur_noise {

// 1.0 in Q20.
inline constexpr std::int64_t kOne = std::int64_t{1} << 20;

// One generator of a model: a Pauli and its Q20 rate.
struct Generator {
  std::uint32_t x = 0;
  std::uint32_t z = 0;
  std::int64_t rate = 0;
  bool operator==(const Generator&) const = default;
};

struct NoiseModel {
  std::vector<Generator> generators;

  // The tag, then per generator in ascending (x << 32) | z that key and its
  // rate, each as 8 bytes little-endian.
  std::vector<std::uint8_t> canonical_bytes() const;
  // BLAKE3 of the canonical bytes, 64 lower-case hexadecimal digits.
  std::string hash() const;
  bool operator==(const NoiseModel&) const = default;
};

// A learning's result: the learned model and the true one (the same
// generators with the quantized true rates).
struct LearnResult {
  NoiseModel learned;
  NoiseModel truth;
};

// The generators of an n-qubit model (n = 1 or 2) with zero rates: X, Z, Y
// on each qubit, then for a pair the nine products XX … YY.
std::vector<Generator> generators(std::uint32_t n);
// The Pauli index of masks (x, z) on n qubits: one base-4 digit per qubit
// (I 0, X 1, Y 2, Z 3), qubit 0 the most significant.
std::uint32_t pauli_index(std::uint32_t n, std::uint32_t x, std::uint32_t z);

// Learns the model of a channel with these true rates (4^n, by Pauli index;
// entry 0 not read) from learn_shots simulated shots per depth.
LearnResult learn(std::uint32_t n, std::span<const double> true_rates, std::uint32_t learn_shots, std::uint64_t seed);

// The fixed-point pieces of the learning, in Q20: e^−x (a third-order series
// after taking out whole multiples of ln 2), the logarithm of a decay
// estimate m, and −½·ln f of a fitted fidelity.
std::int64_t exp_neg(__int128 x);
std::int64_t log_of(std::int64_t m);
std::int64_t half_log(std::int64_t f);

}  // namespace kiv_zuverur::zuverur_noise
