// Conditions read on reading, and the services of the reader's later parts
// that the walker and the evaluator call: each of these refuses, naming the
// capability it lacks, until the part that owns it is built.
#include "qasm/elab.hpp"

#include <algorithm>

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace v = value::v;

std::string not_built(std::string_view what) {
  return "internal: " + std::string(what) + " is not built into the reader yet";
}

std::string not_bit_register(const std::string& name) {
  return "`" + name + "` is not a bit register; a condition reads measured bits";
}

}  // namespace

Ct both(Ct a, Ct b) {
  if (auto* all = std::get_if<Ct::All>(&a.v)) {
    all->trees.push_back(std::move(b));
    return a;
  }
  std::vector<Ct> trees;
  trees.push_back(std::move(a));
  trees.push_back(std::move(b));
  return Ct{Ct::All{std::move(trees)}};
}

Ct either(Ct a, Ct b) {
  if (auto* any = std::get_if<Ct::Any>(&a.v)) {
    any->trees.push_back(std::move(b));
    return a;
  }
  std::vector<Ct> trees;
  trees.push_back(std::move(a));
  trees.push_back(std::move(b));
  return Ct{Ct::Any{std::move(trees)}};
}

namespace {

// One level deeper for a nested operand of a condition.
template <class F>
R<Ct> nested(Elab& el, const ast::Expr& at, F&& read) {
  if (el.depth >= kDepthLimit) return el.fail("Q006", at.loc, nest_message());
  ++el.depth;
  R<Ct> out = read();
  --el.depth;
  return out;
}

R<Ct> cond_then(Elab& el, std::string_view op, Ct left, const ast::Expr& right) {
  const bool short_value = op == "||";
  if (const auto* c = std::get_if<Ct::Const>(&left.v)) {
    if (c->value == short_value) return left;
    return nested(el, right, [&] { return el.cond_here(right); });
  }
  KIV_TRY(Ct r, nested(el, right, [&] { return el.cond_here(right); }));
  if (const auto* c = std::get_if<Ct::Const>(&r.v)) {
    if (c->value == short_value) return r;
    return left;
  }
  return op == "&&" ? both(std::move(left), std::move(r)) : either(std::move(left), std::move(r));
}

}  // namespace

R<Ct> Elab::cond_here(const ast::Expr& cond) {
  if (const auto* u = std::get_if<E::Unary>(&cond.kind); u && u->op == "!") {
    KIV_TRY(Ct inner, nested(*this, *u->operand, [&] { return cond_here(*u->operand); }));
    if (const auto* c = std::get_if<Ct::Const>(&inner.v)) return Ct{Ct::Const{!c->value}};
    return Ct{Ct::Not{ast::Box<Ct>(std::move(inner))}};
  }
  if (const auto* b = std::get_if<E::Binary>(&cond.kind)) {
    if (b->op == "&&" || b->op == "||") {
      KIV_TRY(Ct left, nested(*this, *b->left, [&] { return cond_here(*b->left); }));
      return cond_then(*this, b->op, std::move(left), *b->right);
    }
    if (b->op == "==" || b->op == "!=" || b->op == "<" || b->op == "<=" || b->op == ">" || b->op == ">=") {
      // least form: comparisons in conditions (values, and measured bits with a number).
      return fail("Q110", cond.loc, not_built("comparing in a condition"));
    }
  }
  if (const auto* c = std::get_if<E::Chain>(&cond.kind)) {
    const std::string_view first = c->rest.front().first;
    if (first == "&&" || first == "||") {
      KIV_TRY(Ct tree, nested(*this, *c->first, [&] { return cond_here(*c->first); }));
      for (const auto& [op, operand] : c->rest) {
        KIV_CHECK(tick(operand.loc));
        KIV_TRY(Ct next, cond_then(*this, op, std::move(tree), operand));
        tree = std::move(next);
      }
      return tree;
    }
  }
  KIV_TRY(Ev x, cond_operand(cond));
  if (const auto* val = std::get_if<Ev::Value>(&x.v)) {
    const Val& value = val->val;
    if (const auto* i = std::get_if<v::Int>(&value.kind)) return Ct{Ct::Const{i->value != 0}};
    if (const auto* f = std::get_if<v::Float>(&value.kind)) return Ct{Ct::Const{f->value != 0.0}};
    if (const auto* a = std::get_if<v::Angle>(&value.kind)) return Ct{Ct::Const{a->radians != 0.0}};
    if (const auto* b = std::get_if<v::Bool>(&value.kind)) return Ct{Ct::Const{b->value}};
    if (const auto* bits = std::get_if<v::Bits>(&value.kind)) {
      bool any = false;
      for (std::uint8_t bit : bits->bits) any = any || bit != 0;
      return Ct{Ct::Const{any}};
    }
    return fail("Q110", cond.loc, "a condition is true or false, not " + std::string(value.kind_word()));
  }
  if (const auto* b = std::get_if<Ev::Bits>(&x.v)) {
    if (b->list->size() == 1) return fold(Ct{Ct::Compare{{b->list->front()}, 1, 1}});
    return fail("Q303", cond.loc, "compare the register `" + b->name + "` with a number, as `" + b->name + " == 3`");
  }
  if (const auto* q = std::get_if<Ev::Qubits>(&x.v)) return fail("Q302", cond.loc, not_bit_register(q->name));
  return fail("Q116", cond.loc, std::get<Ev::Unknown>(x.v).reason);
}

R<Ev> Elab::cond_operand(const ast::Expr& e) {
  if (const auto* id = std::get_if<E::Ident>(&e.kind)) {
    static constexpr std::string_view kConstants[] = {"pi", "π", "tau", "τ", "euler", "ℯ"};
    bool constant = false;
    for (std::string_view c : kConstants) constant = constant || id->text == c;
    if (!lookup(id->text) && !constant) return fail("Q302", e.loc, not_bit_register(id->text));
  }
  return ev(e);
}

// least form: `if` with its branches on values known on reading or on measured bits.
R<Flow> Elab::if_stmt(const ast::S::If&, const ast::Stmt& stmt) {
  return fail("Q005", stmt.loc, not_built("the if statement"));
}

// least form: `switch` and its cases.
R<Flow> Elab::switch_stmt(const ast::S::Switch&, const ast::Stmt& stmt) {
  return fail("Q005", stmt.loc, not_built("the switch statement"));
}

// least form: branch steps for a condition on measured bits.
Done Elab::jump_false(const Ct&, std::vector<std::size_t>&) {
  return Diagnostic(not_built("branching on measured bits"), "Q306");
}

// least form: merging the classical state of paths that measured bits decide.
R<Scopes> Elab::merge(std::vector<Scopes>, std::size_t) {
  return Diagnostic(not_built("merging classical state across measured branches"), "Q306");
}

// least form: gradient tangents of names.
R<std::optional<double>> Elab::name_tangent(std::string_view, const ast::Loc& at) {
  return fail("Q129", at, not_built("following gradients through names"));
}


// least form: the measure statement.
R<Flow> Elab::measure_stmt(const ast::S::Measure&, const ast::Stmt& stmt) {
  return fail("Q005", stmt.loc, not_built("the measure statement"));
}

// least form: the reset statement.
R<Flow> Elab::reset_stmt(const ast::S::Reset&, const ast::Stmt& stmt) {
  return fail("Q005", stmt.loc, not_built("the reset statement"));
}

// least form: `break`, `continue`, `return` and `end`.
R<Flow> Elab::flow_stmt(const ast::Stmt& stmt) {
  return fail("Q005", stmt.loc, not_built("break, continue, return and end"));
}

// least form: expression statements.
R<Flow> Elab::eval_stmt(const ast::S::Eval&, const ast::Stmt& stmt) {
  return fail("Q005", stmt.loc, not_built("the expression statement"));
}

// least form: measurement.
Done Elab::measure(const std::vector<std::uint32_t>&, const std::vector<std::uint32_t>&, const ast::Loc& at) {
  return fail("Q005", at, not_built("measurement"));
}

// A value known on reading written into bits: its 1 bits must later be
// measured or set back to 0, so they are remembered in `ones`.
void Elab::set_bits(const std::vector<std::uint32_t>& bits, const Val& value) {
  const auto* given = std::get_if<value::v::Bits>(&value.kind);
  if (!given) return;
  const std::size_t n = std::min(bits.size(), given->bits.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (given->bits[i]) {
      ones.insert(bits[i]);
    } else {
      ones.erase(bits[i]);
    }
  }
}

// least form: assignments.
Done Elab::assign(const ast::S::Assign&, const ast::Stmt& stmt) {
  return fail("Q005", stmt.loc, not_built("the assignment statement"));
}

// least form: comparing measured bits with a number.
R<Ct> Elab::compare_bits(const std::vector<std::uint32_t>&, std::string_view, i128, const ast::Loc& at) {
  return fail("Q110", at, not_built("comparing measured bits"));
}

// least form: naming the bit register of a condition's operand.
std::optional<std::string> Elab::bit_name(const ast::Expr&) const { return std::nullopt; }

// least form: branch steps that jump when a condition on measured bits holds.
Done Elab::jump_true(const Ct&, std::vector<std::size_t>&) {
  return Diagnostic(not_built("branching on measured bits"), "Q306");
}

// least form: unconditional jumps in the step list (nothing reaches it before branches exist).
void Elab::jump(std::vector<std::size_t>&) { internal_fault(not_built("jumps in the step list")); }

// least form: powers of gates.
R<std::vector<Prim>> Elab::power(std::vector<Prim>, const ast::Loc& at, double) {
  return fail("Q205", at, not_built("powers of gates"));
}

// least form: the inverse of gates (nothing reaches it before gate application exists).
std::vector<Prim> invert(std::vector<Prim>) { internal_fault(not_built("inverses of gates")); }

// least form: subroutine calls.
R<CallResult> Elab::call_def(const CallRequest& request) {
  return fail("Q005", request.at, not_built("calling the subroutine `" + request.name + "`"));
}

// least form: whether an expression calls a subroutine; none exists before definitions are read.
bool Elab::calls_def(const ast::Expr&) const { return false; }

// least form: whether an expression depends on a tracked tangent; none is tracked yet.
bool Elab::depends(const ast::Expr&) const { return false; }

Diagnostic Elab::runtime_value(std::string_view name, const ast::Loc& at) const {
  const std::string n(name);
  return fail("Q306", at,
              "`" + n + "` holds measured bits, known only at run time; conditions read bits directly (`if (" + n +
                  " == 3)`), and no other run-time value is held");
}

// least form: extern calls.
Done Elab::callout(std::string_view name, const std::vector<ast::Expr>&, Numbers, const ast::Loc& at) {
  return fail("Q125", at, not_built("calling the extern `" + std::string(name) + "`"));
}

// least form: tangents of expressions.
R<std::vector<double>> Elab::tangent(const ast::Expr& e) {
  return fail("Q129", e.loc, not_built("following gradients through expressions"));
}

// least form: a gate parameter read with its division flag.
R<double> Elab::real(const ast::Expr& e) { return fail("Q110", e.loc, not_built("gate parameters")); }

}  // namespace kiv_zuverur::qasm::elab
