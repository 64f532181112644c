#include "engine/synth/grid_1d.hpp"

#include <string>

namespace kiv_zuverur::engine::synth::grid {

using integer::Int;
using real::Fx;
using ring::Zr2;

namespace {

Fx one() { return Fx::whole(Int(1)); }
// λ = 1 + √2 and 1/λ = √2 − 1.
Fx lambda() { return one() + real::sqrt2(); }
Fx inv_lambda() { return real::sqrt2() - one(); }

// The number of whole numbers from lo to hi (hi ≥ lo), saturated to the
// largest 64-bit count once the span reaches 2^63.
std::uint64_t span_count(const Int& lo, const Int& hi) {
  const auto span = (hi - lo).to_i128();
  constexpr integer::I128 kSaturation = integer::I128{1} << 63;
  if (!span || *span >= kSaturation) return UINT64_MAX;
  return static_cast<std::uint64_t>(*span) + 1;
}

// The a that the walk pairs with b, when the pair is a solution.
std::optional<Int> solution_at(const Walk1d& w, const Int& b) {
  const Fx t = real::sqrt2() * b;
  Int a = (w.x0 - t).ceil();
  const Fx a_fx = Fx::whole(a);
  if (a_fx > w.x1 - t) return std::nullopt;
  const Fx c = a_fx - t;
  if (!(w.y0 <= c && c <= w.y1)) return std::nullopt;
  return a;
}

}  // namespace

Walk1d Walk1d::of(const Fx& x0, const Fx& x1, const Fx& y0, const Fx& y1) {
  Walk1d w;
  if (x1 < x0 || y1 < y0) return w;

  // A point interval is padded to 2^−256 so that the scaling ends.
  Fx width = x1 - x0;
  const Fx pad{Int::pow2(64)};
  if (width < pad) width = pad;
  // k such that the first interval times λ^k is below 1 but not below 1/λ:
  // then each b admits at most one a.
  const Fx lam = lambda();
  const Fx inv_lam = inv_lambda();
  while (width >= one()) {
    width = width * inv_lam;
    --w.k;
  }
  while (width < inv_lam) {
    width = width * lam;
    ++w.k;
  }

  const Zr2 s = Zr2::lambda_pow(w.k);
  const Fx s_fx = s.to_fx();
  const Fx s_conj_fx = s.conj().to_fx();
  w.x0 = x0 * s_fx;
  w.x1 = x1 * s_fx;
  // (λ^k)• = (−1/λ)^k turns the second interval round for odd k.
  const bool turned = s_conj_fx.v.signum() < 0;
  w.y0 = (turned ? y1 : y0) * s_conj_fx;
  w.y1 = (turned ? y0 : y1) * s_conj_fx;

  // a + b√2 ≥ x0' and a − b√2 ≤ y1' give 2b√2 ≥ x0' − y1'; likewise above.
  const Fx two_sqrt2{real::sqrt2().v.shl(1)};
  w.b_lo = ((w.x0 - w.y1) / two_sqrt2).ceil();
  w.b_hi = ((w.x1 - w.y0) / two_sqrt2).v.shr_floor(real::kFracBits);
  if (!(w.b_hi < w.b_lo)) w.count = span_count(w.b_lo, w.b_hi);
  return w;
}

std::optional<Int> Walk1d::listed_b(const Zr2& x) const {
  if (count == 0) return std::nullopt;
  const Zr2 scaled = x.mul(Zr2::lambda_pow(k));
  if (scaled.b < b_lo || b_hi < scaled.b) return std::nullopt;
  const std::optional<Int> a = solution_at(*this, scaled.b);
  if (!a || !(*a == scaled.a)) return std::nullopt;
  return scaled.b;
}

std::pair<Int, std::uint64_t> Walk1d::sub_range(const Fx& sx0, const Fx& sx1, const Fx& sy0, const Fx& sy1) const {
  if (count == 0 || sx1 < sx0 || sy1 < sy0) return {Int(), 0};
  const Zr2 s = Zr2::lambda_pow(k);
  const Fx s_fx = s.to_fx();
  const Fx s_conj_fx = s.conj().to_fx();
  const bool turned = s_conj_fx.v.signum() < 0;
  const Fx two_sqrt2{real::sqrt2().v.shl(1)};
  // One unit of rounding on each side keeps the range from losing an end.
  const Fx unit{Int(4)};
  const Fx r0 = sx0 * s_fx - unit;
  const Fx r1 = sx1 * s_fx + unit;
  const Fx c0 = (turned ? sy1 : sy0) * s_conj_fx - unit;
  const Fx c1 = (turned ? sy0 : sy1) * s_conj_fx + unit;
  Int lo = ((r0 - c1) / two_sqrt2).ceil();
  Int hi = ((r1 - c0) / two_sqrt2).v.shr_floor(real::kFracBits);
  if (lo < b_lo) lo = b_lo;
  if (b_hi < hi) hi = b_hi;
  if (hi < lo) return {Int(), 0};
  return {lo, span_count(lo, hi)};
}

std::optional<Zr2> Walk1d::at(const Int& b) const {
  const std::optional<Int> a = solution_at(*this, b);
  if (!a) return std::nullopt;
  return Zr2{*a, b}.mul(Zr2::lambda_pow(-k));
}

Error too_many_candidates(std::uint64_t count, std::uint64_t limit) {
  return Error{"a one-dimensional grid problem with " + std::to_string(count) + " candidates, more than " +
               std::to_string(limit)};
}

Result<std::vector<Zr2>> grid_1d(const Fx& x0, const Fx& x1, const Fx& y0, const Fx& y1, std::uint64_t limit) {
  std::vector<Zr2> out;
  const Walk1d w = Walk1d::of(x0, x1, y0, y1);
  if (w.count == 0) return out;
  if (w.count > limit) return too_many_candidates(w.count, limit);

  const Zr2 unscale = Zr2::lambda_pow(-w.k);
  const Int step(1);
  for (Int b = w.b_lo; b <= w.b_hi; b = b + step) {
    if (const std::optional<Int> a = solution_at(w, b)) out.push_back(Zr2{*a, b}.mul(unscale));
  }
  return out;
}

}  // namespace kiv_zuverur::engine::synth::grid
