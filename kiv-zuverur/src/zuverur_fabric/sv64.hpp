// The fabric's own state-vector kernel: dense gates planned into launches
// (one fused gate each, ready to apply) and the reference runner that
// applies them to a state or to one partition of a state.
//
// Layout: the CPU state vector's (zuverur_sv.hpp): real and imaginary parts
// in two arrays, qubit q at bit n-1-q of the amplitude index. The positions
// a launch names are bit positions of the amplitude index (0 = least
// significant).
//
// Reproducibility: `replay` performs, per group of amplitudes, the very
// operations of the CPU state vector's kernels in the same order, and the
// launches are fused by the same function as the CPU's scheduled run. A
// launch's arithmetic does not depend on where its group lies in the array,
// so a state replayed whole, replayed in partitions, or run by
// `StateVector::run_scheduled` ends with the same bits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "numeric/linalg.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::zuverur_fabric::sv64 {

// The most positions a diagonal or dense launch may act on.
inline constexpr std::size_t kWidestLaunch = 6;

// A gate whose matrix is diagonal: entry x multiplies every amplitude whose
// bits at the targets, target 0 the most significant, spell x.
struct Diagonal {
  std::vector<std::uint32_t> targets;  // in the gate's qubit order
  std::vector<linalg::C> diagonal;     // 2^k entries
  bool operator==(const Diagonal&) const = default;
};

// A one-qubit gate that is not diagonal, at the position whose power of two
// is `stride`.
struct OneQubit {
  std::uint64_t stride = 1;
  std::array<linalg::C, 4> matrix{};  // m00, m01, m10, m11
  bool operator==(const OneQubit&) const = default;
};

// A gate on two or more positions that is not diagonal. offsets[x] holds the
// index bits that local index x sets (x in the gate's own order, whose first
// qubit is the most significant bit); the matrix is row-major over x.
struct Dense {
  std::vector<std::uint32_t> targets;  // ascending
  std::vector<std::uint64_t> offsets;  // 2^k entries
  std::vector<linalg::C> matrix;       // 4^k entries
  bool operator==(const Dense&) const = default;
};

using Launch = std::variant<Diagonal, OneQubit, Dense>;

// The gates of a state of n qubits as launches in circuit order, fused at
// `width` (below 2: unfused) as the CPU's scheduled run fuses them.
// BadGate(i): gate i of the given list fails the CPU state vector's gate
// check; BadGate(j): fused gate j acts on more than six qubits.
zuverur_sv::SvResult<std::vector<Launch>> plan(std::uint32_t n, const std::vector<gates::Gate>& gates,
                                               std::uint64_t width);

// The positions a launch acts on: the stride's position, or the targets in
// their stored order.
std::vector<std::uint32_t> launch_bits(const Launch& launch);

// Whether a launch is well formed and acts only on positions below `bits`:
// at most six targets, ascending dense targets, tables of the right sizes,
// dense offsets that place each local index on its targets one to one.
bool acts_inside(const Launch& launch, std::uint32_t bits);

// Applies the launches in order to two arrays of equal power-of-two length
// (a whole state or one partition). Every launch must act inside the arrays
// (`acts_inside` with log2 of the length); anything else is a fault of the
// caller and stops the program. Single-threaded: runners call it from
// threads of their own.
void replay(std::span<double> re, std::span<double> im, std::span<const Launch> launches);

}  // namespace kiv_zuverur::zuverur_fabric::sv64
