// Approximation of a z rotation by a Clifford+T word within ε in the operator
// norm, up to a global phase: quarter turns exactly, every other angle by a
// search over denominator exponents whose every decision is exact or in
// 320-bit fixed point, so that the same (θ, ε) gives the same word on every
// machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::synth::rz {

struct Rotation {
  // Gate kinds in circuit order, the first applied first.
  std::vector<qasm::Kind> word;
  // The number of T and Tdg in the word.
  std::size_t t_count = 0;
  // The word's distance from rz(θ), from `word_distance`.
  double distance = 0;
  // ε as the caller gave it.
  double epsilon = 0;
  // Grid points that passed the candidate tests, over the whole search.
  std::uint64_t candidates = 0;
  // Norm equations attempted.
  std::uint64_t equations = 0;
  // The denominator exponent at which the word was found.
  std::uint32_t exponent = 0;
  // True for the quarter-turn answers, whose three counters are 0.
  bool exact = false;

  bool operator==(const Rotation&) const = default;
};

// The word with the fewest T gates that the search finds at the smallest
// denominator exponent admitting one; no word farther than ε is ever
// returned. Each line of a reduced grid is looked at only where a point can
// pass the tests; where the boxes hold more values than the limit (an angle
// a few ε from a lattice direction, such as a few ε from zero), only the
// candidates tried are listed, and `candidates` counts those. Refused: an
// angle that is not finite, an ε outside 1e-15 … 0.5, no word up to the
// exponent limit 2e + 42 (e from ε's binary exponent), too many grid
// candidates even so, and an angle within about 1e-12 of a multiple of
// π/4 whose quarter turn lies farther than ε (exponent 0 is as far as such
// an angle is searched; from 2^52·π/4 on, with its own message). `stop`, when
// given and set, ends the search before its next exponent: "the synthesis
// was stopped before it ended".
Result<Rotation> rz_by(double theta, double epsilon, const std::atomic<bool>* stop = nullptr);

// An upper bound, never below the true value, of the operator-norm distance
// minimised over the global phase between the word's matrix and
// rz(θ) = diag(e^(−iθ/2), e^(iθ/2)); computed in fixed point and pushed up by
// two margins and the final rounding.
double word_distance(std::span<const qasm::Kind> word, double theta);

}  // namespace kiv_zuverur::engine::synth::rz
