// Assignments into classical variables and into bits, and expression
// statements. Bits take measurements, the bits a subroutine measures, or
// values known on reading where no run can have written them; a variable
// takes values, and becomes not known on reading when its new value is not.
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;

std::string qubits_not_value(const std::string& name) { return "`" + name + "` is qubits, not a value"; }

// What a variable's new value turned out to be: known, or not with a reason.
struct NewValue {
  // Empty when the value is not known on reading; `reason` then says why and is handed on to the
  // variable.
  std::optional<Val> value;
  std::string reason;
};

// Whatever is not 1 or 2 reads as a loop's variable, so a caller must first make sure that the
// kind is one of the three.
std::string_view kind_text(std::uint8_t kind) {
  switch (kind) {
    case 1: return "a constant";
    case 2: return "an input";
    default: return "a loop's variable";
  }
}

// The kind of a variable that is refused with its own message, which tells the writer of the
// program about `mutable`.
constexpr std::uint8_t kReadonlyArray = 5;

}  // namespace

// Splits the target into a name and optional indices, then goes one of two ways. Bits are handled
// first, and each of their branches returns. A variable's new value is evaluated, combined with
// the old one for an operator such as `+=`, converted to the declared type and stored last, so a
// failed conversion leaves the old value in place.
Done Elab::assign(const ast::S::Assign& s, const ast::Stmt& stmt) {
  const ast::Expr& target = s.target;
  const ast::Expr& value = s.value;
  const std::vector<ast::Expr>* indices = nullptr;
  const E::Ident* id = std::get_if<E::Ident>(&target.kind);
  // One level of indexing is taken apart. In `x[0][1]` the base is itself an index, so `id` stays
  // null and the target is refused.
  if (const auto* ix = std::get_if<E::Index>(&target.kind)) {
    id = std::get_if<E::Ident>(&ix->base->kind);
    indices = &ix->items;
  }
  if (!id) return fail("Q110", target.loc, "an assignment's target is a variable or a register's bits");
  const std::string& name = id->text;
  const bool plain = s.op == "=";
  const auto* measurement = std::get_if<E::Measure>(&value.kind);
  const auto* call = std::get_if<E::Call>(&value.kind);

  const Binding* bound = lookup(name);
  // An unbound name that is given a measurement also goes this way, so bits_of answers for it and
  // not the "unknown name" error further down.
  if ((bound && std::holds_alternative<Binding::Bits>(bound->v)) || (!bound && measurement)) {
    if (bound && std::get<Binding::Bits>(bound->v).flag != 0) {
      return fail("Q319", target.loc, "`" + name + "` is a subroutine's argument: it is read, not written");
    }
    // The target is resolved before the value is evaluated, so an error in the target is reported
    // first.
    KIV_TRY(const Numbers bits, bits_of(target));
    if (measurement && plain) {
      KIV_TRY(const std::vector<std::uint32_t> qubits, qubits_of(*measurement->operand));
      return measure(qubits, *bits, stmt.loc);
    }
    if (call && plain) {
      if (defs.contains(call->name.text)) {
        // The target bits travel in the request, which is why the result that comes back can be
        // dropped.
        KIV_TRY(const CallResult dropped, deeper(value.loc, [&] {
                  return call_def(CallRequest{call->name.text, &call->args, value.loc, bits});
                }));
        (void)dropped;
        return Unit{};
      }
      if (externs_on && extern_names.contains(call->name.text)) {
        return callout(call->name.text, call->args, bits, value.loc);
      }
    }
    // Must stand after the branch that calls out. It is reached when calls to externs are off, or
    // when the assignment is a compound one.
    if (call && extern_names.contains(call->name.text)) {
      return fail("Q125", value.loc,
                  call->name.text + " is an `extern`: its body is outside the program, so the reader cannot run it");
    }
    // Evaluated before the operator is checked, so an error inside the value comes before Q319.
    KIV_TRY(const Ev result, evs(value));
    const auto* known = std::get_if<Ev::Value>(&result.v);
    if (!known || !plain) return fail("Q319", stmt.loc, "only measurement results may be assigned to bits");
    bool any_written = false;
    for (std::uint32_t b : *bits) any_written = any_written || written.contains(b);
    // Under a condition on measured bits it is open on reading whether the assignment happens at
    // all, and a bit that a measurement has written has no fixed value to replace. One written bit
    // among the targets is enough to refuse them all.
    if (cond_depth != 0 || any_written) {
      return fail("Q319", stmt.loc,
                  "only measurement results may be assigned to bits that a measurement has written, or under a "
                  "condition on measured bits");
    }
    // Guards the narrowing cast on the next line.
    if (bits->size() > std::numeric_limits<std::uint32_t>::max()) internal_fault("a bit list past 32 bits");
    const Ty as{Ty::Bit{static_cast<std::uint32_t>(bits->size())}};
    // The value is converted to a bit register exactly as wide as the target, so two target bits
    // ask for a two-bit value.
    KIV_TRY(const Val converted, coerce(known->val, as, name, value.loc));
    set_bits(*bits, converted);
    return Unit{};
  }

  // A classical variable.
  if (!bound) return fail("Q102", target.loc, "unknown name " + name);
  if (measurement) return fail("Q128", value.loc, "`" + name + "` is not a bit: a measurement gives bits");
  if (std::holds_alternative<Binding::Qubits>(bound->v)) {
    return fail("Q110", target.loc, "`" + name + "` is qubits; qubits are changed by gates");
  }
  // Names bound to bits or qubits have returned by now; std::get would throw on anything but a
  // variable.
  const std::uint8_t kind = std::get<Binding::Variable>(bound->v).kind;
  if (kind == kReadonlyArray) {
    return fail("Q131", target.loc,
                "`" + name +
                    "` is a `readonly` array argument: a reference to the caller's array, which this subroutine "
                    "reads and does not change; declare it `mutable` to write it");
  }
  // Tested before the value is evaluated, so a refused target does not run a subroutine on the
  // right-hand side.
  if (kind == 1 || kind == 2 || kind == kLoopVariable) {
    return fail("Q127", target.loc, "`" + name + "` is " + std::string(kind_text(kind)) + "; it cannot be assigned");
  }

  NewValue given;
  if (call && defs.contains(call->name.text)) {
    // Passes no target bits, unlike the call above: here the returned value is what counts.
    KIV_TRY(CallResult r, deeper(value.loc, [&] {
              return call_def(CallRequest{call->name.text, &call->args, value.loc, nullptr});
            }));
    if (!r.value) return fail("Q110", value.loc, call->name.text + " returns no value");
    if (auto* x = std::get_if<Ev::Value>(&r.value->v)) {
      given.value = std::move(x->val);
    } else if (const auto* b = std::get_if<Ev::Bits>(&r.value->v)) {
      // Bits are known only at run time and a variable cannot hold them, so this ends in an error,
      // as in `x = c` for measured bits `c`.
      return runtime_value(b->name, value.loc);
    } else if (const auto* q = std::get_if<Ev::Qubits>(&r.value->v)) {
      return fail("Q110", value.loc, qubits_not_value(q->name));
    } else {
      given.reason = std::get<Ev::Unknown>(r.value->v).reason;
    }
  } else {
    KIV_TRY(Ev r, evs(value));
    if (auto* x = std::get_if<Ev::Value>(&r.v)) {
      given.value = std::move(x->val);
    } else if (const auto* b = std::get_if<Ev::Bits>(&r.v)) {
      return runtime_value(b->name, value.loc);
    } else if (const auto* q = std::get_if<Ev::Qubits>(&r.v)) {
      return fail("Q110", value.loc, qubits_not_value(q->name));
    } else {
      given.reason = std::get<Ev::Unknown>(r.v).reason;
    }
  }

  // Evaluating may have run subroutines that changed the scopes, so the
  // variable is found again.
  Binding* again = lookup_mut(name);
  if (!again || !std::holds_alternative<Binding::Variable>(again->v)) internal_fault("an assigned variable vanished");
  const Binding::Variable& var = std::get<Binding::Variable>(again->v);

  NewValue result = std::move(given);
  // If the new value is not known, the old one does not matter and the new reason stands.
  if (!plain && result.value) {
    if (!var.value) {
      // An unknown old value makes the result unknown and keeps its first reason: after `x = y`
      // with `y` unknown, `x += 1` still names `y`.
      result = NewValue{std::nullopt, var.reason};
    } else {
      // A copy, because element() consumes it while the stored value is still needed whole for
      // set_element() below.
      Val old = *var.value;
      if (indices) {
        KIV_TRY(Ev element_ev, element(std::move(old), *indices, target));
        if (auto* x = std::get_if<Ev::Value>(&element_ev.v)) {
          old = std::move(x->val);
        } else if (auto* u = std::get_if<Ev::Unknown>(&element_ev.v)) {
          old = Val{};
          result = NewValue{std::nullopt, u->reason};
        } else {
          internal_fault("an element of a value that is not a value");
        }
      }
      if (result.value) {
        // Cuts off the final `=`: `+=` gives `+` and `<<=` gives `<<`.
        const std::string_view op = s.op.substr(0, s.op.size() - 1);
        // A left shift can push bits past the top of a fixed-width uint, so it needs the target's
        // width. Other operators, and `<<` on a target without such a width, go through binop.
        const std::optional<std::uint32_t> w = op == "<<" ? uint_width(target) : std::nullopt;
        if (w) {
          KIV_TRY(Ev shifted_ev, shifted(Ev{Ev::Value{std::move(old)}}, Ev{Ev::Value{std::move(*result.value)}}, *w,
                                         stmt.loc));
          if (auto* x = std::get_if<Ev::Value>(&shifted_ev.v)) {
            result.value = std::move(x->val);
          } else if (auto* u = std::get_if<Ev::Unknown>(&shifted_ev.v)) {
            result = NewValue{std::nullopt, u->reason};
          } else {
            internal_fault("a shift that gave no value");
          }
        } else {
          KIV_TRY(Val combined, binop(op, old, std::move(*result.value), stmt.loc));
          result.value = std::move(combined);
        }
      }
    }
  }

  // Not an error: the old value is dropped so that later reads cannot see it, while type and kind
  // stay. With indices the whole variable becomes unknown, even if just one element was assigned.
  if (!result.value) {
    Binding::Variable& store = std::get<Binding::Variable>(lookup_mut(name)->v);
    store.value.reset();
    store.reason = std::move(result.reason);
    return Unit{};
  }
  Val stored;
  if (!indices) {
    KIV_TRY(Val converted, coerce(std::move(*result.value), var.ty, name, stmt.loc));
    stored = std::move(converted);
  } else {
    // Reached by a plain `=` only, since a compound assignment to an unknown variable has already
    // returned above.
    if (!var.value) {
      return fail("Q116", stmt.loc, "`" + name + "` is not known on reading, so one of its elements cannot be set");
    }
    // Gives a new whole value with the one element replaced, which is then stored like any other.
    KIV_TRY(Val whole, set_element(*var.value, *indices, std::move(*result.value), var.ty, name, stmt.loc));
    stored = std::move(whole);
  }
  std::get<Binding::Variable>(lookup_mut(name)->v).value = std::move(stored);
  return Unit{};
}

// Runs an expression for its effects and drops the result. A subroutine that returns nothing is
// accepted here, while an assignment from it is refused.
R<Flow> Elab::eval_stmt(const ast::S::Eval& s, const ast::Stmt&) {
  const ast::Expr& e = s.expr;
  if (const auto* call = std::get_if<E::Call>(&e.kind)) {
    if (externs_on && extern_names.contains(call->name.text)) {
      KIV_CHECK(callout(call->name.text, call->args, nullptr, e.loc));
      return Flow::Normal;
    }
    if (defs.contains(call->name.text)) {
      KIV_TRY(const CallResult dropped, deeper(e.loc, [&] {
                return call_def(CallRequest{call->name.text, &call->args, e.loc, nullptr});
              }));
      (void)dropped;
      return Flow::Normal;
    }
  }
  // Still evaluated, so that errors in the expression are reported although its value is not used.
  KIV_TRY(const Ev dropped, ev(e));
  (void)dropped;
  return Flow::Normal;
}

}  // namespace kiv_zuverur::qasm::elab
