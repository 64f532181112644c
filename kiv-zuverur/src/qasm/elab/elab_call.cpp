// Subroutine calls: every call runs the body on reading, as if its
// statements stood at the call, with the arguments bound in a scope of their
// own under a call frame; the result is the returned value or the returned
// bits, and `mutable` array arguments are written back.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;
namespace A = ast::ArgKind;

// Calls already open when a further one is refused: call_def runs with call_depth 0 to 31, and at
// 32 it fails.
constexpr std::size_t kCallDepthLimit = 32;

// A `mutable` array argument to write back when the call ends.
struct WriteBack {
  // Name of the parameter, under which the final value is found in the argument scope after the
  // call.
  std::string arg;
  // Borrowed from the caller's argument list, which has to live until write_back has run.
  const ast::Expr* expr = nullptr;
};

bool is_bit(const ast::Type& t) { return std::holds_alternative<ast::Type::Bit>(t.kind); }

// Maps a bit by its position in `from` to the same position in `to`, and leaves other bits alone.
// With from {8, 9} and to {0, 1}, 9 becomes 1 and 5 stays 5. `to` must be at least as long as
// `from`; call_def compares the sizes first.
std::uint32_t renamed(std::uint32_t bit, const std::vector<std::uint32_t>& from, const std::vector<std::uint32_t>& to) {
  const auto it = std::find(from.begin(), from.end(), bit);
  return it == from.end() ? bit : to[static_cast<std::size_t>(it - from.begin())];
}

}  // namespace

namespace {

// Binds one argument of `def` named `fn` into `scope`.
Done bind_arg(Elab& el, const std::string& fn, const ast::Arg& arg, const ast::Expr& given, Scope& scope,
              std::vector<WriteBack>& writes) {
  // Filled by one of three arms, for bits, qubits, and other classical or array parameters, then
  // entered in the scope at the end. That scope is not yet on the stack, so the given expression
  // is evaluated among the caller's names and cannot see parameters bound before it.
  std::optional<Binding> bound;
  if (const auto* c = std::get_if<A::Classical>(&arg.kind); c && is_bit(c->ty)) {
    const auto& size = std::get<ast::Type::Bit>(c->ty.kind).size;
    // `bit` without a size takes exactly one bit, as does `qubit` further down.
    std::size_t n = 1;
    if (size) {
      KIV_TRY(n, el.size(*size));
    }
    KIV_TRY(Ev ev, el.ev(given));
    if (const auto* bits = std::get_if<Ev::Bits>(&ev.v)) {
      if (bits->list->size() != n) {
        return el.fail("Q104", given.loc,
                       fn + "'s argument `" + arg.name.text + "` is " + std::to_string(n) + " bit(s), given " +
                           std::to_string(bits->list->size()));
      }
      // Bound to the same list the caller's expression gave, so the parameter stands for the
      // caller's own bits and not for a copy.
      bound = Binding{Binding::Bits{bits->list, 1}};
    } else if (const auto* q = std::get_if<Ev::Qubits>(&ev.v)) {
      return el.fail("Q110", given.loc, "`" + q->name + "` is qubits, not bits");
    } else if (const auto* u = std::get_if<Ev::Unknown>(&ev.v)) {
      return el.fail("Q116", given.loc, u->reason);
    } else {
      // A known value is converted instead: 5 given to a `bit[4]` parameter becomes the elements
      // 1, 0, 1, 0, lowest first. Such a parameter is an ordinary variable and names no measured
      // bits.
      Ty t{Ty::Bit{size ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(n)) : std::nullopt}};
      KIV_TRY(Val v, el.coerce(std::get<Ev::Value>(ev.v).val, t, arg.name.text, given.loc));
      bound = Binding{Binding::Variable{std::move(v), std::move(t), "", 0}};
    }
  } else if (const auto* q = std::get_if<A::Qubit>(&arg.kind)) {
    KIV_TRY(std::vector<std::uint32_t> qubits, el.qubits_of(given));
    std::size_t n = 1;
    if (q->size) {
      KIV_TRY(n, el.size(*q->size));
    }
    if (qubits.size() != n) {
      return el.fail("Q104", given.loc,
                     fn + "'s argument `" + arg.name.text + "` is " + std::to_string(n) + " qubit(s), given " +
                         std::to_string(qubits.size()));
    }
    // The flag records that the parameter was written without a size, which keeps `qubit` apart
    // from `qubit[1]` although both hold one number.
    bound = Binding{Binding::Qubits{numbers(std::move(qubits)), !q->size}};
  } else {
    // Whatever is neither a bit nor a qubit parameter is a plain classical type or an array
    // reference.
    const ast::Type& written = c ? c->ty : std::get<A::ArrayRef>(arg.kind).ty;
    KIV_TRY(Ty t, el.ty(written));
    KIV_TRY(Val v, el.known(given));
    std::uint8_t kind = 0;
    if (const auto* r = std::get_if<A::ArrayRef>(&arg.kind)) {
      if (!r->mutable_) {
        // Kind 5 marks a `readonly` array; the check below recognises it when such a parameter is
        // passed on to another call.
        kind = 5;
      } else {
        const E::Ident* root = std::get_if<E::Ident>(&given.kind);
        // Looks through one index only: `a` and `a[1]` lead to the name a, while an index whose
        // base is itself an index leaves root null and is refused. write_back relies on this.
        if (const auto* ix = std::get_if<E::Index>(&given.kind)) root = std::get_if<E::Ident>(&ix->base->kind);
        if (!root) {
          return el.fail("Q110", given.loc,
                         fn + "'s `mutable` argument `" + arg.name.text +
                             "` is an array the call writes back to: give it an array variable, or one slice or row "
                             "of one");
        }
        if (const Binding* b = el.lookup(root->text)) {
          if (const auto* var = std::get_if<Binding::Variable>(&b->v)) {
            // Refused before the body runs, even if the body would never assign the parameter:
            // being `mutable` is enough.
            if (var->kind == 1 || var->kind == 2 || var->kind == kLoopVariable) {
              return el.fail("Q127", given.loc,
                             "`" + root->text + "` cannot be assigned, and " + fn + "'s `" + arg.name.text +
                                 "` is `mutable`: the call could change it");
            }
            if (var->kind == 5) {
              return el.fail("Q131", given.loc,
                             "`" + root->text + "` is a `readonly` array argument, and " + fn + "'s `" +
                                 arg.name.text + "` is `mutable`: the call could change it");
            }
          }
        }
        // Keeps the address of the argument expression, as the target must be found again once the
        // body has finished.
        writes.push_back(WriteBack{arg.name.text, &given});
      }
    }
    // The body works on this converted value. Changes to a `mutable` array therefore reach the
    // caller only through write_back, not while the body runs.
    KIV_TRY(Val converted, el.coerce(std::move(v), t, arg.name.text, given.loc));
    bound = Binding{Binding::Variable{std::move(converted), std::move(t), "", kind}};
  }
  // Two parameters with one name are noticed when a call binds them, and the error points at the
  // definition, not at the call.
  if (scope.contains(arg.name.text)) return el.fail("Q101", arg.name.loc, arg.name.text + " is declared twice");
  scope.emplace(arg.name.text, std::move(*bound));
  return Unit{};
}

// Writes the final value of a `mutable` argument back into the array it was
// given; a name that no longer holds a known array is left as it is.
Done write_back(Elab& el, const WriteBack& w, const Scope& popped) {
  // Takes the value from the argument scope already removed from the stack, while the lookups
  // below search the caller's scopes. Run any earlier, a parameter with the same name as the
  // caller's array would be found in its place.
  const auto it = popped.find(w.arg);
  if (it == popped.end()) return Unit{};
  const auto* final_var = std::get_if<Binding::Variable>(&it->second.v);
  if (!final_var || !final_var->value) return Unit{};
  if (const auto* id = std::get_if<E::Ident>(&w.expr->kind)) {
    if (Binding* b = el.lookup_mut(id->text)) {
      if (auto* var = std::get_if<Binding::Variable>(&b->v)) var->value = *final_var->value;
    }
    return Unit{};
  }
  // bind_arg recorded nothing but a name or one index on a name, so both std::get calls hold.
  const auto& ix = std::get<E::Index>(w.expr->kind);
  const auto& name = std::get<E::Ident>(ix.base->kind).text;
  Binding* b = el.lookup_mut(name);
  auto* var = b ? std::get_if<Binding::Variable>(&b->v) : nullptr;
  if (!var || !var->value) return Unit{};
  // The index is passed as it was written, not as a position fixed when the argument was bound.
  KIV_TRY(Val updated, el.set_element(*var->value, ix.items, *final_var->value, var->ty, name, w.expr->loc));
  // The element write may have run code that rebound the name: look it up again.
  b = el.lookup_mut(name);
  var = b ? std::get_if<Binding::Variable>(&b->v) : nullptr;
  if (var) var->value = std::move(updated);
  return Unit{};
}

}  // namespace

// Checks the call, binds its arguments, runs the body under a new frame, then unwinds and settles
// the results. Until the frame is pushed a refusal can simply return; after that, the depth, line,
// frame and scopes must be put back before any return.
R<CallResult> Elab::call_def(const CallRequest& request) {
  const auto found = defs.find(request.name);
  // The caller has to know that the name is in defs; a miss is a fault of the program itself, not
  // an error in the source being read.
  if (found == defs.end()) internal_fault("a call of a subroutine that is not defined");
  // Shared, so the definition outlives anything its body does to the table.
  const std::shared_ptr<const DefFn> def = found->second;
  const std::string& fn = request.name;
  if (call_depth >= kCallDepthLimit) {
    return fail("Q209", request.at, "subroutine calls nest deeper than " + std::to_string(kCallDepthLimit));
  }
  // A null argument list counts as an empty one. Being static, it outlives the reference taken to
  // it.
  static const std::vector<ast::Expr> kNone;
  const std::vector<ast::Expr>& args = request.args ? *request.args : kNone;
  // Must come before the loop, which indexes parameters and arguments with the same i.
  if (args.size() != def->args.size()) {
    return fail("Q104", request.at,
                fn + " takes " + std::to_string(def->args.size()) + " arguments, given " + std::to_string(args.size()));
  }

  Scope scope;
  std::vector<WriteBack> writes;
  std::set<std::uint32_t> passed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    KIV_CHECK(bind_arg(*this, fn, def->args[i], args[i], scope, writes));
    // A call passes each qubit once: two qubit arguments never share one.
    const auto* q = std::get_if<Binding::Qubits>(&scope.at(def->args[i].name.text).v);
    if (!q) continue;
    for (std::uint32_t k : *q->list) {
      if (!passed.insert(k).second) {
        return fail(
            "Q109", args[i].loc,
            "qubit " + std::to_string(k) + " given twice to " + fn + ": a subroutine call passes each qubit once");
      }
    }
  }
  std::optional<Ty> returns;
  if (def->returns) {
    // The return type is worked out before the frame and argument scope are pushed, so it is read
    // in the caller's scope and cannot use a parameter.
    KIV_TRY(returns, ty(*def->returns));
  }

  Frame frame;
  frame.return_type = std::move(returns);
  // Taken before the push, so this is the index the argument scope is about to get. The step and
  // hidden-bit counts are snapshots too: everything from them on was made by the body.
  frame.scope_base = scopes.size();
  frame.cond_depth = cond_depth;
  frame.steps = steps.size();
  frame.target_bits = request.target;
  frame.hidden_bits = hidden_bits;
  frame.keeps_line = false;
  frames.push_back(std::move(frame));
  scopes.push_back(std::move(scope));
  ++call_depth;
  // The body's statements set the line of the ops they make; what the
  // calling statement makes after the call carries its own line again.
  const std::size_t caller_line = line;

  R<Flow> flow = Flow::Normal;
  for (const ast::Stmt& stmt : def->body) {
    flow = exec(stmt);
    // The order of the tests matters: the flow may be read only if exec succeeded. An error, a
    // return or an `end` stops the remaining statements.
    if (!flow.ok() || *flow != Flow::Normal) break;
  }

  // Unwinding comes before the error check, so a body that failed also leaves depth, line, frames
  // and scopes as they were.
  --call_depth;
  line = caller_line;
  Frame ended = std::move(frames.back());
  frames.pop_back();
  const std::size_t base = ended.scope_base;
  if (scopes.size() <= base) internal_fault("a subroutine's argument scope popped by its body");
  // Taken by index and not from the back, as the argument scope is the one at base; the resize
  // then drops it along with anything above.
  Scope popped = std::move(scopes[base]);
  scopes.resize(base);

  if (!flow.ok()) return flow.error();
  // Returns taken under a condition left jumps to fill in; they lead to the step right after the
  // body's last one.
  patch(ended.return_jumps, steps.size());
  if (!ended.saved_scopes.empty()) {
    // Each saved copy is the caller's state on a path that returned early. If the body ran to its
    // end without a final return, the present scopes are one more path and join the merge.
    if (*flow != Flow::Return) ended.saved_scopes.push_back(scopes);
    KIV_TRY(Scopes merged, merge(std::move(ended.saved_scopes), scopes.size()));
    scopes = std::move(merged);
  }
  // After the merge, which replaces scopes and would discard values written earlier. Arguments go
  // back in order, so if one array was given whole to two `mutable` parameters, the later one
  // wins.
  for (const WriteBack& w : writes) KIV_CHECK(write_back(*this, w, popped));
  if (*flow == Flow::End) {
    return fail("Q005", request.at, "`end` inside a subroutine ends the program; write it at the top level");
  }

  if (!ended.returned_bits) {
    if (ended.return_value) return CallResult{Ev{Ev::Value{std::move(*ended.return_value)}}};
    return CallResult{};
  }
  // Without a target the caller gets the body's bits as they are. An equal pointer means the
  // result already lies in the target, with nothing to rename.
  if (!request.target || request.target == ended.returned_bits) {
    return CallResult{Ev{Ev::Bits{ended.returned_bits, fn}}};
  }

  // Bits the body measured for itself move onto the caller's bits.
  const std::vector<std::uint32_t>& from = *ended.returned_bits;
  const std::vector<std::uint32_t>& to = *request.target;
  // The first hidden bit the body could have made: if 3 existed at entry, it is kHiddenBase + 3.
  // The sum is taken in 64 bits so that it cannot wrap.
  const std::uint64_t first_own = std::uint64_t{kHiddenBase} + ended.hidden_bits;
  bool own = from.size() == to.size();
  // Each returned bit must be new since the call. An older one may be used by steps before the
  // call, which the renaming below does not touch.
  for (std::uint32_t bit : from) own = own && bit >= first_own;
  if (!own) {
    return fail("Q319", request.at,
                fn + " returns a bit it did not measure itself; return `measure q` or a bit it declared");
  }
  for (std::size_t i = 0; i < from.size(); ++i) {
    // The written mark moves from the hidden bit to the target bit, which also loses any entry it
    // had in ones.
    if (written.erase(from[i]) != 0) {
      written.insert(to[i]);
      ones.erase(to[i]);
    }
  }
  // Only steps added since the call can mention the body's new bits. Both places that name them
  // change together, or a branch would test a bit that no measurement sets.
  for (std::size_t s = ended.steps; s < steps.size(); ++s) {
    if (auto* m = std::get_if<instr::Measure>(&steps[s])) {
      m->bit = renamed(m->bit, from, to);
    } else if (auto* b = std::get_if<instr::Branch>(&steps[s])) {
      for (std::uint32_t& bit : b->bits) bit = renamed(bit, from, to);
    }
  }
  for (Callout& c : callouts) {
    if (c.step < ended.steps) continue;
    for (auto& [tag, value] : c.operands) {
      // Operands with tag 0 are treated as bit numbers; other operands keep their value even if it
      // happens to equal a renamed bit.
      if (tag == 0) value = renamed(value, from, to);
    }
    for (std::uint32_t& bit : c.results) bit = renamed(bit, from, to);
  }
  return CallResult{Ev{Ev::Bits{request.target, fn}}};
}

// Looks at calls at any depth of the expression, so `1 + sin(2 * g())` counts when g is defined.
// Built-in and gate names do not count unless a subroutine has the same name.
bool Elab::calls_def(const ast::Expr& e) const {
  bool found = false;
  walk(e, [&](const ast::Expr& x) {
    if (const auto* c = std::get_if<E::Call>(&x.kind)) found = found || defs.contains(c->name.text);
  });
  return found;
}

bool Elab::depends(const ast::Expr& e) const {
  // Without tangents no name can carry one, so the walk is skipped.
  if (!tangents) return false;
  bool found = false;
  walk(e, [&](const ast::Expr& x) {
    if (const auto* id = std::get_if<E::Ident>(&x.kind)) found = found || name_tangent(id->text).has_value();
  });
  return found;
}

// Only builds the diagnostic from the name and place; it neither looks the name up nor checks that
// it holds bits.
Diagnostic Elab::runtime_value(std::string_view name, const ast::Loc& at) const {
  const std::string n(name);
  return fail("Q306", at,
              "`" + n + "` holds measured bits, known only at run time; conditions read bits directly (`if (" + n +
                  " == 3)`), and no other run-time value is held");
}

}  // namespace kiv_zuverur::qasm::elab
