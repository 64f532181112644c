// The entry of elaboration, the state's counters and limits, and the one door
// through which gates enter the program.
#include "qasm/elab/elab.hpp"

#include <algorithm>

#include "qasm/matrix.hpp"

namespace kiv_zuverur::qasm::elab {

namespace {


ast::Loc loc_of(const lex::Token& t) { return ast::Loc{t.line, t.column, t.start, t.end}; }

// Shared by `tick` and `make`, which add to the same `held_bytes` and so refuse with the same
// text.
std::string held_message() {
  return "reading the program would hold more than 512 MiB (its classical values, gates, steps and timing "
         "together); read it where it can, on your own machine, or make it smaller";
}

std::string steps_message(std::uint64_t limit) {
  return "the program takes more than the " + std::to_string(limit) + " steps it is held to";
}

std::string work_message(std::uint64_t limit) {
  return "reading the program takes more than the " + std::to_string(limit) + " units of work it is held to";
}

// Hidden bits are numbered from 2^31 while reading, because the count of declared bits is not
// final until `finish`. With 5 declared bits, hidden bit 2^31 + 2 becomes 7, while bit 3 stays 3.
std::uint32_t renumbered(std::uint32_t bit, std::uint32_t n_bits) {
  return bit >= kHiddenBase ? n_bits + (bit - kHiddenBase) : bit;
}

}  // namespace

// Has neither code nor place. The empty code fails `unplaced_fault`, so `exec` passes it on as it
// is instead of pinning it to a statement.
Diagnostic cancelled_reading() { return Diagnostic("cancelled", ""); }

std::string nest_message() {
  return "the program nests deeper than " + std::to_string(kDepthLimit) +
         " levels in all through the gates and subroutines it calls (statements, expressions and calls together); "
         "call fewer levels deep, or nest less in each";
}

Numbers numbers(std::vector<std::uint32_t> list) {
  return std::make_shared<const std::vector<std::uint32_t>>(std::move(list));
}

// `$12` gives 12 and `$007` gives 7, while `$` alone and `$x` give nothing.
std::optional<std::uint32_t> is_physical(std::string_view name) {
  if (name.size() < 2 || name[0] != '$') return std::nullopt;
  std::uint64_t v = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so `v` is below 2^32 before the next multiplication and the 64-bit
    // sum cannot wrap, however long the name.
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Starts with one scope, the global one, which `finish` later reads as `scopes.front()`. The
// source, tokens and inputs are held by view or reference, so the caller must keep them alive as
// long as this object.
Elab::Elab(std::string_view source_, const std::vector<lex::Token>& tokens_, std::uint8_t version_,
           const Inputs& inputs_, std::optional<Tan> tangents_, bool whole_)
    : scopes(1),
      tangents(std::move(tangents_)),
      source(source_),
      tokens(tokens_),
      inputs(inputs_),
      version(version_),
      whole(whole_) {}

Elab::~Elab() = default;

// Only builds the refusal; the reading ends because the caller returns it.
Diagnostic Elab::fail(std::string_view code, const ast::Loc& at, std::string message) const {
  return Diagnostic(std::move(message), code, lex::span_of(source, at.line, at.column, at.start, at.end));
}

// A note equal to one already kept is dropped, so a statement run on every pass of a loop does not
// repeat it.
void Elab::note(std::string_view code, const ast::Loc& at, std::string message) {
  Diagnostic d = fail(code, at, std::move(message));
  if (!diag::contains(notes, d)) notes.push_back(std::move(d));
}

Done Elab::angles_within(Kind kind, std::span<const double> params, const ast::Loc& at) const {
  // `first` must not be asked for more entries than the span has, hence the smaller of the two
  // counts. Parameters beyond those the kind takes are not checked.
  const Status s = check_angles(kind, params.first(std::min<std::size_t>(params.size(), kind_param_count(kind))));
  if (!s.ok()) return fail("Q117", at, s.error().message);
  return Unit{};
}

// The refusals come before `ops`, `lines`, `steps` and the tangent table grow, because these must
// stay in step: line entry i and tangent row i belong to op i, and the gate's step holds the op's
// index.
Done Elab::push(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params, const ast::Loc& at) {
  KIV_CHECK(angles_within(kind, params, at));
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    const std::uint32_t q = qubits[i];
    // Searches only the qubits before position i: for 3, 5, 3 the repeat is found at i = 2.
    if (std::find(qubits.begin(), qubits.begin() + static_cast<std::ptrdiff_t>(i), q) !=
        qubits.begin() + static_cast<std::ptrdiff_t>(i)) {
      return fail("Q109", at, "qubit " + std::to_string(q) + " named twice in one gate");
    }
    // `ops` and the measurement pairs are separate lists and cannot tell that this gate comes
    // after a measurement of its qubit. The flag makes `finish` hand over the ordered step list as
    // well.
    if (q < measured.size() && measured[q]) needs_steps = true;
  }
  // `>=` because one step is about to be added: with a limit of 10 the tenth step passes and the
  // eleventh is refused. `tick` counts only steps already there and so compares with `>`.
  if (steps.size() >= step_limit) return fail("Q323", at, steps_message(step_limit));
  if (ops.size() >= kOpLimit) return fail("Q210", at, "more than " + std::to_string(kOpLimit) + " gates");
  // One statement may make millions of gates through the gates it calls.
  if (ops.size() % kGatesBetweenLooks == 0 && stop_seen()) return cancelled_reading();
  // A gate on more qubits than its kind's arity is counted by its full width, summed over the
  // program: two gates on 1000 qubits each add 2000. The op limit alone would not bound such
  // lists.
  if (qubits.size() > kind_arity(kind)) {
    whole_qubits = sat_add(whole_qubits, qubits.size());
    if (whole_qubits > kWholeQubitLimit) {
      return fail("Q210", at, "gates held whole on more than " + std::to_string(kWholeQubitLimit) + " qubits in all");
    }
  }
  for (std::uint32_t q : qubits) {
    if (q < touched.size()) touched[q] = 1;
  }
  if (tangents) {
    std::vector<std::vector<double>> row;
    // The row left for this op is used once. Moving from it leaves the optional engaged, so
    // without the reset the next op would take an emptied row as its own.
    if (tangents->pending) {
      row = std::move(*tangents->pending);
      tangents->pending.reset();
    } else {
      // No row was left, so the parameters do not depend on the seeds: one parameter and three
      // seeds give a single row entry of three zeros.
      row.assign(params.size(), std::vector<double>(tangents->seeds, 0.0));
    }
    tangents->table.push_back(std::move(row));
  }
  ops.push_back(Op{kind, std::move(qubits), std::move(params)});
  lines.push_back(line);
  // Must follow the `push_back` into `ops`, since the new op's index is its size minus one.
  steps.emplace_back(instr::Gate{ops.size() - 1});
  return Unit{};
}

// Counts one statement, then measures what the program lists gained since the previous call, so
// the cost of a call follows the growth and not the whole program.
Done Elab::tick(const ast::Loc& at) {
  if (stop_seen()) return cancelled_reading();
  statements = sat_add(statements, 1);
  if (statements > kStatementLimit) {
    return fail("Q312", at, "the program unrolls past " + std::to_string(kStatementLimit) + " statements");
  }
  work = sat_add(work, 1);
  if (work > work_limit) return fail("Q323", at, work_message(work_limit));
  if (steps.size() > step_limit) return fail("Q323", at, steps_message(step_limit));
  // An estimate by fixed weights: a two-qubit gate with one parameter counts 48 + 8 + 8 bytes,
  // plus 48 for its step, 112 in all. The unsigned difference needs a step list no shorter than at
  // the last call, or it would wrap.
  std::uint64_t bytes = 48 * static_cast<std::uint64_t>(steps.size() - counted_steps);
  for (std::size_t i = counted_ops; i < ops.size(); ++i) {
    bytes = sat_add(bytes, 48 + 4 * ops[i].qubits.size() + 8 * ops[i].params.size());
  }
  bytes = sat_add(bytes, 8 * static_cast<std::uint64_t>(meas.size() - counted_meas));
  for (std::size_t i = counted_timing; i < extra.timing.size(); ++i) {
    bytes = sat_add(bytes, 48 + 4 * extra.timing[i].qubits.size());
  }
  // Moved up once the growth is summed, so that the next call does not count the same entries
  // again.
  counted_steps = steps.size();
  counted_ops = ops.size();
  counted_meas = meas.size();
  counted_timing = extra.timing.size();
  held_bytes = sat_add(held_bytes, bytes);
  if (held_bytes > kHeldLimit) return fail("Q130", at, held_message());
  return charge(bytes, at);
}

// Turns bytes into statements at 128 bytes each, rounding down: 127 bytes cost nothing, 1000 cost
// 7, and a value of 64 MiB costs 524,288. Large copies thus use up the statement limit even in a
// short loop.
Done Elab::charge(std::uint64_t bytes, const ast::Loc& at) {
  if (bytes < 128) return Unit{};
  statements = sat_add(statements, bytes / 128);
  if (statements > kStatementLimit) {
    return fail("Q312", at,
                "the program unrolls past " + std::to_string(kStatementLimit) +
                    " statements (the values it makes and copies counted with them)");
  }
  return Unit{};
}

// Accounts for a classical value without allocating it. `fits` false refuses whatever `bytes`
// says; a value of exactly 64 MiB still passes the first test. Its size then counts both as held
// memory and, through `charge`, as statements.
Done Elab::make(bool fits, std::uint64_t bytes, const ast::Loc& at) {
  if (!fits || bytes > kValueLimit) {
    return fail("Q130", at,
                "this value would take more than 64 MiB (each element counted at its width); the reader holds no "
                "classical value larger");
  }
  held_bytes = sat_add(held_bytes, bytes);
  if (held_bytes > kHeldLimit) return fail("Q130", at, held_message());
  return charge(bytes, at);
}

// Asks whether n more steps fit, reserving nothing. The saturating sum keeps a huge n from
// wrapping round to a small total.
Done Elab::room(std::uint64_t n, const ast::Loc& at) {
  if (sat_add(steps.size(), n) > step_limit) return fail("Q323", at, steps_message(step_limit));
  return Unit{};
}

// The refusal carries no place, and `exec` adds none, since Q323 is not a code it places.
Done Elab::add_work(std::uint64_t n) {
  work = sat_add(work, n);
  if (work > work_limit) return Diagnostic(work_message(work_limit), "Q323");
  return Unit{};
}

Done Elab::bit_room(std::uint32_t n, const ast::Loc& at) {
  // Declared and hidden bits share one limit. Widening to 64 bits first keeps the sum of three
  // 32-bit counts from wrapping.
  const std::uint64_t sum = std::uint64_t{n} + n_bits + hidden_bits;
  if (sum > bit_limit) {
    return fail("Q323", at, std::to_string(sum) + " bits; the program is held to " + std::to_string(bit_limit));
  }
  work = sat_add(work, n);
  if (work > work_limit) return fail("Q323", at, work_message(work_limit));
  return Unit{};
}

// `n` is the new total, not an increment. Flags of qubits already there are kept and new ones
// start at 0.
void Elab::grow(std::uint32_t n) {
  n_qubits = n;
  measured.resize(n, 0);
  touched.resize(n, 0);
}

// Continues after the hidden bits already given: with 3 in use, a count of 2 yields 2^31 + 3 and
// 2^31 + 4. Checks no limit itself; `bit_room` is the check that counts hidden bits.
Numbers Elab::alloc_hidden(std::uint32_t count) {
  std::vector<std::uint32_t> list(count);
  for (std::uint32_t i = 0; i < count; ++i) list[i] = kHiddenBase + hidden_bits + i;
  hidden_bits += count;
  return numbers(std::move(list));
}

namespace {

// The place of the last character of the text at `at`.
ast::Loc last_character(std::string_view source, const ast::Loc& at) {
  ast::Loc out{at.line, at.column, at.start, at.start + 1};
  const std::size_t end = std::min(at.end, source.size());
  for (std::size_t i = at.start; i < end; ++i) {
    // A UTF-8 continuation byte belongs to the character before it, so columns count characters
    // and not bytes.
    if ((static_cast<unsigned char>(source[i]) & 0xC0) == 0x80) continue;
    if (i > at.start) {
      // `out.start` is still the previous character here; if that was a newline, the current one
      // opens a new line at column 1.
      if (source[out.start] == '\n') {
        ++out.line;
        out.column = 1;
      } else {
        ++out.column;
      }
    }
    out.start = i;
  }
  // Covers all the bytes of a last character wider than one byte, and keeps the span at least one
  // byte long when the text is empty.
  out.end = std::max(end, out.start + 1);
  return out;
}

// The codes of a fault in what one statement writes (not a limit of the
// whole program).
bool unplaced_fault(std::string_view code) {
  // These begin with Q0 or Q1 like the placed ones, so they are excepted first: Q101 gives true,
  // Q130 and Q323 give false.
  static constexpr std::string_view kWholeProgram[] = {"Q006", "Q100", "Q111", "Q114", "Q130"};
  if (std::find(std::begin(kWholeProgram), std::end(kWholeProgram), code) != std::end(kWholeProgram)) return false;
  return code.starts_with("Q0") || code.starts_with("Q1");
}

}  // namespace

// Wraps `exec_here` with the nesting count, the version-line rule and the placing of refusals.
// Errors are returned values, so `depth` and `running` are restored on failure too.
R<Flow> Elab::exec(const ast::Stmt& stmt) {
  if (depth >= kDepthLimit) return fail("Q006", stmt.loc, nest_message());
  if (std::holds_alternative<ast::S::Version>(stmt.kind) && !head_open) {
    return fail("Q005", stmt.loc, std::string(kVersionFirst));
  }
  if (!std::holds_alternative<ast::S::Pragma>(stmt.kind)) head_open = false;
  // A top-level statement may be dropped once walked, and another take its
  // place in memory: what was checked belongs to the statement walked.
  if (depth == 0) {
    unrun_checked.clear();
    last_top = stmt.loc;
  }
  ++depth;
  // Statements nest, so the outer one is put back afterwards; otherwise `running` would still
  // point at the inner statement.
  const ast::Loc* outer = running;
  running = &stmt.loc;
  R<Flow> out = exec_here(stmt);
  running = outer;
  --depth;
  // A refusal of what a statement writes, raised where no place is known (a
  // written type keeps none), is placed on its statement; the limits of the
  // whole program have no place.
  if (!out.ok() && !out.error().location() && unplaced_fault(out.error().code())) {
    // With nested statements the innermost `exec` places the refusal; the enclosing ones find a
    // location and pass it on.
    Diagnostic d = std::move(out).error();
    return fail(d.code(), stmt.loc, d.message());
  }
  return out;
}

// Kinds without a branch below are visited as leaves, so a new kind holding expressions needs its
// own branch or they go unseen. Of a cast only the operand is walked, not the written type.
void Elab::walk(const ast::Expr& e, const std::function<void(const ast::Expr&)>& visit) const {
  namespace E = ast::E;
  visit(e);
  // Parts left out, such as the step of a range, are null boxes and are skipped.
  auto sub = [&](const ast::Box<ast::Expr>& b) {
    if (b) walk(*b, visit);
  };
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, E::Index>) {
          sub(k.base);
          for (const ast::Expr& i : k.items) walk(i, visit);
        } else if constexpr (std::is_same_v<K, E::Unary>) {
          sub(k.operand);
        } else if constexpr (std::is_same_v<K, E::Binary> || std::is_same_v<K, E::Concat>) {
          sub(k.left);
          sub(k.right);
        } else if constexpr (std::is_same_v<K, E::Chain>) {
          sub(k.first);
          for (const auto& [op, operand] : k.rest) walk(operand, visit);
        } else if constexpr (std::is_same_v<K, E::Call>) {
          for (const ast::Expr& a : k.args) walk(a, visit);
        } else if constexpr (std::is_same_v<K, E::Cast> || std::is_same_v<K, E::Measure>) {
          sub(k.operand);
        } else if constexpr (std::is_same_v<K, E::Set>) {
          for (const ast::Expr& i : k.items) walk(i, visit);
        } else if constexpr (std::is_same_v<K, E::Range>) {
          sub(k.start);
          sub(k.step);
          sub(k.end);
        }
      },
      e.kind);
}

void note_physical(std::optional<Physical>& so_far, const lex::Token& token) {
  const auto* ident = token.kind.get<lex::Tok::Ident>();
  if (!ident || ident->text.empty() || ident->text.front() != '$') return;
  const std::optional<std::uint32_t> k = is_physical(ident->text);
  // Strictly greater, so the first token naming the highest index is kept: `$1`, `$4`, `$4` leaves
  // 4 at the first `$4`.
  if (k && (!so_far || *k > so_far->highest)) so_far = Physical{*k, loc_of(token)};
}

// Registers overwrite an entry and gates only fill a free one, so a name used for both reads "a
// register" in either order. A `const` bit is a value and is left out.
void note_global(GlobalNames& names, const ast::Stmt& s) {
  if (const auto* q = std::get_if<ast::S::Qubit>(&s.kind)) {
    names[q->name.text] = "a register";
  } else if (const auto* d = std::get_if<ast::S::Declare>(&s.kind)) {
    if (std::holds_alternative<ast::Type::Bit>(d->ty.kind) && d->storage != ast::Storage::Const) {
      names[d->name.text] = "a register";
    }
  } else if (const auto* g = std::get_if<ast::S::Gate>(&s.kind)) {
    names.try_emplace(g->name.text, "a gate");
  }
}

// Has to run before the first `exec`, as names are checked against `global_names` during the walk.
Done begin(Elab& el, const std::optional<Physical>& physical, GlobalNames global_names) {
  // Physical qubits named anywhere in the text set the qubit count first.
  if (physical) {
    // Tested before adding one, so the count cannot wrap. `$65535` is the highest accepted and
    // gives 65,536 qubits.
    if (physical->highest >= kQubitLimit) {
      return el.fail("Q111", physical->at,
                     "$" + std::to_string(physical->highest) + ": this service reads programs of at most " +
                         std::to_string(kQubitLimit) + " qubits");
    }
    el.physical = true;
    el.grow(physical->highest + 1);
  }
  el.global_names = std::move(global_names);
  return Unit{};
}

R<std::pair<Reading, TangentTable>> elaborate_full(std::string_view source, const std::vector<lex::Token>& tokens,
                                                   const std::vector<ast::Stmt>& statements, std::uint8_t version,
                                                   const Inputs& inputs, std::optional<Tan> tangents, bool whole) {
  Elab el(source, tokens, version, inputs, std::move(tangents), whole);
  std::optional<Physical> physical;
  for (const lex::Token& t : tokens) note_physical(physical, t);
  GlobalNames global_names;
  for (const ast::Stmt& s : statements) note_global(global_names, s);
  KIV_CHECK(begin(el, physical, std::move(global_names)));
  for (const ast::Stmt& s : statements) {
    KIV_TRY(const Flow flow, el.exec(s));
    // Any other flow at the top level, such as `End`, leaves the remaining statements unread.
    if (flow != Flow::Normal) break;
  }
  return finish(el, inputs);
}

// The order matters: end jumps are resolved, default measurements added, hidden bits renumbered
// and outputs collected before the lists are moved out.
R<std::pair<Reading, TangentTable>> finish(Elab& el, const Inputs& inputs) {
  TangentTable tangent_table;
  if (el.tangents) tangent_table = std::move(el.tangents->table);
  el.tangents.reset();

  if (el.n_qubits == 0) {
    // Refused where the program ends without having declared one; a text
    // of no statement at all has no place to name.
    if (el.last_top) return el.fail("Q100", last_character(el.source, *el.last_top), "the program declares no qubits");
    return Diagnostic("the program declares no qubits", "Q100");
  }
  for (const auto& [name, given] : inputs) {
    if (!el.declared_inputs.contains(name)) {
      return Diagnostic("the program declares no `input " + name + "`", "Q114");
    }
  }
  // The set is ordered and hidden numbers lie above all declared ones, so its smallest entry
  // decides: {2, 2^31 + 1} gives bit 2, {2^31} gives none.
  const auto declared_one = el.ones.empty() || *el.ones.begin() >= kHiddenBase ? std::optional<std::uint32_t>{}
                                                                               : *el.ones.begin();
  if (declared_one) {
    std::string message = "bit " + std::to_string(*declared_one) +
                          " of the program holds 1 from a declaration or an assignment and no measurement writes it: "
                          "the results carry what measurement writes; measure into it, or give it 0";
    // Placed where the 1 was given.
    if (const auto at = el.one_at.find(*declared_one); at != el.one_at.end()) {
      return el.fail("Q319", at->second, std::move(message));
    }
    return Diagnostic(std::move(message), "Q319");
  }

  // Taken before the default measurements are appended, so a jump to the end lands on the first of
  // them and the qubits are still measured.
  const std::size_t past_end = el.steps.size();
  for (std::size_t index : el.end_jumps) {
    if (index >= el.steps.size()) internal_fault("an end jump past the step list");
    Instr& step = el.steps[index];
    if (auto* j = std::get_if<instr::Jump>(&step)) {
      j->target = past_end;
    } else if (auto* b = std::get_if<instr::Branch>(&step)) {
      b->target = past_end;
    } else {
      internal_fault("an end jump that is not a jump");
    }
  }

  // With no measurement and no externs, qubit q is measured into bit q, and the bit count is
  // replaced by the qubit count: three qubits give three pairs and 3 bits. This precedes the
  // renumbering, which starts from `n_bits`.
  if (el.meas.empty() && !el.externs_on) {
    el.meas.reserve(el.n_qubits);
    for (std::uint32_t q = 0; q < el.n_qubits; ++q) {
      el.meas.emplace_back(q, q);
      el.steps.emplace_back(instr::Measure{q, q});
    }
    el.n_bits = el.n_qubits;
  }

  if (el.hidden_bits > 0) {
    const std::uint32_t nb = el.n_bits;
    // Gate steps carry no bits.
    for (Instr& step : el.steps.kept()) {
      if (auto* mstep = std::get_if<instr::Measure>(&step)) {
        mstep->bit = renumbered(mstep->bit, nb);
      } else if (auto* b = std::get_if<instr::Branch>(&step)) {
        for (std::uint32_t& bit : b->bits) bit = renumbered(bit, nb);
      }
    }
    // The measurement pairs carry the same numbers as the Measure steps.
    for (Pair& p : el.meas) p.second = renumbered(p.second, nb);
    for (Callout& c : el.callouts) {
      for (auto& [kind, value] : c.operands) {
        // Kind 0 holds a bit number; kind 1 holds a known value, which renumbering would corrupt.
        if (kind == 0) value = renumbered(value, nb);
      }
      for (std::uint32_t& bit : c.results) bit = renumbered(bit, nb);
    }
  }

  for (const ast::Name& out : el.outputs) {
    const Scope& global = el.scopes.front();
    const auto it = global.find(out.text);
    if (it == global.end()) continue;
    const Binding& b = it->second;
    if (const auto* bits = std::get_if<Binding::Bits>(&b.v)) {
      std::string type = "bit[" + std::to_string(bits->list->size()) + "]";
      el.extra.outputs.push_back(Output{out.text, type, OutputBits{*bits->list}});
    } else if (const auto* var = std::get_if<Binding::Variable>(&b.v)) {
      // An output unknown on reading refuses the program, and the stored reason says why.
      if (!var->value) {
        return el.fail("Q601", out.loc, "the output " + out.text + " is not known at the end: " + var->reason);
      }
      std::string type = var->ty.name();
      el.extra.outputs.push_back(Output{out.text, type, OutputValueOf{type, var->value->to_json()}});
    }
  }

  Reading reading;
  reading.program.ops = std::move(el.ops);
  reading.program.pairs = std::move(el.meas);
  reading.program.extra = std::move(el.extra);
  // Handed over only when something set `needs_steps`; otherwise the ops and pairs stand alone.
  if (el.needs_steps) reading.program.steps = el.steps.take();
  reading.program.qubit_count = el.n_qubits;
  // Counts no hidden bits: their new numbers begin at this value.
  reading.program.bit_count = el.n_bits;
  reading.lines = std::move(el.lines);
  reading.notes = std::move(el.notes);
  return std::pair<Reading, TangentTable>{std::move(reading), std::move(tangent_table)};
}

}  // namespace kiv_zuverur::qasm::elab
