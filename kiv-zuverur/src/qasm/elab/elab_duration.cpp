// Durations: their arithmetic, the duration of a timing statement, and
// whether an expression depends on a stretch (and so is carried as written,
// for a scheduler to solve). Nanoseconds and samples never mix: the sample
// period belongs to a target, which the reader does not know.
#include <cmath>

#include "qasm/elab/elab.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace v = value::v;

// "100ns", "20dt", or the text a duration that depends on a stretch holds.
std::string duration_words(const Duration& d) {
  // A Text duration leaves the switch by the `break` and gives back its stored words; its amount
  // is only a placeholder and is never printed.
  switch (d.unit) {
    case Duration::Unit::Nanoseconds: return text::display(d.amount) + "ns";
    case Duration::Unit::Samples: return text::display(d.amount) + "dt";
    case Duration::Unit::Text: break;
  }
  return d.text;
}

// An operand's words inside a duration held as text.
std::string operand_words(const Val& x) {
  if (const auto* d = std::get_if<v::Duration>(&x.kind)) return duration_words(d->d);
  return show(x);
}

// The number a duration is multiplied or divided by.
std::optional<double> number_of(const Val& x) {
  // A complex number counts as real only when its imaginary part is exactly zero, so `10ns * (2 +
  // 0im)` gives 20ns while `10ns * 1.5im` is refused.
  if (const auto* c = std::get_if<v::Complex>(&x.kind); c != nullptr && c->im == 0.0) return c->re;
  return real_value(x);
}

// An empty result means that `op` is no comparison, which duration_op turns into its refusal; it
// does not mean false.
std::optional<bool> compared(std::string_view op, double a, double b) {
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  if (op == ">=") return a >= b;
  return std::nullopt;
}

Val duration_val(Duration::Unit unit, double amount) { return Val{v::Duration{Duration{unit, amount, ""}}}; }

}  // namespace

// At least one operand must be a duration, since the scalar branch reads whichever one is.
// Stretches are dealt with first, then pairs of durations, then a duration with a number.
R<Val> Elab::duration_op(std::string_view op, const Val& left, const Val& right, const ast::Loc& at) {
  const auto* ld = std::get_if<v::Duration>(&left.kind);
  const auto* rd = std::get_if<v::Duration>(&right.kind);
  const std::string o(op);
  const auto refuse = [&] {
    return fail("Q406", at, "`" + o + "` on " + std::string(left.kind_word()) + " and " + std::string(right.kind_word()));
  };
  const bool arithmetic = op == "+" || op == "-" || op == "*" || op == "/";
  const auto is_text = [](const v::Duration* d) { return d != nullptr && d->d.unit == Duration::Unit::Text; };
  // Text has to be caught before any amount is read, because a Text duration stores 0.0 there.
  // Each operand goes into its own parentheses so that precedence survives nesting: `s + 10ns`
  // becomes `(s) + (10ns)`.
  if (is_text(ld) || is_text(rd)) {
    if (arithmetic) {
      return Val{v::Duration{
          Duration{Duration::Unit::Text, 0.0, "(" + operand_words(left) + ") " + o + " (" + operand_words(right) + ")"}}};
    }
    if (ld != nullptr && rd != nullptr) {
      return fail("Q406", at,
                  "`" + o + "` on a duration that depends on a stretch: only a scheduler knows its length");
    }
    return refuse();
  }
  if (ld != nullptr && rd != nullptr) {
    // The units are compared before the operator is looked at, so even `10ns == 10dt` is an error
    // rather than false.
    if (ld->d.unit != rd->d.unit) {
      return fail("Q406", at, "a duration in `dt` and one in seconds do not combine without the target's sample period");
    }
    const double a = ld->d.amount;
    const double b = rd->d.amount;
    if (op == "+") return duration_val(ld->d.unit, a + b);
    if (op == "-") return duration_val(ld->d.unit, a - b);
    // The units cancel, so the ratio is a plain float: `10ns / 5ns` is 2.0.
    if (op == "/") return value::float_val(a / b);
    if (const std::optional<bool> holds = compared(op, a, b)) return value::bool_val(*holds);
    return refuse();
  }
  const v::Duration* d = ld != nullptr ? ld : rd;
  const std::optional<double> n = number_of(ld != nullptr ? right : left);
  if (n && op == "*") return duration_val(d->d.unit, d->d.amount * *n);
  // Multiplication works in either order, but division needs the duration on the left: `10ns / 4`
  // is 2.5ns and `2 / 10ns` is refused. A zero divisor gives an infinite amount here, which
  // `duration` rejects later.
  if (n && op == "/" && ld != nullptr) return duration_val(d->d.unit, d->d.amount / *n);
  return refuse();
}

R<Val> Elab::duration(const ast::Expr& e) {
  // This test comes before evaluation so that the words are cut from the source exactly as
  // written, not rebuilt with duration_op's extra parentheses.
  if (mentions_stretch(e)) {
    std::string written(source.substr(e.loc.start, e.loc.end - e.loc.start));
    note("Q403", e.loc, "`" + written + "` holds a stretch: carried as written, for a scheduler to solve");
    return Val{v::Duration{Duration{Duration::Unit::Text, 0.0, std::move(written)}}};
  }
  KIV_TRY(Val val, known(e));
  const auto* d = std::get_if<v::Duration>(&val.kind);
  if (d == nullptr) {
    return fail("Q406", e.loc,
                "a duration has a unit (`100ns`, `2us`, `20dt`), and this is " + std::string(val.kind_word()));
  }
  // The sign and size of a Text duration say nothing, as its amount is a 0.0 placeholder. Negative
  // zero passes the first test, and NaN, which is not below zero, is caught by the second.
  if (d->d.unit != Duration::Unit::Text) {
    if (d->d.amount < 0) return fail("Q406", e.loc, "a negative duration");
    // A division by zero gives such a duration; no schedule can hold it.
    if (!std::isfinite(d->d.amount)) {
      return fail("Q406", e.loc, "a duration of " + duration_words(d->d) + " is not a length of time");
    }
  }
  return val;
}

// The walk goes by the declared type of each name, not by its value, and evaluates nothing. An
// unbound name counts as no stretch, and so does any form not listed here, such as a set or an
// index.
bool Elab::mentions_stretch(const ast::Expr& e) const {
  if (const auto* id = std::get_if<E::Ident>(&e.kind)) {
    const Binding* b = lookup(id->text);
    const auto* var = b != nullptr ? std::get_if<Binding::Variable>(&b->v) : nullptr;
    return var != nullptr && std::holds_alternative<Ty::Stretch>(var->ty.kind);
  }
  if (const auto* u = std::get_if<E::Unary>(&e.kind)) return mentions_stretch(*u->operand);
  if (const auto* b = std::get_if<E::Binary>(&e.kind)) return mentions_stretch(*b->left) || mentions_stretch(*b->right);
  if (const auto* c = std::get_if<E::Chain>(&e.kind)) {
    if (mentions_stretch(*c->first)) return true;
    for (const auto& [op, operand] : c->rest) {
      if (mentions_stretch(operand)) return true;
    }
    return false;
  }
  if (const auto* call = std::get_if<E::Call>(&e.kind)) {
    for (const ast::Expr& arg : call->args) {
      if (mentions_stretch(arg)) return true;
    }
    return false;
  }
  if (const auto* cast = std::get_if<E::Cast>(&e.kind)) return mentions_stretch(*cast->operand);
  return false;
}

}  // namespace kiv_zuverur::qasm::elab
