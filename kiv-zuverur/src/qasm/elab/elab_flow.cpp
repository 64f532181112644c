// `break`, `continue`, `return` and `end`. On reading they only report their
// flow; under a condition on measured bits, where a run decides whether they
// happen, each also leaves a Jump whose target the enclosing loop, call or
// reading sets once it knows where that path goes on.
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

namespace E = ast::E;

R<Flow> loop_exit(Elab& el, bool is_break, const ast::Stmt& stmt) {
  // A loop around the call of this body belongs to the caller.
  if (el.loops.empty() || el.loops.back().frame_depth != el.frames.size()) {
    return el.fail("Q314", stmt.loc, std::string(is_break ? "`break`" : "`continue`") + " outside a loop");
  }
  if (el.loops.back().measured_depth < el.cond_depth) {
    Scopes state = el.scopes;
    Loop& loop = el.loops.back();
    el.jump(is_break ? loop.breaks : loop.continues);
    (is_break ? loop.break_states : loop.continue_states).push_back(std::move(state));
  }
  return is_break ? Flow::Break : Flow::Continue;
}

R<Flow> return_stmt(Elab& el, const ast::S::Return& r, const ast::Stmt& stmt) {
  if (el.frames.empty()) return el.fail("Q314", stmt.loc, "`return` outside a subroutine");
  if (el.frames.back().keeps_line) return el.fail("Q212", stmt.loc, "a gate's body holds no `return`");
  if (r.value) {
    const ast::Expr& value = *r.value;
    if (const auto* m = std::get_if<E::Measure>(&value.kind)) {
      KIV_TRY(const std::vector<std::uint32_t> qubits, el.qubits_of(*m->operand));
      Numbers bits = el.frames.back().target_bits;
      if (!bits) {
        // The first `return measure` of a call chooses the bits, so that
        // every path of the call writes its result into the same ones.
        if (qubits.size() > std::numeric_limits<std::uint32_t>::max()) internal_fault("a qubit list past 32 bits");
        const auto n = static_cast<std::uint32_t>(qubits.size());
        KIV_CHECK(el.bit_room(n, stmt.loc));
        bits = el.alloc_hidden(n);
        el.frames.back().target_bits = bits;
      }
      KIV_CHECK(el.measure(qubits, *bits, stmt.loc));
      el.frames.back().returned_bits = bits;
    } else {
      KIV_TRY(Ev result, el.ev(value));
      if (auto* known = std::get_if<Ev::Value>(&result.v)) {
        if (el.frames.back().cond_depth < el.cond_depth) {
          return el.fail("Q315", stmt.loc,
                         "a `return` with a value under a condition on measured bits: the value would be known only "
                         "at run time");
        }
        Val returned = std::move(known->val);
        if (const std::optional<Ty> type = el.frames.back().return_type) {
          KIV_TRY(Val converted, el.coerce(std::move(returned), *type, "the returned value", value.loc));
          returned = std::move(converted);
        }
        el.frames.back().return_value = std::move(returned);
      } else if (const auto* bits = std::get_if<Ev::Bits>(&result.v)) {
        el.frames.back().returned_bits = bits->list;
      } else if (const auto* q = std::get_if<Ev::Qubits>(&result.v)) {
        return el.fail("Q110", value.loc, "`" + q->name + "` is qubits; a subroutine returns a value");
      } else {
        return el.fail("Q315", value.loc, std::get<Ev::Unknown>(result.v).reason);
      }
    }
  }
  if (el.frames.back().cond_depth < el.cond_depth) {
    Scopes state = el.scopes;
    Frame& frame = el.frames.back();
    el.jump(frame.return_jumps);
    frame.saved_scopes.push_back(std::move(state));
  }
  return Flow::Return;
}

}  // namespace

R<Flow> Elab::flow_stmt(const ast::Stmt& stmt) {
  if (std::holds_alternative<ast::S::Break>(stmt.kind)) return loop_exit(*this, true, stmt);
  if (std::holds_alternative<ast::S::Continue>(stmt.kind)) return loop_exit(*this, false, stmt);
  if (const auto* r = std::get_if<ast::S::Return>(&stmt.kind)) return return_stmt(*this, *r, stmt);
  if (!std::holds_alternative<ast::S::End>(stmt.kind)) internal_fault("a statement that does not leave its flow");
  // On a measured path the run stops here; at the end of the reading this
  // jump is set past every step.
  if (cond_depth != 0) jump(end_jumps);
  return Flow::End;
}

}  // namespace kiv_zuverur::qasm::elab
