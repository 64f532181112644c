#include "qasm/elab/read.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "large_pages.hpp"
#include "qasm/elab/elab.hpp"
#include "qasm/read/lex.hpp"
#include "qasm/read/parser.hpp"
#include "qasm/read/stream.hpp"

namespace kiv_zuverur::qasm {

namespace {

// Whether the caller's stop flag is set: looked at once a top-level
// statement, so that a long text ends soon after it is (the elaborator
// looks at it too, within a statement).
bool stopped(const ReadLimits& limits) {
  return limits.stop != nullptr && limits.stop->load(std::memory_order_relaxed);
}

diag::Diagnostic cancelled() { return elab::cancelled_reading(); }

// What the elaboration must know of the whole text before it walks the
// first statement, gathered by a first reading that keeps no statement.
struct Survey {
  ast::LangVersion version = ast::LangVersion::Unstated;
  std::optional<elab::Physical> physical;
  elab::GlobalNames global_names;
  std::size_t calls = 0;  // top-level gate calls: the least number of ops
};

// The first reading: every token lexed and every statement parsed, so that
// a lexical fault anywhere, and then a syntax error anywhere, refuses the
// text before any statement is elaborated, as lexing, parsing and
// elaborating the whole text in turn would.
Result<Survey, diag::Diagnostic> survey(std::string_view source, const ReadLimits& limits) {
  Survey out;
  stream::Tokens tokens(source);
  tokens.watch([&out](const lex::Token& t) { elab::note_physical(out.physical, t); });
  out.version = parser::version_of(source, tokens);
  parser::Parser p(source, tokens, out.version);
  while (!p.at_end()) {
    if (stopped(limits)) return cancelled();
    if (const std::optional<parser::PlainCall> plain = p.plain_call()) {
      // A gate call: nothing in it is a name declared at the top level.
      ++out.calls;
      p.skip_to(plain->end);
    } else {
      auto statement = p.statement();
      if (!statement.ok()) {
        tokens.finish();
        if (tokens.fault()) return *tokens.fault();
        return std::move(statement).error();
      }
      elab::note_global(out.global_names, *statement);
      if (std::holds_alternative<ast::S::Call>(statement->kind)) ++out.calls;
    }
    tokens.drop_before(p.pos() - 1);
  }
  if (tokens.fault()) return *tokens.fault();
  return out;
}

// Room for `ops` ops and their lines, made at once so that the lists are
// never copied as they grow: room never touched costs no memory, and no
// program holds more than the gate limit.
void make_room(elab::Elab& el, std::size_t ops) {
  const std::size_t expected = std::min(ops, elab::kOpLimit);
  el.ops.reserve(expected);
  el.lines.reserve(expected);
  advise_large_pages(el.ops.data(), el.ops.capacity() * sizeof(Op));
  advise_large_pages(el.lines.data(), el.lines.capacity() * sizeof(std::size_t));
}

// The elaborator held to what the caller lets a reading spend; left at
// their largest, the limits let plain gate lines take their short road.
void hold_reading(elab::Elab& el, ReadLimits limits) {
  el.step_limit = limits.steps;
  el.work_limit = limits.work;
  el.stop = limits.stop;
}

// Parses the next top-level statement; the elaborator reads an `extern`
// statement's tokens again, so those are copied into `held`.
diag::Result<ast::Stmt> next_statement(parser::Parser& p, stream::Tokens& tokens, std::vector<lex::Token>& held) {
  const std::size_t first = p.pos();
  KIV_TRY(ast::Stmt statement, p.statement());
  if (std::holds_alternative<ast::S::Extern>(statement.kind)) {
    held.clear();
    for (std::size_t i = first; i < p.pos(); ++i) held.push_back(*tokens.at(i));
  }
  return statement;
}

// A plain gate call at the parser's position run without its tree, the
// parser moved past it; nothing when the statement is not one the
// elaborator takes so.
std::optional<diag::Result<elab::Flow>> run_plain(parser::Parser& p, elab::Elab& el) {
  const std::optional<parser::PlainCall> plain = p.plain_call();
  if (!plain) return std::nullopt;
  std::optional<diag::Result<elab::Flow>> ran = el.exec_plain(*plain);
  if (ran) p.skip_to(plain->end);
  return ran;
}

// The reading after a survey of the whole text: exact for every text, at
// the cost of lexing and parsing it twice.
Result<Reading, diag::Diagnostic> read_surveyed(std::string_view source, const Inputs& inputs, bool whole,
                                                 ReadLimits limits) {
  KIV_TRY(Survey surveyed, survey(source, limits));
  stream::Tokens tokens(source);
  parser::Parser p(source, tokens, surveyed.version);
  std::vector<lex::Token> held;
  elab::Elab el(source, held, static_cast<std::uint8_t>(surveyed.version), inputs, std::nullopt, whole);
  hold_reading(el, limits);
  KIV_CHECK(elab::begin(el, surveyed.physical, std::move(surveyed.global_names)));
  make_room(el, surveyed.calls);
  while (!p.at_end()) {
    if (stopped(limits)) return cancelled();
    elab::Flow flow = elab::Flow::Normal;
    if (std::optional<diag::Result<elab::Flow>> ran = run_plain(p, el)) {
      KIV_TRY(flow, std::move(*ran));
    } else {
      KIV_TRY(const ast::Stmt statement, next_statement(p, tokens, held));
      KIV_TRY(flow, el.exec(statement));
    }
    if (flow != elab::Flow::Normal) break;
    tokens.drop_before(p.pos() - 1);
  }
  KIV_TRY(auto elaborated, elab::finish(el, inputs));
  return std::move(elaborated.first);
}

// Lexes, parses and elaborates the text one top-level statement at a time,
// in one pass: the tokens and the syntax tree of one statement are held at
// once, never those of the whole program, and a reading limit stops the walk
// at the statement that passes it.
//
// The result is the one that lexing, parsing and elaborating the whole text
// in turn gives. A lexical fault anywhere refuses the text, and then a
// syntax error anywhere: after a refusal of the walk, or after `end`, the
// rest of the text is still lexed and parsed (and nothing of it kept) to
// look for them. Two things of the whole text are known to the walk before
// it starts: the physical qubits it names, and the names its registers and
// gates take at the top level. A text with no `$` names no physical qubit;
// the names are those declared so far, and every name checked against them
// is kept, so that when one of them turns out to be declared further down
// the text is read again after a survey of the whole.
Result<Reading, diag::Diagnostic> read_flagged(std::string_view source, const Inputs& inputs, bool whole,
                                                ReadLimits limits = {}) {
  if (source.find('$') != std::string_view::npos) return read_surveyed(source, inputs, whole, limits);
  stream::Tokens tokens(source);
  const ast::LangVersion version = parser::version_of(source, tokens);
  parser::Parser p(source, tokens, version);
  std::vector<lex::Token> held;
  elab::Elab el(source, held, static_cast<std::uint8_t>(version), inputs, std::nullopt, whole);
  hold_reading(el, limits);
  std::set<std::string, std::less<>> looked_up;
  el.global_lookups = &looked_up;
  // The shortest gate statement, `x q;` and its line feed, takes 5 bytes.
  make_room(el, source.size() / 5);
  std::optional<diag::Diagnostic> refused;
  bool walking = true;
  const auto walked = [&](diag::Result<elab::Flow> flow) {
    if (!flow.ok()) {
      refused = std::move(flow).error();
      walking = false;
    } else if (*flow != elab::Flow::Normal) {
      walking = false;
    }
  };
  while (!p.at_end()) {
    if (stopped(limits)) return cancelled();
    if (std::optional<diag::Result<elab::Flow>> ran = walking ? run_plain(p, el) : std::nullopt) {
      walked(std::move(*ran));
    } else if (const std::optional<parser::PlainCall> plain = walking ? std::nullopt : p.plain_call()) {
      // Past the walk, a gate call is only read over: it declares nothing.
      p.skip_to(plain->end);
    } else {
      auto statement = next_statement(p, tokens, held);
      if (!statement.ok()) {
        tokens.finish();
        if (tokens.fault()) return *tokens.fault();
        return std::move(statement).error();
      }
      elab::note_global(el.global_names, *statement);
      if (walking) walked(el.exec(*statement));
    }
    tokens.drop_before(p.pos() - 1);
  }
  if (tokens.fault()) return *tokens.fault();
  for (const std::string& name : looked_up) {
    if (el.global_names.contains(name)) return read_surveyed(source, inputs, whole, limits);
  }
  if (refused) return std::move(*refused);
  KIV_TRY(auto elaborated, elab::finish(el, inputs));
  return std::move(elaborated.first);
}

}  // namespace

Result<Reading, diag::Diagnostic> read_with(std::string_view source, const Inputs& inputs) {
  return read_flagged(source, inputs, false);
}

Result<Reading, diag::Diagnostic> read(std::string_view source) { return read_with(source, {}); }

Result<Reading, diag::Diagnostic> read_limited_with(std::string_view source, const Inputs& inputs, ReadLimits limits) {
  return read_flagged(source, inputs, false, limits);
}

Result<Reading, diag::Diagnostic> read_whole_with(std::string_view source, const Inputs& inputs,
                                                  const std::atomic<bool>* stop) {
  return read_flagged(source, inputs, true, ReadLimits{.stop = stop});
}

Result<Reading, diag::Diagnostic> read_whole(std::string_view source) { return read_whole_with(source, {}); }

Result<std::pair<Program, std::vector<std::size_t>>> parse_lines_with(std::string_view source,
                                                                       const Inputs& inputs) {
  auto reading = read_with(source, inputs);
  if (!reading.ok()) return reading.error().to_error();
  Reading r = std::move(reading).value();
  return std::make_pair(std::move(r.program), std::move(r.lines));
}

Result<std::pair<Program, std::vector<std::size_t>>> parse_lines(std::string_view source) {
  return parse_lines_with(source, {});
}

Result<Program> parse(std::string_view source) {
  KIV_TRY(auto lines, parse_lines(source));
  return std::move(lines.first);
}

}  // namespace kiv_zuverur::qasm
