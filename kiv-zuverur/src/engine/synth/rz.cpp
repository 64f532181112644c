#include "engine/synth/rz.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "engine/synth/quarter.hpp"
#include "engine/synth/dioph.hpp"
#include "engine/synth/grid.hpp"
#include "engine/synth/grid_1d.hpp"
#include "engine/synth/grid_line.hpp"
#include "engine/synth/grid_reduce.hpp"
#include "engine/synth/lower.hpp"
#include "engine/synth/real.hpp"
#include "engine/synth/ring.hpp"
#include "engine/synth/synthesize.hpp"
#include "qasm/gate_table.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::synth::rz {

namespace {

using grid::Ellipse;
using grid::FxMat;
using grid::GridOp;
using integer::Int;
using qasm::Kind;
using real::Fx;
using ring::Zr2;
using ring::Zw;

constexpr double kLeastEpsilon = 1e-15;
constexpr double kGreatestEpsilon = 0.5;
// One bound for each one-dimensional problem and for their product.
constexpr std::uint64_t kCandidateLimit = 4194304;
// Norm equations tried per exponent and phase family.
constexpr std::size_t kEquationsPerSetup = 64;
// Past this many points a line's candidates are walked in the box's order
// rather than listed and sorted, when only the first few are wanted.
constexpr std::uint64_t kLongLine = 4096;
// Up to this many values a box's line is walked whole, as cutting it to the
// stretch that can hold candidates costs more than it saves.
constexpr std::uint64_t kShortLine = 64;

Fx one() { return Fx::whole(Int(1)); }
Fx floor_shift(const Fx& x, std::uint64_t n) { return Fx{x.v.shr_floor(n)}; }
// √(x) at the fixed-point scale, 0 when x is not positive.
Fx fx_sqrt(const Fx& x) { return Fx{x.v.signum() > 0 ? x.v.shl(real::kFracBits).isqrt() : Int()}; }
// 1/x at the fixed-point scale, rounded down.
Fx reciprocal(const Fx& x) { return one() / x; }

std::size_t t_count_of(std::span<const Kind> word) {
  std::size_t count = 0;
  for (const Kind k : word) count += qasm::gate_record(k).t_count;
  return count;
}

std::optional<Error> input_error(double theta, double epsilon) {
  if (!std::isfinite(theta)) return Error{"the angle " + text::display(theta) + " is not a number"};
  if (!(epsilon >= kLeastEpsilon && epsilon <= kGreatestEpsilon)) {
    return Error{"ε = " + text::shortest_exponent(epsilon) + ": a rotation is approximated to an ε between " +
                 text::shortest_exponent(kLeastEpsilon) + " and " + text::display(kGreatestEpsilon)};
  }
  return std::nullopt;
}

std::string search_exhausted(double theta, double epsilon, std::uint32_t kmax) {
  return "no Clifford+T word within ε = " + text::shortest_exponent(epsilon) + " of rz(" + text::display(theta) +
         ") up to denominator exponent " + std::to_string(kmax);
}

// The quarter-turn answer for θ near k·π/4. A turn that lies farther than ε
// is refused rather than returned: θ is then a hair off the multiple with ε
// tinier still, where the ellipse is a needle along the lattice and the
// search would spend minutes on grid problems near their limit; the turn,
// at exponent 0, is the word looked at. From 2^52·π/4 on every double is
// such a multiple, so the turn is the only answer there at all.
std::optional<Result<Rotation>> quarter_turn(double theta, double epsilon) {
  const auto k = synth::quarter_multiple(theta);
  if (!k) return std::nullopt;
  Rotation out;
  for (const qasm::Op& op : lower::quarter_gates(*k, 0)) out.word.push_back(op.kind);
  out.t_count = t_count_of(out.word);
  out.distance = word_distance(out.word, theta);
  out.epsilon = epsilon;
  out.exact = true;
  if (out.distance <= epsilon) return Result<Rotation>(std::move(out));
  if (std::fabs(theta) < std::ldexp(0.7853981633974483, 52)) {
    return Result<Rotation>(Error{search_exhausted(theta, epsilon, 0)});
  }
  return Result<Rotation>(Error{"rz(" + text::display(theta) +
                                ") is approximated only by its nearest quarter turn from 2^52·π/4 on, and that "
                                "turn lies " +
                                text::shortest_exponent(out.distance) + " away, more than ε = " +
                                text::shortest_exponent(epsilon)});
}

// The region of one call: the cap of the unit disk whose projection on
// e^(iφ) is at least 1 − ε²/2, for the two phases φ_j = j·π/8 − θ/2.
struct Region {
  Fx threshold;  // 1 − ε²/2
  Fx radius;     // 1 − ε²/4, the distance of the ellipse's centre
  Fx inv_a2;     // 1/a² for the semi-axis along e^(iφ)
  Fx inv_b2;     // 1/b² for the one across it
};

Region region_of(double epsilon) {
  const Fx e = Fx::from_f64(epsilon);
  const Fx e2 = e * e;
  Region r;
  r.threshold = one() - floor_shift(e2, 1);
  r.radius = one() - floor_shift(e2, 2);
  // 1.5 times the cap's half-height ε²/4 and half-chord ε·√(1 − ε²/4).
  const Fx a = Fx::from_f64(0.375) * e2;
  const Fx b = (e * fx_sqrt(r.radius)) * Fx::from_f64(1.5);
  r.inv_a2 = reciprocal(a * a);
  r.inv_b2 = reciprocal(b * b);
  return r;
}

// 2e + 42 with e = max(0, 1023 − the biased exponent of ε).
std::uint32_t exponent_limit(double epsilon) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &epsilon, sizeof bits);
  const auto biased = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
  return static_cast<std::uint32_t>(2 * std::max<std::int64_t>(0, 1023 - biased) + 42);
}

// One phase family j ∈ {0, 1}: the ellipse around e^(iφ_j), and the grid
// operator that makes it and the unit disk upright together, with the
// fixed-point matrices the search pulls both through.
struct Setup {
  std::uint32_t j = 0;
  Fx cos;
  Fx sin;
  Ellipse ellipse;
  GridOp g;
  FxMat g_fx;
  FxMat g_inv_fx;
  FxMat g_conj_fx;
  FxMat g_inv_conj_fx;
};

Setup setup_of(std::uint32_t j, const Fx& half_theta, const Region& r) {
  Setup s;
  s.j = j;
  const Fx phi = -half_theta + (j == 1 ? floor_shift(real::pi(), 3) : Fx{});
  std::tie(s.sin, s.cos) = real::sin_cos(phi);
  const Fx cos2 = s.cos * s.cos;
  const Fx sin2 = s.sin * s.sin;
  s.ellipse = Ellipse{s.cos * r.radius,
                      s.sin * r.radius,
                      cos2 * r.inv_a2 + sin2 * r.inv_b2,
                      (s.cos * s.sin) * (r.inv_a2 - r.inv_b2),
                      sin2 * r.inv_a2 + cos2 * r.inv_b2};
  const Ellipse disk{Fx{}, Fx{}, one(), Fx{}, one()};
  auto [g, g_inv] = grid::reduce(s.ellipse, disk);
  s.g_fx = g.to_fx();
  s.g_inv_fx = g_inv.to_fx();
  s.g_conj_fx = g.conj().to_fx();
  s.g_inv_conj_fx = g_inv.conj().to_fx();
  s.g = std::move(g);
  return s;
}

// √2·(a + b√2) = 2b + a√2.
Zr2 times_sqrt2(const Zr2& x) { return Zr2{x.b.shl(1), x.a}; }

// The grid point x + i·y (+ ω for the odd family) mapped by G into Z[ω]:
// its coordinates times √2 lie in Z[√2], G acts on them over Z[√2], and the
// exponent's factors of √2 divide out exactly, or the ring arithmetic broke.
Zw image(const GridOp& g, const Zr2& x, const Zr2& y, bool odd) {
  Zr2 re = times_sqrt2(x);
  Zr2 im = times_sqrt2(y);
  if (odd) {
    re = re + Zr2::of(1, 0);
    im = im + Zr2::of(1, 0);
  }
  const auto& m = g.entries;
  Zr2 gx = m[0].mul(re) + m[1].mul(im);
  Zr2 gy = m[2].mul(re) + m[3].mul(im);
  for (std::int32_t i = 0; i < g.exponent; ++i) {
    if (gx.a.is_odd() || gy.a.is_odd()) stop_program("the image is not in Z[ω]");
    gx = gx.div_sqrt2();
    gy = gy.div_sqrt2();
  }
  if (gx.a.is_odd() != gy.a.is_odd()) stop_program("the image is not in Z[ω]");
  // u = (X + iY)/√2 with X = xa + xb√2, Y = ya + yb√2:
  // xb + i·yb + ((xa + ya)/2)·ω + ((ya − xa)/2)·ω³.
  return Zw{{gx.b, (gx.a + gy.a).shr(1), gy.b, (gy.a - gx.a).shr(1)}};
}

// What one exponent k scales: √2^k, 2^k and the threshold of the cap.
struct Scale {
  std::uint32_t k;
  Fx root;
  Zr2 power;
  Fx threshold;
};

Scale scale_of(std::uint32_t k, const Region& r) {
  Fx root = Fx{one().v.shl(k / 2)};
  if (k % 2 == 1) root = root * real::sqrt2();
  Scale s{k, root, Zr2{Int::pow2(k), Int()}, Fx{}};
  s.threshold = r.threshold * s.root;
  return s;
}

// The column c of a fixed-point matrix in row order.
grid::FxVec column_of(const FxMat& m, std::size_t c) { return {m[c], m[2 + c]}; }

// The widened range of one grid line's free coordinate t where a point can
// be kept: G·v inside the disk of radius √2^k and on the cap's side of its
// chord, G•·v• inside the disk too, where v has `fixed` at coordinate
// `along` (0 for x, 1 for y) and t at the other. `lo`/`hi` start as the
// box's and its conjugate's bounds; nothing when the line misses.
struct Slice {
  Fx lo, hi, conj_lo, conj_hi;
};

std::optional<Slice> slice_of(const Setup& s, const Scale& sc, std::size_t along, const Fx& fixed,
                              const Fx& fixed_conj, Slice box) {
  const Fx r2 = Fx::whole(Int::pow2(sc.k));
  const std::size_t free = 1 - along;
  const auto point = [&](const FxMat& m, const Fx& v) -> grid::FxVec {
    const grid::FxVec c = column_of(m, along);
    return {c[0] * v, c[1] * v};
  };
  const auto disk = grid::disk_stretch(point(s.g_fx, fixed), column_of(s.g_fx, free), r2);
  const auto conj = grid::disk_stretch(point(s.g_conj_fx, fixed_conj), column_of(s.g_conj_fx, free), r2);
  if (!disk || !conj) return std::nullopt;
  box.lo = std::max(box.lo, disk->lo);
  box.hi = std::min(box.hi, disk->hi);
  box.conj_lo = std::max(box.conj_lo, conj->lo);
  box.conj_hi = std::min(box.conj_hi, conj->hi);
  if (const auto end =
          grid::half_plane_end({s.cos, s.sin}, point(s.g_fx, fixed), column_of(s.g_fx, free), sc.threshold)) {
    if (end->lower) {
      box.lo = std::max(box.lo, end->t);
    } else {
      box.hi = std::min(box.hi, end->t);
    }
  }
  if (box.hi < box.lo || box.conj_hi < box.conj_lo) return std::nullopt;
  return box;
}

// Appends the image of the grid point (x, y) when it passes the tests: inside
// the disk of radius √2^k, its conjugate too, and on the cap's side of the
// chord.
void keep_if_inside(const Setup& s, const Scale& sc, const Zr2& x, const Zr2& y, bool odd, std::vector<Zw>& kept) {
  Zw u = image(s.g, x, y, odd);
  if (!u.norm2().le(sc.power) || !u.bul().norm2().le(sc.power)) return;
  if (s.cos * u.re() + s.sin * u.im() < sc.threshold) return;
  kept.push_back(std::move(u));
}

// Why the candidates of one family are too many to list, by the sizes of its
// boxes alone: a one-dimensional problem over the limit, or their product.
std::optional<Error> over_the_limit(std::uint64_t nx, const grid::Walk1d& y_walk, const Fx& y0, const Fx& y1,
                                    const Fx& yc0, const Fx& yc1) {
  if (y_walk.count > kCandidateLimit) return grid::too_many_candidates(y_walk.count, kCandidateLimit);
  if (y_walk.count <= kCandidateLimit / nx) return std::nullopt;
  // Only the listed values count towards the product; rare enough to list.
  auto ys = grid::grid_1d(y0, y1, yc0, yc1, kCandidateLimit);
  if (!ys) return std::move(ys).error();
  const std::uint64_t ny = ys->size();
  if (ny != 0 && nx * ny > kCandidateLimit) {
    return Error{std::to_string(nx) + " × " + std::to_string(ny) + " candidates, more than " +
                 std::to_string(kCandidateLimit)};
  }
  return std::nullopt;
}

// The grid points u near √2^k·e^(iφ_j) whose √2-conjugates lie in the disk
// of radius √2^k, in the order of the walk: the even family, then the odd;
// within a family by x, then by the walk over the box's y interval. Each
// line x looks only at the stretch where a point can pass the tests, so the
// list is the one the whole boxes would give. When the boxes hold more
// values than the limit, the list ends at the first kEquationsPerSetup kept
// (the only ones the search tries), as long as the stretches looked at stay
// within the limit; past it, the boxes' own refusal.
Result<std::vector<Zw>> candidates_of(const Setup& s, const Scale& sc) {
  const Ellipse& e = s.ellipse;
  const Ellipse scaled{e.centre_x * sc.root, e.centre_y * sc.root, floor_shift(e.m_xx, sc.k),
                       floor_shift(e.m_xy, sc.k), floor_shift(e.m_yy, sc.k)};
  const Fx disk_entry = floor_shift(one(), sc.k);
  const Ellipse disk{Fx{}, Fx{}, disk_entry, Fx{}, disk_entry};
  const auto box = scaled.pulled_back(s.g_fx, s.g_inv_fx).bbox();
  const auto conj_box = disk.pulled_back(s.g_conj_fx, s.g_inv_conj_fx).bbox();
  // Box bounds widened far beyond the walk's rounding, for the stretches.
  const Fx widen{Int::pow2(real::kFracBits - 200)};

  std::vector<Zw> kept;
  // The boxes' refusal, when they hold too many values: the list is then capped.
  std::optional<Error> refusal;
  std::uint64_t looked = 0;
  for (const bool odd : {false, true}) {
    // ω = (1 + i)/√2 moves both coordinates by 1/√2, and −ω its conjugate.
    const Fx o = odd ? real::inv_sqrt2() : Fx{};
    auto xs = grid::grid_1d(box[0] - o, box[1] - o, conj_box[0] + o, conj_box[1] + o, kCandidateLimit);
    if (!xs) {
      // The lines run along x: taken by y, each walked over its stretch in
      // the order of the x box's walk, up to the candidates tried.
      if (!refusal) refusal = std::move(xs).error();
      auto ys = grid::grid_1d(box[2] - o, box[3] - o, conj_box[2] + o, conj_box[3] + o, kCandidateLimit);
      if (!ys) return *std::move(refusal);
      const Fx x0 = box[0] - o, x1 = box[1] - o, xc0 = conj_box[0] + o, xc1 = conj_box[1] + o;
      const grid::Walk1d x_walk = grid::Walk1d::of(x0, x1, xc0, xc1);
      for (const Zr2& y : *ys) {
        if (kept.size() >= kEquationsPerSetup) return kept;
        const auto slice = slice_of(s, sc, 1, y.to_fx() + o, y.conj().to_fx() - o,
                                    Slice{x0 + o - widen, x1 + o + widen, xc0 - o - widen, xc1 - o + widen});
        if (!slice) continue;
        const auto [from, steps] = x_walk.sub_range(slice->lo - o, slice->hi - o, slice->conj_lo + o, slice->conj_hi + o);
        Int b = from;
        for (std::uint64_t i = 0; i < steps && kept.size() < kEquationsPerSetup; ++i, b = b + Int(1)) {
          if (looked == kCandidateLimit) return *std::move(refusal);
          ++looked;
          if (const auto x = x_walk.at(b)) keep_if_inside(s, sc, *x, y, odd, kept);
        }
      }
      continue;
    }
    if (xs->empty()) continue;
    const Fx y0 = box[2] - o, y1 = box[3] - o, yc0 = conj_box[2] + o, yc1 = conj_box[3] + o;
    const grid::Walk1d y_walk = grid::Walk1d::of(y0, y1, yc0, yc1);
    if (y_walk.count == 0) continue;
    if (!refusal) refusal = over_the_limit(xs->size(), y_walk, y0, y1, yc0, yc1);
    const bool capped = refusal.has_value();
    if (!capped && y_walk.count <= kShortLine) {
      // Lines this short cost less to walk whole than to cut to a stretch.
      auto ys = grid::grid_1d(y0, y1, yc0, yc1, kCandidateLimit);
      if (!ys) return std::move(ys).error();
      for (const Zr2& x : *xs) {
        for (const Zr2& y : *ys) keep_if_inside(s, sc, x, y, odd, kept);
      }
      continue;
    }

    for (const Zr2& x : *xs) {
      if (capped && kept.size() >= kEquationsPerSetup) return kept;
      const Fx vx = x.to_fx() + o;
      const Fx vx_conj = x.conj().to_fx() - o;
      const auto slice =
          slice_of(s, sc, 0, vx, vx_conj, Slice{y0 + o - widen, y1 + o + widen, yc0 - o - widen, yc1 - o + widen});
      if (!slice) continue;
      const Fx l0 = slice->lo - o, l1 = slice->hi - o, lc0 = slice->conj_lo + o, lc1 = slice->conj_hi + o;
      const std::uint64_t count = grid::Walk1d::of(l0, l1, lc0, lc1).count;
      const auto keep = [&](const Zr2& y) { keep_if_inside(s, sc, x, y, odd, kept); };
      const auto [from, steps] = y_walk.sub_range(l0, l1, lc0, lc1);
      if (capped && count > kLongLine) {
        // A long line: the box's own walk over the stretch, in its order,
        // stops at the last candidate the search tries.
        Int b = from;
        for (std::uint64_t i = 0; i < steps && kept.size() < kEquationsPerSetup; ++i, b = b + Int(1)) {
          if (looked == kCandidateLimit) return *std::move(refusal);
          ++looked;
          if (const auto y = y_walk.at(b)) keep(*y);
        }
        continue;
      }
      if (capped && count > kCandidateLimit - looked) return *std::move(refusal);
      looked += std::min(count, kCandidateLimit - looked);
      auto line = grid::grid_1d(l0, l1, lc0, lc1, UINT64_MAX);
      if (!line) return std::move(line).error();
      // In the order of the walk over the whole box.
      std::vector<std::pair<Int, const Zr2*>> order;
      for (const Zr2& y : *line) {
        if (auto b = y_walk.listed_b(y)) order.emplace_back(std::move(*b), &y);
      }
      std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& [b, y] : order) {
        keep(*y);
        if (capped && kept.size() >= kEquationsPerSetup) return kept;
      }
    }
  }
  return kept;
}

struct Found {
  std::vector<Kind> word;
  std::size_t t_count;
  double distance;
};

// The fewest-T word among the four exact unitaries that complete u with
// ω^i·t, the earlier i on ties.
Result<ring::Synthesis> completion(const Zw& u, const Zw& t, const Setup& s, std::uint32_t k) {
  const Zw phase = Zw::omega(s.j);
  std::optional<ring::Synthesis> best;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const Zw x = Zw::omega(i).mul(t);
    const ring::Mat2 m{{u, x.adj().mul(phase).neg(), x, u.adj().mul(phase)}, k};
    auto word = ring::synthesize(m.reduced());
    if (!word) return std::move(word).error();
    if (!best || word->t_count < best->t_count) best = std::move(*word);
  }
  return *std::move(best);
}

}  // namespace

Result<Rotation> rz_by(double theta, double epsilon, const std::atomic<bool>* stop) {
  if (auto error = input_error(theta, epsilon)) return *std::move(error);
  if (auto exact = quarter_turn(theta, epsilon)) return *std::move(exact);

  const Region region = region_of(epsilon);
  const Fx half_theta = floor_shift(Fx::from_f64(theta), 1);
  const std::uint32_t kmax = exponent_limit(epsilon);
  const Setup setups[2] = {setup_of(0, half_theta, region), setup_of(1, half_theta, region)};

  Rotation out;
  for (std::uint32_t k = 0; k <= kmax; ++k) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return Error{"the synthesis was stopped before it ended"};
    const Scale scale = scale_of(k, region);
    std::vector<Found> results;
    for (const Setup& setup : setups) {
      auto kept = candidates_of(setup, scale);
      if (!kept) return std::move(kept).error();
      out.candidates += kept->size();
      const std::size_t tried = std::min(kept->size(), kEquationsPerSetup);
      out.equations += tried;
      for (std::size_t c = 0; c < tried; ++c) {
        const Zw& u = (*kept)[c];
        std::uint64_t budget = dioph::kFactorBudget;
        const auto t = dioph::solve(scale.power - u.norm2(), budget);
        if (!t) continue;
        auto word = completion(u, *t, setup, k);
        if (!word) return std::move(word).error();
        const double d = word_distance(word->word, theta);
        if (d <= epsilon) results.push_back(Found{std::move(word->word), word->t_count, d});
      }
    }
    if (results.empty()) continue;
    const auto best = std::min_element(results.begin(), results.end(), [](const Found& a, const Found& b) {
      return a.t_count != b.t_count ? a.t_count < b.t_count : a.distance < b.distance;
    });
    out.word = std::move(best->word);
    out.t_count = best->t_count;
    out.distance = best->distance;
    out.epsilon = epsilon;
    out.exponent = k;
    return out;
  }
  return Error{search_exhausted(theta, epsilon, kmax)};
}

double word_distance(std::span<const Kind> word, double theta) {
  const ring::Mat2 m = ring::word_matrix(word);
  Fx scale = one();
  for (std::uint32_t i = 0; i < m.k; ++i) scale = scale * real::inv_sqrt2();
  const auto [s, c] = real::sin_cos(floor_shift(Fx::from_f64(theta), 1));
  const Zw& a = m.entries[0];
  const Zw& d = m.entries[3];
  const Fx ar = a.re(), ai = a.im(), dr = d.re(), di = d.im();
  // P − iQ = tr(rz(θ)†·W)·√2^k.
  const Fx p = ar * c - ai * s + dr * c + di * s;
  const Fx q = dr * s - di * c - ar * s - ai * c;
  const Fx x = p * scale;
  const Fx y = q * scale;
  const Fx modulus = fx_sqrt(x * x + y * y);
  // Margins of 2^−272 before and after the root keep the bound above the
  // true value whatever the roundings below it.
  const Int margin = Int::pow2(48);
  const Fx gap{one().v.shl(1) - modulus.v + margin};
  const Int v = fx_sqrt(gap).v + margin;
  const double f = v.to_f64() * std::ldexp(1.0, -static_cast<int>(real::kFracBits));
  return (f * 1e-15 + f) + std::ldexp(1.0, -1022);
}

}  // namespace kiv_zuverur::engine::synth::rz
