// Binary expressions: both operands evaluated and combined, the logical
// operators with their short circuit, and left shifts held to the width an
// unsigned variable has in the program text.
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace v = value::v;

// One operand of `&&` or `||`: its truth, or the operand itself when it is
// not a value known on reading (and so decides the result).
R<std::variant<bool, Ev>> logic_operand(const Elab& el, std::string_view op, Ev x, const ast::Loc& at) {
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) return el.runtime_value(b->name, at);
  const auto* val = std::get_if<Ev::Value>(&x.v);
  if (val == nullptr) return std::variant<bool, Ev>{std::move(x)};
  const std::optional<bool> t = truth(val->val);
  if (!t) {
    return el.fail("Q110", at,
                   "`" + std::string(op) + "` reads true or false, not " + std::string(val->val.kind_word()));
  }
  return std::variant<bool, Ev>{*t};
}

}  // namespace

R<Ev> Elab::ev_binary(const ast::E::Binary& b, const ast::Expr& e) {
  KIV_TRY(Ev left, evs(*b.left));
  KIV_TRY(Ev right, evs(*b.right));
  if (b.op == "<<") {
    if (const std::optional<std::uint32_t> w = uint_width(*b.left)) return shifted(std::move(left), std::move(right), *w, e.loc);
  }
  return binary_of(b.op, std::move(left), std::move(right), e.loc);
}

R<Ev> Elab::binary_of(std::string_view op, Ev left, Ev right, const ast::Loc& at) {
  for (const Ev* x : {&left, &right}) {
    if (const auto* b = std::get_if<Ev::Bits>(&x->v)) return runtime_value(b->name, at);
  }
  for (const Ev* x : {&left, &right}) {
    if (const auto* q = std::get_if<Ev::Qubits>(&x->v)) return fail("Q110", at, "`" + q->name + "` is qubits, not a value");
  }
  if (std::holds_alternative<Ev::Unknown>(left.v)) return left;
  if (std::holds_alternative<Ev::Unknown>(right.v)) return right;
  KIV_TRY(Val out, binop(op, std::get<Ev::Value>(left.v).val, std::move(std::get<Ev::Value>(right.v).val), at));
  return Ev{Ev::Value{std::move(out)}};
}

R<Ev> Elab::shifted(Ev left, Ev right, std::uint32_t width, const ast::Loc& at) {
  const auto* l = std::get_if<Ev::Value>(&left.v);
  const auto* r = std::get_if<Ev::Value>(&right.v);
  const auto* n = l ? std::get_if<v::Int>(&l->val.kind) : nullptr;
  if (n == nullptr || r == nullptr || n->value < 0) return binary_of("<<", std::move(left), std::move(right), at);
  const std::optional<i128> s = r->val.integer();
  if (!s) return fail("Q112", at, "a shift by " + show(r->val) + ": a shift is by a whole number of places");
  if (*s < 0) return fail("Q112", at, "a shift by a negative amount");
  if (*s >= static_cast<i128>(width)) return Ev{Ev::Value{value::int_val(0)}};
  const u128 mask = width >= 128 ? ~u128{0} : (u128{1} << width) - 1;
  return Ev{Ev::Value{value::int_val(static_cast<i128>((static_cast<u128>(n->value) << static_cast<int>(*s)) & mask))}};
}

// `so_far` is the left operand, already evaluated; refusals about it are
// located at `at`, refusals about the right operand at the right operand.
R<Ev> Elab::logic_then(std::string_view op, Ev so_far, const ast::Expr& right, const ast::Loc& at) {
  KIV_TRY(auto left, logic_operand(*this, op, std::move(so_far), at));
  if (auto* decided = std::get_if<Ev>(&left)) return std::move(*decided);
  const bool l = std::get<bool>(left);
  if (l == (op == "||")) return Ev{Ev::Value{value::bool_val(l)}};
  KIV_TRY(Ev r_ev, evs(right));
  KIV_TRY(auto r, logic_operand(*this, op, std::move(r_ev), right.loc));
  if (auto* decided = std::get_if<Ev>(&r)) return std::move(*decided);
  return Ev{Ev::Value{value::bool_val(std::get<bool>(r))}};
}

R<Ev> Elab::ev_logic(const ast::E::Binary& b, const ast::Expr&) {
  // The left operand is settled, so that a bit register whose bits are all
  // known on reading is read by its truth.
  KIV_TRY(Ev left, evs(*b.left));
  return logic_then(b.op, std::move(left), *b.right, b.left->loc);
}

}  // namespace kiv_zuverur::qasm::elab
