// Storing a value into something typed (implicit conversion, with notes where
// precision is lost) and casts, which may also reinterpret bits.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "qasm/elab/elab.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace v = value::v;

// An angle[w] that moves a value by more than this many radians says so; a
// smaller one is taken for rounding.
constexpr double kNotedAngleMove = 1e-12;


// The unsigned number bits write, element 0 least significant; at most 120.
i128 bits_number(const std::vector<std::uint8_t>& bits) {
  // Starts at the last element, the highest bit: {1, 1, 0} gives 0, then 1, then 3.
  i128 n = 0;
  for (std::size_t i = bits.size(); i-- > 0;) n = n * 2 + (bits[i] != 0 ? 1 : 0);
  return n;
}

// A finite double holding a whole number, truncated to 128 bits and held at
// the ends of that range beyond it.
i128 whole_to_i128(double x) {
  constexpr double kEdge = 170141183460469231731687303715884105728.0;  // 2^127
  // Compared with >= because 2^127 itself is one past the largest i128. At the lower end -2^127
  // fits, so only values below it are clamped.
  if (x >= kEdge) return std::numeric_limits<i128>::max();
  if (x < -kEdge) return std::numeric_limits<i128>::min();
  return static_cast<i128>(x);
}

// Infinities count as not whole, so they never reach whole_to_i128.
bool is_whole(double x) { return std::isfinite(x) && std::trunc(x) == x; }

// x rounded to single precision (to nearest, ties to even) and back. Values
// past the largest float are rounded here, where converting would not be
// defined: from halfway to the next power of two on, they become infinite.
double to_single(double x) {
  if (std::isnan(x)) return x;
  // The largest float is 2^128 − 2^104, so this is the middle between it and 2^128, and a tie
  // there goes up to infinity.
  constexpr double kHalfwayPastMax = 340282356779733661637539395458142568448.0;  // 2^128 − 2^103
  if (std::fabs(x) >= kHalfwayPastMax) return std::copysign(HUGE_VAL, x);
  return static_cast<double>(static_cast<float>(x));
}

// x rounded to IEEE half precision (to nearest, ties to even) and back.
double to_half(double x) {
  // Zero has no exponent to work with; returning it here also keeps the sign of -0.0.
  if (x == 0 || !std::isfinite(x)) return x;
  int e2 = 0;
  (void)std::frexp(std::fabs(x), &e2);  // |x| = m · 2^e2, 0.5 ≤ m < 1
  const int e = e2 - 1;
  // q is the gap between neighbouring half values near x: ten fraction bits below the leading one,
  // and never finer than 2^-24, the subnormal spacing. For 0.1, e is −4 and q is 2^-14; 1638.4
  // rounds to 1638, giving 0.0999755859375.
  const double q = std::ldexp(1.0, std::max(e, -14) - 10);
  const double r = std::nearbyint(std::fabs(x) / q) * q;
  // The largest half is 65504. From 65520, halfway to 65536, rounding has already gone up to
  // 65536, which becomes infinity.
  return std::copysign(r >= 65520.0 ? HUGE_VAL : r, x);
}

double rounded_to(std::uint32_t width, double x) {
  if (width == 32) return to_single(x);
  if (width == 16) return to_half(x);
  // Any width other than 32 and 16 keeps the double unchanged.
  return x;
}

// The low w bits of n: as unsigned, or sign-extended from bit w − 1.
i128 low_bits(i128 n, std::uint32_t w, bool is_signed) {
  // A shift by the full 128 bits is undefined, hence the separate case. For 200 in 8 signed bits,
  // bit 7 is set, so the bits above are filled with ones and the result is −56; unsigned it stays
  // 200.
  const u128 mask = w >= 128 ? ~u128{0} : (u128{1} << w) - 1;
  const u128 low = static_cast<u128>(n) & mask;
  if (is_signed && w < 128 && ((low >> (w - 1)) & 1) != 0) return static_cast<i128>(low | ~mask);
  return static_cast<i128>(low);
}

std::vector<std::uint8_t> bits_of_number(u128 n, std::size_t count, std::size_t limit) {
  std::vector<std::uint8_t> out(count, 0);
  // Element 0 is the lowest bit. Places from limit on stay zero, which keeps the shift within the
  // width of n however long the bit string is.
  for (std::size_t i = 0; i < count && i < limit; ++i) out[i] = static_cast<std::uint8_t>((n >> i) & 1);
  return out;
}

}  // namespace

// Works through the target types one by one, each arm returning the converted value or a failure:
// Q110 when the kind or shape does not fit, Q112 when an integer is out of range. Lost precision
// in a float or a sized angle is only a note, and the conversion goes on.
R<Val> Elab::coerce(Val value, const Ty& target, std::string_view name, const ast::Loc& at) {
  const std::string who(name);
  // Reads value when called, so it must not be used after value has been moved from.
  const auto implicit = [&] {
    return fail("Q110", at,
                "`" + who + "` is " + target.name() + "; " + std::string(value.kind_word()) +
                    " does not convert to it implicitly: cast it");
  };

  const auto* ti = std::get_if<Ty::Int>(&target.kind);
  const auto* tu = std::get_if<Ty::Uint>(&target.kind);
  if (ti != nullptr || tu != nullptr) {
    std::optional<i128> n;
    // Checked before the bits are turned into a number, as an i128 cannot hold a string of any
    // length.
    if (const auto* bits = std::get_if<v::Bits>(&value.kind); bits && bits->bits.size() > kIntegerBits) {
      return fail("Q112", at,
                  "`" + who + "` is " + target.name() + ", and " + std::to_string(bits->bits.size()) +
                      " bits are more than an integer here holds (120): cast a slice of them");
    }
    if (std::holds_alternative<v::Int>(value.kind) || std::holds_alternative<v::Bool>(value.kind) ||
        std::holds_alternative<v::Bits>(value.kind)) {
      n = value.integer();
    } else if (const auto* f = std::get_if<v::Float>(&value.kind);
               f && version == static_cast<std::uint8_t>(ast::LangVersion::Two) && is_whole(f->value)) {
      // Only in version 2 sources does a whole float become an integer: 3.0 gives 3, while 3.5
      // leaves n empty and is refused.
      n = whole_to_i128(f->value);
    }
    if (!n) return implicit();
    const std::uint32_t w = (ti ? ti->width : tu->width).value_or(64);
    if (tu != nullptr && *n < 0) return fail("Q112", at, who + " is a `uint`, and " + value::decimal(*n) + " is negative");
    // For width 8 the range is −128 to 127, or 0 to 255 for a `uint`. A value outside is refused,
    // not wrapped as ev_cast does for integers.
    const i128 lo = tu ? 0 : -(static_cast<i128>(1) << (w - 1));
    const i128 hi = tu ? (static_cast<i128>(1) << w) - 1 : (static_cast<i128>(1) << (w - 1)) - 1;
    if (*n < lo || *n > hi) {
      return fail("Q112", at, value::decimal(*n) + " does not fit in `" + target.name() + "`, the type of " + who);
    }
    return value::int_val(*n);
  }

  if (const auto* tf = std::get_if<Ty::Float>(&target.kind)) {
    const std::optional<double> x = real_value(value);
    if (!x) return implicit();
    const double held = rounded_to(tf->width.value_or(64), *x);
    // Exact values pass without a note, and so does an infinity, which equals itself. 0.1 in a
    // `float[32]` does get one.
    if (held != *x || std::isnan(held)) {
      note("Q121", at,
           who + " is a `" + target.name() + "`: " + text::display(*x) + " is held as " + text::display(held) + ", " +
               text::shortest_exponent(std::fabs(held - *x)) + " away");
    }
    return value::float_val(held);
  }

  if (const auto* ta = std::get_if<Ty::Angle>(&target.kind)) {
    const auto* a = std::get_if<v::Angle>(&value.kind);
    // Same width, or both without one: returned untouched, so the stored count is not put through
    // radians and rounded again.
    if (a != nullptr && (a->width == ta->width)) return value;
    // Angles of another width, integers and floats go on as radians; a bool or bits would need a
    // cast.
    if (a == nullptr && !std::holds_alternative<v::Int>(value.kind) && !std::holds_alternative<v::Float>(value.kind)) {
      return implicit();
    }
    const double r = *real_value(value);
    // An angle without a width keeps its radians as given and is not reduced to one turn.
    if (!ta->width) return Val{v::Angle{std::nullopt, 0, r}};
    const std::uint32_t w = *ta->width;
    if (!std::isfinite(r)) {
      return fail("Q110", at, who + " is an `angle[" + std::to_string(w) + "]`, and " + text::display(r) + " rad is not an angle");
    }
    const double turn = std::ldexp(1.0, static_cast<int>(w));
    double t = std::fmod(r / kTwoPi, 1.0);
    // fmod keeps the sign, so a negative angle moves up by a turn. For −π/2 in an `angle[4]`,
    // −0.25 becomes 0.75, s is 12, and 12 of 16 steps is held as 3π/2.
    if (t < 0) t += 1.0;
    const double s = t * turn;
    double n = std::nearbyint(s);
    // Rounding can reach the full turn, which is the same angle as zero and would not fit in w
    // bits: 0.9 of a turn in `angle[2]` is 3.6, rounds to 4 and becomes 0.
    if (n == turn) n = 0;
    const auto count = static_cast<std::uint64_t>(n);  // 0 ≤ n < 2^w ≤ 2^64
    const double held = static_cast<double>(count) / turn * kTwoPi;
    const double d = std::fabs(n - s) / turn * kTwoPi;
    if (d > kNotedAngleMove) {
      note("Q121", at,
           who + " is an `angle[" + std::to_string(w) + "]`: " + text::brief(r) + " rad is held as " +
               text::display(held) + " rad (" + std::to_string(count) + " of 2^" + std::to_string(w) + " turns), " +
               text::shortest_exponent(d) + " rad away");
    }
    return Val{v::Angle{w, count, held}};
  }

  if (std::holds_alternative<Ty::Bool>(target.kind)) {
    const std::optional<bool> b = truth(value);
    if (!b) return implicit();
    return value::bool_val(*b);
  }

  if (const auto* tb = std::get_if<Ty::Bit>(&target.kind)) {
    const std::uint32_t n = tb->width.value_or(1);
    // From 127 bits on, each non-negative i128 fits, and testing the width first avoids an
    // overflowing shift. For `bit[3]`, 5 is accepted as 1, 0, 1, lowest first, and 8 is refused.
    if (const auto* i = std::get_if<v::Int>(&value.kind); i && i->value >= 0 && (n >= 127 || i->value < (static_cast<i128>(1) << n))) {
      return Val{v::Bits{bits_of_number(static_cast<u128>(i->value), n, 127)}};
    }
    if (const auto* b = std::get_if<v::Bool>(&value.kind); b && n == 1) return Val{v::Bits{{b->value ? std::uint8_t{1} : std::uint8_t{0}}}};
    // The lengths must match exactly; bits are neither padded nor cut.
    if (const auto* bits = std::get_if<v::Bits>(&value.kind); bits && bits->bits.size() == n) return value;
    return fail("Q110", at, "`" + who + "` is " + target.name() + "; " + std::string(value.kind_word()) + " does not fit it");
  }

  if (const auto* tc = std::get_if<Ty::Complex>(&target.kind)) {
    v::Complex c;
    if (const auto* x = std::get_if<v::Complex>(&value.kind)) {
      c = *x;
    } else if (const std::optional<double> x = real_value(value)) {
      c = v::Complex{*x, 0.0};
    } else {
      return implicit();
    }
    const std::uint32_t w = tc->width.value_or(64);
    // Each part is rounded on its own, and unlike for a real float no note is made.
    return Val{v::Complex{rounded_to(w, c.re), rounded_to(w, c.im)}};
  }

  if (std::holds_alternative<Ty::Duration>(target.kind) || std::holds_alternative<Ty::Stretch>(target.kind)) {
    if (!std::holds_alternative<v::Duration>(value.kind)) return implicit();
    return value;
  }

  // All other targets have returned by now, so an array is left. Its items are moved out and
  // rebuilt to the declared element type and dimensions.
  const auto& ta = std::get<Ty::Array>(target.kind);
  auto* arr = std::get_if<v::Array>(&value.kind);
  if (arr == nullptr) return implicit();
  KIV_TRY(std::vector<Val> items, shape(std::move(arr->items), *ta.element, ta.dims, name, at));
  return Val{v::Array{std::move(items)}};
}

// Handles the conversions only a cast may do, those that reinterpret, cut or truncate, and leaves
// the rest to coerce. Integers wrap to the target width, while floats, angle counts and bits pass
// a range check: 300 cast to `uint[8]` gives 44, but 300.0 is refused.
R<Ev> Elab::ev_cast(const ast::E::Cast& cast, const ast::Expr& e) {
  KIV_TRY(const Ty target, ty(*cast.ty));
  KIV_TRY(Ev x, evs(*cast.operand));
  const auto* ti = std::get_if<Ty::Int>(&target.kind);
  const auto* tu = std::get_if<Ty::Uint>(&target.kind);
  const auto* tb = std::get_if<Ty::Bit>(&target.kind);
  const bool to_integer = ti != nullptr || tu != nullptr;
  const bool to_bool = std::holds_alternative<Ty::Bool>(target.kind);

  // Measured bits have no value yet, so a cast to an integer, bool or bit type hands them on as
  // they are; other targets would need the value now.
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
    // Measured bits keep their place for a condition to compare.
    if (to_integer || to_bool || tb != nullptr) return x;
    return runtime_value(b->name, e.loc);
  }
  // Qubits and unknown values pass through unchanged, for the user of the result to report.
  if (!std::holds_alternative<Ev::Value>(x.v)) return x;

  Val val = std::move(std::get<Ev::Value>(x.v).val);
  const auto out = [](Val r) { return Ev{Ev::Value{std::move(r)}}; };
  // Names the kind of val, so it may only be called before val is moved into coerce at the end.
  const auto refuse = [&] {
    return fail("Q123", e.loc, std::string(val.kind_word()) + " does not cast to `" + target.name() + "`");
  };
  const std::uint32_t int_width = to_integer ? (ti ? ti->width : tu->width).value_or(64) : 0;
  const auto integer = [&](i128 n) -> R<Ev> {
    KIV_TRY(Val r, coerce(value::int_val(n), target, "the cast", e.loc));
    return out(std::move(r));
  };

  if (const auto* i = std::get_if<v::Int>(&val.kind)) {
    if (to_integer) return out(value::int_val(low_bits(i->value, int_width, ti != nullptr)));
    // Takes the low bits without a range check: 5 cast to `bit[2]` leaves 1, 0, lowest first,
    // where coerce would refuse it.
    if (tb != nullptr) return out(Val{v::Bits{bits_of_number(static_cast<u128>(i->value), tb->width.value_or(1), 127)}});
  } else if (const auto* f = std::get_if<v::Float>(&val.kind)) {
    if (to_integer) {
      // The bound lies below 2^64, so the conversion to 128 bits is defined; the exact range of
      // the target is checked afterwards. Truncation goes toward zero, −2.7 to −2.
      if (!std::isfinite(f->value) || std::fabs(f->value) >= 1.8e19) return refuse();
      return integer(static_cast<i128>(std::trunc(f->value)));
    }
    if (to_bool) return out(value::bool_val(f->value != 0.0));
    if (tb != nullptr && !tb->width) return refuse();
  } else if (const auto* a = std::get_if<v::Angle>(&val.kind)) {
    if (to_integer) {
      // Without a width there is no step count to hand out. With one the cast gives that count,
      // not radians: π in an `angle[4]` gives 8.
      if (!a->width) return refuse();
      return integer(static_cast<i128>(a->k));
    }
    if (to_bool) return out(value::bool_val(a->radians != 0.0));
    if (tb != nullptr && a->width && tb->width == a->width) return out(Val{v::Bits{bits_of_number(a->k, *a->width, 64)}});
  } else if (const auto* bits = std::get_if<v::Bits>(&val.kind)) {
    const std::size_t len = bits->bits.size();
    if (to_integer) {
      if (len > kIntegerBits) return fail("Q123", e.loc, "too many bits to cast to an integer");
      i128 n = bits_number(bits->bits);
      // The top bit is a sign only if the integer has no written width or exactly as many bits as
      // given: "111" cast to `int[3]` is 7 − 8 = −1, but cast to `int[4]` it is 7.
      const bool sign = ti != nullptr && (!ti->width || *ti->width == len);
      if (sign && len > 0 && bits->bits.back() != 0) n -= static_cast<i128>(1) << len;
      return integer(n);
    }
    if (const auto* ta = std::get_if<Ty::Angle>(&target.kind); ta && ta->width && *ta->width == len) {
      const auto count = static_cast<std::uint64_t>(bits_number(bits->bits));
      // With equal widths the bits are the step count itself: "1000" as `angle[4]` is 8 of 16
      // steps, or π.
      return out(Val{v::Angle{ta->width, count, static_cast<double>(count) / std::ldexp(1.0, static_cast<int>(len)) * kTwoPi}});
    }
    if (std::holds_alternative<Ty::Float>(target.kind)) return refuse();
  }
  // What is left follows the implicit rules, and messages call the target "the cast", there being
  // no variable to name.
  KIV_TRY(Val r, coerce(std::move(val), target, "the cast", e.loc));
  return out(std::move(r));
}

}  // namespace kiv_zuverur::qasm::elab
