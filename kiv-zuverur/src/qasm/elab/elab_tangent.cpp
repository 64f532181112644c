// Gradient tangents: beside each gate parameter, its derivatives by chosen
// global inputs (forward mode, one double per seed). Only arithmetic and the
// smooth built-in functions are followed; any other form that mentions a
// seed is refused rather than given a wrong derivative.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "qasm/elab/elab.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
using Vec = std::vector<double>;

// Shared by the Q129 refusals below, so `through` has to read as a noun phrase after that word.
std::string not_followed(std::string_view through) {
  return "a gate's argument that depends on a parameter through " + std::string(through) +
         ", which a gradient does not follow; write it with arithmetic and the functions sin, cos, tan, exp, ln, "
         "sqrt, arcsin, arccos and arctan";
}

std::string ticked(std::string_view op) { return "`" + std::string(op) + "`"; }

// Entrywise over the common length of the two vectors.
Vec combine(const Vec& a, const Vec& b, double (*f)(double, double)) {
  const std::size_t n = std::min(a.size(), b.size());
  Vec out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = f(a[i], b[i]);
  return out;
}
Vec plus(const Vec& a, const Vec& b) {
  return combine(a, b, [](double x, double y) { return x + y; });
}
Vec minus(const Vec& a, const Vec& b) {
  return combine(a, b, [](double x, double y) { return x - y; });
}
Vec scaled(double s, const Vec& a) {
  Vec out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = s * a[i];
  return out;
}
Vec divided(const Vec& a, double s) {
  // Dividing each entry rounds once; multiplying by 1/s would round twice and could change the
  // last bit.
  Vec out(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) out[i] = a[i] / s;
  return out;
}

// The derivative of a built-in function of one argument at x, or nothing
// for a name the gradient does not follow.
std::optional<double> derivative(std::string_view f, double x) {
  // sin_cos returns the sine first and the cosine second, so the derivative of sin takes `second`
  // and that of cos the negated `first`.
  if (f == "sin") return repro::trig::sin_cos(x).second;
  if (f == "cos") return -repro::trig::sin_cos(x).first;
  if (f == "tan") {
    const double c = repro::trig::sin_cos(x).second;
    return 1.0 / (c * c);
  }
  if (f == "exp") return repro::exp(x);
  if (f == "ln" || f == "log") return 1.0 / x;
  if (f == "sqrt") return 0.5 / std::sqrt(x);
  if (f == "arcsin") return 1.0 / std::sqrt(1.0 - x * x);
  if (f == "arccos") return -1.0 / std::sqrt(1.0 - x * x);
  if (f == "arctan") return 1.0 / (x * x + 1.0);
  return std::nullopt;
}

// Restores `remainder_seen` however a reading of values ends.
class KeepRemainder {
 public:
  // Clears the flag so that only what is read during this object's life can set it. The destructor
  // also runs when KIV_TRY returns early, so the caller's flag survives an error.
  explicit KeepRemainder(Elab& el) : el_(el), saved_(el.remainder_seen) { el.remainder_seen = false; }
  ~KeepRemainder() { el_.remainder_seen = saved_; }
  KeepRemainder(const KeepRemainder&) = delete;
  KeepRemainder& operator=(const KeepRemainder&) = delete;

 private:
  Elab& el_;
  bool saved_;
};

// A value known on reading and whether an integer division in it dropped a
// remainder.
R<std::pair<Val, bool>> known_with_flag(Elab& el, const ast::Expr& e) {
  KeepRemainder keep(el);
  KIV_TRY(Val v, el.known(e));
  // The pair is built before `keep` is destroyed, so it holds the flag of this reading and not the
  // restored one.
  return std::pair<Val, bool>{std::move(v), el.remainder_seen};
}

}  // namespace

Tan Tan::by(std::vector<std::string> seed_names) {
  Tan t;
  // The count has to be taken before the names are moved out.
  t.seeds = seed_names.size();
  t.names = std::move(seed_names);
  return t;
}

// Finds the derivatives of a name as the current frame sees it; nothing means the name does not
// vary with a seed.
std::optional<std::vector<double>> Elab::name_tangent(std::string_view name) const {
  if (!tangents) return std::nullopt;
  // A seed's derivative by itself is 1 and by the others 0: with seeds a, b, c the name b gives
  // {0, 1, 0}.
  auto global = [&]() -> std::optional<Vec> {
    const auto& names = tangents->names;
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    Vec unit = Tan::zero(tangents->seeds);
    const auto k = static_cast<std::size_t>(it - names.begin());
    if (k < unit.size()) unit[k] = 1.0;
    return unit;
  };
  const std::size_t base = frames.empty() ? 0 : frames.back().scope_base;
  // The test compares before it decrements, so with 5 scopes and base 3 it visits 4 and 3 and the
  // unsigned index never wraps. The innermost scope holding the name decides, so a local that
  // shadows a seed has no tangent from it.
  for (std::size_t i = scopes.size(); i-- > base;) {
    if (!scopes[i].contains(name)) continue;
    if (i == 0) return global();
    // frames.back() exists here: index 0 has already returned, so i == base means base is not 0,
    // which needs a frame.
    if (i == base && frames.back().keeps_line && !tangents->maps.empty()) {
      const auto& map = tangents->maps.back();
      const auto it = map.find(name);
      if (it == map.end()) return std::nullopt;
      // A NaN counts as not 0.
      const bool any = std::any_of(it->second.begin(), it->second.end(), [](double x) { return !(x == 0.0); });
      if (any) return it->second;
    }
    return std::nullopt;
  }
  // With a base above 0 the loop never reached scope 0. The globals are still visible from the
  // frame, but the scopes in between are not, so they are skipped.
  if (base != 0 && !scopes.empty() && scopes.front().contains(name)) return global();
  return std::nullopt;
}

R<double> Elab::real(const ast::Expr& e) {
  KIV_TRY(auto read, known_with_flag(*this, e));
  return real_of(read.first, read.second, e.loc);
}

// Subexpressions come back through here rather than to tangent_here, so every level of nesting
// passes deeper().
R<std::vector<double>> Elab::tangent(const ast::Expr& e) {
  return deeper(e.loc, [&] { return tangent_here(e); });
}

R<std::vector<double>> Elab::tangent_here(const ast::Expr& e) {
  const std::size_t n = tangents ? tangents->seeds : 0;
  // Leaving early for anything without a seed is what lets the refusals below be strict: an index
  // or a rounding cast is refused only if a seed is in it.
  if (!depends(e)) return Tan::zero(n);

  if (const auto* id = std::get_if<E::Ident>(&e.kind)) {
    std::optional<Vec> t = name_tangent(id->text);
    return t ? std::move(*t) : Tan::zero(n);
  }
  if (const auto* u = std::get_if<E::Unary>(&e.kind)) {
    if (u->op != "-") return fail("Q129", e.loc, not_followed(ticked(u->op)));
    KIV_TRY(Vec t, tangent(*u->operand));
    return scaled(-1.0, t);
  }
  if (const auto* b = std::get_if<E::Binary>(&e.kind)) {
    const std::string_view op = b->op;
    if (op == "+" || op == "-") {
      KIV_TRY(Vec tx, tangent(*b->left));
      KIV_TRY(Vec ty, tangent(*b->right));
      return op == "+" ? plus(tx, ty) : minus(tx, ty);
    }
    if (op == "*" || op == "/") {
      KIV_TRY(double x, real(*b->left));
      KIV_TRY(double y, real(*b->right));
      KIV_TRY(Vec tx, tangent(*b->left));
      KIV_TRY(Vec ty, tangent(*b->right));
      if (op == "*") return plus(scaled(y, tx), scaled(x, ty));
      // The quotient rule: with x = 6, y = 2 and both derivatives 1 it gives 1/2 - 6/4 = -1.
      return minus(divided(tx, y), scaled(x / (y * y), ty));
    }
    if (op == "**" || op == "^") {
      if (depends(*b->right)) return fail("Q129", e.loc, not_followed("an exponent (" + ticked(op) + ")"));
      KIV_TRY(double x, real(*b->left));
      KIV_TRY(double y, real(*b->right));
      KIV_TRY(Vec tx, tangent(*b->left));
      // x to the 3 at x = 2 has the derivative 3 · 2² = 12. The rule holds only for an exponent
      // that does not vary, which was checked above.
      return scaled(y * value::powf(x, y - 1.0), tx);
    }
    return fail("Q129", e.loc, not_followed(ticked(op)));
  }
  if (const auto* c = std::get_if<E::Chain>(&e.kind)) {
    bool sums = true;
    bool products = true;
    std::string_view odd;
    for (const auto& [op, operand] : c->rest) {
      sums = sums && (op == "+" || op == "-");
      products = products && (op == "*" || op == "/");
      if (op != "*" && op != "/") odd = op;
    }
    if (products) return tangent_products(*c, e);
    if (!sums) return fail("Q129", e.loc, not_followed(ticked(odd)));
    // A sum needs only the tangents of its operands, so no values are read here, unlike in a
    // product.
    KIV_TRY(Vec t, tangent(*c->first));
    for (const auto& [op, operand] : c->rest) {
      KIV_CHECK(tick(operand.loc));
      KIV_TRY(Vec next, tangent(operand));
      t = op == "+" ? plus(t, next) : minus(t, next);
    }
    return t;
  }
  if (const auto* call = std::get_if<E::Call>(&e.kind)) {
    if (call->args.size() == 1) {
      // The argument is read before the name is looked up, so an error inside it is reported ahead
      // of the refusal of the function.
      KIV_TRY(double x, real(call->args.front()));
      KIV_TRY(Vec tx, tangent(call->args.front()));
      if (const std::optional<double> d = derivative(call->name.text, x)) return scaled(*d, tx);
    }
    return fail("Q129", e.loc, not_followed(ticked(call->name.text)));
  }
  if (const auto* cast = std::get_if<E::Cast>(&e.kind)) {
    const ast::Type& to = *cast->ty;
    bool exact = false;
    if (const auto* f = std::get_if<ast::Type::Float>(&to.kind)) {
      const auto* literal = f->size ? std::get_if<E::Int>(&f->size->kind) : nullptr;
      // Only a cast that leaves a double as it is passes the tangent through: float without a size
      // or with the literal 64, and angle without a size. A size written as anything but a literal
      // is refused, even if it works out to 64.
      exact = !f->size || (literal && literal->value == 64);
    } else if (const auto* a = std::get_if<ast::Type::Angle>(&to.kind)) {
      exact = !a->size;
    }
    if (exact) return tangent(*cast->operand);
    return fail("Q129", e.loc, not_followed("a cast to " + ticked(to.word()) + " that rounds it"));
  }
  return fail("Q129", e.loc, not_followed("an index, a set or a range"));
}

R<std::vector<double>> Elab::tangent_products(const E::Chain& chain, const ast::Expr& e) {
  // Carries the running value v and its tangent t from left to right. For x * y / z at 2, 3, 4, by
  // x: t goes 1, 3, 0.75 while v goes 2, 6, 1.5. remainder_seen builds up over the prefix, and
  // each operand is read with its own flag.
  KeepRemainder keep(*this);
  KIV_TRY(Val v, known(*chain.first));
  KIV_TRY(Vec t, tangent(*chain.first));
  for (const auto& [op, operand] : chain.rest) {
    KIV_CHECK(tick(operand.loc));
    // The value of the prefix has to be taken before binop folds this operand in, as the rules
    // below use the left side alone.
    KIV_TRY(double a, real_of(v, remainder_seen, e.loc));
    KIV_TRY(auto read, known_with_flag(*this, operand));
    KIV_TRY(double b, real_of(read.first, read.second, operand.loc));
    KIV_TRY(Vec tb, tangent(operand));
    if (op == "*") {
      t = plus(scaled(b, t), scaled(a, tb));
    } else {
      t = minus(divided(t, b), scaled(a / (b * b), tb));
    }
    // The prefix stays a Val and goes through binop, not through doubles, so integer division acts
    // here as it does when the chain is evaluated.
    KIV_TRY(Val next, binop(op, v, std::move(read.first), operand.loc));
    v = std::move(next);
  }
  return t;
}

}  // namespace kiv_zuverur::qasm::elab
