// The program level of a pulse program: which top-level statements it may
// hold and what each does; `cal` and `defcal` statements; bits and
// measurements; program-level barriers and delays.
#include <algorithm>
#include <cmath>

#include "qasm/pulse/pulse_lower.hpp"
#include "text.hpp"

namespace kiv_zuverur::qasm::pulse {

namespace program_level {

// Shared by two refusals: `statement` uses it for a statement kind it has no case for, and
// `declaration` for a declaration that is neither a bit nor an initialised constant.
constexpr std::string_view kNotTaken =
    "a statement a pulse program does not take: it holds calibrations (`cal`, `defcal`), constants, bits, and gate "
    "calls, measurements, barriers and delays on physical qubits";

// The location from the first to the last of a run of tokens.
ast::Loc span(TokenRun tokens) {
  // The run must hold at least one token, since `front()` and `back()` of an empty run are
  // undefined; `defcal` tests `group.empty()` before it asks for a span. Line and column come from
  // the first token alone.
  const lex::Token& first = tokens.front();
  return ast::Loc{first.line, first.column, first.start, std::max(first.end, tokens.back().end)};
}

ast::Loc token_loc(const lex::Token& token) { return ast::Loc{token.line, token.column, token.start, token.end}; }

bool is_type_word(std::string_view word) {
  // Used to tell a named parameter from a fixed one in a `defcal`: `angle theta` starts with one
  // of these words, `pi / 2` does not.
  static constexpr std::string_view kWords[] = {"int", "uint", "bool", "float", "angle", "complex", "duration"};
  return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

std::uint32_t line_of(const ast::Loc& loc) { return static_cast<std::uint32_t>(loc.line); }

}  // namespace program_level

using program_level::line_of;
using program_level::span;
using program_level::token_loc;

// The source is held as a view and the options as a reference, so both must outlive this object.
// Only the sample length is copied, into the schedule.
Lower::Lower(std::string_view source, const Options& options) : source_(source), options_(options) {
  schedule_.dt_ns = options.dt_ns;
}

// Moves the schedule and the notes out, hence the `&&`: call it once, as the last use of the
// object. The duration is the latest frame clock, so frames at 120 and 160 samples give 160, and a
// program without frames gives 0.
Reading Lower::finish() && {
  std::uint64_t duration = 0;
  for (const FrameClock& clock : clocks_) duration = std::max(duration, clock.time);
  schedule_.duration = duration;
  return Reading{std::move(schedule_), std::move(notes_)};
}

diag::Location Lower::where(const ast::Loc& loc) const {
  return lex::span_of(source_, loc.line, loc.column, loc.start, loc.end);
}

diag::Location Lower::where(const lex::Token& token) const { return where(token_loc(token)); }

void Lower::note(std::string_view code, const ast::Loc& loc, std::string message) {
  notes_.emplace_back(std::move(message), code, where(loc));
}

diag::Diagnostic Lower::fail(std::string_view code, const ast::Loc& loc, std::string message) const {
  return diag::Diagnostic(std::move(message), code, where(loc));
}

// The pointer aims into `registers_`, which `declaration` grows, so use it before another register
// is added. Null means that no register has the name.
const BitRegister* Lower::register_named(std::string_view name) const {
  for (const BitRegister& r : registers_) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

std::vector<std::uint32_t> Lower::every_qubit() const {
  std::vector<std::uint32_t> qubits;
  for (const auto& [qubit, time] : qubit_clocks_) qubits.push_back(qubit);
  for (const Port& port : schedule_.ports) qubits.push_back(port.qubit);
  // `unique` drops only neighbouring duplicates, so the sort has to come first: clocks on 0 and 2
  // with ports on 2 and 1 give 0, 2, 2, 1, then 0, 1, 2.
  std::sort(qubits.begin(), qubits.end());
  qubits.erase(std::unique(qubits.begin(), qubits.end()), qubits.end());
  return qubits;
}

// Order carries meaning here: a `defcal` is stored only when its statement is reached, and each
// statement starts from the clocks that the earlier ones left behind.
diag::Result<Unit> Lower::program(const std::vector<ast::Stmt>& statements) {
  for (const ast::Stmt& stmt : statements) KIV_CHECK(statement(stmt));
  return Unit{};
}

// Sends a statement to the method for its kind. The variant holds one alternative, so the order of
// the tests does not matter, and whatever no test accepts ends in the Q460 refusal at the bottom.
diag::Result<Unit> Lower::statement(const ast::Stmt& stmt) {
  namespace S = ast::S;
  const ast::Loc& loc = stmt.loc;
  // Accepted without any effect on the schedule. A gate definition adds nothing because a gate
  // call plays a calibration, not the definition's body.
  if (std::holds_alternative<S::Version>(stmt.kind) || std::holds_alternative<S::Include>(stmt.kind) ||
      std::holds_alternative<S::Gate>(stmt.kind) || std::holds_alternative<S::Opaque>(stmt.kind)) {
    return Unit{};
  }
  if (const auto* pragma = std::get_if<S::Pragma>(&stmt.kind)) {
    note("Q013", loc, "`pragma " + pragma->text + "` is kept, not applied");
    return Unit{};
  }
  if (const auto* cal = std::get_if<S::Calibration>(&stmt.kind)) {
    switch (cal->kind) {
      case lex::VerbatimKind::Defcalgrammar: return grammar(cal->text, loc);
      case lex::VerbatimKind::Cal: return cal_block(cal->text, loc);
      case lex::VerbatimKind::Defcal: return defcal(cal->text, loc);
    }
  }
  if (std::holds_alternative<S::Qubit>(stmt.kind)) {
    return fail("Q460", loc,
                "a pulse program names physical qubits ($0, $1, …), which its calibrations and ports name; a "
                "declared qubit reaches no port");
  }
  if (const auto* decl = std::get_if<S::Declare>(&stmt.kind)) return declaration(*decl, loc);
  if (const auto* call = std::get_if<S::Call>(&stmt.kind)) return gate_call(*call, loc);
  if (const auto* m = std::get_if<S::Measure>(&stmt.kind)) return measure(m->source, m->target.get(), loc);
  // `c[0] = measure $0;` arrives as an assignment and is handed to the same method as the measure
  // statement. A compound operator, or any other right-hand side, falls through to the refusal at
  // the end.
  if (const auto* assign = std::get_if<S::Assign>(&stmt.kind)) {
    const auto* measured = std::get_if<ast::E::Measure>(&assign->value.kind);
    if (assign->op == "=" && measured != nullptr && measured->operand) {
      return measure(*measured->operand, &assign->target, loc);
    }
  }
  if (std::holds_alternative<S::Reset>(stmt.kind)) {
    return fail("Q460", loc,
                "`reset` in a pulse run: the schedule starts from the ground state; calibrate a reset as pulses if "
                "it needs one");
  }
  if (const auto* b = std::get_if<S::Barrier>(&stmt.kind)) return barrier(b->operands, loc);
  if (const auto* d = std::get_if<S::Delay>(&stmt.kind)) return delay(*d, loc);
  return fail("Q460", loc, std::string(program_level::kNotTaken));
}

// Takes the text between the first two double quotes. For `defcalgrammar "openpulse"` the quotes
// are at 14 and 24, so 24 - 14 - 1 = 9 characters are kept. Without a closing quote the rest of
// the text is the name; without any quote the name stays empty and is refused.
diag::Result<Unit> Lower::grammar(const std::string& text, const ast::Loc& loc) {
  const std::size_t open = text.find('"');
  std::string name;
  if (open != std::string::npos) {
    const std::size_t close = text.find('"', open + 1);
    name = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  }
  if (name != "openpulse") {
    return fail("Q454", loc,
                "`defcalgrammar \"" + name + "\"`: the pulse reader reads the calibration grammar \"openpulse\" alone");
  }
  schedule_.grammar = "openpulse";
  // The statement's text is kept as written. `cal_block` and `defcal` append to the same list, so
  // it follows source order.
  schedule_.calibrations.push_back(text);
  return Unit{};
}

// Reads the block, runs it at once on the frames, then brings the qubit clocks up to date, so that
// later program-level statements start after the block's pulses.
diag::Result<Unit> Lower::cal_block(const std::string& text, const ast::Loc& loc) {
  constexpr std::size_t kWord = 3;  // "cal"
  // The tokens are read from the whole source rather than from `text`, so their positions serve
  // directly in messages. This relies on `loc.start` being the offset of the keyword and on `text`
  // being as long as the source it stands for.
  KIV_TRY(const std::vector<lex::Token> tokens, tokens_at(source_, loc.start + kWord, loc.start + text.size()));
  // The size test comes first: `front()` and `back()` need a token, and `tokens.size() - 2` below
  // would wrap round for a single one.
  if (tokens.size() < 2 || !is_symbol(tokens.front(), "{") || !is_symbol(tokens.back(), "}")) {
    return fail("Q004", loc, "a `cal` block is `cal { … }`");
  }
  KIV_TRY(const std::vector<CStmt> body, statements(TokenRun(tokens).subspan(1, tokens.size() - 2)));
  schedule_.calibrations.push_back(text);
  note("Q453", loc, "a `cal` block read as OpenPulse and run here");

  // Every frame index that exists before the block runs, passed on as the default frames. Frames
  // declared by the block itself are not in this list.
  std::vector<std::uint32_t> every_frame(schedule_.frames.size());
  for (std::size_t i = 0; i < every_frame.size(); ++i) every_frame[i] = static_cast<std::uint32_t>(i);
  // `exec` takes its locals by non-const reference, so even an empty set needs a named object.
  Locals none;
  KIV_TRY(const std::optional<V> returned, exec(body, none, true, every_frame));
  if (returned) {
    return fail("Q455", loc, "`return` in a `cal` block: only a measurement's `defcal` returns its capture");
  }
  // Each qubit's clock is raised to its latest frame and never lowered. With the clock at 100 and
  // frames at 80 and 160 it becomes 160. A qubit seen for the first time starts from the 0 that
  // `operator[]` inserts. `clocks_` and `schedule_.frames` share their indices.
  for (std::size_t f = 0; f < schedule_.frames.size(); ++f) {
    const std::uint32_t qubit = schedule_.ports[schedule_.frames[f].port].qubit;
    std::uint64_t& clock = qubit_clocks_[qubit];
    clock = std::max(clock, clocks_[f].time);
  }
  return Unit{};
}

// Reads the header token by token (name, optional parameters, qubits, optional result type), then
// the body, and stores the result without playing anything. The checks all come before the note
// and the stored records, so a refused `defcal` leaves none of them.
diag::Result<Unit> Lower::defcal(const std::string& text, const ast::Loc& loc) {
  constexpr std::size_t kWord = 6;  // "defcal"
  KIV_TRY(const std::vector<lex::Token> tokens, tokens_at(source_, loc.start + kWord, loc.start + text.size()));
  const TokenRun all(tokens);
  const std::string* name = tokens.empty() ? nullptr : name_text(tokens.front());
  if (name == nullptr) return fail("Q004", loc, "a `defcal` names the gate it calibrates: `defcal x $0 { … }`");

  Defcal made;
  made.name = *name;
  std::size_t at = 1;
  if (tokens.size() > 1 && is_symbol(tokens[1], "(")) {
    const std::optional<std::size_t> close = bracketed(all);
    if (!close) return fail("Q003", token_loc(tokens[1]), "a `(` that is not closed");
    // `close` is an index into the whole run. In `rx ( angle theta )` it is 4, so two tokens from
    // index 2 on are the parameters, without either bracket.
    const std::vector<TokenRun> groups = commas(all.subspan(2, *close - 2));
    for (const TokenRun group : groups) {
      if (group.empty()) return fail("Q004", token_loc(tokens[1]), "expected a parameter");
      const std::string* first = name_text(group.front());
      const std::string* last = name_text(group.back());
      // A type word first and a name last make a named parameter. What lies between, such as the
      // width in `angle[20] theta`, is not looked at. A group of one token is always evaluated as
      // a fixed value instead.
      if (group.size() > 1 && first != nullptr && program_level::is_type_word(*first) && last != nullptr) {
        made.params.push_back(DefcalParam{std::nullopt, *last});
        continue;
      }
      KIV_TRY(const ast::Expr fixed, expr(group, span(group)));
      // Evaluated once, here, with no locals: a fixed parameter can use built-in constants and
      // globals declared earlier, and `pi / 2` is stored as about 1.5708.
      KIV_TRY(const V value, eval(fixed, Locals{}));
      if (!value.is(V::Kind::Number)) {
        return fail("Q455", span(group),
                    "a calibration's fixed parameter is a number, not " + std::string(phrase(value.kind)));
      }
      made.params.push_back(DefcalParam{value.re, {}});
    }
    at = *close + 1;
  }

  bool results = false;
  for (; at < tokens.size() && !is_symbol(tokens[at], "{"); ++at) {
    const lex::Token& token = tokens[at];
    // Once `->` has been seen, the tokens up to the `{` are passed over, so in `measure $0 -> bit
    // {` the word `bit` is not taken for a qubit.
    if (results) continue;
    if (is_symbol(token, "->")) {
      results = true;
    } else if (const std::string* word = name_text(token)) {
      const std::optional<std::uint32_t> qubit = is_physical(*word);
      if (!qubit) {
        return fail("Q455", token_loc(token),
                    "a `defcal` over the qubit argument " + *word +
                        ": the pulse reader takes calibrations of physical qubits ($0), each naming its own frames");
      }
      made.qubits.push_back(*qubit);
    } else if (!is_symbol(token, ",")) {
      return fail("Q004", token_loc(token), "expected a physical qubit ($0) or `{`");
    }
  }
  if (made.qubits.empty()) return fail("Q004", loc, "the `defcal` of " + made.name + " names no physical qubit ($0)");
  // After these tests a `{` stands at `at` and a `}` at the end, so the length below cannot wrap.
  // For `x $0 { a ; }`, `at` is 2 of 6 tokens, and 6 - 2 - 2 = 2 tokens from index 3 form the
  // body.
  if (at >= tokens.size() || !is_symbol(tokens.back(), "}") || at + 1 >= tokens.size()) {
    return fail("Q004", loc, "a `defcal` has a body in braces");
  }
  KIV_TRY(made.body, statements(all.subspan(at + 1, tokens.size() - at - 2)));

  // Checked when the `defcal` is read, so the refusal comes even if the gate is never called.
  for (const CStmt& s : made.body) {
    using K = CStmt::Kind;
    if (s.kind == K::Port || s.kind == K::Frame) {
      return fail("Q455", s.loc,
                  "a port or a frame made inside a `defcal`: declare ports and frames in a `cal` block, so every "
                  "calibration plays on the same frames");
    }
  }
  // Gathers the names the body mentions into `frame_names`. Delay and barrier operands count only
  // when they are plain identifiers, each added once, in order of first mention, without a check
  // that such a frame exists.
  for (const CStmt& s : made.body) {
    using K = CStmt::Kind;
    if ((s.kind == K::Value || s.kind == K::Bit || s.kind == K::Call || s.kind == K::Assign ||
         s.kind == K::Return) &&
        s.value) {
      names_as_frames::in_expr(*s.value, made.frame_names);
    } else if (s.kind == K::Delay || s.kind == K::Barrier) {
      for (const ast::Expr& operand : s.operands) {
        const auto* plain = std::get_if<ast::E::Ident>(&operand.kind);
        if (plain != nullptr &&
            std::find(made.frame_names.begin(), made.frame_names.end(), plain->text) == made.frame_names.end()) {
          made.frame_names.push_back(plain->text);
        }
      }
    }
  }

  // The note and the text are recorded before the move, because `made.name` must not be read after
  // it.
  note("Q453", loc, "the `defcal` of " + made.name + " read as OpenPulse; it runs at each call");
  schedule_.calibrations.push_back(text);
  defcals_.push_back(std::move(made));
  return Unit{};
}

// Two forms are taken: bits without a value, and constants with one. A bit gets its place in the
// flat list `schedule_.bits`, a constant becomes a global, and the rest is refused.
diag::Result<Unit> Lower::declaration(const ast::S::Declare& decl, const ast::Loc& loc) {
  const auto* bit = std::get_if<ast::Type::Bit>(&decl.ty.kind);
  if (bit != nullptr) {
    if (decl.init || decl.storage != ast::Storage::Plain) {
      return fail("Q460", loc,
                  "a pulse program's bits are written by its measurements: declare them without a value (`bit[2] "
                  "c;`)");
    }
    std::optional<std::size_t> size;
    if (bit->size) {
      KIV_TRY(const V value, eval(*bit->size, Locals{}));
      // The whole-number and range tests guard the cast below, as converting a double that does
      // not fit the integer type is undefined.
      const bool fits = value.is(V::Kind::Number) && is_whole(value.re) && value.re >= 1 && value.re <= 64;
      if (!fits) {
        return fail("Q460", bit->size->loc,
                    "a bit register's size is a whole number from 1 to 64, not " +
                        std::string(phrase(value.kind)));
      }
      size = static_cast<std::size_t>(value.re);
    }
    const std::string& name = decl.name.text;
    // Bits and globals share one set of names, so a bit may not reuse a constant's name either.
    const bool global = std::any_of(globals_.begin(), globals_.end(), [&](const Named& g) { return g.name == name; });
    if (global || register_named(name) != nullptr) return fail("Q101", decl.name.loc, name + " is declared twice");
    // `first` must be read before the names are appended. After `bit a; bit[2] c;` the list is a,
    // c[0], c[1], with `a` at 0 and `c` from 1.
    registers_.push_back(BitRegister{name, schedule_.bits.size(), size.value_or(1)});
    // `bit c;` and `bit[1] c;` both have size 1 but differ in name: the first is listed as `c`,
    // the second as `c[0]`.
    if (!size) {
      schedule_.bits.push_back(name);
    } else {
      for (std::size_t i = 0; i < *size; ++i) schedule_.bits.push_back(name + "[" + std::to_string(i) + "]");
    }
    return Unit{};
  }
  if (decl.storage == ast::Storage::Const && decl.init) {
    KIV_TRY(const V value, eval(*decl.init, Locals{}));
    KIV_TRY(const V converted, typed(decl.ty.word(), value, loc));
    return declare_global(decl.name.text, converted, decl.name.loc);
  }
  return fail("Q460", loc, std::string(program_level::kNotTaken));
}

// Resolves operands to qubit numbers and parameters to doubles, then leaves the playing to
// `call_gate`. Modifiers and durations are refused before any operand is read.
diag::Result<Unit> Lower::gate_call(const ast::S::Call& call, const ast::Loc& loc) {
  if (!call.modifiers.empty()) {
    const ast::Loc at = std::visit([](const auto& m) { return m.loc; }, call.modifiers.front());
    return fail("Q460", at,
                "a modifier on a gate in a pulse run: each gate plays its own calibration, so calibrate the gate the "
                "modifier makes and call it");
  }
  if (call.duration) {
    return fail("Q460", call.duration->loc,
                "a gate's duration in a pulse run: the gate lasts as long as its calibration plays");
  }
  KIV_TRY(const std::vector<std::uint32_t> qubits, physical(call.operands));
  std::vector<double> params;
  for (const ast::Expr& param : call.params) {
    KIV_TRY(const V value, eval(param, Locals{}));
    if (!value.is(V::Kind::Number)) {
      return fail("Q460", param.loc, "a gate's parameter is a number, not " + std::string(phrase(value.kind)));
    }
    params.push_back(value.re);
  }
  return call_gate(call.name.text, qubits, params, std::nullopt, loc);
}

// Turns the target into one index into `schedule_.bits` and calls the gate named `measure`. A null
// target means the result goes to no bit, and the index stays empty.
diag::Result<Unit> Lower::measure(const ast::Expr& operand, const ast::Expr* target, const ast::Loc& loc) {
  KIV_TRY(const std::vector<std::uint32_t> qubits, physical(std::vector<ast::Expr>{operand}));
  std::optional<std::size_t> bit;
  if (target != nullptr) {
    if (const auto* whole = std::get_if<ast::E::Ident>(&target->kind)) {
      const BitRegister* reg = register_named(whole->text);
      if (reg == nullptr) return fail("Q102", target->loc, whole->text + " is not a declared bit");
      // A register of size 1 may be written by its bare name, even if it was declared as `bit[1]
      // c;`.
      if (reg->size != 1) {
        return fail("Q321", target->loc,
                    whole->text + " is " + std::to_string(reg->size) + " bits: measure one qubit into one bit (`" +
                        whole->text + "[0] = measure $0;`)");
      }
      bit = reg->first;
    } else if (const auto* indexed = std::get_if<ast::E::Index>(&target->kind)) {
      const auto* base = indexed->base ? std::get_if<ast::E::Ident>(&indexed->base->kind) : nullptr;
      if (base == nullptr || indexed->items.size() != 1) {
        return fail("Q460", target->loc, "a measurement in a pulse run is written to one bit");
      }
      const BitRegister* reg = register_named(base->text);
      if (reg == nullptr) return fail("Q102", indexed->base->loc, base->text + " is not a declared bit register");
      const ast::Expr& index = indexed->items.front();
      KIV_TRY(const V value, eval(index, Locals{}));
      // The index is tested as a double before the cast, so -1, 0.5 and the size itself are all
      // refused. For a two-bit `c` that starts at 1, `c[1]` gives 1 + 1 = 2.
      const bool fits = value.is(V::Kind::Number) && value.re >= 0 && is_whole(value.re) &&
                        value.re < static_cast<double>(reg->size);
      if (!fits) {
        return fail("Q107", index.loc, base->text + " has bits 0 to " + std::to_string(reg->size - 1));
      }
      bit = reg->first + static_cast<std::size_t>(value.re);
    } else {
      return fail("Q460", target->loc, "a measurement in a pulse run is written to a bit");
    }
  }
  return call_gate("measure", qubits, {}, bit, loc);
}

diag::Result<Unit> Lower::barrier(const std::vector<ast::Expr>& operands, const ast::Loc& loc) {
  std::vector<std::uint32_t> qubits;
  if (!operands.empty()) {
    KIV_TRY(qubits, physical(operands));
  } else {
    qubits = every_qubit();
  }
  align_qubits(qubits, line_of(loc), true);
  return Unit{};
}

// Aligns the qubits first, so the wait starts at one common time `t`, then puts a delay on each of
// their frames and moves the qubit clocks to `t + n`.
diag::Result<Unit> Lower::delay(const ast::S::Delay& delay, const ast::Loc& loc) {
  KIV_TRY(const V length, eval(delay.duration, Locals{}));
  KIV_TRY(const std::uint64_t n, samples(length, "the delay", delay.duration.loc));
  std::vector<std::uint32_t> qubits;
  if (!delay.operands.empty()) {
    KIV_TRY(qubits, physical(delay.operands));
  } else {
    // A delay without operands waits on every qubit, as a barrier without
    // operands aligns every qubit: a statement that did nothing would be a
    // silent surprise.
    qubits = every_qubit();
  }
  const std::uint64_t t = align_qubits(qubits, line_of(loc), false);
  for (const std::uint32_t frame : frames_of(qubits)) {
    Instruction ins;
    ins.op = Op::Delay;
    ins.length = n;
    // The instruction is pushed before the clock advances, while the frame still stands at the
    // time where the delay begins.
    KIV_CHECK(push(frame, ins, loc));
    KIV_CHECK(advance(frame, n, loc));
  }
  // An unsigned sum would wrap and could slip under the limit: `t` = 100 with `n` = UINT64_MAX -
  // 50 would give 49. The sum is held at UINT64_MAX instead. The limit is tested here too because
  // a qubit without frames skips the loop above.
  const std::uint64_t end = t > UINT64_MAX - n ? UINT64_MAX : t + n;
  if (end > kMostSamplesPerFrame) {
    return fail("Q458", loc, "the schedule runs past " + std::to_string(kMostSamplesPerFrame) + " samples");
  }
  for (const std::uint32_t qubit : qubits) qubit_clocks_[qubit] = end;
  return Unit{};
}

}  // namespace kiv_zuverur::qasm::pulse
