// Written types to classical types under the reader's width limits, zero
// values, and the sizes values are charged at.
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// Multiplies, but stops at the largest value instead of wrapping. The division tests for overflow
// beforehand, and `a != 0` keeps it from dividing by zero. With a = 2 and b = 2^63, the quotient
// is 2^63 - 1, which is below b, so the result is `kMaxU64`.
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) { return a != 0 && b > kMaxU64 / a ? kMaxU64 : a * b; }

// Gathers the call operators of several lambdas into one object, so `std::visit` picks the lambda
// by the alternative's type. An alternative that no lambda accepts fails to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

// An absent size gives an empty optional, not an error and not a default, so callers can tell
// `int` from `int[32]`.
R<std::optional<std::uint32_t>> Elab::width(const ast::Box<ast::Expr>& size, std::string_view word,
                                            std::uint32_t largest) {
  if (!size) return std::optional<std::uint32_t>{};
  KIV_CHECK(check_constant(*size, "a width"));
  KIV_TRY(const i128 w, int_of(*size));
  // The range is tested on the 128-bit number, before the cast. Narrowed first, 2^32 + 1 would
  // turn into 1 and pass.
  if (w < 1 || w > largest) {
    return fail("Q122", size->loc,
                std::string(word) + "[" + value::decimal(w) + "]: the reader holds widths 1 to " +
                    std::to_string(largest));
  }
  return std::optional<std::uint32_t>{static_cast<std::uint32_t>(w)};
}

namespace {

// Floats are held at 16, 32 or 64 bits only.
Done float_width(const Elab& el, const std::optional<std::uint32_t>& w, const ast::Box<ast::Expr>& size) {
  // `width` has already capped the number at 128, so this refuses what lies between, such as
  // `float[80]`. `size` may be dereferenced because `w` is set only when a size was written.
  if (w && *w != 16 && *w != 32 && *w != 64) {
    return el.fail("Q122", size->loc,
                   "float[" + std::to_string(*w) + "]: the reader holds float[16], float[32] and float[64]");
  }
  return Unit{};
}

}  // namespace

Diagnostic Elab::complex_parts(const ast::Loc& part) const {
  return fail("Q110", part, "a complex number's parts are floats: `complex[float[64]]`");
}

// Tries the kinds one after another and returns at the first match. Array comes last and is
// fetched with `std::get`, which throws if the type holds some other kind.
R<Ty> Elab::ty(const ast::Type& written) {
  using T = ast::Type;
  if (const auto* t = std::get_if<T::Bit>(&written.kind)) {
    KIV_TRY(const auto w, width(t->size, "bit", 1'048'576));
    return Ty{Ty::Bit{w}};
  }
  if (const auto* t = std::get_if<T::Int>(&written.kind)) {
    KIV_TRY(const auto w, width(t->size, "int", 64));
    return Ty{Ty::Int{w}};
  }
  if (const auto* t = std::get_if<T::Uint>(&written.kind)) {
    KIV_TRY(const auto w, width(t->size, "uint", 64));
    return Ty{Ty::Uint{w}};
  }
  if (const auto* t = std::get_if<T::Float>(&written.kind)) {
    KIV_TRY(const auto w, width(t->size, "float", 128));
    KIV_CHECK(float_width(*this, w, t->size));
    return Ty{Ty::Float{w}};
  }
  if (const auto* t = std::get_if<T::Angle>(&written.kind)) {
    KIV_TRY(const auto w, width(t->size, "angle", 64));
    return Ty{Ty::Angle{w}};
  }
  if (std::holds_alternative<T::Bool>(written.kind)) return Ty{Ty::Bool{}};
  if (std::holds_alternative<T::Duration>(written.kind)) return Ty{Ty::Duration{}};
  if (std::holds_alternative<T::Stretch>(written.kind)) return Ty{Ty::Stretch{}};
  if (const auto* t = std::get_if<T::Complex>(&written.kind)) {
    if (!t->inner) return Ty{Ty::Complex{}};
    const auto* inner = std::get_if<T::Float>(&t->inner->kind);
    if (!inner) return complex_parts(t->inner_loc);
    KIV_TRY(const auto w, width(inner->size, "float", 128));
    KIV_CHECK(float_width(*this, w, inner->size));
    return Ty{Ty::Complex{w}};
  }
  const auto& a = std::get<T::Array>(written.kind);
  KIV_TRY(Ty element, ty(*a.element));
  std::vector<std::size_t> dims;
  std::uint64_t count = 1;
  for (const ast::Expr& d : a.dims) {
    KIV_CHECK(check_constant(d, "an array's size"));
    KIV_TRY(const std::size_t n, size(d));
    dims.push_back(n);
    // Saturation keeps a huge product from wrapping to a small count that would pass the limit
    // below. An element of `bit[8]` with sizes 2 and 3 counts 6 here and 48 after its width is
    // multiplied in.
    count = sat_mul(count, n);
  }
  if (const auto* b = std::get_if<Ty::Bit>(&element.kind); b && b->width) count = sat_mul(count, *b->width);
  constexpr auto kMaxU32 = std::numeric_limits<std::uint32_t>::max();
  // `bit_limit` is enforced here once any one of these limits differs from its maximum. Lowering
  // just `step_limit` thus also refuses arrays above the default `bit_limit`.
  const bool limited = step_limit != kMaxU64 || extern_bit_limit != kMaxU64 || work_limit != kMaxU64 ||
                       qubit_limit != kMaxU32 || bit_limit != kMaxU32;
  if (limited && count > bit_limit) {
    return Diagnostic("an array of " + std::to_string(count) + " elements and bits; the program is held to " +
                          std::to_string(bit_limit),
                      "Q323");
  }
  KIV_CHECK(add_work(count));
  return Ty{Ty::Array{std::make_shared<const Ty>(std::move(element)), std::move(dims)}};
}

// A scalar is charged 32, a bit register 32 plus one per bit, and an array 32 plus its items.
// `bit[8]` costs 40, so an array of two of them costs 32 + 40 + 40 = 112.
std::uint64_t Elab::size_of(const Val& v) const {
  if (const auto* b = std::get_if<value::v::Bits>(&v.kind)) return sat_add(32, b->bits.size());
  const auto* a = std::get_if<value::v::Array>(&v.kind);
  if (!a) return 32;
  // This must come before `front()`, which is undefined on an empty vector.
  if (a->items.empty()) return 32;
  // The first item's kind stands for all of them. Scalars cost 32 apiece, so one product replaces
  // the walk: three integers cost 32 + 96 = 128.
  const auto& first = a->items.front().kind;
  if (std::holds_alternative<value::v::Bits>(first) || std::holds_alternative<value::v::Array>(first)) {
    std::uint64_t total = 32;
    for (const Val& item : a->items) total = sat_add(total, size_of(item));
    return total;
  }
  return sat_add(32, sat_mul(32, a->items.size()));
}

// Works from the type alone, so a size can be known before any value is built. The flag is false
// when the size does not fit 64 bits, and the number is then `kMaxU64`.
std::pair<bool, std::uint64_t> Elab::value_size(const Ty& t) const {
  if (const auto* b = std::get_if<Ty::Bit>(&t.kind)) return {true, 32 + std::uint64_t{b->width.value_or(1)}};
  const auto* a = std::get_if<Ty::Array>(&t.kind);
  if (!a) return {true, 32};
  auto [fits, s] = value_size(*a->element);
  for (std::size_t d : a->dims) {
    if (!fits) break;
    // Tests beforehand that `s * d + 32` fits; the check on `d` avoids a division by zero. A
    // dimension of 0 leaves just the 32.
    if (d != 0 && s > (kMaxU64 - 32) / d) return {false, kMaxU64};
    s = s * d + 32;
  }
  return {fits, s};
}

// A stretch has no zero value, so the result is empty for it and for an array built on it.
std::optional<Val> Elab::zero(const Ty& t) const {
  using namespace value;
  return std::visit(
      Overload{
          [](const Ty::Int&) -> std::optional<Val> { return int_val(0); },
          [](const Ty::Uint&) -> std::optional<Val> { return int_val(0); },
          [](const Ty::Float&) -> std::optional<Val> { return float_val(0.0); },
          [](const Ty::Angle& a) -> std::optional<Val> { return Val{v::Angle{a.width, 0, 0.0}}; },
          [](const Ty::Bool&) -> std::optional<Val> { return bool_val(false); },
          [](const Ty::Bit& b) -> std::optional<Val> {
            return Val{v::Bits{std::vector<std::uint8_t>(b.width.value_or(1), 0)}};
          },
          [](const Ty::Complex&) -> std::optional<Val> { return Val{v::Complex{0.0, 0.0}}; },
          [](const Ty::Duration&) -> std::optional<Val> { return Val{v::Duration{qasm::Duration{}}}; },
          [](const Ty::Stretch&) -> std::optional<Val> { return std::nullopt; },
          [this](const Ty::Array& a) -> std::optional<Val> {
            std::optional<Val> built = zero(*a.element);
            if (!built) return std::nullopt;
            // Wraps from the last dimension outwards: for sizes 2 and 3 it first makes an array of
            // three zeros, then an array holding two of those. `i-- > 0` lets the unsigned index
            // stop after 0.
            for (std::size_t i = a.dims.size(); i-- > 0;) {
              built = Val{v::Array{std::vector<Val>(a.dims[i], *built)}};
            }
            return built;
          },
      },
      t.kind);
}

}  // namespace kiv_zuverur::qasm::elab
