// How close two computed numbers must be to count as one, a name for each
// meaning. Callers keep their own comparison (< or <=, written so that a NaN
// fails or passes); the values are part of the answers and never change.
#pragma once

namespace kiv_zuverur::tolerance {

// Two angles this close are one angle: parameters that agree, an angle read
// as a fraction of π or counted in eighths or sixteenths of a turn (compared
// in the unit it is counted in).
inline constexpr double kSameAngle = 1e-9;

// An angle taken as exactly a whole number of its unit (a quarter turn, π/4,
// a whole turn) lies within this of it, in that unit: the exact tests that
// decide a rotation is a Clifford or Clifford+T gate, or no rotation at all.
inline constexpr double kExactMultiple = 1e-12;

// A probability (or an eigenvalue of a state, a branch's weight) at or below
// this is rounding, not an outcome.
inline constexpr double kNegligibleProbability = 1e-12;

// Two probabilities this close are equal, and a distribution whose sum is
// this close to 1 sums to 1.
inline constexpr double kSameProbability = 1e-9;

// The distance (up to a global phase) of a rewrite exact in real arithmetic
// from its source: only rounding apart (lowering, one-qubit resynthesis).
inline constexpr double kExactDistance = 1e-12;

// The most a numerically synthesised block (a two-qubit decomposition) may be
// from its source.
inline constexpr double kSynthesisDistance = 1e-9;

// The rounding a measured distance may carry beyond the bound it is checked
// against.
inline constexpr double kDistanceSlack = 1e-9;

// Two matrix entries whose real and imaginary parts are each this close are
// one entry.
inline constexpr double kSameEntry = 1e-12;

// A sum of squares (a variance) at or below this has no spread to divide by.
inline constexpr double kNoSpread = 1e-12;

// Two energies of a landscape this close tie.
inline constexpr double kSameEnergy = 1e-9;

}  // namespace kiv_zuverur::tolerance
