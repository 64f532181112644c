// One binary operator on two values known on reading: the single home of the
// reader's arithmetic, comparison and bitwise rules. Integers are computed
// in 128 bits and held to the union of the 64-bit signed and unsigned ranges.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace v = value::v;
using value::i128;
using value::u128;

// Bounds for results, not for intermediate steps: -2^63 up to 2^64 - 1. Thus 2^63 is accepted
// although no signed 64-bit integer holds it.
constexpr i128 kLowest = -(static_cast<i128>(1) << 63);
constexpr i128 kHighest = (static_cast<i128>(1) << 64) - 1;

// Integer, bool, or bits short enough to read as an unsigned number.
std::optional<i128> int_like(const Val& x) {
  if (const auto* i = std::get_if<v::Int>(&x.kind)) return i->value;
  if (const auto* b = std::get_if<v::Bool>(&x.kind)) return b->value ? 1 : 0;
  if (const auto* bits = std::get_if<v::Bits>(&x.kind)) {
    // A longer string is not a number at all. The limit also keeps the sum below within 128 bits.
    if (bits->bits.size() > kIntegerBits) return std::nullopt;
    i128 n = 0;
    // Element 0 is the least significant bit, so the loop runs from the far end: "110" is stored
    // as 0, 1, 1 and builds 1, 3, 6.
    for (std::size_t i = bits->bits.size(); i-- > 0;) n = n * 2 + (bits->bits[i] != 0 ? 1 : 0);
    return n;
  }
  return std::nullopt;
}

// Integer-like in the sense that decides what `^` means: bits of any length.
bool int_like_any(const Val& x) {
  // Length is ignored so that `^` on two long bit strings still means exclusive or; `int_like`
  // would give nothing for them and send them to the rules for real numbers.
  return std::holds_alternative<v::Int>(x.kind) || std::holds_alternative<v::Bool>(x.kind) ||
         std::holds_alternative<v::Bits>(x.kind);
}

std::optional<v::Complex> complex_of(const Val& x) {
  if (const auto* c = std::get_if<v::Complex>(&x.kind)) return *c;
  // Integers, floats, angles and booleans get a zero imaginary part. Bits have no real value, so
  // combining them with a complex number is refused.
  if (auto r = real_value(x)) return v::Complex{*r, 0.0};
  return std::nullopt;
}

bool in_range(i128 n) { return n >= kLowest && n <= kHighest; }

std::uint64_t mask_of(std::uint32_t width) {
  // Shifting a 64-bit number by 64 is undefined, so the full width is handled apart. A width of 3
  // gives 7.
  return width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
}

Val angle_of(std::uint32_t width, std::uint64_t k) {
  // The count wraps at one full turn: at width 3, a count of 9 becomes 1, an eighth of a turn.
  // Callers may pass sums and products already wrapped at 64 bits, because 2^width divides 2^64
  // and the masked bits are unaffected. The radians are derived from the masked count so that the
  // two agree.
  k &= mask_of(width);
  return Val{v::Angle{width, k, static_cast<double>(k) / std::ldexp(1.0, static_cast<int>(width)) * kTwoPi}};
}

}  // namespace

bool is_comparison(std::string_view op) {
  return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

namespace {

// `op` must be one of the comparisons, since whatever is not matched is taken as `>=`. For
// doubles, a NaN on either side makes every operator false except `!=`.
template <typename T>
bool compare(std::string_view op, const T& a, const T& b) {
  if (op == "==") return a == b;
  if (op == "!=") return !(a == b);
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  return a >= b;
}

v::Complex mul(v::Complex a, v::Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

}  // namespace

// The number behind a value that can take part in real arithmetic, an angle counting by its
// radians. Bits, complex numbers and other kinds give nothing. Large integers are rounded to the
// nearest double, so exact integer rules must be tried first.
std::optional<double> real_value(const Val& x) {
  if (const auto* i = std::get_if<v::Int>(&x.kind)) return static_cast<double>(i->value);
  if (const auto* f = std::get_if<v::Float>(&x.kind)) return f->value;
  if (const auto* a = std::get_if<v::Angle>(&x.kind)) return a->radians;
  if (const auto* b = std::get_if<v::Bool>(&x.kind)) return b->value ? 1.0 : 0.0;
  return std::nullopt;
}

// Nonzero is true, NaN included, and bits are true when one of them is set, whatever their length.
// An empty string of bits is false. A kind without truth, such as a complex number, gives nothing,
// and the caller words the refusal.
std::optional<bool> truth(const Val& x) {
  if (const auto* i = std::get_if<v::Int>(&x.kind)) return i->value != 0;
  if (const auto* f = std::get_if<v::Float>(&x.kind)) return f->value != 0.0;
  if (const auto* a = std::get_if<v::Angle>(&x.kind)) return a->radians != 0.0;
  if (const auto* b = std::get_if<v::Bool>(&x.kind)) return b->value;
  if (const auto* bits = std::get_if<v::Bits>(&x.kind)) {
    for (std::uint8_t bit : bits->bits) {
      if (bit != 0) return true;
    }
    return false;
  }
  return std::nullopt;
}

// The order of the branches is part of the rules, because one value can fit several: short bits
// also read as integers, and integers, booleans and angles also read as reals. The narrower
// meaning is tried first, which keeps bit lengths, angle widths and exact integers. Besides its
// result, a call can add a note or set `remainder_seen` on the elaborator.
R<Val> Elab::binop(std::string_view op, const Val& left, Val right, const ast::Loc& at) {
  const std::string l_word(left.kind_word());
  const std::string r_word(right.kind_word());
  const auto op_text = [&] { return "`" + std::string(op) + "`"; };

  if (std::holds_alternative<v::Duration>(left.kind) || std::holds_alternative<v::Duration>(right.kind)) {
    return duration_op(op, left, right, at);
  }

  // `^` is a power in OpenQASM 2 and exclusive or in OpenQASM 3; with no
  // version stated, only the reading that cannot be wrong is taken.
  if (op == "^") {
    const auto v_two = static_cast<std::uint8_t>(ast::LangVersion::Two);
    const auto v_three = static_cast<std::uint8_t>(ast::LangVersion::Three);
    if (int_like_any(left) && int_like_any(right)) {
      if (version == v_two) return binop("**", left, std::move(right), at);
      // Only version 3 goes on from here, to exclusive or on bits or integers further down.
      // Unstated, `2 ^ 3` could be 8 or 1, so it is refused.
      if (version != v_three) {
        return fail("Q119", at,
                    "in an integer expression, write `**` for a power (`^` is a power in OpenQASM 2 and exclusive or "
                    "in OpenQASM 3)");
      }
    } else {
      if (version == v_three) {
        return fail("Q119", at,
                    "OpenQASM 3 reads `^` as exclusive or, which real numbers do not have; write `**` for a power");
      }
      // Real numbers have no exclusive or, so a power is the one possible reading and a note is
      // enough. The inner call uses `**` and so does not come back here.
      if (version != v_two) note("Q120", at, "`^` read as a power, as OpenQASM 2 reads it; OpenQASM 3 writes `**`");
      return binop("**", left, std::move(right), at);
    }
  }

  const auto* lbits = std::get_if<v::Bits>(&left.kind);
  const auto* rbits = std::get_if<v::Bits>(&right.kind);
  const std::optional<i128> li = int_like(left);
  const std::optional<i128> ri = int_like(right);

  if (is_comparison(op)) {
    // Two bit strings are equal only with the same length: "10" and "010" differ although both
    // read as 2. Comparing the outcome with `op == "=="` turns it round for `!=`.
    if (lbits != nullptr && rbits != nullptr && (op == "==" || op == "!=")) {
      return value::bool_val((lbits->bits == rbits->bits) == (op == "=="));
    }
    // Integers are compared exactly before doubles are tried; as doubles, 2^63 and 2^63 + 1 would
    // be equal.
    if (li && ri) return value::bool_val(compare(op, *li, *ri));
    const auto real_or_flat = [](const Val& x) -> std::optional<double> {
      if (const auto* c = std::get_if<v::Complex>(&x.kind)) {
        // A complex number on the real axis compares as a real, so 1 + 0i is less than 2.
        if (c->im == 0.0) return c->re;
        return std::nullopt;
      }
      return real_value(x);
    };
    const auto lr = real_or_flat(left);
    const auto rr = real_or_flat(right);
    if (lr && rr) return value::bool_val(compare(op, *lr, *rr));
    const auto* lc = std::get_if<v::Complex>(&left.kind);
    const auto* rc = std::get_if<v::Complex>(&right.kind);
    // Here at least one of the two has an imaginary part, so they can be equal or not but have no
    // order.
    if (lc != nullptr && rc != nullptr && (op == "==" || op == "!=")) {
      return value::bool_val((lc->re == rc->re && lc->im == rc->im) == (op == "=="));
    }
    return fail("Q110", at, l_word + " and " + r_word + " do not compare");
  }

  if (lbits != nullptr && rbits != nullptr && (op == "&" || op == "|" || op == "^")) {
    const std::size_t n = lbits->bits.size();
    // Nothing is padded: strings of different length are refused. A string combined with an
    // integer does not enter here and is treated as a number below.
    if (rbits->bits.size() != n) {
      return fail("Q110", at,
                  "bits of " + std::to_string(n) + " and " + std::to_string(rbits->bits.size()) + " combined");
    }
    v::Bits out;
    out.bits.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const bool a = lbits->bits[i] != 0;
      const bool b = rbits->bits[i] != 0;
      out.bits[i] = static_cast<std::uint8_t>(op == "&" ? (a && b) : op == "|" ? (a || b) : (a != b));
    }
    return Val{std::move(out)};
  }

  if (lbits != nullptr && (op == "<<" || op == ">>")) {
    // The string keeps its length: bits pushed past an end are lost and zeros enter at the other,
    // so "1011" << 1 is "0110". The amount may be a whole float, and a negative one shifts the
    // other way.
    if (const std::optional<i128> s = right.integer()) {
      const std::size_t n = lbits->bits.size();
      v::Bits out;
      out.bits.assign(n, 0);
      for (std::size_t i = 0; i < n; ++i) {
        i128 from = 0;
        // Each result bit looks up the place it comes from. With an amount near the 128-bit limits
        // that place may not be representable; it then lies outside the string and the bit stays
        // zero.
        const bool over = op == "<<" ? __builtin_sub_overflow(static_cast<i128>(i), *s, &from)
                                     : __builtin_add_overflow(static_cast<i128>(i), *s, &from);
        if (!over && from >= 0 && from < static_cast<i128>(n)) out.bits[i] = lbits->bits[static_cast<std::size_t>(from)];
      }
      return Val{std::move(out)};
    }
  }

  if (std::holds_alternative<v::Complex>(left.kind) || std::holds_alternative<v::Complex>(right.kind)) {
    const auto a = complex_of(left);
    const auto b = complex_of(right);
    if (!a || !b) return fail("Q110", at, l_word + " and " + r_word + " do not combine");
    if (op == "+") return Val{v::Complex{a->re + b->re, a->im + b->im}};
    if (op == "-") return Val{v::Complex{a->re - b->re, a->im - b->im}};
    if (op == "*") return Val{mul(*a, *b)};
    if (op == "/") {
      // Multiplies through by the conjugate of the divisor, whose squared size is `d`: 1 / i has d
      // = 1 and gives -i.
      const double d = b->re * b->re + b->im * b->im;
      return Val{v::Complex{(a->re * b->re + a->im * b->im) / d, (a->im * b->re - a->re * b->im) / d}};
    }
    // The limit bounds the loop below and keeps the cast to `int` defined; a NaN exponent fails
    // the comparison and is refused.
    if (op == "**" && b->im == 0.0 && std::abs(b->re) <= 1024.0 && std::trunc(b->re) == b->re) {
      const int e = static_cast<int>(b->re);
      v::Complex w{1.0, 0.0};
      for (int i = 0; i < (e < 0 ? -e : e); ++i) w = mul(w, *a);
      // A negative power is the reciprocal of the positive one: for (2i) ** -1, w is 2i and m is
      // 4, giving -0.5i.
      if (e < 0) {
        const double m = w.re * w.re + w.im * w.im;
        w = v::Complex{w.re / m, -w.im / m};
      }
      return Val{w};
    }
    return fail("Q110", at, op_text() + " on complex numbers is not held");
  }

  const auto* la = std::get_if<v::Angle>(&left.kind);
  const auto* ra = std::get_if<v::Angle>(&right.kind);
  if (la != nullptr && ra != nullptr && (op == "+" || op == "-")) {
    // Equal widths stay exact: at width 3, counts 7 + 2 wrap to 1, and 2 - 7 wraps to 3. Otherwise
    // the radians are combined, and the result has no width and does not wrap.
    if (la->width && ra->width && *la->width == *ra->width) {
      return angle_of(*la->width, op == "+" ? la->k + ra->k : la->k - ra->k);
    }
    return Val{v::Angle{std::nullopt, 0, op == "+" ? la->radians + ra->radians : la->radians - ra->radians}};
  }
  if (la != nullptr && ra != nullptr && op == "/") {
    if (la->width && ra->width) {
      // Both counts are brought to the wider width before dividing. For 5 at width 3 and 3 at
      // width 4, 5 becomes 10, and 10 / 3 gives the whole number 3.
      const std::uint32_t m = std::max(*la->width, *ra->width);
      // A count below 2^w scaled by 2^(m − w) stays below 2^m ≤ 2^64.
      const std::uint64_t a = la->k << (m - *la->width);
      const std::uint64_t b = ra->k << (m - *ra->width);
      if (b == 0) return fail("Q113", at, "division by an angle of zero");
      return value::int_val(static_cast<i128>(a / b));
    }
    return value::float_val(la->radians / ra->radians);
  }
  {
    // Picks the angle and its integer partner, on either side for `*` but only with the angle on
    // the left for `/`. An integer divided by an angle goes on to the real rules. Whenever `angle`
    // is set, `n` holds a value.
    const v::Angle* angle = la != nullptr && ri ? la : ra != nullptr && li && op == "*" ? ra : nullptr;
    const std::optional<i128> n = la != nullptr ? ri : li;
    if (angle != nullptr && (op == "*" || op == "/")) {
      const auto low = static_cast<std::uint64_t>(static_cast<u128>(*n));
      if (op == "*") {
        // The low 64 bits are enough for a product taken modulo 2^width, also for a negative
        // factor: at width 4, 3 * -1 gives 13.
        if (angle->width) return angle_of(*angle->width, angle->k * low);
        return Val{v::Angle{std::nullopt, 0, angle->radians * static_cast<double>(*n)}};
      }
      if (*n == 0) return fail("Q113", at, "division by zero");
      // A divisor whose low 64 bits are zero is at least 2^64 in size, so
      // the count (below 2^64) divides to nothing.
      if (angle->width) return angle_of(*angle->width, low == 0 ? 0 : angle->k / low);
      return Val{v::Angle{std::nullopt, 0, angle->radians / static_cast<double>(*n)}};
    }
  }

  // Booleans and short bits count as integers from here on, and the result is a plain integer:
  // true + true is 2.
  if (li && ri) {
    const i128 a = *li;
    const i128 b = *ri;
    const auto overflow = [&] { return fail("Q112", at, "an integer expression overflows"); };
    i128 out = 0;
    if (op == "+" || op == "-" || op == "*") {
      const bool over = op == "+"   ? __builtin_add_overflow(a, b, &out)
                        : op == "-" ? __builtin_sub_overflow(a, b, &out)
                                    : __builtin_mul_overflow(a, b, &out);
      // Both tests are needed: 2^100 * 2^100 does not fit 128 bits, while 2^64 - 1 + 1 fits but
      // lies above the range.
      if (over || !in_range(out)) return overflow();
      return value::int_val(out);
    }
    if (op == "/" || op == "%") {
      if (b == 0) return fail("Q113", at, "division by zero");
      // The one quotient with no 128-bit result; its dividend can only come
      // from bitwise operators, which leave the range unchecked.
      if (b == -1 && a == std::numeric_limits<i128>::min()) {
        // The remainder is zero by arithmetic, but C++ leaves `%` undefined when the quotient does
        // not fit.
        if (op == "%") return value::int_val(0);
        return overflow();
      }
      // Rounds towards zero, with the sign of the dividend on the remainder: -7 / 2 is -3 and -7 %
      // 2 is -1.
      if (op == "%") return value::int_val(a % b);
      const i128 q = a / b;
      // Records on the elaborator that an integer division dropped something. It is only ever set
      // here, so it covers all divisions made so far.
      if (q * b != a) remainder_seen = true;
      return value::int_val(q);
    }
    if (op == "**") {
      // A negative exponent gives a float even where the result is whole.
      if (b < 0) return value::float_val(value::powf(static_cast<double>(a), static_cast<double>(b)));
      if (b >= (static_cast<i128>(1) << 32)) {
        return fail("Q112", at,
                    value::decimal(a) + " ** " + value::decimal(b) + ": the exponent is not a small non-negative integer");
      }
      i128 result = 1;
      i128 base = a;
      auto e = static_cast<std::uint64_t>(b);
      // The base is squared only while bits of the exponent remain, so an
      // overflowing square always means an overflowing result.
      while (e != 0) {
        // Repeated squaring, at most 32 rounds. For 3 ** 5, the result takes 3, the base goes to 9
        // and 81, and the last bit gives 3 * 81 = 243.
        if ((e & 1) != 0 && __builtin_mul_overflow(result, base, &result)) return overflow();
        e >>= 1;
        if (e != 0 && __builtin_mul_overflow(base, base, &base)) return overflow();
      }
      if (!in_range(result)) return overflow();
      return value::int_val(result);
    }
    if (op == "<<") {
      if (b < 0 || b > 63) return overflow();
      // Multiplying by the power of two reports lost high bits, which a plain shift would drop
      // silently.
      if (__builtin_mul_overflow(a, static_cast<i128>(1) << static_cast<int>(b), &out) || !in_range(out)) {
        return overflow();
      }
      return value::int_val(out);
    }
    if (op == ">>") {
      if (b < 0 || b > 127) return overflow();
      // Keeps the sign and rounds down, unlike `/`: -7 >> 1 is -4.
      return value::int_val(a >> static_cast<int>(b));
    }
    // The results of these three are not held to the range: -1 ^ (2^64 - 1) is -2^64, below the
    // lowest bound, and can be the operand of a later operator.
    if (op == "&") return value::int_val(a & b);
    if (op == "|") return value::int_val(a | b);
    if (op == "^") return value::int_val(a ^ b);
    return fail("Q110", at, op_text() + " does not apply to integers");
  }

  // At least one operand is not an integer here. An angle enters by its radians and the result is
  // a plain float; dividing by zero follows floating point and is not refused.
  const auto lr = real_value(left);
  const auto rr = real_value(right);
  if (lr && rr) {
    if (op == "+") return value::float_val(*lr + *rr);
    if (op == "-") return value::float_val(*lr - *rr);
    if (op == "*") return value::float_val(*lr * *rr);
    if (op == "/") return value::float_val(*lr / *rr);
    if (op == "**") return value::float_val(value::powf(*lr, *rr));
    if (op == "%") return fail("Q110", at, "`%` takes integers; write `mod(x, y)` for real numbers");
    return fail("Q110", at, op_text() + " does not apply to real numbers");
  }

  return fail("Q110", at, op_text() + " does not combine " + l_word + " and " + r_word);
}

}  // namespace kiv_zuverur::qasm::elab
