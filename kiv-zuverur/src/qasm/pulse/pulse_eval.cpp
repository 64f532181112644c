// Calibration values: expressions evaluated with the reader's own value
// model, typed declarations, global names and durations as whole samples.
#include <algorithm>
#include <cmath>

#include "qasm/read/parser.hpp"
#include "qasm/pulse/pulse_lower.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::pulse {

namespace values {

// Doubles hold each whole number up to 2^53; 9007199254740993 would already round to
// 9007199254740992. The wide type lets a literal be compared before it is turned into a double.
constexpr unsigned __int128 kMostExactWhole = static_cast<unsigned __int128>(1) << 53;
// A duration is a whole number of samples within this share of its size (or
// of 1 sample for a short one).
constexpr double kWholeSamplesShare = 1e-9;

struct Constant {
  std::string_view name;
  double value;
};
// Each spelling is an entry of its own, so a lookup is a plain comparison of text. A name added
// here also becomes one that declare_global refuses.
constexpr Constant kBuiltIns[] = {
    {"pi", 3.141592653589793},     {"π", 3.141592653589793},      {"tau", 6.283185307179586},
    {"τ", 6.283185307179586},      {"euler", 2.718281828459045},  {"ℇ", 2.718281828459045},
};

std::optional<double> built_in(std::string_view name) {
  for (const Constant& c : kBuiltIns) {
    if (c.name == name) return c.value;
  }
  return std::nullopt;
}

// Nanoseconds per unit of a duration literal; dt is handled apart.
double nanoseconds_per(lex::TimeUnit unit) {
  switch (unit) {
    case lex::TimeUnit::Ns: return 1.0;
    case lex::TimeUnit::Us: return 1000.0;
    case lex::TimeUnit::Ms: return 1000000.0;
    case lex::TimeUnit::S: return 1000000000.0;
    case lex::TimeUnit::Dt: return 1.0;
  }
  return 1.0;
}

bool numeric(const V& v) { return v.is(V::Kind::Number) || v.is(V::Kind::Complex); }

diag::Result<V> division_by_zero(const Lower& lower, const ast::Loc& loc) {
  return lower.fail("Q113", loc, "division by zero");
}

}  // namespace values

// The article is part of the phrase, so callers can put it straight into a sentence such as "a
// float is declared with a duration".
std::string_view phrase(V::Kind kind) {
  switch (kind) {
    case V::Kind::Number: return "a number";
    case V::Kind::Complex: return "a complex number";
    case V::Kind::Duration: return "a duration";
    case V::Kind::Boolean: return "a boolean";
    case V::Kind::Waveform: return "a waveform";
    case V::Kind::Frame: return "a frame";
    case V::Kind::Port: return "a port";
    case V::Kind::Bit: return "a bit";
  }
  return "a number";
}

// Infinity and NaN are not whole here, because subtracting their truncated value gives NaN, which
// does not equal 0. Negative zero is whole.
bool is_whole(double x) { return x - std::trunc(x) == 0.0; }

// Locals are searched before globals and globals before the constants, so a local named `tau`
// hides the constant. Within each list the latest entry wins.
std::optional<V> Lower::lookup(std::string_view name, const Locals& locals) const {
  for (auto it = locals.rbegin(); it != locals.rend(); ++it) {
    if (it->name == name) return it->value;
  }
  for (auto it = globals_.rbegin(); it != globals_.rend(); ++it) {
    if (it->name == name) return it->value;
  }
  if (const auto constant = values::built_in(name)) return V::number(*constant);
  return std::nullopt;
}

// Tests the expression's kind case by case and calls itself for operands, leaving the rules for
// combining two values to arith. The first refusal among the operands ends the evaluation, and a
// kind with no case reaches the refusal at the end.
diag::Result<V> Lower::eval(const ast::Expr& e, const Locals& locals) {
  namespace E = ast::E;
  if (const auto* i = std::get_if<E::Int>(&e.kind)) {
    // The check must come before the cast, which would otherwise round a larger literal without a
    // word.
    if (i->value > values::kMostExactWhole) {
      return fail("Q112", e.loc,
                  text::wide_decimal(i->value) + " is past 2^53, the largest whole number a calibration holds exactly");
    }
    return V::number(static_cast<double>(i->value));
  }
  if (const auto* w = std::get_if<E::Wide>(&e.kind)) return fail("Q002", e.loc, lex::number_fault(w->digits));
  if (const auto* f = std::get_if<E::Float>(&e.kind)) return V::number(f->value);
  if (const auto* im = std::get_if<E::Imag>(&e.kind)) return V::complex(0.0, im->value);
  if (const auto* b = std::get_if<E::Bool>(&e.kind)) return V::boolean(b->value);
  if (const auto* d = std::get_if<E::Duration>(&e.kind)) {
    // A duration is held as a count of samples, so a dt literal is taken as it stands and the
    // others are divided by dt: at 0.5 ns, `80ns` becomes 160. The count may be fractional here;
    // samples() decides later whether it is close enough to a whole one.
    if (d->unit == lex::TimeUnit::Dt) return V::duration(d->value);
    return V::duration((values::nanoseconds_per(d->unit) * d->value) / options_.dt_ns);
  }
  if (const auto* name = std::get_if<E::Ident>(&e.kind)) {
    if (auto found = lookup(name->text, locals)) return *found;
    return fail("Q102", e.loc,
                name->text +
                    " is not declared: a calibration names the ports, frames, waveforms and values its `cal` blocks "
                    "declare, and its own parameters");
  }
  if (const auto* u = std::get_if<E::Unary>(&e.kind)) {
    KIV_TRY(const V operand, eval(*u->operand, locals));
    const bool signed_kind = operand.is(V::Kind::Number) || operand.is(V::Kind::Complex) ||
                             operand.is(V::Kind::Duration);
    // Numbers and durations keep their value in `re` alone; only a complex number has an `im` to
    // turn as well. A negative duration is allowed at this point and refused when samples()
    // converts it.
    if (u->op == "-" && signed_kind) {
      V negated = operand;
      negated.re = -operand.re;
      if (operand.is(V::Kind::Complex)) negated.im = -operand.im;
      return negated;
    }
    if (u->op == "+" && signed_kind) return operand;
    if (u->op == "!" && operand.is(V::Kind::Boolean)) return V::boolean(!operand.truth);
    return fail("Q110", e.loc,
                "`" + std::string(u->op) + "` does not apply to " + std::string(phrase(operand.kind)));
  }
  if (const auto* bin = std::get_if<E::Binary>(&e.kind)) {
    KIV_TRY(const V left, eval(*bin->left, locals));
    KIV_TRY(const V right, eval(*bin->right, locals));
    return arith(bin->op, left, right, e.loc);
  }
  if (const auto* chain = std::get_if<E::Chain>(&e.kind)) {
    // Folds from the left, so `1 - 2 - 3` goes from 1 to -1 to -4. A refusal in any step is
    // reported at the location of the whole chain.
    KIV_TRY(V acc, eval(*chain->first, locals));
    for (const auto& [op, operand] : chain->rest) {
      KIV_TRY(const V right, eval(operand, locals));
      KIV_TRY(acc, arith(op, acc, right, e.loc));
    }
    return acc;
  }
  if (const auto* call = std::get_if<E::Call>(&e.kind)) return call_value(*call, e.loc, locals);
  if (const auto* cast = std::get_if<E::Cast>(&e.kind)) {
    KIV_TRY(const V operand, eval(*cast->operand, locals));
    // The casts accepted here lose nothing: a value keeps its kind, or a number gains an imaginary
    // part of 0. Casts that could drop something, such as complex to float, are refused, and so is
    // `int(3.0)`.
    const std::string_view type = cast->ty->word();
    if ((type == "float" || type == "angle") && operand.is(V::Kind::Number)) return operand;
    if (type == "complex" && operand.is(V::Kind::Number)) return V::complex(operand.re, 0.0);
    if (type == "complex" && operand.is(V::Kind::Complex)) return operand;
    if (type == "duration" && operand.is(V::Kind::Duration)) return operand;
    return fail("Q123", e.loc,
                "a cast of " + std::string(phrase(operand.kind)) + " to " + std::string(type) + " in a calibration");
  }
  if (const auto* set = std::get_if<E::Set>(&e.kind)) return sample_list(*set, e.loc, locals);
  return fail("Q455", e.loc,
              "an expression a calibration does not take: numbers, durations, names, arithmetic, sin, cos, sqrt, exp, "
              "the waveform templates and captures");
}

// Each accepted pair of kinds returns from its own branch, and a pair or operator that none takes
// falls through to the Q110 refusal at the end. A new operator therefore needs a branch before
// that line.
diag::Result<V> Lower::arith(std::string_view op, const V& l, const V& r, const ast::Loc& loc) const {
  using K = V::Kind;
  const bool numbers = l.is(K::Number) && r.is(K::Number);
  // One complex operand is enough to get here. The other may be a plain number, whose `im` is then
  // used too and has to be 0.
  const bool complexes = values::numeric(l) && values::numeric(r) && !numbers;
  const bool durations = l.is(K::Duration) && r.is(K::Duration);
  const bool additive = op == "+" || op == "-";
  if (additive && numbers) return V::number(op == "+" ? l.re + r.re : l.re - r.re);
  if (additive && complexes) {
    return V::complex(op == "+" ? l.re + r.re : l.re - r.re, op == "+" ? l.im + r.im : l.im - r.im);
  }
  // Both sides must be durations: adding a bare number to one is refused, as the number has no
  // unit.
  if (additive && durations) return V::duration(op == "+" ? l.re + r.re : l.re - r.re);
  if (op == "*") {
    if (numbers) return V::number(l.re * r.re);
    if (complexes) return V::complex(l.re * r.re - l.im * r.im, l.re * r.im + l.im * r.re);
    // A duration may be scaled from either side, but two durations have no branch, since their
    // product would not be a duration.
    if (l.is(K::Duration) && r.is(K::Number)) return V::duration(l.re * r.re);
    if (l.is(K::Number) && r.is(K::Duration)) return V::duration(l.re * r.re);
  }
  if (op == "/") {
    // Two durations give a plain ratio, so `40dt / 2dt` is 20, while `40dt / 4` stays a duration
    // of 10 samples. A number divided by a duration is not taken and ends in the Q110 refusal.
    if (numbers || (l.is(K::Duration) && (r.is(K::Number) || r.is(K::Duration)))) {
      // The comparison also holds for negative zero, so `1 / -0.0` is refused instead of giving an
      // infinity.
      if (r.re == 0.0) return values::division_by_zero(*this, loc);
      if (numbers || durations) return V::number(l.re / r.re);
      return V::duration(l.re / r.re);
    }
    if (complexes) {
      // Multiplies by the conjugate of the divisor and divides by its squared size. For `(1 + 2im)
      // / (1 - 1im)` that size is 2, the real part is (1 - 2) / 2 = -0.5 and the imaginary part is
      // (2 + 1) / 2 = 1.5.
      const double d = r.re * r.re + r.im * r.im;
      if (d == 0.0) return values::division_by_zero(*this, loc);
      return V::complex((r.re * l.re + l.im * r.im) / d, (r.re * l.im - l.re * r.im) / d);
    }
  }
  if (op == "**" && numbers) {
    // The limit keeps the loop below short and the cast to int exact. An infinite or NaN exponent
    // fails the whole-number test.
    if (!is_whole(r.re) || std::fabs(r.re) > 64.0) {
      return fail("Q455", loc, "a power in a calibration has a whole exponent of at most 64 (write sqrt for a square root)");
    }
    // Starting from 1 makes any base to the power 0 give 1, `0 ** 0` included. A negative exponent
    // multiplies the same way and then takes the reciprocal: `2 ** -2` builds 4 and returns 0.25.
    double product = 1.0;
    const int times = static_cast<int>(std::fabs(r.re));
    for (int i = 0; i < times; ++i) product *= l.re;
    if (r.re >= 0.0) return V::number(product);
    // The divisor is the finished product, so this is where `0 ** -1` is caught.
    if (product == 0.0) return values::division_by_zero(*this, loc);
    return V::number(1.0 / product);
  }
  // Comparisons take plain numbers only and are exact, without the tolerance that parameters and
  // sample counts get.
  if (numbers) {
    if (op == "<") return V::boolean(l.re < r.re);
    if (op == ">") return V::boolean(l.re > r.re);
    if (op == "<=") return V::boolean(l.re <= r.re);
    if (op == ">=") return V::boolean(l.re >= r.re);
    if (op == "==") return V::boolean(l.re == r.re);
    if (op == "!=") return V::boolean(l.re != r.re);
  }
  return fail("Q110", loc,
              "`" + std::string(op) + "` between " + std::string(phrase(l.kind)) + " and " +
                  std::string(phrase(r.kind)));
}

diag::Result<ast::Expr> Lower::expr(TokenRun tokens, const ast::Loc& at) const {
  if (tokens.empty()) return fail("Q004", at, "expected an expression");
  const std::vector<lex::Token> run(tokens.begin(), tokens.end());
  parser::Parser reader(source_, run, ast::LangVersion::Three, 0);
  KIV_TRY(parser::Sized parsed, reader.binary(0));
  // The parser stops at the first token that cannot continue the expression. Without this check `1
  // 2` would be read as 1 and the rest dropped, so the leftover token is refused at its own place.
  if (reader.pos() < run.size()) {
    const lex::Token& extra = run[reader.pos()];
    return fail("Q004", ast::Loc{extra.line, extra.column, extra.start, extra.end},
                "expected the end of the statement, not `" + lex::text(extra.kind) + "`");
  }
  return std::move(parsed.expr);
}

// Reads one expression for each piece between commas and stops at the first refusal. An empty
// piece has no token to point at, so it is refused at `at`.
diag::Result<std::vector<ast::Expr>> Lower::list(TokenRun tokens, const ast::Loc& at) const {
  std::vector<ast::Expr> exprs;
  for (const TokenRun piece : commas(tokens)) {
    KIV_TRY(ast::Expr e, expr(piece, at));
    exprs.push_back(std::move(e));
  }
  return exprs;
}

// Returns the value to store, not just a verdict, because a number declared as complex changes
// kind: 2 becomes 2 with an imaginary part of 0. The other accepted pairs come back unchanged.
diag::Result<V> Lower::typed(std::string_view type, const V& value, const ast::Loc& loc) const {
  using K = V::Kind;
  if (type == "waveform" && value.is(K::Waveform)) return value;
  if (type == "duration" && value.is(K::Duration)) return value;
  if (type == "bool" && value.is(K::Boolean)) return value;
  if ((type == "float" || type == "angle") && value.is(K::Number)) return value;
  if (type == "complex" && value.is(K::Number)) return V::complex(value.re, 0.0);
  if (type == "complex" && value.is(K::Complex)) return value;
  if ((type == "int" || type == "uint") && value.is(K::Number)) {
    // Written as "not below 0" so that a negative zero passes as a uint, while -1 does not.
    // Infinity is already stopped by is_whole.
    const bool fits = is_whole(value.re) && (type == "int" || !(value.re < 0.0));
    if (fits) return value;
    return fail("Q112", loc,
                "an " + std::string(type) + " is a whole number" + (type == "uint" ? " from 0" : "") + ", not " +
                    text::display(value.re));
  }
  return fail(type == "waveform" ? "Q456" : "Q110", loc,
              "a " + std::string(type) + " is declared with " + std::string(phrase(value.kind)));
}

// A name already in use is reported before a built-in one. Unlike a local, a global may not hide a
// constant or take the name of a physical qubit.
diag::Result<Unit> Lower::declare_global(const std::string& name, const V& value, const ast::Loc& loc) {
  const bool taken = std::any_of(globals_.begin(), globals_.end(), [&](const Named& g) { return g.name == name; });
  if (taken || register_named(name) != nullptr) return fail("Q101", loc, name + " is declared twice");
  if (values::built_in(name) || is_physical(name)) return fail("Q106", loc, name + " is a built-in name");
  globals_.push_back(Named{name, value});
  return Unit{};
}

diag::Result<std::uint64_t> Lower::samples(const V& value, std::string_view what, const ast::Loc& loc) const {
  const std::string subject(what);
  // A bare number gets its own refusal ahead of the other kinds, because the likely cure is to add
  // a unit.
  if (value.is(V::Kind::Number)) {
    return fail("Q406", loc, subject + " is a duration: give it a unit (`160dt`, `80ns`)");
  }
  if (!value.is(V::Kind::Duration)) {
    return fail("Q110", loc, subject + " is a duration, not " + std::string(phrase(value.kind)));
  }
  const double x = value.re;
  // The finite test is needed beside the sign test: NaN is not below 0 and would pass that one
  // alone. Negative zero passes both and becomes 0.
  if (x < 0.0 || !std::isfinite(x)) {
    return fail("Q458", loc, subject + " is " + text::display(x) + " samples; a duration is 0 or more");
  }
  const double r = std::round(x);
  // Dividing nanoseconds by dt can leave a tiny error, which the slack absorbs. A value of
  // 100.0000000001 is off by 1e-10 where 1e-7 is allowed and becomes 100; 20.6 is off by 0.4 and
  // is refused.
  if (std::fabs(x - r) > std::max(x, 1.0) * values::kWholeSamplesShare) {
    return fail("Q458", loc,
                subject + " is " + text::display(x) + " samples at dt = " + text::display(options_.dt_ns) +
                    " ns: a duration in a calibration is a whole number of samples (write it in dt)");
  }
  // The limit is tested while the count is still a double, since converting one too large for the
  // integer type would be undefined.
  if (r > static_cast<double>(kMostSamplesPerFrame)) {
    return fail("Q458", loc,
                subject + " is " + text::display(r) + " samples; a schedule holds at most " +
                    std::to_string(kMostSamplesPerFrame));
  }
  return static_cast<std::uint64_t>(r);
}

}  // namespace kiv_zuverur::qasm::pulse
