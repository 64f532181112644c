// A program's own gates: their parameters as numbers, the check of a
// definition's operands, and the expansion of a body at each call into the
// primitive steps that the call statement turns into ops.
#include "qasm/elab/elab.hpp"

#include <algorithm>

namespace kiv_zuverur::qasm::elab {

namespace {

namespace S = ast::S;
namespace v = value::v;

constexpr std::string_view kBodyHolds =
    "a gate's body holds gate calls, `gphase`, `barrier`, loops and conditions known on reading";

// Pops the scope (and with it every name bound in it) however the body ends.
template <class F>
Done in_scope(Elab& el, F&& run) {
  el.scopes.emplace_back();
  Done out = run();
  el.scopes.pop_back();
  return out;
}

Done body_of(Elab& el, const ast::Body& body, std::vector<Prim>& out, std::uint32_t def_depth) {
  for (const ast::Stmt& s : body) KIV_CHECK(el.gate_stmt(s, out, def_depth));
  return Unit{};
}

// Whether a condition known on reading holds.
R<bool> holds(const Elab& el, const Val& value, const ast::Loc& at) {
  if (const auto* i = std::get_if<v::Int>(&value.kind)) return i->value != 0;
  if (const auto* f = std::get_if<v::Float>(&value.kind)) return f->value != 0.0;
  if (const auto* a = std::get_if<v::Angle>(&value.kind)) return a->radians != 0.0;
  if (const auto* b = std::get_if<v::Bool>(&value.kind)) return b->value;
  if (const auto* bits = std::get_if<v::Bits>(&value.kind)) {
    return std::any_of(bits->bits.begin(), bits->bits.end(), [](std::uint8_t bit) { return bit != 0; });
  }
  return el.fail("Q110", at, "a condition is true or false");
}

Done if_in_body(Elab& el, const S::If& s, std::vector<Prim>& out, std::uint32_t def_depth) {
  for (const auto& [cond, body] : s.branches) {
    KIV_CHECK(el.tick(cond.loc));
    KIV_TRY(const Val value, el.known(cond));
    KIV_TRY(const bool taken, holds(el, value, cond.loc));
    if (taken) return body_of(el, body, out, def_depth);
  }
  if (s.otherwise) return body_of(el, *s.otherwise, out, def_depth);
  return Unit{};
}

Done for_in_body(Elab& el, const S::For& f, const ast::Loc& at, std::vector<Prim>& out, std::uint32_t def_depth) {
  KIV_TRY(LoopValues values, el.loop_values(f.iterable));
  std::optional<Ty> declared;
  if (f.ty) {
    KIV_TRY(Ty t, el.ty(*f.ty));
    declared = std::move(t);
  }
  while (std::optional<Val> next = values.next()) {
    KIV_CHECK(el.tick(at));
    KIV_CHECK(in_scope(el, [&]() -> Done {
      Val value = std::move(*next);
      if (declared) {
        KIV_TRY(Val c, el.coerce(std::move(value), *declared, f.var.text, f.iterable.loc));
        value = std::move(c);
      }
      KIV_CHECK(el.check_name(f.var, "loop's variable"));
      el.bind(f.var.text, Binding{Binding::Variable{std::move(value), declared ? *declared : Ty{Ty::Int{}}, "",
                                                    kLoopVariable}});
      return body_of(el, f.body, out, def_depth);
    }));
  }
  return Unit{};
}

// A barrier written without operands covers the gate's own qubit arguments,
// in the order of their names.
std::vector<std::uint32_t> own_qubits(const Elab& el) {
  if (el.frames.empty()) internal_fault("a gate body's barrier outside a gate frame");
  std::vector<std::uint32_t> qubits;
  for (const auto& [name, binding] : el.scopes.at(el.frames.back().scope_base)) {
    if (const auto* q = std::get_if<Binding::Qubits>(&binding.v); q && !q->list->empty()) {
      qubits.push_back(q->list->front());
    }
  }
  return qubits;
}

Done call_in_body(Elab& el, const S::Call& c, const ast::Stmt& stmt, std::vector<Prim>& out,
                  std::uint32_t def_depth) {
  KIV_TRY(GateArgs args, el.gate_args(c.params));
  std::vector<std::vector<std::uint32_t>> operands;
  operands.reserve(c.operands.size());
  for (const ast::Expr& operand : c.operands) {
    KIV_TRY(std::vector<std::uint32_t> qubits, el.qubits_of(operand));
    operands.push_back(std::move(qubits));
  }
  KIV_TRY(const std::size_t width, broadcast(el, operands, stmt.loc));
  KIV_CHECK(el.distinct_operands(operands, c.operands, width));
  for (std::size_t i = 0; i < width; ++i) {
    if (el.tangents) el.tangents->arguments = args.tangents;
    KIV_TRY(std::vector<Prim> prims,
            el.applied(c.modifiers, c.name, args.values, at_position(operands, i), stmt.loc, def_depth + 1));
    for (Prim& p : prims) out.push_back(std::move(p));
  }
  return Unit{};
}

// Each operand that names a register or one of its qubits must name one of
// the definition's qubit arguments or a physical qubit.
Done check_operand(const Elab& el, const ast::Expr& operand, std::string_view gate,
                   const std::vector<ast::Name>& qubits) {
  const ast::Expr* root = &operand;
  if (const auto* ix = std::get_if<ast::E::Index>(&operand.kind)) root = ix->base.get();
  const auto* id = root ? std::get_if<ast::E::Ident>(&root->kind) : nullptr;
  if (!id) return Unit{};
  const bool own = std::any_of(qubits.begin(), qubits.end(), [&](const ast::Name& n) { return n.text == id->text; });
  if (own && root != &operand) {
    return el.fail("Q110", operand.loc,
                   "`" + id->text + "` is one qubit of gate " + std::string(gate) + ": a gate's qubits are not indexed");
  }
  if (!own && root != &operand && is_physical(id->text)) return el.physical_indexed(id->text, operand.loc);
  if (own || is_physical(id->text)) return Unit{};
  return el.fail("Q102", operand.loc, id->text + " is not a qubit of gate " + std::string(gate));
}

}  // namespace

R<std::size_t> broadcast(const Elab& el, const std::vector<std::vector<std::uint32_t>>& operands,
                        const ast::Loc& at) {
  std::size_t width = operands.empty() ? 1 : 0;
  for (const auto& o : operands) width = std::max(width, o.size());
  for (const auto& o : operands) {
    if (o.size() != 1 && o.size() != width) {
      return el.fail("Q108", at, "registers of different lengths in one gate call");
    }
  }
  return width;
}

std::vector<std::uint32_t> at_position(const std::vector<std::vector<std::uint32_t>>& operands, std::size_t i) {
  std::vector<std::uint32_t> qubits;
  qubits.reserve(operands.size());
  for (const auto& o : operands) qubits.push_back(o.size() == 1 ? o.front() : o.at(i));
  return qubits;
}

R<double> Elab::real_of(const Val& value, bool remainder, const ast::Loc& at) {
  if (remainder && !std::holds_alternative<v::Angle>(value.kind)) {
    return fail("Q118", at,
                "integers divided with a remainder where a real number is wanted: OpenQASM 3 truncates the "
                "quotient, OpenQASM 2 does not; write a decimal point (`1.0/2`)");
  }
  if (const auto* c = std::get_if<v::Complex>(&value.kind); c && !(c->im == 0.0)) {
    return fail("Q110", at, "a gate's parameter is a real number, not a complex one");
  }
  if (const auto* i = std::get_if<v::Int>(&value.kind)) return static_cast<double>(i->value);
  if (const auto* f = std::get_if<v::Float>(&value.kind)) return f->value;
  if (const auto* a = std::get_if<v::Angle>(&value.kind)) return a->radians;
  if (const auto* b = std::get_if<v::Bool>(&value.kind)) return b->value ? 1.0 : 0.0;
  if (const auto* c = std::get_if<v::Complex>(&value.kind)) return c->re;
  std::string_view what = "an array";
  if (std::holds_alternative<v::Bits>(value.kind)) what = "bits";
  if (std::holds_alternative<v::Duration>(value.kind)) what = "a duration";
  return fail("Q110", at, "a gate's parameter is a number, not " + std::string(what));
}

R<GateArgs> Elab::gate_args(const std::vector<ast::Expr>& args) {
  GateArgs out;
  out.values.reserve(args.size());
  if (tangents) {
    for (const ast::Expr& a : args) {
      if (depends(a) && calls_def(a)) {
        return fail("Q129", a.loc,
                    "a parameter passed through a subroutine into a gate's argument: write the subroutine's "
                    "expression in the argument itself");
      }
    }
    ++tangents->arg_depth;
  }
  auto read_all = [&]() -> Done {
    for (const ast::Expr& a : args) {
      const bool saved = remainder_seen;
      remainder_seen = false;
      R<Val> value = known(a);
      const bool divided = remainder_seen;
      remainder_seen = saved;
      if (!value.ok()) return std::move(value).error();
      KIV_TRY(const double x, real_of(*value, divided, a.loc));
      out.values.push_back(x);
      if (tangents) {
        KIV_TRY(std::vector<double> t, tangent(a));
        out.tangents.push_back(std::move(t));
      }
    }
    return Unit{};
  };
  Done done = read_all();
  if (tangents) --tangents->arg_depth;
  if (!done.ok()) return std::move(done).error();
  return out;
}

R<std::vector<Prim>> Elab::expand_defined(const GateDef& def, std::string_view name, const std::vector<double>& params,
                                          const std::vector<std::uint32_t>& qubits, const ast::Loc& at,
                                          std::uint32_t def_depth, const std::vector<std::vector<double>>* arg_tangents) {
  if (params.size() != def.params.size() || qubits.size() != def.qubits.size()) {
    return fail("Q104", at,
                std::string(name) + " takes " + std::to_string(def.params.size()) + " parameters and " +
                    std::to_string(def.qubits.size()) + " qubits");
  }
  Scope own;
  for (std::size_t i = 0; i < params.size(); ++i) {
    own.insert_or_assign(def.params[i].text,
                         Binding{Binding::Variable{value::float_val(params[i]), Ty{Ty::Float{}}, "", kConstantKind}});
  }
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    own.insert_or_assign(def.qubits[i].text, Binding{Binding::Qubits{numbers({qubits[i]})}});
  }

  Frame frame;
  frame.scope_base = scopes.size();
  frame.cond_depth = cond_depth;
  frame.steps = steps.size();
  frame.hidden_bits = hidden_bits;
  frame.keeps_line = true;
  frames.push_back(std::move(frame));
  scopes.push_back(std::move(own));
  if (tangents) {
    // Of equal parameter names, the later one's tangent wins.
    std::map<std::string, std::vector<double>, std::less<>> map;
    if (arg_tangents) {
      const std::size_t n = std::min(def.params.size(), arg_tangents->size());
      for (std::size_t i = 0; i < n; ++i) map.insert_or_assign(def.params[i].text, (*arg_tangents)[i]);
    }
    tangents->maps.push_back(std::move(map));
  }

  std::vector<Prim> out;
  Done done = body_of(*this, def.body, out, def_depth);

  if (tangents) tangents->maps.pop_back();
  scopes.pop_back();
  frames.pop_back();
  if (!done.ok()) return std::move(done).error();
  return out;
}

Done Elab::gate_stmt(const ast::Stmt& stmt, std::vector<Prim>& out, std::uint32_t def_depth) {
  if (depth >= kDepthLimit) return fail("Q006", stmt.loc, nest_message());
  ++depth;
  auto run = [&]() -> Done {
    KIV_CHECK(tick(stmt.loc));
    if (const auto* c = std::get_if<S::Call>(&stmt.kind)) return call_in_body(*this, *c, stmt, out, def_depth);
    if (const auto* b = std::get_if<S::Barrier>(&stmt.kind)) {
      std::vector<std::uint32_t> qubits;
      if (b->operands.empty()) {
        qubits = own_qubits(*this);
      } else {
        KIV_TRY(std::vector<std::uint32_t> listed, qubit_list(b->operands));
        qubits = std::move(listed);
      }
      out.push_back(Prim{{}, std::nullopt, G{G::Barrier{std::move(qubits)}}});
      return Unit{};
    }
    if (const auto* i = std::get_if<S::If>(&stmt.kind)) return if_in_body(*this, *i, out, def_depth);
    if (const auto* f = std::get_if<S::For>(&stmt.kind)) return for_in_body(*this, *f, stmt.loc, out, def_depth);
    if (const auto* b = std::get_if<S::Block>(&stmt.kind)) {
      return in_scope(*this, [&] { return body_of(*this, b->body, out, def_depth); });
    }
    const auto* d = std::get_if<S::Declare>(&stmt.kind);
    if (std::holds_alternative<S::Pragma>(stmt.kind) || (d && d->storage == ast::Storage::Const)) {
      KIV_CHECK(exec(stmt));
      return Unit{};
    }
    return fail("Q212", stmt.loc, std::string(kBodyHolds));
  };
  Done done = run();
  --depth;
  return done;
}

Done Elab::check_gate_operands(const ast::Stmt& stmt, std::string_view gate, const std::vector<ast::Name>& qubits) {
  auto each = [&](const ast::Body& body) -> Done {
    for (const ast::Stmt& s : body) KIV_CHECK(check_gate_operands(s, gate, qubits));
    return Unit{};
  };
  auto operands = [&](const std::vector<ast::Expr>& list) -> Done {
    for (const ast::Expr& o : list) KIV_CHECK(check_operand(*this, o, gate, qubits));
    return Unit{};
  };
  if (const auto* c = std::get_if<S::Call>(&stmt.kind)) return operands(c->operands);
  if (const auto* b = std::get_if<S::Barrier>(&stmt.kind)) return operands(b->operands);
  if (const auto* b = std::get_if<S::Block>(&stmt.kind)) return each(b->body);
  if (const auto* i = std::get_if<S::If>(&stmt.kind)) {
    for (const auto& branch : i->branches) KIV_CHECK(each(branch.second));
    if (i->otherwise) return each(*i->otherwise);
    return Unit{};
  }
  if (const auto* f = std::get_if<S::For>(&stmt.kind)) return each(f->body);
  // What a body holds besides, as its expansion takes it: a gate that is
  // never called is refused for it all the same.
  const auto* d = std::get_if<S::Declare>(&stmt.kind);
  if (std::holds_alternative<S::Pragma>(stmt.kind) || (d && d->storage == ast::Storage::Const)) return Unit{};
  return fail("Q212", stmt.loc, std::string(kBodyHolds));
}

}  // namespace kiv_zuverur::qasm::elab
