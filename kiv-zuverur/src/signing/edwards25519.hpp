// Arithmetic on the twisted Edwards curve edwards25519 (-x^2 + y^2 = 1 + d x^2 y^2
// over the field of p = 2^255 - 19), as Ed25519 uses it: point encoding and
// decoding, addition, doubling, scalar multiplication and reduction modulo the
// group order L. Everything here works on public values and may run in
// variable time; it is for verification, never for secret scalars.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kiv_zuverur::edwards25519 {

using Bytes32 = std::array<std::uint8_t, 32>;
using Bytes64 = std::array<std::uint8_t, 64>;

// p = 2^255 - 19 and L = 2^252 + 27742317777372353535851937790883648493,
// each as 32 bytes little-endian.
extern const Bytes32 kFieldPrime;
extern const Bytes32 kGroupOrder;

// A field element modulo p: five limbs of 51 bits, not necessarily reduced.
struct Fe {
  std::uint64_t limb[5];
};

// A curve point in extended coordinates (X : Y : Z : T), x = X/Z, y = Y/Z,
// x*y = T/Z.
class Point {
 public:
  static Point neutral();
  // The base point B of Ed25519: y = 4/5, x even.
  static const Point& base();

  // Decodes 32 bytes: y from the low 255 bits, the sign of x from the top
  // bit. Empty when no x satisfies the curve equation. Deliberately lenient
  // in two ways that callers must check themselves where it matters: a y of
  // p or more is read modulo p, and the sign bit set with x = 0 is accepted.
  static std::optional<Point> decompress(const Bytes32& encoding);
  // The canonical 32-byte encoding.
  Bytes32 compress() const;

  Point operator+(const Point& other) const;
  Point doubled() const;
  Point negated() const;
  // [scalar]P for a 256-bit little-endian scalar.
  Point times(const Bytes32& scalar) const;
  bool is_neutral() const;

 private:
  Point(const Fe& x, const Fe& y, const Fe& z, const Fe& t) : x_(x), y_(y), z_(z), t_(t) {}
  static std::optional<Point> decode(const Fe& y, bool x_odd);
  Fe x_, y_, z_, t_;
};

// [a]B + [b]P, with a and b 256-bit little-endian scalars.
Point double_times(const Bytes32& a, const Bytes32& b, const Point& p);

// A 512-bit little-endian integer reduced modulo L, as 32 bytes little-endian.
Bytes32 reduce(const Bytes64& wide);

}  // namespace kiv_zuverur::edwards25519
