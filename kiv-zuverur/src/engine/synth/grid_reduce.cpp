#include "engine/synth/grid_reduce.hpp"

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/synth/grid_candidates.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::engine::synth::grid {

namespace {

constexpr int kMaxSteps = 2000;
constexpr double kMaxShift = 10000.0;
// 2·ln λ: a shape [[e·λ^−t, y], [y, e·λ^t]] leans by t.
constexpr double kTwoLnLambda = 1.7627471740390859;
constexpr double kRoot2 = 1.4142135623730951;
constexpr double kInvRoot2 = 0.7071067811865476;

// An entry a + b√2 of an operator with the given exponent, as a double for
// scoring: (a + b·√2) times 1/√2 once per unit of exponent.
double entry_f64(const Zr2& e, std::int32_t exponent) {
  double f = 1.0;
  for (std::int32_t i = 0; i < exponent; ++i) f = f * kInvRoot2;
  return (e.a.to_f64() + e.b.to_f64() * kRoot2) * f;
}

double lean(const Shape& s) { return repro::ln(s[2] / s[0]) / kTwoLnLambda; }

// The normalised shape of Sᵀ·[[x, y], [y, z]]·S for S = [[p, 0], [0, 1]].
Shape shifted(const Shape& s, double p) {
  const double ap = std::fabs(p);
  return {(p * p) * s[0] / ap, (p * s[1]) / ap, s[2] / ap};
}

// The off-diagonal entry of Aᵀ·[[x, y], [y, z]]·A in doubles.
double off_diagonal(const GridOp& op, const Shape& s) {
  const double a0 = entry_f64(op.entries[0], op.exponent);
  const double a1 = entry_f64(op.entries[1], op.exponent);
  const double a2 = entry_f64(op.entries[2], op.exponent);
  const double a3 = entry_f64(op.entries[3], op.exponent);
  return (a3 * a2) * s[2] + ((a1 * a2 + a0 * a3) * s[1] + (a0 * a1) * s[0]);
}

struct Choice {
  double score;
  GridOp shift;
  GridOp shift_inv;
  GridPair pair;
};

Shape shape_under(const Ellipse& e, const GridOp& g) {
  return Ellipse::centred(conjugated_fx(e.matrix(), g.to_fx())).shape();
}

// The best-scoring shift and candidate of one step, the first met winning
// ties; nothing when every shift is skipped or offers no candidate.
std::optional<Choice> best_step(const Shape& s1, const Shape& s2) {
  const double t0 = std::round((lean(s2) - lean(s1)) * -0.5);
  std::optional<Choice> best;
  for (const double t : {t0 - 1.0, t0, t0 + 1.0}) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxShift) continue;
    const auto n = static_cast<std::int64_t>(t);
    const Zr2 up = Zr2::lambda_pow(n);
    const GridOp shift{{up, Zr2::of(0, 0), Zr2::of(0, 0), Zr2::of(1, 0)}, 0};
    const Zr2 down = Zr2::lambda_pow(-n);
    const Shape sh1 = shifted(s1, entry_f64(up, 0));
    const Shape sh2 = shifted(s2, entry_f64(up.conj(), 0));
    for (GridPair& pair : candidates(sh1, sh2)) {
      const double b1 = off_diagonal(pair.first, sh1);
      const double b2 = off_diagonal(pair.first.conj(), sh2);
      const double score = b2 * b2 + b1 * b1;
      // A NaN score never replaces a choice already made.
      if (best && !(best->score > score)) continue;
      best = Choice{score, shift, GridOp{{down, Zr2::of(0, 0), Zr2::of(0, 0), Zr2::of(1, 0)}, 0},
                    std::move(pair)};
    }
  }
  return best;
}

}  // namespace

std::pair<GridOp, GridOp> reduce(const Ellipse& e1, const Ellipse& e2) {
  GridOp g = GridOp::identity();
  GridOp h = GridOp::identity();
  double skew = skew_after(e1, e2, g).first;
  // A NaN skew goes on too.
  for (int steps = 1; !(skew < 1.0); ++steps) {
    const double prev = skew;
    const std::optional<Choice> best = best_step(shape_under(e1, g), shape_under(e2, g.conj()));
    if (!best) break;
    GridOp next = g.mul(best->shift.mul(best->pair.first));
    const double next_skew = skew_after(e1, e2, next).first;
    if (next_skew > 0.99 * prev) break;
    g = std::move(next);
    h = best->pair.second.mul(best->shift_inv).mul(h);
    skew = next_skew;
    if (steps == kMaxSteps) break;
  }
  return {std::move(g), std::move(h)};
}

}  // namespace kiv_zuverur::engine::synth::grid
