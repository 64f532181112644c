#include "engine/synth/ring.hpp"

#include <string>

#include "qasm/gate_table.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::synth::ring {

// ---- Z[√2] ----

Zr2 Zr2::lambda_pow(std::int64_t k) {
  const Zr2 base = k >= 0 ? of(1, 1) : of(-1, 1);
  // |k| without negating the minimum.
  const std::uint64_t count = k >= 0 ? static_cast<std::uint64_t>(k) : ~static_cast<std::uint64_t>(k) + 1;
  Zr2 p = of(1, 0);
  for (std::uint64_t i = 0; i < count; ++i) p = p.mul(base);
  return p;
}

Zr2 Zr2::mul(const Zr2& y) const { return Zr2{a * y.a + (b * y.b).shl(1), a * y.b + b * y.a}; }

Int Zr2::norm() const { return a * a - (b * b).shl(1); }

bool Zr2::le(const Zr2& y) const {
  const Zr2 d = y - *this;
  const int sa = d.a.signum();
  const int sb = d.b.signum();
  if (sa >= 0 && sb >= 0) return true;
  if (sa <= 0 && sb <= 0) return false;
  // The parts pull apart: da ≥ |db|√2 exactly when da² ≥ 2db², and the norm
  // of a non-zero d is never zero (√2 is irrational).
  const int sn = d.norm().signum();
  return sa > 0 ? sn >= 0 : sn <= 0;
}

Zr2 Zr2::pow(std::uint32_t n) const {
  Zr2 p = of(1, 0);
  for (std::uint32_t i = 0; i < n; ++i) p = p.mul(*this);
  return p;
}

Zr2 Zr2::div_sqrt2() const { return Zr2{b, a.shr(1)}; }

std::optional<Zr2> Zr2::div_exact(const Zr2& y) const {
  const Int n = y.norm();
  if (n.is_zero()) return std::nullopt;
  // x / y = x·y• / (y·y•) = m / n.
  const Zr2 m = mul(y.conj());
  auto [qa, ra] = m.a.divrem(n);
  auto [qb, rb] = m.b.divrem(n);
  if (!ra.is_zero() || !rb.is_zero()) return std::nullopt;
  return Zr2{std::move(qa), std::move(qb)};
}

Fx Zr2::to_fx() const { return Fx{a.shl(real::kFracBits) + real::sqrt2().v * b}; }

// ---- Z[ω] ----

namespace {

// x·ω: (c0, c1, c2, c3) ↦ (−c3, c0, c1, c2).
Zw times_omega(const Zw& x) { return Zw{{-x.c[3], x.c[0], x.c[1], x.c[2]}}; }

// u² + 2v² for x†x = u + v√2: half the sum of |x|⁴ and |x•|⁴, so never below
// the norm N(x) = |x|²·|x•|². Euclid's remainders are measured by it.
Int remainder_size(const Zw& x) {
  const Zr2 n = x.norm2();
  return n.a * n.a + (n.b * n.b).shl(1);
}

// |x|²·|x•|², a whole number, zero only for x = 0.
Int ring_norm(const Zw& x) { return x.norm2().norm(); }

}  // namespace

Zw Zw::make(std::int64_t c0, std::int64_t c1, std::int64_t c2, std::int64_t c3) {
  return Zw{{Int(c0), Int(c1), Int(c2), Int(c3)}};
}

Zw Zw::omega(std::uint32_t k) {
  Zw x = make(1, 0, 0, 0);
  for (std::uint32_t i = 0; i < k % 8; ++i) x = times_omega(x);
  return x;
}

Zw Zw::from_zr2(const Zr2& x) { return Zw{{x.a, x.b, Int(), -x.b}}; }

Zw Zw::gcd(const Zw& a0, const Zw& b0) {
  Zw a = a0;
  Zw b = b0;
  while (!b.is_zero()) {
    const Int n = ring_norm(b);
    // b · m = N(b), so a / b = a·m / N(b) coordinate by coordinate.
    const Zw bb = b.bul();
    const Zw m = b.adj().mul(bb).mul(bb.adj());
    const Zw t = a.mul(m);
    Zw q;
    for (int i = 0; i < 4; ++i) q.c[i] = t.c[i].div_round(n);
    Zw r = a.sub(q.mul(b));
    Int size = remainder_size(r);
    if (!(size < n)) {
      // Rounding each coordinate on its own can leave a remainder no smaller
      // than the divisor; the least of the sixteen floor-or-ceiling choices
      // is kept instead, the rounded one winning ties.
      Zw floor;
      for (int i = 0; i < 4; ++i) floor.c[i] = t.c[i].div_floor(n);
      for (unsigned mask = 0; mask < 16; ++mask) {
        Zw q2 = floor;
        for (int i = 0; i < 4; ++i) {
          if ((mask >> i) & 1u) q2.c[i] = q2.c[i] + Int(1);
        }
        Zw r2 = a.sub(q2.mul(b));
        Int size2 = remainder_size(r2);
        if (size2 < size) {
          r = std::move(r2);
          size = std::move(size2);
        }
      }
    }
    a = std::move(b);
    b = std::move(r);
  }
  return a;
}

bool Zw::is_zero() const { return c[0].is_zero() && c[1].is_zero() && c[2].is_zero() && c[3].is_zero(); }

Zw Zw::add(const Zw& y) const { return Zw{{c[0] + y.c[0], c[1] + y.c[1], c[2] + y.c[2], c[3] + y.c[3]}}; }

Zw Zw::sub(const Zw& y) const { return Zw{{c[0] - y.c[0], c[1] - y.c[1], c[2] - y.c[2], c[3] - y.c[3]}}; }

Zw Zw::mul(const Zw& y) const {
  Zw p;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const Int t = c[i] * y.c[j];
      // ω⁴ = −1 folds the high powers back with their sign turned.
      if (i + j < 4) {
        p.c[i + j] = p.c[i + j] + t;
      } else {
        p.c[i + j - 4] = p.c[i + j - 4] - t;
      }
    }
  }
  return p;
}

Zw Zw::neg() const { return Zw{{-c[0], -c[1], -c[2], -c[3]}}; }

Zw Zw::adj() const { return Zw{{c[0], -c[3], -c[2], -c[1]}}; }

Zw Zw::bul() const { return Zw{{c[0], -c[1], c[2], -c[3]}}; }

Zw Zw::pow(std::uint32_t n) const {
  Zw p = make(1, 0, 0, 0);
  for (std::uint32_t i = 0; i < n; ++i) p = p.mul(*this);
  return p;
}

namespace {

// x·√2 = x·(ω − ω³).
Zw times_sqrt2(const Zw& x) {
  const auto& c = x.c;
  return Zw{{c[1] - c[3], c[0] + c[2], c[1] + c[3], c[2] - c[0]}};
}

}  // namespace

bool Zw::sqrt2_divides() const {
  // x / √2 = x·√2 / 2.
  const Zw y = times_sqrt2(*this);
  return !y.c[0].is_odd() && !y.c[1].is_odd() && !y.c[2].is_odd() && !y.c[3].is_odd();
}

Zw Zw::div_sqrt2() const {
  const Zw y = times_sqrt2(*this);
  return Zw{{y.c[0].shr(1), y.c[1].shr(1), y.c[2].shr(1), y.c[3].shr(1)}};
}

std::optional<Zr2> Zw::to_zr2() const {
  if (!c[2].is_zero() || c[1] != -c[3]) return std::nullopt;
  return Zr2{c[0], c[1]};
}

Zr2 Zw::norm2() const {
  std::optional<Zr2> n = adj().mul(*this).to_zr2();
  if (!n) stop_program("|u|² is real");
  return *std::move(n);
}

Fx Zw::re() const { return Fx{c[0].shl(real::kFracBits) + real::inv_sqrt2().v * (c[1] - c[3])}; }

Fx Zw::im() const { return Fx{c[2].shl(real::kFracBits) + real::inv_sqrt2().v * (c[1] + c[3])}; }

// ---- 2×2 matrices ----

namespace {

using Entries = std::array<Zw, 4>;

// The row-by-column product of the entries alone.
Entries product(const Entries& a, const Entries& b) {
  return Entries{a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
                 a[2] * b[1] + a[3] * b[3]};
}

Entries conjugate_transpose(const Entries& a) { return Entries{a[0].adj(), a[2].adj(), a[1].adj(), a[3].adj()}; }

// Exponents are sums of exponents; one past the 32-bit range would wrap into
// a different operator.
std::uint32_t exponent_sum(std::uint64_t sum) {
  if (sum > UINT32_MAX) stop_program("a denominator exponent beyond 4294967295");
  return static_cast<std::uint32_t>(sum);
}

Mat2 diagonal(const Zw& top, const Zw& bottom) { return Mat2{{top, Zw::make(0, 0, 0, 0), Zw::make(0, 0, 0, 0), bottom}, 0}; }

}  // namespace

Mat2 Mat2::identity() { return diagonal(Zw::make(1, 0, 0, 0), Zw::make(1, 0, 0, 0)); }

Mat2 Mat2::gate(qasm::Kind kind) {
  const qasm::GateRecord& record = qasm::gate_record(kind);
  if (record.omega_powers) {
    Mat2 m{{}, record.root2_power};
    for (std::size_t i = 0; i < 4; ++i) {
      const std::int8_t power = (*record.omega_powers)[i];
      m.entries[i] = power < 0 ? Zw::make(0, 0, 0, 0) : Zw::omega(static_cast<std::uint32_t>(power));
    }
    return m;
  }
  stop_program(std::string(qasm::kind_name(kind)) + " is not a gate of a Clifford+T word");
}

Mat2 Mat2::mul(const Mat2& b) const {
  return Mat2{product(entries, b.entries), exponent_sum(std::uint64_t{k} + b.k)}.reduced();
}

Mat2 Mat2::adj() const { return Mat2{conjugate_transpose(entries), k}; }

Mat2 Mat2::reduced() const {
  Mat2 r = *this;
  if (r.entries[0].is_zero() && r.entries[1].is_zero() && r.entries[2].is_zero() && r.entries[3].is_zero()) {
    r.k = 0;
    return r;
  }
  while (r.k > 0) {
    for (const Zw& x : r.entries) {
      if (!x.sqrt2_divides()) return r;
    }
    for (Zw& x : r.entries) x = x.div_sqrt2();
    --r.k;
  }
  return r;
}

Mat2 Mat2::mul_omega(std::uint32_t j) const {
  Mat2 r = *this;
  for (Zw& x : r.entries) {
    for (std::uint32_t i = 0; i < j % 8; ++i) x = times_omega(x);
  }
  return r;
}

Mat2 word_matrix(std::span<const qasm::Kind> word) {
  Mat2 m = Mat2::identity();
  for (qasm::Kind letter : word) m = Mat2::gate(letter).mul(m);
  return m;
}

// ---- Bloch forms ----

Bloch Bloch::of(const Mat2& u) {
  const Entries paulis[3] = {Mat2::gate(qasm::Kind::X).entries, Mat2::gate(qasm::Kind::Y).entries,
                             Mat2::gate(qasm::Kind::Z).entries};
  const Entries& m = u.entries;
  const Entries m_adj = conjugate_transpose(m);
  Bloch b;
  for (int j = 0; j < 3; ++j) {
    // M·P_j·M† is shared by the column; nothing is reduced between the
    // factors, the exponent being counted once below.
    const Entries sandwich = product(product(m, paulis[j]), m_adj);
    for (int i = 0; i < 3; ++i) {
      const Entries full = product(paulis[i], sandwich);
      std::optional<Zr2> trace = (full[0] + full[3]).to_zr2();
      if (!trace) stop_program("the trace of a Hermitian matrix is real");
      b.entries[3 * i + j] = *std::move(trace);
    }
  }
  // ½ and the two factors 1/√2^k.
  b.k = exponent_sum(2 * std::uint64_t{u.k} + 2);
  return b.reduced();
}

Bloch Bloch::reduced() const {
  Bloch r = *this;
  while (r.k > 0) {
    for (const Zr2& x : r.entries) {
      if (x.a.is_odd()) return r;
    }
    for (Zr2& x : r.entries) x = x.div_sqrt2();
    --r.k;
  }
  return r;
}

std::optional<SignedPermutation> Bloch::as_signed_permutation() const {
  if (k != 0) return std::nullopt;
  SignedPermutation p{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i].b.is_zero()) return std::nullopt;
    const std::optional<integer::I128> v = entries[i].a.to_i128();
    if (!v || *v < -1 || *v > 1) return std::nullopt;
    p[i] = static_cast<std::int8_t>(*v);
  }
  return p;
}

}  // namespace kiv_zuverur::engine::synth::ring
