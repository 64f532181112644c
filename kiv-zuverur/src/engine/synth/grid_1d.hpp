// One-dimensional grid problems: the elements x of Z[√2] inside one interval
// whose √2-conjugates lie inside another. The rotation search solves one for
// each axis of the boxes around its reduced ellipses.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/synth/integer.hpp"
#include "engine/synth/real.hpp"
#include "engine/synth/ring.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::synth::grid {

// The walk that solves one problem, set up but not taken: the problem
// rescaled by λ^k (λ = 1 + √2) to a first interval narrower than 1, so that
// each b of a rescaled solution a + b√2 admits at most one a, and the range
// of b that the two intervals allow.
struct Walk1d {
  std::int64_t k = 0;
  real::Fx x0, x1, y0, y1;  // the rescaled intervals
  integer::Int b_lo, b_hi;
  // The number of values of b, saturated at the largest 64-bit count; 0 when
  // either interval or the range is empty.
  std::uint64_t count = 0;

  // Set up the walk for x0 ≤ x ≤ x1 and y0 ≤ x• ≤ y1.
  static Walk1d of(const real::Fx& x0, const real::Fx& x1, const real::Fx& y0, const real::Fx& y1);
  // The b of x·λ^k when the walk lists x, by the same decisions the walk
  // makes; nothing when it does not.
  std::optional<integer::Int> listed_b(const ring::Zr2& x) const;
  // The range of b, within this walk's, that can list an x inside the
  // narrower intervals given (x0 ≤ x ≤ x1, y0 ≤ x• ≤ y1), and its count;
  // the count is 0 when nothing can.
  std::pair<integer::Int, std::uint64_t> sub_range(const real::Fx& x0, const real::Fx& x1, const real::Fx& y0,
                                                   const real::Fx& y1) const;
  // The x this walk lists at b, if any.
  std::optional<ring::Zr2> at(const integer::Int& b) const;
};

// Every x = a + b√2 with x0 ≤ x ≤ x1 and y0 ≤ a − b√2 ≤ y1, decided on
// fixed-point values after the problem is rescaled by λ^k (λ = 1 + √2) to a
// first interval narrower than 1; listed in increasing order of b of the
// rescaled solution x·λ^k, not by value. Empty when either interval is.
// When the walk over b would take more than `limit` values: "a
// one-dimensional grid problem with {count} candidates, more than {limit}",
// before any of them is tried.
Result<std::vector<ring::Zr2>> grid_1d(const real::Fx& x0, const real::Fx& x1, const real::Fx& y0,
                                       const real::Fx& y1, std::uint64_t limit);

// The refusal of a walk of `count` values over `limit`.
Error too_many_candidates(std::uint64_t count, std::uint64_t limit);

}  // namespace kiv_zuverur::engine::synth::grid
