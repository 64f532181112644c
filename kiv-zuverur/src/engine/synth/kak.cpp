#include "engine/synth/kak.hpp"

#include <cmath>
#include <cstddef>
#include <string>

#include "engine/synth/euler.hpp"
#include "engine/synth/mat.hpp"
#include "lower/clifford.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/matrix.hpp"
#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::synth::kak {

namespace {

using linalg::C;
using qasm::cis;
using qasm::Kind;
using qasm::Op;

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kS = 0.7071067811865476;

// Tried in turn as the weight of the imaginary part when Re W and Im W are
// diagonalised together: one real symmetric matrix whose eigenvalues are all
// distinct shares its eigenvectors with both parts, and a second or third
// weight rescues the rare W where the first makes two eigenvalues meet.
constexpr std::array<double, 6> kMixing = {0.5773502691896258, 1.618033988749895, 0.317,
                                           2.5,                0.123456789,       4.669201609};
constexpr int kMaxSweeps = 100;
constexpr double kConverged = 1e-36;
constexpr double kDiagonal = 1e-10;
constexpr double kRealEnough = 1e-8;
constexpr double kTensorTolerance = 1e-9;
constexpr double kSmall = 1e-12;

// Columns: (|00⟩+|11⟩)/√2, i(|01⟩+|10⟩)/√2, (|01⟩−|10⟩)/√2, i(|00⟩−|11⟩)/√2.
// In this basis local unitaries are real rotations and the entangling core
// is diagonal.
constexpr M4 kMagic = {C{kS, 0}, C{0, 0},  C{0, 0},   C{0, kS},   //
                       C{0, 0},  C{0, kS}, C{kS, 0},  C{0, 0},    //
                       C{0, 0},  C{0, kS}, C{-kS, 0}, C{0, 0},    //
                       C{kS, 0}, C{0, 0},  C{0, 0},   C{0, -kS}};

double modulus(C z) { return std::sqrt(z.re * z.re + z.im * z.im); }

C divide(C z, C w) {
  const double n = w.re * w.re + w.im * w.im;
  return C{(z.re * w.re + z.im * w.im) / n, (z.im * w.re - z.re * w.im) / n};
}

template <class T>
std::array<T, 16> transpose(const std::array<T, 16>& m) {
  std::array<T, 16> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) out[j * 4 + i] = m[i * 4 + j];
  }
  return out;
}

// Row by column, each entry summed from zero in the order of k.
template <class T>
std::array<T, 16> product(const std::array<T, 16>& a, const std::array<T, 16>& b) {
  std::array<T, 16> out{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      T sum{};
      for (std::size_t k = 0; k < 4; ++k) sum = sum + a[i * 4 + k] * b[k * 4 + j];
      out[i * 4 + j] = sum;
    }
  }
  return out;
}

M4 adjoint(const M4& m) {
  M4 out = transpose(m);
  for (C& e : out) e = linalg::conj(e);
  return out;
}

M4 complex_of(const R4& r) {
  M4 out{};
  for (std::size_t i = 0; i < 16; ++i) out[i] = C{r[i], 0.0};
  return out;
}

M2 mul2(const M2& a, const M2& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
          a[2] * b[1] + a[3] * b[3]};
}

// max |A(i, j)| over i ≠ j; NaN entries are passed over.
double largest_off_diagonal(const R4& a) {
  double largest = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      const double v = std::fabs(a[i * 4 + j]);
      if (i != j && v > largest) largest = v;
    }
  }
  return largest;
}

// The rotation P of cyclic Jacobi sweeps that brings the symmetric A towards
// PᵀAP diagonal.
R4 jacobi(R4 a) {
  R4 p{};
  for (std::size_t i = 0; i < 4; ++i) p[i * 4 + i] = 1.0;
  constexpr std::array<std::array<std::size_t, 2>, 6> pairs = {{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}};
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    double off = 0.0;
    for (const auto& [i, j] : pairs) off += a[i * 4 + j] * a[i * 4 + j];
    if (off < kConverged) break;
    for (const auto& [pi, qi] : pairs) {
      const double apq = a[pi * 4 + qi];
      if (apq == 0.0) continue;
      const double theta = (a[qi * 4 + qi] - a[pi * 4 + pi]) / (2.0 * apq);
      const double sigma = theta < 0.0 ? -1.0 : 1.0;
      const double t = sigma / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
      const double c = 1.0 / std::sqrt(t * t + 1.0);
      const double s = t * c;
      for (std::size_t k = 0; k < 4; ++k) {
        const double kp = a[k * 4 + pi], kq = a[k * 4 + qi];
        a[k * 4 + pi] = c * kp - s * kq;
        a[k * 4 + qi] = s * kp + c * kq;
      }
      for (std::size_t k = 0; k < 4; ++k) {
        const double pk = a[pi * 4 + k], qk = a[qi * 4 + k];
        a[pi * 4 + k] = c * pk - s * qk;
        a[qi * 4 + k] = s * pk + c * qk;
      }
      for (std::size_t k = 0; k < 4; ++k) {
        const double kp = p[k * 4 + pi], kq = p[k * 4 + qi];
        p[k * 4 + pi] = c * kp - s * kq;
        p[k * 4 + qi] = s * kp + c * kq;
      }
    }
  }
  return p;
}

// x − k·π/2 for the whole number k nearest x / (π/2), with k's parity.
struct Reduced {
  double rest = 0.0;
  bool odd = false;
};

Reduced reduce(double x) {
  const double k = std::round(x / kHalfPi);
  const auto whole = static_cast<std::uint64_t>(qasm::saturating_i64(k));
  return Reduced{x - k * kHalfPi, (whole & 1u) != 0};
}

Op cx() { return Op{Kind::Cx, {0, 1}, {}}; }
Op one(Kind kind, std::uint32_t qubit) { return Op{kind, {qubit}, {}}; }
Op rotation(Kind kind, std::uint32_t qubit, double angle) { return Op{kind, {qubit}, {angle}}; }

// exp(i(x·X⊗X + z·Z⊗Z)).
void sandwich(std::vector<Op>& out, double x, double z) {
  out.push_back(cx());
  out.push_back(rotation(Kind::Rx, 0, -2.0 * x));
  out.push_back(rotation(Kind::Rz, 1, -2.0 * z));
  out.push_back(cx());
}

// The sandwich with `turn` on both qubits before it and `back` after it.
void turned_sandwich(std::vector<Op>& out, Kind turn, Kind back, double x, double z) {
  out.push_back(one(turn, 0));
  out.push_back(one(turn, 1));
  sandwich(out, x, z);
  out.push_back(one(back, 0));
  out.push_back(one(back, 1));
}

// exp(i(a·XX + b·YY + c·ZZ)) for reduced coefficients, or nothing when all
// three are negligible. The other axes are turned onto X and Z by conjugating
// both qubits with √X (Z ↦ Y) or S (X ↦ Y).
std::optional<std::vector<Op>> core(double a, double b, double c) {
  const bool sa = std::fabs(a) <= kSmall, sb = std::fabs(b) <= kSmall, sc = std::fabs(c) <= kSmall;
  std::vector<Op> out;
  if (sa && sb && sc) return std::nullopt;
  if (sb) {
    sandwich(out, a, c);
  } else if (sc) {
    turned_sandwich(out, Kind::Sxdg, Kind::Sx, a, b);
  } else if (sa) {
    turned_sandwich(out, Kind::Sdg, Kind::S, b, c);
  } else {
    out.push_back(one(Kind::Sdg, 1));
    out.push_back(cx());
    out.push_back(one(Kind::S, 0));
    out.push_back(rotation(Kind::Rx, 0, 2.0 * b));
    out.push_back(one(Kind::S, 1));
    out.push_back(Op{Kind::Cz, {0, 1}, {}});
    out.push_back(rotation(Kind::Rx, 0, -2.0 * a));
    out.push_back(rotation(Kind::Rz, 1, -2.0 * c));
    out.push_back(cx());
  }
  return out;
}

void append(std::vector<Op>& out, std::vector<Op> more) {
  for (Op& op : more) out.push_back(std::move(op));
}

}  // namespace

M4 mul4(const M4& a, const M4& b) { return product(a, b); }

C det4(const M4& m) {
  M4 a = m;
  bool negated = false;
  C det{1.0, 0.0};
  for (std::size_t k = 0; k < 4; ++k) {
    std::size_t r = k;
    double best = modulus(a[k * 4 + k]);
    for (std::size_t i = k + 1; i < 4; ++i) {
      const double v = modulus(a[i * 4 + k]);
      if (v > best) {
        best = v;
        r = i;
      }
    }
    const C pivot = a[r * 4 + k];
    if (pivot.re * pivot.re + pivot.im * pivot.im == 0.0) return C{0.0, 0.0};
    if (r != k) {
      for (std::size_t j = 0; j < 4; ++j) std::swap(a[r * 4 + j], a[k * 4 + j]);
      negated = !negated;
    }
    det = det * pivot;
    for (std::size_t i = k + 1; i < 4; ++i) {
      const C f = divide(a[i * 4 + k], pivot);
      for (std::size_t j = k; j < 4; ++j) a[i * 4 + j] = a[i * 4 + j] - f * a[k * 4 + j];
    }
  }
  return negated ? -det : det;
}

R4 similar(const R4& x, const R4& p) { return product(transpose(p), product(x, p)); }

Result<std::pair<M2, M2>> split(const M4& k) {
  const auto entry = [&](std::size_t row, std::size_t col) { return k[row * 4 + col]; };
  // The heaviest 2×2 block is a multiple of Q with the best-conditioned factor.
  std::size_t br = 0, bc = 0;
  double heaviest = -1.0;
  for (const auto& [r, c] : std::array<std::array<std::size_t, 2>, 4>{{{0, 0}, {0, 1}, {1, 0}, {1, 1}}}) {
    double weight = 0.0;
    for (std::size_t i = 0; i < 2; ++i) {
      for (std::size_t j = 0; j < 2; ++j) {
        const C e = entry(2 * r + i, 2 * c + j);
        weight += e.re * e.re + e.im * e.im;
      }
    }
    if (weight > heaviest) {
      heaviest = weight;
      br = r;
      bc = c;
    }
  }
  const M2 block = {entry(2 * br, 2 * bc), entry(2 * br, 2 * bc + 1), entry(2 * br + 1, 2 * bc),
                    entry(2 * br + 1, 2 * bc + 1)};
  const C d = block[0] * block[3] - block[1] * block[2];
  const double root = std::sqrt(std::sqrt(d.re * d.re + d.im * d.im));
  const C half = cis(repro::atan2(d.im, d.re) * 0.5);
  const C w{root * half.re, root * half.im};
  M2 q{};
  for (std::size_t i = 0; i < 4; ++i) q[i] = divide(block[i], w);

  M2 p{};
  for (std::size_t a = 0; a < 2; ++a) {
    for (std::size_t b = 0; b < 2; ++b) {
      C sum{};
      for (std::size_t i = 0; i < 2; ++i) {
        for (std::size_t j = 0; j < 2; ++j) sum = sum + linalg::conj(q[i * 2 + j]) * entry(2 * a + i, 2 * b + j);
      }
      p[a * 2 + b] = C{0.5 * sum.re, 0.5 * sum.im};
    }
  }

  double deviation = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      const double off = modulus(entry(i, j) - p[(i / 2) * 2 + j / 2] * q[(i % 2) * 2 + j % 2]);
      // A NaN entry must not pass as a close match: once met it stays.
      if (std::isnan(off) || off > deviation) deviation = off;
    }
  }
  if (!(deviation <= kTensorTolerance)) {
    return Error{"the local part is not a tensor product (off by " + text::shortest_exponent(deviation) + ")"};
  }
  return std::pair{p, q};
}

Result<Decomposition> kak(const M4& u) {
  // Scaled to determinant 1, which pins the core's phases to sum to 0.
  const C det = det4(u);
  const C scale = cis(-repro::atan2(det.im, det.re) / 4.0);
  M4 unit{};
  for (std::size_t i = 0; i < 16; ++i) unit[i] = u[i] * scale;

  const M4 v = mul4(mul4(adjoint(kMagic), unit), kMagic);
  // V = O·D·Pᵀ with O and P real rotations and D diagonal, so VᵀV = P·D²·Pᵀ:
  // P diagonalises the real and the imaginary part of VᵀV at once.
  const M4 w = mul4(transpose(v), v);
  R4 re{}, im{};
  for (std::size_t i = 0; i < 16; ++i) {
    re[i] = w[i].re;
    im[i] = w[i].im;
  }
  std::optional<R4> rotation;
  R4 dr{}, di{};
  for (const double mu : kMixing) {
    R4 mixed{};
    for (std::size_t i = 0; i < 16; ++i) mixed[i] = re[i] + mu * im[i];
    const R4 p = jacobi(mixed);
    dr = similar(re, p);
    di = similar(im, p);
    if (largest_off_diagonal(dr) < kDiagonal && largest_off_diagonal(di) < kDiagonal) {
      rotation = p;
      break;
    }
  }
  if (!rotation) return Error{"no real rotation diagonalises the two parts together"};
  R4 p = *rotation;
  if (det4(complex_of(p)).re < 0.0) {
    for (std::size_t i = 0; i < 4; ++i) p[i * 4] = -p[i * 4];
  }

  std::array<double, 4> theta{};
  C total{1.0, 0.0};
  for (std::size_t k = 0; k < 4; ++k) {
    theta[k] = repro::atan2(di[k * 4 + k], dr[k * 4 + k]) * 0.5;
    total = total * cis(theta[k]);
  }
  // The half angles are fixed up to π each; one more π on θ₀ makes D's
  // determinant +1, as O's must be once P is a rotation.
  if (total.re < 0.0) theta[0] += kPi;

  const M4 vp = mul4(v, complex_of(p));
  R4 o{};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      const C e = vp[i * 4 + k] * cis(-theta[k]);
      if (std::fabs(e.im) > kRealEnough) return Error{"the left factor is not a real rotation"};
      o[i * 4 + k] = e.re;
    }
  }

  const M4 left = mul4(mul4(kMagic, complex_of(o)), adjoint(kMagic));
  const M4 right = mul4(mul4(kMagic, complex_of(transpose(p))), adjoint(kMagic));
  auto l = split(left);
  if (!l.ok()) return std::move(l).error();
  auto r = split(right);
  if (!r.ok()) return std::move(r).error();

  Decomposition d;
  d.lp = l->first;
  d.lq = l->second;
  d.rp = r->first;
  d.rq = r->second;
  // Magic basis vector k picks up e^(iθₖ) from exp(i(a·XX + b·YY + c·ZZ)).
  d.a = (theta[0] + theta[1]) / 2.0;
  d.b = (theta[1] + theta[3]) / 2.0;
  d.c = (theta[3] + theta[0]) / 2.0;
  return d;
}

std::vector<Op> circuit(const Decomposition& d) {
  const Reduced a = reduce(d.a), b = reduce(d.b), c = reduce(d.c);
  // exp(i·π/2·PP) = i·P⊗P, so each dropped quarter turn leaves one Pauli on
  // each qubit; together they are G ⊗ G, which commutes with the core.
  constexpr M2 x = {C{0, 0}, C{1, 0}, C{1, 0}, C{0, 0}};
  constexpr M2 y = {C{0, 0}, C{0, -1}, C{0, 1}, C{0, 0}};
  constexpr M2 z = {C{1, 0}, C{0, 0}, C{0, 0}, C{-1, 0}};
  M2 g = {C{1, 0}, C{0, 0}, C{0, 0}, C{1, 0}};
  if (a.odd) g = mul2(g, x);
  if (b.odd) g = mul2(g, y);
  if (c.odd) g = mul2(g, z);
  const M2 lp = mul2(d.lp, g), lq = mul2(d.lq, g);

  std::vector<Op> out;
  const auto entangling = core(a.rest, b.rest, c.rest);
  if (!entangling) {
    append(out, euler::ops(mul2(lp, d.rp), 0));
    append(out, euler::ops(mul2(lq, d.rq), 1));
    return out;
  }
  append(out, euler::ops(d.rp, 0));
  append(out, euler::ops(d.rq, 1));
  append(out, *entangling);
  append(out, euler::ops(lp, 0));
  append(out, euler::ops(lq, 1));
  return out;
}

std::optional<Resynthesis> resynthesize(std::span<const Op> block, std::uint32_t q0, std::uint32_t q1) {
  std::vector<Op> local;
  local.reserve(block.size());
  for (const Op& op : block) {
    Op copy{op.kind, {}, op.params};
    for (const std::uint32_t q : op.qubits) copy.qubits.push_back(q == q1 ? 1u : 0u);
    local.push_back(std::move(copy));
  }
  const mat::Dense before = mat::Dense::of(2, local);
  M4 u{};
  for (std::size_t i = 0; i < 16; ++i) u[i] = before.entries[i];

  const auto decomposition = kak(u);
  if (!decomposition.ok()) return std::nullopt;
  std::vector<Op> ops = circuit(*decomposition);
  const double distance = mat::distance(mat::Dense::of(2, ops), before);
  // Written so that a NaN distance (a block with an angle out of range) is
  // refused as well.
  if (!(distance <= tolerance::kSynthesisDistance)) return std::nullopt;
  for (Op& op : ops) {
    for (std::uint32_t& q : op.qubits) q = q == 0 ? q0 : q1;
  }
  return Resynthesis{std::move(ops), distance};
}

}  // namespace kiv_zuverur::engine::synth::kak
