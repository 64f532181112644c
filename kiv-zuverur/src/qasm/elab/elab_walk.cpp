// The statement walker: blocks, `box`, `for` and `while`, with the loop
// records that `break` and `continue` under measured conditions join.
#include <cctype>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {

// The decimal text of v + 1, also when v + 1 does not fit 128 bits.
std::string decimal_plus_one(u128 v) {
  // Adds by hand from the last digit, carrying over nines: 199 becomes 190, then 100, then 200.
  std::string out = value::decimal_unsigned(v);
  for (std::size_t i = out.size(); i-- > 0;) {
    if (out[i] != '9') {
      ++out[i];
      return out;
    }
    out[i] = '0';
  }
  // Reached when all digits were nines and are now zeros: 99 has become 00, and the leading 1
  // makes it 100.
  return "1" + out;
}

// The result is a view into the caller's characters, so it must not outlive them. The casts matter
// because `std::isspace` is undefined for negative `char` values.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// An optional '+' and decimal digits only, as an unsigned 64-bit number.
std::optional<std::uint64_t> whole_number(std::string_view s) {
  // Space is dropped at the ends alone: " +12 " gives 12, while "1 2" and a lone "+" give nothing.
  s = trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With 1844674407370955161 read so far, a final 5 still
    // fits as the largest 64-bit number, and a final 6 is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

// Hands out one value per call and keeps its position inside the object, so a `LoopValues` can be
// walked once. After the last value it goes on returning nothing.
std::optional<Val> LoopValues::next() {
  if (auto* r = std::get_if<Range>(&v)) {
    // The count was settled when the range was built, so no end is compared here: start 5, step -2
    // and count 3 give 5, 3 and 1.
    if (r->next >= r->count) return std::nullopt;
    // Wrapping unsigned arithmetic: the value itself lies between the range's
    // ends, while the product alone may not fit a signed number.
    const u128 at = static_cast<u128>(r->start) + r->next * static_cast<u128>(r->step);
    ++r->next;
    // Casting back restores the sign. For start 1 and step -2 the second sum wraps to 2^128 - 1,
    // which reads as -1.
    return value::int_val(static_cast<i128>(at));
  }
  if (auto* l = std::get_if<List>(&v)) {
    if (l->next >= l->items.size()) return std::nullopt;
    return l->items[l->next++];
  }
  auto& b = std::get<BitValues>(v);
  if (b.next >= b.bits.size()) return std::nullopt;
  return value::bool_val(b.bits[b.next++] != 0);
}

// Compound statements are walked here and the rest go to `exec_leaf`. The tick comes first, so a
// statement refused there has had no effect yet.
R<Flow> Elab::exec_here(const ast::Stmt& stmt) {
  KIV_CHECK(tick(stmt.loc));
  // In a frame that keeps its line, statements of the body leave `line` as it stood when the frame
  // was entered.
  if (frames.empty() || !frames.back().keeps_line) line = stmt.loc.line;
  if (!stmt.annotations.empty()) annotations(stmt);
  namespace S = ast::S;
  if (const auto* b = std::get_if<S::Block>(&stmt.kind)) return scoped(b->body);
  if (const auto* b = std::get_if<S::Box>(&stmt.kind)) return box_stmt(b->duration, b->body, stmt.loc);
  if (const auto* f = std::get_if<S::For>(&stmt.kind)) return for_stmt(*f, stmt.loc);
  if (const auto* w = std::get_if<S::While>(&stmt.kind)) return while_stmt(*w, stmt);
  if (const auto* i = std::get_if<S::If>(&stmt.kind)) return if_stmt(*i, stmt);
  if (const auto* s = std::get_if<S::Switch>(&stmt.kind)) return switch_stmt(*s, stmt);
  return exec_leaf(stmt);
}

// Pops its scope on all three ways out. A flow other than Normal stops the block and goes up
// unchanged, for the enclosing loop or call to act on.
R<Flow> Elab::scoped(const ast::Body& body) {
  scopes.emplace_back();
  for (const ast::Stmt& s : body) {
    R<Flow> r = exec(s);
    if (!r.ok() || *r != Flow::Normal) {
      scopes.pop_back();
      return r;
    }
  }
  scopes.pop_back();
  return Flow::Normal;
}

R<Flow> Elab::box_stmt(const ast::Box<ast::Expr>& dur, const ast::Body& body, const ast::Loc&) {
  std::optional<Duration> amount;
  if (dur) {
    KIV_TRY(const Val d, duration(*dur));
    // A duration expression whose value is of another kind leaves `amount` empty, as if none had
    // been written.
    if (const auto* dv = std::get_if<value::v::Duration>(&d.kind)) amount = dv->d;
  }
  // The marks store positions in the operation list. With 4 operations before the box and 2
  // inside, they hold 4 and 6. A body that ends early by `break` still gets its end mark; one that
  // fails does not.
  extra.timing.push_back(Timing{{}, amount, ops.size(), Timing::Kind::BoxStart});
  KIV_TRY(const Flow flow, scoped(body));
  extra.timing.push_back(Timing{{}, std::nullopt, ops.size(), Timing::Kind::BoxEnd});
  return flow;
}

R<Flow> Elab::for_stmt(const ast::S::For& f, const ast::Loc& at) {
  // The values and the declared type are settled before the loop record is pushed, so these early
  // returns have nothing to undo. From the push on, errors go through `failed`, which pops the
  // record.
  KIV_TRY(LoopValues values, loop_values(f.iterable));
  std::optional<Ty> declared;
  if (f.ty) {
    KIV_TRY(Ty t, ty(*f.ty));
    declared = std::move(t);
  }
  loops.push_back(Loop{{}, {}, {}, {}, frames.size(), cond_depth});
  auto failed = [&](Diagnostic d) -> R<Flow> {
    loops.pop_back();
    return d;
  };
  Flow result = Flow::Normal;
  bool ran = false;
  while (std::optional<Val> next = values.next()) {
    ran = true;
    // Charged once per pass, so a loop with an empty body still uses up the budget.
    if (auto t = tick(at); !t.ok()) return failed(std::move(t).error());
    scopes.emplace_back();
    Val value = std::move(*next);
    if (declared) {
      R<Val> c = coerce(std::move(value), *declared, f.var.text, f.iterable.loc);
      if (!c.ok()) {
        scopes.pop_back();
        return failed(std::move(c).error());
      }
      value = std::move(*c);
    }
    if (auto c = check_name(f.var, "integer"); !c.ok()) {
      scopes.pop_back();
      return failed(std::move(c).error());
    }
    bind(f.var.text, Binding{Binding::Variable{std::move(value), declared ? *declared : Ty{Ty::Int{}}, "",
                                               kLoopVariable}});
    Flow flow = Flow::Normal;
    // The statements run directly, not through `scoped`, so the body's locals share the scope of
    // the loop variable. That scope is new for each pass.
    for (const ast::Stmt& s : f.body) {
      R<Flow> r = exec(s);
      if (!r.ok()) {
        scopes.pop_back();
        return failed(std::move(r).error());
      }
      flow = *r;
      if (flow != Flow::Normal) break;
    }
    scopes.pop_back();
    // Comes after the scope is popped, because the join merges at the current scope depth, and
    // before the next pass adds steps, so the waiting jumps land where that pass begins.
    if (auto j = join_continues(); !j.ok()) return failed(std::move(j).error());
    if (flow == Flow::Break) break;
    // Return and End are passed on to the caller. Break is used up here, and the loop itself
    // reports Normal.
    if (flow == Flow::Return || flow == Flow::End) {
      result = flow;
      break;
    }
  }
  // A loop over no values runs no body; the body is held to the language
  // all the same.
  if (!ran) {
    if (auto k = check_unrun(f.body, &f.var); !k.ok()) return failed(std::move(k).error());
  }
  // The record is taken off the stack before `close_loop`, so an error from there returns with
  // `loops` already balanced.
  Loop done = std::move(loops.back());
  loops.pop_back();
  KIV_CHECK(close_loop(std::move(done)));
  return result;
}

Done Elab::while_bound(const ast::Stmt& stmt, std::optional<std::uint64_t>& bound) {
  for (const ast::Annotation& a : stmt.annotations) {
    if (a.name != "kiv.max_iterations") continue;
    const std::optional<std::uint64_t> n = whole_number(a.rest);
    if (!n) return fail("Q004", a.loc, "write `@kiv.max_iterations N`, N a whole number");
    // The annotation may be repeated, and the last one counts. A bound of 0 is accepted.
    bound = n;
  }
  return Unit{};
}

// Unrolls the loop pass by pass. A condition known on reading decides at once whether to go on; a
// measured one emits a jump out of the loop and puts what follows one condition deeper. With a
// bound of 3 and a measured condition, passes 0, 1 and 2 emit a jump and a body, and at k = 3 the
// note is given and unrolling stops.
R<Flow> Elab::while_stmt(const ast::S::While& w, const ast::Stmt& stmt) {
  std::optional<std::uint64_t> bound;
  KIV_CHECK(while_bound(stmt, bound));
  loops.push_back(Loop{{}, {}, {}, {}, frames.size(), cond_depth});
  const std::size_t entry_depth = cond_depth;
  // `exits` holds the step indices of the jumps out of the loop, and `exit_states` the scopes as
  // they stood at those jumps. Both are settled after the loop, when the target is known.
  std::vector<std::size_t> exits;
  std::vector<Scopes> exit_states;
  auto failed = [&](Diagnostic d) -> R<Flow> {
    cond_depth = entry_depth;
    loops.pop_back();
    return d;
  };
  auto bounded_note = [&]() {
    note("Q311", stmt.loc,
         "this `while` runs at most " + std::to_string(*bound) +
             " times, as declared: a run that still meets its condition then stops looping");
  };
  Flow result = Flow::Normal;
  for (std::uint64_t k = 0;; ++k) {
    // The depth is raised around the condition alone and lowered before the result is examined, so
    // a failing condition leaves it balanced.
    if (depth >= kDepthLimit) return failed(fail("Q006", w.condition.loc, nest_message()));
    ++depth;
    R<Ct> cond = cond_here(w.condition);
    --depth;
    if (!cond.ok()) return failed(std::move(cond).error());
    if (const auto* c = std::get_if<Ct::Const>(&cond->v)) {
      if (!c->value) {
        // A condition false at the outset means the body never runs, so it is still checked. After
        // a first pass it has already been walked.
        if (k == 0) {
          if (auto u = check_unrun(w.body); !u.ok()) return failed(std::move(u).error());
        }
        break;
      }
      if (bound && k >= *bound) {
        bounded_note();
        break;
      }
    } else {
      if (!bound) {
        return failed(fail("Q310", stmt.loc,
                           "this `while` reads measured bits, so the reader cannot bound it: write it as a `for` "
                           "over a range, or add `@kiv.max_iterations N` before it to run it at most N times"));
      }
      // Tested before the jump is emitted, so the condition read at the bound adds no further
      // exit.
      if (k >= *bound) {
        bounded_note();
        break;
      }
      needs_steps = true;
      // The snapshot is taken before the body runs, because a run leaving at this jump has not
      // seen the changes of this pass.
      exit_states.push_back(scopes);
      if (auto j = jump_false(*cond, exits); !j.ok()) return failed(std::move(j).error());
      ++cond_depth;
    }
    // Reached when the condition has not ended the loop, after `kWhilePasses` full passes. It also
    // stops a loop whose declared bound is larger than that.
    if (k == kWhilePasses) {
      return failed(fail("Q312", stmt.loc,
                         "this `while` runs " + std::to_string(kWhilePasses) +
                             " times on reading and its condition still holds; write it as a `for` over a range, "
                             "or give it a condition that ends"));
    }
    if (auto t = tick(stmt.loc); !t.ok()) return failed(std::move(t).error());
    R<Flow> body = scoped(w.body);
    if (!body.ok()) return failed(std::move(body).error());
    if (auto j = join_continues(); !j.ok()) return failed(std::move(j).error());
    if (*body == Flow::Return || *body == Flow::End) {
      result = *body;
      break;
    }
    if (*body == Flow::Break) break;
  }
  // The measured passes raised this one by one; code after the loop is back at the depth the loop
  // was entered with.
  cond_depth = entry_depth;
  Loop done = std::move(loops.back());
  loops.pop_back();
  patch(exits, steps.size());
  // Leaving by a false condition and leaving by `break` arrive at the same step, so `close_loop`
  // merges both kinds of state together.
  for (Scopes& s : exit_states) done.break_states.push_back(std::move(s));
  KIV_CHECK(close_loop(std::move(done)));
  return result;
}

// Turns the iterable into values before the loop starts: a set item by item, a range as a start,
// step and count, an array or known bits by taking over their items.
R<LoopValues> Elab::loop_values(const ast::Expr& set) {
  namespace E = ast::E;
  if (const auto* s = std::get_if<E::Set>(&set.kind)) {
    LoopValues::List list;
    for (const ast::Expr& item : s->items) {
      KIV_TRY(Val v, known(item));
      list.items.push_back(std::move(v));
    }
    return LoopValues{std::move(list)};
  }
  if (const auto* r = std::get_if<E::Range>(&set.kind)) {
    if (!r->start || !r->end) return fail("Q313", set.loc, "a loop's range gives its start and its end");
    KIV_TRY(const i128 start, int_of(*r->start));
    i128 step = 1;
    if (r->step) {
      KIV_TRY(const i128 s, int_of(*r->step));
      step = s;
    }
    KIV_TRY(const i128 end, int_of(*r->end));
    if (step == 0) return fail("Q313", set.loc, "a range's step is not 0");
    LoopValues::Range range{start, step, 0, 0};
    // A step that points away from the end gives an empty loop, not an error, and the count stays
    // 0.
    const bool empty = (step > 0 && end < start) || (step < 0 && end > start);
    if (!empty) {
      // Both differences are taken as unsigned magnitudes, which always fit.
      const u128 span = step > 0 ? static_cast<u128>(end) - static_cast<u128>(start)
                                 : static_cast<u128>(start) - static_cast<u128>(end);
      // Subtracting from zero in unsigned arithmetic gives the magnitude even for the lowest
      // 128-bit number, whose signed negation would overflow.
      const u128 stride = step > 0 ? static_cast<u128>(step) : u128{0} - static_cast<u128>(step);
      const u128 quotient = span / stride;
      // Compares the quotient, since adding 1 first could wrap to 0. From 0 to 7 in steps of 2,
      // the span 7 gives quotient 3, hence count 4: 0, 2, 4 and 6.
      if (quotient >= kStatementLimit) {
        return fail("Q312", set.loc,
                    "the loop runs " + decimal_plus_one(quotient) + " times, so the program unrolls past " +
                        std::to_string(kStatementLimit) + " statements");
      }
      range.count = quotient + 1;
    }
    return LoopValues{range};
  }
  KIV_TRY(Ev e, ev(set));
  // A known value that is neither an array nor bits, such as a single integer, falls through to
  // the last error.
  if (auto* v = std::get_if<Ev::Value>(&e.v)) {
    if (auto* a = std::get_if<value::v::Array>(&v->val.kind)) {
      return LoopValues{LoopValues::List{std::move(a->items), 0}};
    }
    if (auto* b = std::get_if<value::v::Bits>(&v->val.kind)) {
      return LoopValues{LoopValues::BitValues{std::move(b->bits), 0}};
    }
  }
  if (const auto* b = std::get_if<Ev::Bits>(&e.v)) {
    return fail("Q116", set.loc, "`" + b->name + "` holds measured bits: a loop runs over values known on reading");
  }
  return fail("Q313", set.loc, "a loop runs over a range `[a:b]`, a set `{a, b}` or an array");
}

// Sends the waiting `continue` jumps to the next step to be emitted and merges their states with
// the one that ran to the end of the body. The lists are emptied, so the next pass collects its
// own.
Done Elab::join_continues() {
  if (loops.empty()) internal_fault("in a loop");
  std::vector<std::size_t> jumps = std::move(loops.back().continues);
  std::vector<Scopes> states = std::move(loops.back().continue_states);
  loops.back().continues.clear();
  loops.back().continue_states.clear();
  patch(jumps, steps.size());
  // With no `continue` waiting, the current scopes stay as they are and no merge is made.
  if (!states.empty()) {
    states.push_back(scopes);
    KIV_TRY(Scopes merged, merge(std::move(states), scopes.size()));
    scopes = std::move(merged);
  }
  return Unit{};
}

// Takes the record by value because the caller has already popped it. The current scopes join the
// merge as the path that leaves without a `break`.
Done Elab::close_loop(Loop loop) {
  patch(loop.breaks, steps.size());
  if (!loop.break_states.empty()) {
    loop.break_states.push_back(scopes);
    KIV_TRY(Scopes merged, merge(std::move(loop.break_states), scopes.size()));
    scopes = std::move(merged);
  }
  return Unit{};
}

// Fills in targets that were unknown when the jumps were emitted. The target may equal
// `steps.size()`, one past the last step, and then means whichever step comes next. Just jumps and
// branches carry a target, so an index of another step is an internal fault.
void Elab::patch(const std::vector<std::size_t>& indices, std::size_t target) {
  for (std::size_t index : indices) {
    if (index >= steps.size()) internal_fault("a patched step past the step list");
    Instr& step = steps[index];
    if (auto* j = std::get_if<instr::Jump>(&step)) {
      j->target = target;
    } else if (auto* b = std::get_if<instr::Branch>(&step)) {
      b->target = target;
    } else {
      internal_fault("internal error: entered unreachable code: only jumps are patched");
    }
  }
}

}  // namespace kiv_zuverur::qasm::elab
