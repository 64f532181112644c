/*
 * Feeds short calibration bodies to the statement splitter and compares the kinds, refusal texts
 * and locations that come back. A helper wraps a body in a two-line program and hands on just the
 * tokens between the braces, so reported lines are those of a whole program. Most checks are
 * tables of a body and its expected outcome, with the body printed on failure. The last test
 * passes the split statements on to the search for names used as frames, so it depends on the
 * splitting as well.
 */
#include <gtest/gtest.h>

#include "qasm/pulse/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {
namespace {

// The statements of a `cal` body written on the program's second line, or
// the refusal as "line: message [code]".
struct Split {
  // Filled only when nothing was refused; an empty `refused` is the sign of success.
  std::vector<CStmt> statements;
  std::string refused;
};

Split split_body(const std::string& body) {
  const std::string source = "OPENQASM 3;\ncal { " + body + " }";
  const Options options;
  Lower lower(source, options);
  // The header line has no brace, so the first `{` is the one that opens the calibration, even if
  // the body has braces of its own. The range ends at the last character, leaving out the closing
  // brace.
  const std::size_t open = source.find('{');
  auto tokens = tokens_at(source, open + 1, source.size() - 1);
  // A failure to read the tokens is reported in the same form as a refused statement, so a table
  // row needn't say which stage turned the body down.
  if (!tokens.ok()) return {{}, tokens.error().to_string()};
  auto read = lower.statements(*tokens);
  if (!read.ok()) return {{}, read.error().to_string()};
  return {std::move(read).value(), ""};
}

TEST(PulseStatements, KindsOfStatement) {
  using K = CStmt::Kind;
  struct Case {
    std::string body;
    std::vector<K> kinds;
  };
  const std::vector<Case> cases = {
      {"play(f, w); delay[100dt] f;", {K::Call, K::Delay}},
      {"barrier; barrier f, g;", {K::Barrier, K::Barrier}},
      {"extern port d0; port d1;", {K::Port, K::Port}},
      {"extern drag(complex a, duration l, duration s, float b) -> waveform;", {K::Template}},
      {"bit b = capture_v2(a0, 1000dt); bit c; c = b;", {K::Bit, K::Bit, K::Assign}},
      {"frame f = newframe(d0, 5e9, 0); waveform w = {1, 2};", {K::Frame, K::Value}},
      {"const float a = 1; float[64] x = 1; return x;", {K::Value, K::Value, K::Return}},
      {"pragma skip\n @note here\n x = 2;", {K::Assign}},
  };
  for (const Case& c : cases) {
    const Split got = split_body(c.body);
    // Stops the test at an unexpected refusal and shows its message, where the comparison of kinds
    // would show only an empty list.
    ASSERT_EQ(got.refused, "") << c.body;
    std::vector<K> kinds;
    for (const CStmt& s : got.statements) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, c.kinds) << c.body;
  }
  // Kinds alone do not show whether operands were kept: the delay must carry its one frame, and
  // the bare barrier none.
  const Split delay = split_body("delay[100dt] f;");
  ASSERT_EQ(delay.statements.size(), 1u);
  EXPECT_EQ(delay.statements[0].operands.size(), 1u);
  EXPECT_TRUE(split_body("barrier;").statements[0].operands.empty());
}

// Whole messages are compared, code and line included, so a change of wording has to be made here
// too. An unclosed `[` gives "expected `;`" because a `;` inside brackets does not end a
// statement. Rows such as `x = 1 2;` and `barrier f,;` reach the expression parser and check that
// its refusals come through unchanged.
TEST(PulseStatements, Refusals) {
  const std::string generic =
      "a statement the pulse reader does not take in a calibration: it takes ports, frames, waveforms, values, bits, "
      "play, delay, shift_phase, set_phase, shift_frequency, set_frequency, captures, barriers and `return` [Q455]";
  struct Case {
    std::string body;
    std::string refused;
  };
  const std::vector<Case> cases = {
      {"if (x) { play(f, w); }",
       "line 2: `if` in a calibration: the pulse reader takes straight-line calibrations (plays, delays, phase and "
       "frequency changes, captures, barriers), each a statement of its own [Q455]"},
      {"play(f, w)", "line 2: expected `;` [Q004]"},
      {"delay f;", "line 2: a delay is `delay[d] f, …;` [Q004]"},
      {"delay[100dt f;", "line 2: expected `;` [Q004]"},
      {"delay[100dt;", "line 2: expected `;` [Q004]"},
      {"extern port d0 d1;", "line 2: a port is declared `extern port d0;` [Q004]"},
      {"extern foo(float x);",
       "line 2: an `extern` function: its body is outside the program; the pulse reader samples the templates "
       "constant, gaussian, sech, gaussian_square, drag, sine itself, and takes `extern port` [Q455]"},
      {"bit[2] b;", "line 2: a bit in a calibration is one bit: `bit b = capture_v2(a0, 1000dt);` [Q461]"},
      {"bit;", "line 2: expected the bit's name [Q004]"},
      {"bit b c;", "line 2: expected `=` or `;` [Q004]"},
      {"frame f;",
       "line 2: a frame is made with newframe(port, frequency, phase): `frame f = newframe(d0, 5.0e9, 0);` [Q457]"},
      {"waveform w;", "line 2: a waveform is declared with its value: `waveform w = gaussian(0.2, 160dt, 40dt);` [Q456]"},
      {"x + 2;", "line 2: " + generic},
      {";", "line 2: " + generic},
      {"float x;", "line 2: x is declared without a value: a calibration's values are given where they are declared [Q455]"},
      {"float[64 x = 1;", "line 2: expected `;` [Q004]"},
      {"float = 1;", "line 2: expected the name declared [Q004]"},
      {"const frame f = 1;", "line 2: expected a type: float, int, uint, angle, duration, complex or bool [Q455]"},
      {"x = 1 2;", "line 2: expected the end of the statement, not `2` [Q004]"},
      {"barrier f,;", "line 2: expected an expression [Q004]"},
      {"float p = f.phase;",
       "line 2: a frame's attributes (`f.phase`, `f.frequency`, `f.time`) are not taken: write set_phase, shift_phase, "
       "set_frequency and shift_frequency [Q455]"},
  };
  for (const Case& c : cases) EXPECT_EQ(split_body(c.body).refused, c.refused) << c.body;
}

TEST(PulseStatements, EmptyStatementIsLocatedAtItsSemicolon) {
  const std::string source = "OPENQASM 3;\ncal { ; }";
  const Options options;
  Lower lower(source, options);
  auto tokens = tokens_at(source, source.find('{') + 1, source.size() - 1);
  ASSERT_TRUE(tokens.ok());
  auto read = lower.statements(*tokens);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().location(), (diag::Location{2, 7, 1}));
}

// A name counts when it stands by itself as the first argument of a frame operation that is the
// whole expression. `frames[0]` is not a plain name, and in `shift_phase(f, pi) + 1` the call is
// only part of a sum, so neither gives a name.
TEST(PulseStatements, NamesUsedAsFrames) {
  struct Case {
    std::string body;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"play(f, gaussian(0.1, 100dt, 25dt));", {"f"}},
      {"bit b = capture_v2(a0, 100dt);", {"a0"}},
      {"play(frames[0], w);", {}},
      {"x = shift_phase(f, pi) + 1;", {}},
      {"play(g, w); shift_phase(f, 1); set_frequency(g, 2);", {"g", "f"}},
  };
  for (const Case& c : cases) {
    // One list is passed through all the statements of a body. In the last row g is used twice but
    // is expected once, in the order of first use: g, then f.
    std::vector<std::string> names;
    // The range refers to a member of a temporary, and that keeps the whole `Split` alive until
    // the loop ends.
    for (const CStmt& s : split_body(c.body).statements) {
      if (s.value) names_as_frames::in_expr(*s.value, names);
    }
    EXPECT_EQ(names, c.names) << c.body;
  }
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
