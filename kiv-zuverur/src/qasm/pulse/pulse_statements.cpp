// The statements of a calibration body, split from its tokens: each runs to
// the first `;` outside brackets and becomes one `CStmt` by its first words.
#include <algorithm>

#include "qasm/pulse/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {

namespace body_statements {

constexpr std::string_view kGeneric =
    "a statement the pulse reader does not take in a calibration: it takes ports, frames, waveforms, values, bits, "
    "play, delay, shift_phase, set_phase, shift_frequency, set_frequency, captures, barriers and `return`";

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Words `statements` refuses as soon as they head a statement, before it looks for a `;`. That
// order matters for `if (x) { … }`, which has no `;` after its brace and would otherwise be
// reported as lacking one.
bool is_control_word(std::string_view word) {
  return one_of(word, {"if", "for", "def", "box", "end", "else", "case", "gate", "while", "break", "reset", "input",
                       "switch", "output", "default", "measure", "continue"});
}

// Types that go through `value_declaration`; waveform, bit, port and frame are not among them, as
// `statement_of` gives them branches of their own.
bool is_value_type(std::string_view word) {
  return one_of(word, {"int", "uint", "bool", "float", "angle", "complex", "duration"});
}

bool is_template(std::string_view word) {
  return one_of(word, {"constant", "gaussian", "sech", "gaussian_square", "drag", "sine"});
}

ast::Loc loc_of(const lex::Token& token) { return ast::Loc{token.line, token.column, token.start, token.end}; }

// The change a token makes to the bracket depth. The three kinds of bracket share one count, which
// is 0 again once the open ones are closed.
int depth_step(const lex::Token& token) {
  if (is_symbol(token, "(") || is_symbol(token, "[") || is_symbol(token, "{")) return 1;
  if (is_symbol(token, ")") || is_symbol(token, "]") || is_symbol(token, "}")) return -1;
  return 0;
}

}  // namespace body_statements

// Walks the tokens with one cursor, `at`, which stands at the head of a statement on each turn.
// The first refusal ends the walk and is returned in place of the statements read so far; an empty
// run gives an empty list.
diag::Result<std::vector<CStmt>> Lower::statements(TokenRun tokens) {
  namespace B = body_statements;
  std::vector<CStmt> out;
  std::size_t at = 0;
  for (;;) {
    while (at < tokens.size() && (tokens[at].kind.is<lex::Tok::Pragma>() || tokens[at].kind.is<lex::Tok::Annotation>())) {
      ++at;
    }
    if (at >= tokens.size()) return out;
    const lex::Token& head = tokens[at];
    if (head.kind.is<lex::Tok::Verbatim>()) {
      return fail("Q455", B::loc_of(head), "a calibration inside a calibration: `cal` and `defcal` stand at the top level");
    }
    if (const std::string* word = name_text(head); word != nullptr && B::is_control_word(*word)) {
      return fail("Q455", B::loc_of(head),
                  "`" + *word +
                      "` in a calibration: the pulse reader takes straight-line calibrations (plays, delays, phase "
                      "and frequency changes, captures, barriers), each a statement of its own");
    }
    // A `;` counts as the end only at depth 0. In `delay[100dt f;` the depth is still 1 at the
    // `;`, so the scan runs off the tokens and the refusal is "expected `;`".
    int depth = 0;
    std::size_t end = at;
    for (; end < tokens.size(); ++end) {
      if (depth == 0 && is_symbol(tokens[end], ";")) break;
      depth += B::depth_step(tokens[end]);
    }
    if (end >= tokens.size()) return fail("Q004", B::loc_of(tokens.back()), "expected `;`");
    // The run leaves out the closing `;`; a lone `;` therefore gives an empty run, which
    // `statement_of` refuses as a statement with no first word.
    const TokenRun t = tokens.subspan(at, end - at);
    // An empty statement is located at its `;`.
    const lex::Token& first = t.empty() ? tokens[end] : t.front();
    const lex::Token& last = t.empty() ? tokens[end] : t.back();
    const ast::Loc loc{first.line, first.column, first.start, std::max(first.end, last.end)};
    KIV_TRY(CStmt stmt, statement_of(t, loc));
    // `statement_of` uses the location for its refusals but does not store it, so it is filled in
    // here, for all kinds at once.
    stmt.loc = loc;
    out.push_back(std::move(stmt));
    at = end + 1;
  }
}

// Picks the kind from the first word, with the second token settling most of the rest. The keyword
// forms are tried before the general call and assignment forms at the end, so `barrier` or `delay`
// is not taken for an ordinary name. A branch whose condition asks for a following name lets the
// statement through to the later tests when there is none.
diag::Result<CStmt> Lower::statement_of(TokenRun t, const ast::Loc& loc) const {
  namespace B = body_statements;
  using K = CStmt::Kind;
  const std::size_t n = t.size();
  const std::string* w = n == 0 ? nullptr : name_text(t[0]);
  if (w == nullptr) return fail("Q455", loc, std::string(B::kGeneric));
  const std::string* t1 = n > 1 ? name_text(t[1]) : nullptr;
  const auto sym = [&](std::size_t i, std::string_view s) { return i < n && is_symbol(t[i], s); };
  // The start is held to at most n, since a subspan that starts past the end is undefined.
  // `return` alone has n = 1, so from(1) is an empty run.
  const auto from = [&](std::size_t i) { return t.subspan(std::min(i, n)); };

  CStmt s;
  if (B::is_value_type(*w)) return value_declaration(t, loc);
  // Only the word `const` is dropped; the type is checked again in `value_declaration`, which is
  // how `const frame f = 1;` is refused.
  if (*w == "const") return value_declaration(from(1), loc);
  // The tests go from the full forms to the broken ones, so each refusal names what is wrong: `bit
  // b c` has its name but no `=`, `bit[2] b` asks for a register, and `bit` alone has no name.
  if (*w == "bit") {
    if (t1 != nullptr && n == 2) {
      s.kind = K::Bit;
      s.name = *t1;
      return s;
    }
    if (t1 != nullptr && sym(2, "=")) {
      s.kind = K::Bit;
      s.name = *t1;
      KIV_TRY(s.value, expr(from(3), loc));
      return s;
    }
    if (t1 != nullptr) return fail("Q004", loc, "expected `=` or `;`");
    if (sym(1, "[")) return fail("Q461", loc, "a bit in a calibration is one bit: `bit b = capture_v2(a0, 1000dt);`");
    return fail("Q004", loc, "expected the bit's name");
  }
  if (*w == "port" && t1 != nullptr && n == 2) {
    s.kind = K::Port;
    s.name = *t1;
    return s;
  }
  if (*w == "frame" && t1 != nullptr) {
    if (n < 3 || !sym(2, "=")) {
      return fail("Q457", loc,
                  "a frame is made with newframe(port, frequency, phase): `frame f = newframe(d0, 5.0e9, 0);`");
    }
    s.kind = K::Frame;
    s.name = *t1;
    KIV_TRY(s.value, expr(from(3), loc));
    return s;
  }
  if (*w == "waveform" && t1 != nullptr) {
    if (n < 3 || !sym(2, "=")) {
      return fail("Q456", loc, "a waveform is declared with its value: `waveform w = gaussian(0.2, 160dt, 40dt);`");
    }
    // A waveform shares the kind of the plain values. The type text sets it apart, and `exec`
    // reads it to give the stored waveform its name.
    s.kind = K::Value;
    s.name = *t1;
    s.type = "waveform";
    KIV_TRY(s.value, expr(from(3), loc));
    return s;
  }
  if (*w == "extern") {
    if (t1 != nullptr && *t1 == "port") {
      const std::string* port = n == 3 ? name_text(t[2]) : nullptr;
      if (port == nullptr) return fail("Q004", loc, "a port is declared `extern port d0;`");
      s.kind = K::Port;
      s.name = *port;
      return s;
    }
    // The signature after the bracket is not read: the samples of these templates are computed by
    // the reader itself, and `exec` passes over the statement.
    if (t1 != nullptr && B::is_template(*t1) && n >= 3 && sym(2, "(")) {
      s.kind = K::Template;
      return s;
    }
    return fail("Q455", loc,
                "an `extern` function: its body is outside the program; the pulse reader samples the templates "
                "constant, gaussian, sech, gaussian_square, drag, sine itself, and takes `extern port`");
  }
  if (*w == "delay") {
    if (!sym(1, "[")) return fail("Q004", loc, "a delay is `delay[d] f, …;`");
    // With `[` at 1 and its partner at index 3, the length is the single token at 2 and the frames
    // begin at 4.
    const std::optional<std::size_t> close = bracketed(t);
    if (!close) return fail("Q003", loc, "a `[` that is not closed");
    s.kind = K::Delay;
    KIV_TRY(s.value, expr(t.subspan(2, *close - 2), loc));
    KIV_TRY(s.operands, list(from(*close + 1), loc));
    return s;
  }
  if (*w == "return") {
    s.kind = K::Return;
    KIV_TRY(s.value, expr(from(1), loc));
    return s;
  }
  // A bare `barrier` hands over an empty run and gets no operands; which frames it then stands for
  // is decided in `exec`.
  if (*w == "barrier") {
    s.kind = K::Barrier;
    KIV_TRY(s.operands, list(from(1), loc));
    return s;
  }
  // The whole run is parsed, name included, so the value is a call expression. Whether that name
  // may stand as a statement is left to `exec`.
  if (sym(1, "(")) {
    s.kind = K::Call;
    KIV_TRY(s.value, expr(t, loc));
    return s;
  }
  if (sym(1, "=")) {
    s.kind = K::Assign;
    s.name = *w;
    KIV_TRY(s.value, expr(from(2), loc));
    return s;
  }
  return fail("Q455", loc, std::string(B::kGeneric));
}

// Reads `type name = value`, with an optional width in brackets after the type. `at` is the index
// of the name: 1 without a width, while in `float[64] x = 1` the bracket closes at 3, so the name
// is at 4, the `=` at 5 and the value starts at 6. The width is stepped over and not kept.
diag::Result<CStmt> Lower::value_declaration(TokenRun tokens, const ast::Loc& loc) const {
  const std::string* type = tokens.empty() ? nullptr : name_text(tokens[0]);
  if (type == nullptr || !body_statements::is_value_type(*type)) {
    return fail("Q455", loc, "expected a type: float, int, uint, angle, duration, complex or bool");
  }
  std::size_t at = 1;
  if (tokens.size() > 1 && is_symbol(tokens[1], "[")) {
    const std::optional<std::size_t> close = bracketed(tokens);
    if (!close) return fail("Q003", loc, "a `[` that is not closed");
    at = *close + 1;
  }
  const std::string* name = at < tokens.size() ? name_text(tokens[at]) : nullptr;
  if (name == nullptr) return fail("Q004", loc, "expected the name declared");
  // The length is tested first, so a declaration that stops at its name, as `float x;` does, is
  // refused without reading past the run.
  if (at + 1 >= tokens.size() || !is_symbol(tokens[at + 1], "=")) {
    return fail("Q455", loc,
                *name + " is declared without a value: a calibration's values are given where they are declared");
  }
  CStmt s;
  s.kind = CStmt::Kind::Value;
  s.name = *name;
  s.type = *type;
  KIV_TRY(s.value, expr(tokens.subspan(at + 2), loc));
  return s;
}

}  // namespace kiv_zuverur::qasm::pulse
