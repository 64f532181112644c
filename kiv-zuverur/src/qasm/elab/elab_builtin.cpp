// Calls in expressions: a program's subroutines, the built-in functions
// (computed on reading with the reproducible maths, so that every angle a
// program computes has the same bits on every machine), and the refusals of
// externs, gates and unknown names.
#include <cmath>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/read.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace v = value::v;

// The built-in functions with the number of arguments each takes; `sizeof`
// takes one or two and is checked apart.
constexpr std::pair<std::string_view, std::size_t> kFunctions[] = {
    {"sin", 1},     {"cos", 1},  {"tan", 1},     {"exp", 1},  {"ln", 1},    {"log", 1},   {"sqrt", 1},
    {"arcsin", 1},  {"arccos", 1}, {"arctan", 1}, {"floor", 1}, {"ceiling", 1}, {"real", 1}, {"imag", 1},
    {"popcount", 1}, {"mod", 2}, {"pow", 2},     {"rotl", 2}, {"rotr", 2},  {"sizeof", 0},
};


Ev value_ev(Val x) { return Ev{Ev::Value{std::move(x)}}; }

// A value read as a number by function f.
R<double> number(const Elab& el, const std::string& f, const Val& x, const ast::Loc& at) {
  // A complex number passes as a real one only when its imaginary part is exactly zero; otherwise
  // the refusal names the function `f` that asked.
  if (const std::optional<double> r = real_value(x)) return *r;
  if (const auto* c = std::get_if<v::Complex>(&x.kind)) {
    if (c->im == 0.0) return c->re;
    return el.fail("Q110", at, f + " of a complex number is not held");
  }
  return el.fail("Q110", at, f + " takes a number, not " + std::string(x.kind_word()));
}

// The integer an argument reads as, without whole floats.
std::optional<i128> integer_like(const Val& x) {
  // `integer()` also accepts whole floats such as 2.0. Turning them away here keeps `mod(5.0, 2)`
  // in real arithmetic, with a float as its result.
  if (std::holds_alternative<v::Float>(x.kind)) return std::nullopt;
  return x.integer();
}

// The integer remainder of a by b, with the sign of a; b is not zero.
i128 remainder(i128 a, i128 b) {
  // Any number divided by −1 leaves nothing, and the least one has no quotient.
  if (b == -1) return 0;
  // `%` truncates toward zero, so −7 by 3 leaves −1, not 2.
  return a % b;
}

// Bits rotated s places toward the most significant end (0 ≤ s < n).
std::vector<std::uint8_t> rotated(const std::vector<std::uint8_t>& bits, std::size_t s) {
  const std::size_t n = bits.size();
  std::vector<std::uint8_t> out(n);
  // Index 0 is the least significant bit. With n = 4 and s = 1, `out[1]` takes `bits[0]` and
  // `out[0]` takes `bits[3]`. Adding n before subtracting s keeps the unsigned index from wrapping
  // below zero.
  for (std::size_t i = 0; i < n; ++i) out[i] = bits[(i + n - s) % n];
  return out;
}

// Relies on `call_ev` having matched the number of arguments to the table, so `args[1]` exists for
// the functions that take two. A name that no test below catches ends in the last line as `imag`,
// so a new table entry needs its own branch before that.
R<Ev> apply(Elab& el, const std::string& f, std::vector<Val>& args, const ast::Loc& at) {
  const Val& a = args[0];
  const auto real = [&](double x) { return value_ev(value::float_val(x)); };
  if (f == "mod") {
    const Val& b = args[1];
    const std::optional<i128> ai = integer_like(a);
    const std::optional<i128> bi = integer_like(b);
    if (ai && bi) {
      // Only the integer path refuses a zero divisor; the `%` in `remainder` would be undefined
      // for it. In the real path `mod(5.0, 0.0)` comes out as NaN.
      if (*bi == 0) return el.fail("Q113", at, "division by zero");
      return value_ev(value::int_val(remainder(*ai, *bi)));
    }
    KIV_TRY(const double x, number(el, f, a, at));
    KIV_TRY(const double y, number(el, f, b, at));
    // Truncating the quotient gives the result the sign of x, as in the integer path: −7.5 by 2
    // has the quotient −3 and leaves −1.5.
    return real(x - std::trunc(x / y) * y);
  }
  if (f == "pow") {
    KIV_TRY(Val p, el.binop("**", a, args[1], at));
    return value_ev(std::move(p));
  }
  if (f == "rotl" || f == "rotr") {
    const auto* bits = std::get_if<v::Bits>(&a.kind);
    const std::optional<i128> k = args[1].integer();
    // An empty register has to be refused before the `% n` below, which would divide by zero.
    if (bits == nullptr || bits->bits.empty() || !k) return el.fail("Q110", at, f + " takes bits and an integer");
    const auto n = static_cast<i128>(bits->bits.size());
    // Brings any count, negative ones included, into 0 to n − 1. For n = 4 and k = −1, −1 + 4
    // gives 3, and `rotr` turns that into 1 place up. The second `% n` for `rotr` maps n − 0 back
    // to 0, as `rotated` needs s < n.
    const i128 up = ((*k % n) + n) % n;
    const i128 s = f == "rotl" ? up : (n - up) % n;
    return value_ev(Val{v::Bits{rotated(bits->bits, static_cast<std::size_t>(s))}});
  }
  if (f == "popcount") {
    if (const auto* i = std::get_if<v::Int>(&a.kind); i != nullptr && i->value >= 0) {
      const auto u = static_cast<u128>(i->value);
      // The builtin counts 64 bits at a time, so the 128-bit value is counted in two halves.
      // Negative integers do not get here and end in the refusal below.
      return value_ev(value::int_val(__builtin_popcountll(static_cast<std::uint64_t>(u)) +
                                     __builtin_popcountll(static_cast<std::uint64_t>(u >> 64))));
    }
    if (const auto* bits = std::get_if<v::Bits>(&a.kind)) {
      i128 ones = 0;
      for (std::uint8_t bit : bits->bits) ones += bit != 0 ? 1 : 0;
      return value_ev(value::int_val(ones));
    }
    return el.fail("Q110", at, "popcount takes bits or a `uint`, not " + std::string(a.kind_word()));
  }
  // An integer is returned unchanged and stays an integer; going through a double would lose
  // digits beyond 2^53.
  if ((f == "floor" || f == "ceiling") && std::holds_alternative<v::Int>(a.kind)) return value_ev(a);
  // Must come before `number`, which refuses a complex value with a nonzero imaginary part.
  if (const auto* c = std::get_if<v::Complex>(&a.kind); c != nullptr && (f == "real" || f == "imag")) {
    return real(f == "real" ? c->re : c->im);
  }
  KIV_TRY(const double x, number(el, f, a, at));
  if (f == "sin") return real(repro::trig::sin_cos(x).first);
  if (f == "cos") return real(repro::trig::sin_cos(x).second);
  if (f == "tan") {
    const auto [s, c] = repro::trig::sin_cos(x);
    return real(s / c);
  }
  if (f == "exp") return real(repro::exp(x));
  if (f == "ln" || f == "log") return real(value::ln(x));
  if (f == "sqrt") return real(std::sqrt(x));
  if (f == "arcsin" || f == "arccos") {
    // Written as a negation so that NaN, for which every comparison is false, is caught along with
    // values outside −1 to 1.
    if (!(std::fabs(x) <= 1.0)) return real(std::nan(""));
    // The product form keeps digits near ±1 that `1 - x * x` would lose to rounding. For x = 1 it
    // is 0, and `atan2(1, 0)` gives a quarter turn for `arcsin`.
    const double other = std::sqrt((1.0 - x) * (1.0 + x));
    return real(f == "arcsin" ? repro::atan2(x, other) : repro::atan2(other, x));
  }
  if (f == "arctan") return real(repro::atan(x));
  if (f == "floor") return real(std::floor(x));
  if (f == "ceiling") return real(std::ceil(x));
  if (f == "real") return real(x);
  return real(0.0);  // imag of a real number
}

// `sizeof` of an array (at a dimension) or of a register.
R<Ev> size_of_call(Elab& el, const std::vector<ast::Expr>& args, const ast::Loc& at) {
  // Not settled: a register's length is read even when its bits are measured.
  KIV_TRY(const Ev a, el.ev(args[0]));
  // Without a second argument the outermost dimension is meant.
  i128 d = 0;
  if (args.size() == 2) {
    KIV_TRY(d, el.int_of(args[1]));
  }
  const auto no_dimension = [&](std::string_view what) {
    return el.fail("Q110", at, "the " + std::string(what) + " has no dimension " + value::decimal(d));
  };
  const auto length = [](std::size_t n) { return value_ev(value::int_val(static_cast<i128>(n))); };
  if (const auto* x = std::get_if<Ev::Value>(&a.v)) {
    if (const auto* arr = std::get_if<v::Array>(&x->val.kind)) {
      if (d < 0) return no_dimension("array");
      const v::Array* level = arr;
      // Goes down through the first item of each level, so for a 2 by 3 array d = 0 gives 2 and d
      // = 1 gives 3. A very large d costs nothing, as the loop returns at the first level that
      // holds no arrays.
      for (i128 i = 0; i < d; ++i) {
        const v::Array* inner = level->items.empty() ? nullptr : std::get_if<v::Array>(&level->items.front().kind);
        if (inner == nullptr) return no_dimension("array");
        level = inner;
      }
      return length(level->items.size());
    }
    if (const auto* bits = std::get_if<v::Bits>(&x->val.kind)) {
      if (d != 0) return no_dimension("register");
      return length(bits->bits.size());
    }
  }
  // Points into `a`, which lives until the function returns.
  const Numbers* list = nullptr;
  if (const auto* b = std::get_if<Ev::Bits>(&a.v)) list = &b->list;
  if (const auto* q = std::get_if<Ev::Qubits>(&a.v)) list = &q->list;
  if (list == nullptr) return el.fail("Q110", at, "sizeof takes an array or a register");
  if (d != 0) return no_dimension("register");
  return length((*list)->size());
}

}  // namespace

// An empty result means the name is no built-in function. The 0 stored for `sizeof` is not a real
// count: `call_ev` handles that name before it compares counts.
std::optional<std::size_t> function_arity(std::string_view name) {
  for (const auto& [f, arity] : kFunctions) {
    if (f == name) return arity;
  }
  return std::nullopt;
}

// The order of the lookups decides what a name means: the program's subroutines first, then
// externs, then built-in functions. Gates come last and only serve to give a clearer refusal than
// an unknown name would.
R<Ev> Elab::call_ev(const ast::E::Call& call, const ast::Expr& e) {
  const std::string& f = call.name.text;
  const std::size_t k = call.args.size();
  if (defs.find(f) != defs.end()) {
    KIV_TRY(CallResult r, deeper(e.loc, [&] { return call_def(CallRequest{f, &call.args, e.loc, nullptr}); }));
    if (!r.value) return fail("Q110", e.loc, f + " returns no value");
    return std::move(*r.value);
  }
  if (extern_names.find(f) != extern_names.end()) {
    if (externs_on) {
      return fail("Q125", e.loc,
                  "what " + f +
                      " returns goes into bits, in a declaration or an assignment: the reader holds no other value "
                      "set at run time");
    }
    return fail("Q125", e.loc, f + " is an `extern`: its body is outside the program, so the reader cannot run it");
  }
  if (const std::optional<std::size_t> arity = function_arity(f)) {
    if (f == "sizeof") {
      if (k < 1 || k > 2) return fail("Q104", e.loc, "sizeof takes an array and a dimension");
      return size_of_call(*this, call.args, e.loc);
    }
    if (k != *arity) {
      return fail("Q104", e.loc,
                  f + " takes " + std::to_string(*arity) + " argument(s), given " + std::to_string(k));
    }
    // Arguments are read left to right, and the first one without a known value ends the call, so
    // `apply` sees only complete lists of values.
    std::vector<Val> values;
    for (const ast::Expr& arg : call.args) {
      KIV_TRY(Ev x, evs(arg));
      if (auto* val = std::get_if<Ev::Value>(&x.v)) {
        values.push_back(std::move(val->val));
      } else if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
        return runtime_value(b->name, arg.loc);
      } else if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) {
        return fail("Q110", arg.loc, "`" + q->name + "` is qubits, not a value");
      } else {
        // What remains is a value not known on reading. It is passed on as the result, so its own
        // reason reaches whoever needs the value.
        return x;
      }
    }
    return apply(*this, f, values, e.loc);
  }
  if (gates.find(f) != gates.end() || qasm::builtin(f)) {
    return fail("Q110", e.loc, f + " is a gate: apply it to qubits, as `" + f + "(…) q;`");
  }
  return fail("Q102", call.name.loc, "unknown function " + f);
}

}  // namespace kiv_zuverur::qasm::elab
