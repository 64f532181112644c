#include "edwards25519.hpp"

#include <cstring>

namespace kiv_zuverur::edwards25519 {

const Bytes32 kFieldPrime = {0xed, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                             0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                             0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f};

const Bytes32 kGroupOrder = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
                             0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 kMask51 = (u64{1} << 51) - 1;

// ---- field arithmetic modulo p = 2^255 - 19, radix 2^51 -------------------
//
// Every operation leaves its limbs "carried": each below 2^51 plus a little,
// so sums of a few limbs and products of two stay far inside 128 bits.

Fe fe_small(u64 v) { return Fe{{v, 0, 0, 0, 0}}; }

void carry(Fe& h) {
  for (int i = 0; i < 4; ++i) {
    h.limb[i + 1] += h.limb[i] >> 51;
    h.limb[i] &= kMask51;
  }
  // 2^255 = 19 (mod p): what overflows the top limb re-enters at the bottom.
  h.limb[0] += 19 * (h.limb[4] >> 51);
  h.limb[4] &= kMask51;
  h.limb[1] += h.limb[0] >> 51;
  h.limb[0] &= kMask51;
}

Fe fe_add(const Fe& f, const Fe& g) {
  Fe h;
  for (int i = 0; i < 5; ++i) h.limb[i] = f.limb[i] + g.limb[i];
  carry(h);
  return h;
}

Fe fe_sub(const Fe& f, const Fe& g) {
  // Adding 4p first keeps every limb non-negative for carried inputs.
  static constexpr u64 kFourP0 = 4 * ((u64{1} << 51) - 19);
  static constexpr u64 kFourPi = 4 * kMask51;
  Fe h;
  h.limb[0] = f.limb[0] + kFourP0 - g.limb[0];
  for (int i = 1; i < 5; ++i) h.limb[i] = f.limb[i] + kFourPi - g.limb[i];
  carry(h);
  return h;
}

Fe fe_neg(const Fe& f) { return fe_sub(fe_small(0), f); }

Fe fe_mul(const Fe& f, const Fe& g) {
  const u64 f0 = f.limb[0], f1 = f.limb[1], f2 = f.limb[2], f3 = f.limb[3], f4 = f.limb[4];
  const u64 g0 = g.limb[0], g1 = g.limb[1], g2 = g.limb[2], g3 = g.limb[3], g4 = g.limb[4];
  // Limb products that reach 2^255 or beyond wrap around multiplied by 19.
  const u64 g1_19 = 19 * g1, g2_19 = 19 * g2, g3_19 = 19 * g3, g4_19 = 19 * g4;
  u128 r0 = (u128)f0 * g0 + (u128)f1 * g4_19 + (u128)f2 * g3_19 + (u128)f3 * g2_19 + (u128)f4 * g1_19;
  u128 r1 = (u128)f0 * g1 + (u128)f1 * g0 + (u128)f2 * g4_19 + (u128)f3 * g3_19 + (u128)f4 * g2_19;
  u128 r2 = (u128)f0 * g2 + (u128)f1 * g1 + (u128)f2 * g0 + (u128)f3 * g4_19 + (u128)f4 * g3_19;
  u128 r3 = (u128)f0 * g3 + (u128)f1 * g2 + (u128)f2 * g1 + (u128)f3 * g0 + (u128)f4 * g4_19;
  u128 r4 = (u128)f0 * g4 + (u128)f1 * g3 + (u128)f2 * g2 + (u128)f3 * g1 + (u128)f4 * g0;
  r1 += r0 >> 51;
  r2 += r1 >> 51;
  r3 += r2 >> 51;
  r4 += r3 >> 51;
  Fe h;
  h.limb[0] = (u64)r0 & kMask51;
  h.limb[1] = (u64)r1 & kMask51;
  h.limb[2] = (u64)r2 & kMask51;
  h.limb[3] = (u64)r3 & kMask51;
  h.limb[4] = (u64)r4 & kMask51;
  // r4 >> 51 is below 2^64 / 19 by the limb bounds, so this cannot overflow.
  h.limb[0] += 19 * (u64)(r4 >> 51);
  h.limb[1] += h.limb[0] >> 51;
  h.limb[0] &= kMask51;
  return h;
}

Fe fe_sq(const Fe& f) { return fe_mul(f, f); }

// The unique representative below p, as 32 bytes little-endian.
Bytes32 fe_bytes(const Fe& f) {
  Fe h = f;
  // Three passes leave every limb below 2^51 (a carry into limb 1 left by the
  // second pass is settled by the third).
  carry(h);
  carry(h);
  carry(h);
  // Now every limb is below 2^51, so h < 2^255 < 2p: subtract p at most once.
  // h >= p exactly when h + 19 reaches 2^255.
  Fe t = h;
  t.limb[0] += 19;
  for (int i = 0; i < 4; ++i) {
    t.limb[i + 1] += t.limb[i] >> 51;
    t.limb[i] &= kMask51;
  }
  if (t.limb[4] >> 51) {
    t.limb[4] &= kMask51;
    h = t;
  }
  const u64 w0 = h.limb[0] | (h.limb[1] << 51);
  const u64 w1 = (h.limb[1] >> 13) | (h.limb[2] << 38);
  const u64 w2 = (h.limb[2] >> 26) | (h.limb[3] << 25);
  const u64 w3 = (h.limb[3] >> 39) | (h.limb[4] << 12);
  const u64 words[4] = {w0, w1, w2, w3};
  Bytes32 out;
  for (int i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(words[i / 8] >> (8 * (i % 8)));
  return out;
}

u64 load64(const std::uint8_t* b) {
  u64 v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

// The low 255 bits of 32 little-endian bytes; the top bit is ignored.
Fe fe_from_bytes(const Bytes32& b) {
  const u64 w0 = load64(b.data()), w1 = load64(b.data() + 8), w2 = load64(b.data() + 16),
            w3 = load64(b.data() + 24);
  Fe h;
  h.limb[0] = w0 & kMask51;
  h.limb[1] = ((w0 >> 51) | (w1 << 13)) & kMask51;
  h.limb[2] = ((w1 >> 38) | (w2 << 26)) & kMask51;
  h.limb[3] = ((w2 >> 25) | (w3 << 39)) & kMask51;
  h.limb[4] = (w3 >> 12) & kMask51;
  return h;
}

bool fe_is_zero(const Fe& f) {
  const Bytes32 b = fe_bytes(f);
  for (std::uint8_t x : b)
    if (x != 0) return false;
  return true;
}

bool fe_eq(const Fe& f, const Fe& g) { return fe_bytes(f) == fe_bytes(g); }
bool fe_is_odd(const Fe& f) { return (fe_bytes(f)[0] & 1) != 0; }

// base^exponent for a 256-bit little-endian exponent (square and multiply).
Fe fe_pow(const Fe& base, const Bytes32& exponent) {
  Fe r = fe_small(1);
  for (int bit = 255; bit >= 0; --bit) {
    r = fe_sq(r);
    if ((exponent[bit / 8] >> (bit % 8)) & 1) r = fe_mul(r, base);
  }
  return r;
}

// p - 2 (inversion by Fermat), (p - 5) / 8 (square roots) and (p - 1) / 4
// (the square root of -1 is 2 raised to it), little-endian.
Bytes32 filled(std::uint8_t low, std::uint8_t high) {
  Bytes32 b;
  b.fill(0xff);
  b[0] = low;
  b[31] = high;
  return b;
}
const Bytes32 kPMinus2 = filled(0xeb, 0x7f);
const Bytes32 kPMinus5Over8 = filled(0xfd, 0x0f);
const Bytes32 kPMinus1Over4 = filled(0xfb, 0x1f);

Fe fe_invert(const Fe& f) { return fe_pow(f, kPMinus2); }

struct FieldConstants {
  Fe d;       // -121665 / 121666
  Fe d2;      // 2d
  Fe sqrtm1;  // a square root of -1
};

const FieldConstants& field_constants() {
  static const FieldConstants c = [] {
    FieldConstants k;
    k.d = fe_mul(fe_neg(fe_small(121665)), fe_invert(fe_small(121666)));
    k.d2 = fe_add(k.d, k.d);
    k.sqrtm1 = fe_pow(fe_small(2), kPMinus1Over4);
    return k;
  }();
  return c;
}

// ---- 256-bit integers for the reduction modulo L ---------------------------

struct U256 {
  u64 w[4];
};

U256 u256_from(const Bytes32& b) {
  return U256{{load64(b.data()), load64(b.data() + 8), load64(b.data() + 16), load64(b.data() + 24)}};
}

bool u256_geq(const U256& a, const U256& b) {
  for (int i = 3; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
  return true;
}

void u256_sub(U256& a, const U256& b) {
  u64 borrow = 0;
  for (int i = 0; i < 4; ++i) {
    const u64 bi = b.w[i] + borrow;
    const u64 next = (bi < borrow) || (a.w[i] < bi) ? 1 : 0;
    a.w[i] -= bi;
    borrow = next;
  }
}

}  // namespace

// ---- points -----------------------------------------------------------------

Point Point::neutral() { return Point(fe_small(0), fe_small(1), fe_small(1), fe_small(0)); }

std::optional<Point> Point::decode(const Fe& y, bool x_odd) {
  const FieldConstants& k = field_constants();
  const Fe one = fe_small(1);
  const Fe yy = fe_sq(y);
  const Fe u = fe_sub(yy, one);             // y^2 - 1
  const Fe v = fe_add(fe_mul(k.d, yy), one);  // d y^2 + 1
  // Candidate root x = u v^3 (u v^7)^((p-5)/8) of x^2 = u / v.
  const Fe v3 = fe_mul(fe_sq(v), v);
  const Fe v7 = fe_mul(fe_sq(v3), v);
  Fe x = fe_mul(fe_mul(u, v3), fe_pow(fe_mul(u, v7), kPMinus5Over8));
  const Fe vxx = fe_mul(v, fe_sq(x));
  if (fe_eq(vxx, u)) {
    // x is a root.
  } else if (fe_eq(vxx, fe_neg(u))) {
    x = fe_mul(x, k.sqrtm1);
  } else {
    return std::nullopt;
  }
  if (fe_is_odd(x) != x_odd) x = fe_neg(x);  // for x = 0 this leaves 0
  return Point(x, y, one, fe_mul(x, y));
}

std::optional<Point> Point::decompress(const Bytes32& encoding) {
  return decode(fe_from_bytes(encoding), (encoding[31] & 0x80) != 0);
}

const Point& Point::base() {
  static const Point b = [] {
    const Fe y = fe_mul(fe_small(4), fe_invert(fe_small(5)));
    auto p = decode(y, false);
    return *p;  // 4/5 is the y of a curve point; decode cannot fail here
  }();
  return b;
}

Bytes32 Point::compress() const {
  const Fe zinv = fe_invert(z_);
  const Fe x = fe_mul(x_, zinv);
  const Fe y = fe_mul(y_, zinv);
  Bytes32 out = fe_bytes(y);
  if (fe_is_odd(x)) out[31] |= 0x80;
  return out;
}

// Unified addition for a = -1 in extended coordinates; complete on this
// curve (d is not a square), so it also doubles and adds the neutral point.
Point Point::operator+(const Point& q) const {
  const Fe a = fe_mul(fe_sub(y_, x_), fe_sub(q.y_, q.x_));
  const Fe b = fe_mul(fe_add(y_, x_), fe_add(q.y_, q.x_));
  const Fe c = fe_mul(fe_mul(t_, field_constants().d2), q.t_);
  const Fe zz = fe_mul(z_, q.z_);
  const Fe d = fe_add(zz, zz);
  const Fe e = fe_sub(b, a), f = fe_sub(d, c), g = fe_add(d, c), h = fe_add(b, a);
  return Point(fe_mul(e, f), fe_mul(g, h), fe_mul(f, g), fe_mul(e, h));
}

Point Point::doubled() const {
  const Fe a = fe_sq(x_);
  const Fe b = fe_sq(y_);
  const Fe zz = fe_sq(z_);
  const Fe c = fe_add(zz, zz);
  const Fe h = fe_add(a, b);
  const Fe e = fe_sub(h, fe_sq(fe_add(x_, y_)));
  const Fe g = fe_sub(a, b);
  const Fe f = fe_add(c, g);
  return Point(fe_mul(e, f), fe_mul(g, h), fe_mul(f, g), fe_mul(e, h));
}

Point Point::negated() const { return Point(fe_neg(x_), y_, z_, fe_neg(t_)); }

Point Point::times(const Bytes32& scalar) const {
  Point r = neutral();
  for (int bit = 255; bit >= 0; --bit) {
    r = r.doubled();
    if ((scalar[bit / 8] >> (bit % 8)) & 1) r = r + *this;
  }
  return r;
}

bool Point::is_neutral() const { return fe_is_zero(x_) && fe_eq(y_, z_); }

Point double_times(const Bytes32& a, const Bytes32& b, const Point& p) {
  const Point& base = Point::base();
  const Point sum = base + p;
  Point r = Point::neutral();
  for (int bit = 255; bit >= 0; --bit) {
    r = r.doubled();
    const bool ab = (a[bit / 8] >> (bit % 8)) & 1;
    const bool bb = (b[bit / 8] >> (bit % 8)) & 1;
    if (ab && bb)
      r = r + sum;
    else if (ab)
      r = r + base;
    else if (bb)
      r = r + p;
  }
  return r;
}

Bytes32 reduce(const Bytes64& wide) {
  // Shift in one bit at a time from the top, keeping the remainder below L;
  // the remainder stays below 2^253, so doubling it never overflows.
  const U256 order = u256_from(kGroupOrder);
  U256 r{{0, 0, 0, 0}};
  for (int bit = 511; bit >= 0; --bit) {
    r.w[3] = (r.w[3] << 1) | (r.w[2] >> 63);
    r.w[2] = (r.w[2] << 1) | (r.w[1] >> 63);
    r.w[1] = (r.w[1] << 1) | (r.w[0] >> 63);
    r.w[0] = (r.w[0] << 1) | ((wide[bit / 8] >> (bit % 8)) & 1);
    if (u256_geq(r, order)) u256_sub(r, order);
  }
  Bytes32 out;
  for (int i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(r.w[i / 8] >> (8 * (i % 8)));
  return out;
}

}  // namespace kiv_zuverur::edwards25519
