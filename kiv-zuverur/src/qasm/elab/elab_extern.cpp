// Extern calls, in the mode that takes them: a reader cannot run an extern's
// body, so it checks the call against the declaration, turns every argument
// into bits, marks the call's place in the step list and records it; the
// bits the call writes are from then on decided at run time, like measured
// bits.
#include <cmath>
#include <string>
#include <utility>

#include "qasm/elab/elab.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace v = value::v;

constexpr std::uint8_t kIntArg = 2;
constexpr std::uint8_t kAngleArg = 3;

using Operand = std::pair<std::uint8_t, std::uint32_t>;

std::string any_other(std::string_view name) {
  return std::string(name) + " takes bits, or an integer or an angle known on reading";
}

std::string wrong_count(std::string_view name, std::uint32_t w, std::size_t given) {
  return std::string(name) + " takes " + std::to_string(w) + " bits here, not " + std::to_string(given);
}

std::string to_text(i128 n) {
  if (n == 0) return "0";
  const bool negative = n < 0;
  u128 m = negative ? u128(0) - static_cast<u128>(n) : static_cast<u128>(n);
  std::string digits;
  while (m > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
    m /= 10;
  }
  return negative ? "-" + digits : digits;
}

// The w lowest bits of `a`, bit 0 first, as known entries.
void known_bits(std::vector<Operand>& out, u128 a, std::uint32_t w) {
  for (std::uint32_t i = 0; i < w; ++i) out.emplace_back(1, i < 128 ? static_cast<std::uint32_t>((a >> i) & 1u) : 0u);
}

// An angle as w bits of a fraction of a full turn, or nothing when it is
// not a whole number of steps of 2^-w turns.
std::optional<u128> turns(const v::Angle& angle, std::uint32_t w) {
  u128 a = 0;
  std::uint32_t width = 32;
  if (angle.width) {
    a = angle.k;
    width = *angle.width;
  } else {
    const double x = angle.radians;
    double t = std::fmod(x / kTwoPi, 1.0);
    if (t < 0) t += 1.0;
    std::optional<std::uint32_t> first;
    double r = 0;
    for (std::uint32_t i = 0; i <= 32 && !first; ++i) {
      const double y = std::ldexp(t, static_cast<int>(i));
      r = std::round(y);
      if (std::fabs(y - r) <= 1e-14 * std::ldexp(1.0, static_cast<int>(i))) first = i;
    }
    if (!first) return std::nullopt;
    a = (static_cast<u128>(static_cast<std::uint64_t>(r)) << (32 - *first)) & 0xffffffffu;
    const double e = std::fabs(t - std::ldexp(static_cast<double>(static_cast<std::uint64_t>(a)), -32));
    const double e2 = std::min(e, 1.0 - e);
    if (std::ldexp(std::fabs(x) / kTwoPi, -48) < e2) return std::nullopt;
  }
  if (w <= width) {
    const std::uint32_t drop = width - w;
    if (drop >= 128) return a == 0 ? std::optional<u128>(0) : std::nullopt;
    if ((a & ((u128(1) << drop) - 1)) != 0) return std::nullopt;
    return a >> drop;
  }
  const std::uint32_t raise = w - width;
  return raise >= 128 ? u128(0) : a << raise;
}

}  // namespace

Done Elab::callout(std::string_view name, const std::vector<ast::Expr>& args, Numbers target, const ast::Loc& at) {
  const std::string fn(name);
  std::size_t position = externs.size();
  for (std::size_t i = 0; i < externs.size() && position == externs.size(); ++i) {
    if (externs[i].name == name) position = i;
  }
  if (position == externs.size()) return fail("Q125", at, fn + " has no signature the reader can call");
  const ExternDecl decl = externs[position];
  if (args.size() != decl.args.size()) {
    return fail("Q104", at,
                fn + " takes " + std::to_string(decl.args.size()) + " arguments, not " + std::to_string(args.size()));
  }

  std::vector<Operand> operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const ast::Expr& arg = args[i];
    const auto [kind, w] = decl.args[i];
    KIV_TRY(Ev ev, this->ev(arg));
    if (const auto* bits = std::get_if<Ev::Bits>(&ev.v)) {
      if (bits->list->size() != w) return fail("Q110", arg.loc, wrong_count(fn, w, bits->list->size()));
      for (std::uint32_t bit : *bits->list) {
        if (written.contains(bit)) {
          operands.emplace_back(0, bit);
        } else {
          operands.emplace_back(1, ones.contains(bit) ? 1u : 0u);
        }
      }
      continue;
    }
    const auto* value = std::get_if<Ev::Value>(&ev.v);
    if (!value) return fail("Q125", arg.loc, any_other(fn));
    const Val& val = value->val;
    if (const auto* n = std::get_if<v::Int>(&val.kind)) {
      if (kind == kAngleArg) {
        return fail("Q110", arg.loc,
                    fn + " takes an angle here, not an integer: write it as an angle (`pi / 4`), or pass a "
                         "register's bits");
      }
      bool fits = w >= 1 && w <= 64;
      if (fits && kind == kIntArg) {
        const i128 half = i128(1) << (w - 1);
        fits = n->value >= -half && n->value <= half - 1;
      } else if (fits) {
        fits = n->value >= 0 && n->value <= (i128(1) << w) - 1;
      }
      if (!fits) {
        return fail("Q110", arg.loc,
                    to_text(n->value) + " does not fit the " + std::to_string(w) + " bits " + fn + " takes here");
      }
      known_bits(operands, static_cast<u128>(n->value), w);
      continue;
    }
    const auto* angle = std::get_if<v::Angle>(&val.kind);
    const auto* real = std::get_if<v::Float>(&val.kind);
    if (angle || real) {
      if (kind != kAngleArg) return fail("Q125", arg.loc, any_other(fn));
      const v::Angle as_angle = angle ? *angle : v::Angle{std::nullopt, 0, real->value};
      const std::optional<u128> a = turns(as_angle, w);
      if (!a) {
        return fail("Q110", arg.loc,
                    fn + " takes an angle[" + std::to_string(w) + "] here, and " + text::brief(as_angle.radians) +
                        " radians is not a whole number of 2^-" + std::to_string(w) + " turns");
      }
      known_bits(operands, *a, w);
      continue;
    }
    if (const auto* bits = std::get_if<v::Bits>(&val.kind)) {
      if (bits->bits.size() != w) return fail("Q110", arg.loc, wrong_count(fn, w, bits->bits.size()));
      for (std::uint8_t bit : bits->bits) operands.emplace_back(1, bit);
      continue;
    }
    return fail("Q125", arg.loc, any_other(fn));
  }

  std::vector<std::uint32_t> results;
  if (!target) {
    if (decl.result) {
      return fail("Q125", at, "what " + fn + " returns goes into bits: `bit[n] c = " + fn + "(...);`");
    }
  } else {
    if (!decl.result) return fail("Q110", at, fn + " returns nothing");
    if (*decl.result != target->size()) {
      return fail("Q110", at,
                  fn + " returns " + std::to_string(*decl.result) + " bits, into " + std::to_string(target->size()));
    }
    results = *target;
  }

  for (std::uint32_t bit : results) {
    if (ones.contains(bit) && cond_depth != 0) {
      return fail("Q319", at,
                  "a bit set to 1 on reading is written here only under a condition on measured bits: the runs "
                  "that skip the call would read it as 0");
    }
    ones.erase(bit);
    written.insert(bit);
  }
  needs_steps = true;
  extern_bits = sat_add(extern_bits, sat_add(operands.size(), results.size()));
  if (extern_bits > extern_bit_limit) {
    return fail("Q323", at,
                "the calls of externs take and give more than the " + std::to_string(extern_bit_limit) +
                    " bits the program is held to");
  }
  KIV_CHECK(room(1, at));
  const std::size_t index = steps.size();
  steps.emplace_back(instr::Jump{index + 1});
  callouts.push_back(Callout{std::move(operands), index, static_cast<std::uint32_t>(position), std::move(results)});
  return Unit{};
}

}  // namespace kiv_zuverur::qasm::elab
