// The gate-call statement and the two timing statements: a call's parameters
// and operands, its broadcast over registers, one application per position,
// and the primitive steps written out as ops, native entries and timing.
#include <algorithm>

#include "qasm/controls.hpp"
#include "qasm/elab/elab.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

// The elaborator's gate sink: every gate the controlled-gate lowering makes
// enters the program through `push`, counted and carrying the current line.
class Emit final : public controls::Sink<Diagnostic> {
 public:
  Emit(Elab& el, const ast::Loc& at) : el_(el), at_(at) {}
  Result<Unit, Diagnostic> gate(Kind kind, std::vector<double> params, std::vector<std::uint32_t> qubits) override {
    return el_.push(kind, std::move(qubits), std::move(params), at_);
  }
  bool keeps_whole() const override { return el_.whole; }

 private:
  Elab& el_;
  const ast::Loc& at_;
};

std::vector<std::uint32_t> all_qubits(const std::vector<std::vector<std::uint32_t>>& operands) {
  std::vector<std::uint32_t> out;
  for (const auto& o : operands) out.insert(out.end(), o.begin(), o.end());
  return out;
}

// The duration a timing statement names, as the program carries it.
Duration carried(const Val& value) {
  const auto* d = std::get_if<value::v::Duration>(&value.kind);
  if (!d) internal_fault("a timing statement's duration that is not a duration");
  return d->d;
}

}  // namespace

R<Flow> Elab::call(const ast::S::Call& c, const ast::Stmt& stmt) {
  // A subroutine is called as one, `f(q);`: with operands after its name it
  // would be applied as a gate, which it is not.
  if (defs.contains(c.name.text)) return unknown_gate(c.name);

  if (const Binding* named = lookup(c.name.text)) {
    return gate_call_name_fault(c.name, std::holds_alternative<Binding::Variable>(named->v));
  }
  KIV_TRY(GateArgs args, gate_args(c.params));
  std::vector<std::vector<std::uint32_t>> operands;
  operands.reserve(c.operands.size());
  for (const ast::Expr& operand : c.operands) {
    KIV_TRY(std::vector<std::uint32_t> qubits, qubits_of(operand));
    operands.push_back(std::move(qubits));
  }
  KIV_TRY(const std::size_t width, broadcast(*this, operands, stmt.loc));
  KIV_CHECK(distinct_operands(operands, c.operands, width));
  if (c.duration) {
    // Recorded once for the whole call, before its gates; not applied.
    KIV_TRY(const Val d, duration(*c.duration));
    extra.timing.push_back(Timing{all_qubits(operands), carried(d), ops.size(), Timing::Kind::Designator});
  }
  for (std::size_t i = 0; i < width; ++i) {
    if (tangents) tangents->arguments = args.tangents;
    KIV_TRY(std::vector<Prim> prims, applied(c.modifiers, c.name, args.values, at_position(operands, i), stmt.loc, 0));
    for (Prim& p : prims) KIV_CHECK(emit(std::move(p), stmt.loc));
  }
  return Flow::Normal;
}

std::optional<R<Flow>> Elab::exec_plain(const parser::PlainCall& c) {
  if (!reads_plainly() || !frames.empty()) return std::nullopt;
  const std::optional<BuiltinGate> built = builtin(c.name);
  if (!built || c.params.size() != built->params || c.count != kind_arity(built->kind)) return std::nullopt;
  if (defs.contains(c.name) || gates.contains(c.name) || lookup(c.name)) return std::nullopt;
  // A parameter that calls a subroutine runs statements before the operands
  // are read; such a call takes the general road.
  for (const ast::Expr& p : c.params) {
    if (calls_def(p)) return std::nullopt;
  }
  std::vector<std::uint32_t> qubits;
  qubits.reserve(c.count);
  for (std::size_t i = 0; i < c.count; ++i) {
    const std::optional<std::uint32_t> q = register_qubit(c.operands[i].name, c.operands[i].index);
    if (!q || std::find(qubits.begin(), qubits.end(), *q) != qubits.end()) return std::nullopt;
    qubits.push_back(*q);
  }
  // What `exec` and the walker do with the statement, then what `call` does
  // once its operands are read: its arguments, one application, its steps.
  head_open = false;
  ++depth;
  R<Flow> out = [&]() -> R<Flow> {
    KIV_CHECK(tick(c.loc));
    line = c.loc.line;
    if (c.params.empty()) {
      // A built-in gate without parameters on distinct qubits applies as
      // one op: the one step `applied` makes of it, which `emit` pushes.
      KIV_CHECK(push(built->kind, std::move(qubits), {}, c.loc));
      return Flow::Normal;
    }
    static const std::vector<ast::ModifierKind> kNoModifiers;
    KIV_TRY(const GateArgs args, gate_args(c.params));
    KIV_TRY(std::vector<Prim> prims,
            applied(kNoModifiers, ast::Name{std::string(c.name), c.name_loc}, args.values, qubits, c.loc, 0));
    for (Prim& p : prims) KIV_CHECK(emit(std::move(p), c.loc));
    return Flow::Normal;
  }();
  --depth;
  return out;
}

Done Elab::emit(Prim prim, const ast::Loc& at) {
  if (auto* b = std::get_if<G::Barrier>(&prim.gate.v)) {
    extra.timing.push_back(Timing{std::move(b->qubits), std::nullopt, ops.size(), Timing::Kind::Barrier});
    return Unit{};
  }
  auto* gate = std::get_if<G::Gate>(&prim.gate.v);
  if (prim.controls.empty()) {
    // A global phase alone changes nothing a measurement sees.
    if (!gate) return Unit{};
    if (tangents) tangents->pending = std::move(prim.param_tangents);
    return push(gate->kind, std::move(gate->qubits), std::move(gate->params), at);
  }

  if (tangents && prim.param_tangents) {
    for (const auto& row : *prim.param_tangents) {
      for (double t : row) {
        if (!(t == 0.0)) {
          return fail("Q129", at,
                      "a gate that depends on a parameter is under a control the reader lowers to other gates; "
                      "write the controlled gate itself (`crx`, `cry`, `crz`, `cp`, `cu`)");
        }
      }
    }
  }
  // The lowered gates carry no tangent row of their own.
  if (tangents) tangents->pending.reset();

  std::vector<std::uint32_t> controls;
  std::vector<std::uint32_t> negative;
  controls.reserve(prim.controls.size());
  for (const auto& [q, positive] : prim.controls) {
    controls.push_back(q);
    if (!positive) negative.push_back(q);
  }
  for (std::uint32_t q : negative) KIV_CHECK(push(Kind::X, {q}, {}, at));

  const std::size_t first = ops.size();
  Emit sink(*this, at);
  std::optional<Native> native;
  if (gate) {
    KIV_TRY(controls::Described said, controls::ctrl_gate(sink, gate->kind, gate->params, gate->qubits, controls));
    native = std::move(said);
  } else {
    const double angle = std::get<G::Phase>(prim.gate.v).angle;
    KIV_CHECK(controls::phase_n(sink, controls, angle));
    Native n;
    n.controls.assign(controls.begin(), controls.end() - 1);
    n.target = controls.back();
    n.angle = angle;
    n.base = Native::Base::Phase;
    native = std::move(n);
  }
  if (native) {
    native->first_op = first;
    native->end_op = ops.size();
    extra.natives.push_back(std::move(*native));
  }

  for (std::uint32_t q : negative) KIV_CHECK(push(Kind::X, {q}, {}, at));
  return Unit{};
}

R<Flow> Elab::barrier_stmt(const ast::S::Barrier& b, const ast::Stmt&) {
  KIV_TRY(std::vector<std::uint32_t> qubits, qubit_list(b.operands));
  extra.timing.push_back(Timing{std::move(qubits), std::nullopt, ops.size(), Timing::Kind::Barrier});
  return Flow::Normal;
}

R<Flow> Elab::delay_stmt(const ast::S::Delay& d, const ast::Stmt&) {
  KIV_TRY(const Val amount, duration(d.duration));
  KIV_TRY(std::vector<std::uint32_t> qubits, qubit_list(d.operands));
  extra.timing.push_back(Timing{std::move(qubits), carried(amount), ops.size(), Timing::Kind::Delay});
  return Flow::Normal;
}

}  // namespace kiv_zuverur::qasm::elab
