#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "qasm/read/parser.hpp"
#include "qasm/pulse/pulse.hpp"
#include "qasm/pulse/pulse_lower.hpp"

namespace kiv_zuverur::qasm::pulse {
namespace {

// Gives each of two qubits a drive frame and an acquire frame. Adding or removing a line here
// shifts the line numbers expected in the tests below.
constexpr const char* kFrames =
    "OPENQASM 3;\n"
    "cal {\n"
    "  extern port d0; extern port d1; extern port a0; extern port a1;\n"
    "  frame q0 = newframe(d0, 5.0e9, 0); frame q1 = newframe(d1, 5.1e9, 0);\n"
    "  frame r0 = newframe(a0, 7.0e9, 0); frame r1 = newframe(a1, 7.1e9, 0);\n"
    "}\n";

// With dt at 1 ns a time in nanoseconds equals its count of samples, which keeps the expected
// numbers easy to follow.
diag::Result<Reading> read_with_frames(const std::string& rest) {
  Options options;
  options.dt_ns = 1.0;
  return read(std::string(kFrames) + rest, options);
}

// An accepted program gives the word "read", so a refusal that fails to happen shows up as an
// ordinary text mismatch.
std::string call_refusal(const std::string& rest) {
  const auto reading = read_with_frames(rest);
  return reading.ok() ? "read" : reading.error().to_string();
}

// Traces the clocks through four calls. `x` holds $0 from 0 to 2, `cx` waits for it and runs from
// 2 to 3 although $1 was free, and both measurements then run from 3 to 5. The two measure
// calibrations return their capture in different ways, directly and through a local bit, and both
// must attach it.
TEST(PulseCalls, TwoQubitProgramSchedule) {
  const auto reading = read_with_frames(
      "defcal x $0 { play(q0, {0.5, 0.5}); }\n"
      "defcal x $1 { play(q1, {0.5, 0.5}); }\n"
      "defcal cx $0, $1 { play(q0, {0.25}); shift_phase(q1, pi); play(q1, {0.25}); }\n"
      "defcal measure $0 -> bit { return capture_v2(r0, 2dt); }\n"
      "defcal measure $1 -> bit { bit b = capture_v2(r1, 2dt); return b; }\n"
      "bit[2] c;\n"
      "x $0;\n"
      "cx $0, $1;\n"
      "c[0] = measure $0;\n"
      "c[1] = measure $1;\n");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  // The whole JSON text is compared, so key order and number formatting count as well as values.
  // Both `{0.25}` plays share waveform 1, and the play on q1 carries the phase of the shift before
  // it. Its carrier of about 0.2 agrees with 5.1 GHz over 2 ns, which is 10.2 cycles without the
  // whole ones.
  const std::string expected =
      R"j({"dt_ns":1.0,"duration":5,"duration_ns":5.0,"grammar":null,"ports":[{"name":"d0","kind":"drive",)j"
      R"j("qubit":0},{"name":"d1","kind":"drive","qubit":1},{"name":"a0","kind":"acquire","qubit":0},{"name":"a1",)j"
      R"j("kind":"acquire","qubit":1}],"frames":[{"name":"q0","port":"d0","qubit":0,"kind":"drive","frequency_hz":5000000000.0,)j"
      R"j("phase":0.0},{"name":"q1","port":"d1","qubit":1,"kind":"drive","frequency_hz":5100000000.0,"phase":0.0},)j"
      R"j({"name":"r0","port":"a0","qubit":0,"kind":"acquire","frequency_hz":7000000000.0,"phase":0.0},{"name":"r1",)j"
      R"j("port":"a1","qubit":1,"kind":"acquire","frequency_hz":7100000000.0,"phase":0.0}],"waveforms":[{"name":"samples(2)",)j"
      R"j("length":2,"samples":[[0.5,0.0],[0.5,0.0]]},{"name":"samples(1)","length":1,"samples":[[0.25,0.0]]}],)j"
      R"j("instructions":[{"frame":0,"op":"play","start":0,"length":2,"line":7,"waveform":0,"phase":0.0,"frequency_hz":5000000000.0,)j"
      R"j("carrier":0.0},{"frame":0,"op":"play","start":2,"length":1,"line":9,"waveform":1,"phase":0.0,"frequency_hz":5000000000.0,)j"
      R"j("carrier":0.0},{"frame":1,"op":"shift_phase","start":2,"length":0,"line":9,"value":3.141592653589793},)j"
      R"j({"frame":1,"op":"play","start":2,"length":1,"line":9,"waveform":1,"phase":3.141592653589793,"frequency_hz":5100000000.0,)j"
      R"j("carrier":0.20000000000000107},{"frame":2,"op":"capture","start":3,"length":2,"line":10,"bit":"c[0]"},)j"
      R"j({"frame":3,"op":"capture","start":3,"length":2,"line":11,"bit":"c[1]"}],"calls":[{"name":"x","qubits":[0],)j"
      R"j("params":[],"start":0,"end":2,"line":13},{"name":"cx","qubits":[0,1],"params":[],"start":2,"end":3,)j"
      R"j("line":14},{"name":"measure","qubits":[0],"params":[],"start":3,"end":5,"line":15},{"name":"measure",)j"
      R"j("qubits":[1],"params":[],"start":3,"end":5,"line":16}],"bits":["c[0]","c[1]"],"qubits":[0,1]})j";
  EXPECT_EQ(reading->schedule.to_json().dump(), expected);
}

// The calibration with a named parameter is declared first, so taking the first match alone would
// give three phase shifts. The third call is off by 1e-13, inside the allowed share, and still
// plays the fixed calibration.
TEST(PulseCalls, FixedCalibrationWinsWhereverDeclared) {
  const auto reading = read_with_frames(
      "defcal rz(angle theta) $0 { shift_phase(q0, theta); }\n"
      "defcal rz(pi / 2) $0 { play(q0, {1}); }\n"
      "rz(pi / 2) $0; rz(0.3) $0; rz(1.5707963267948966 + 1e-13) $0;\n");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  std::vector<Op> ops;
  for (const Instruction& i : reading->schedule.instructions) ops.push_back(i.op);
  EXPECT_EQ(ops, (std::vector<Op>{Op::Play, Op::ShiftPhase, Op::Play}));
  // The second call matches no fixed value, so `theta` must reach the body as 0.3.
  EXPECT_EQ(reading->schedule.instructions[1].value, 0.3);
  ASSERT_EQ(reading->schedule.calls.size(), 3u);
  EXPECT_EQ(reading->schedule.calls[1].params, (std::vector<double>{0.3}));
}

// The two first `x` calls fill 0 to 3 and 3 to 6 on $0, while the delay takes $5 to 100. The
// barrier then brings $0 up to 100, so the last `x` ends at 103; without it that call would start
// at 6.
TEST(PulseCalls, CallsWaitForTheirQubits) {
  const auto reading = read_with_frames(
      "defcal x $0 { play(q0, {1, 1, 1}); }\n"
      "defcal y $5 { }\n"
      "x $0; x $0; delay[100dt] $5; y $5; barrier $0, $5; x $0;\n");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  const std::vector<Call>& calls = reading->schedule.calls;
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].start, 3u);
  EXPECT_EQ(calls[1].end, 6u);
  // A call that names no frame starts and ends at its qubit's clock.
  EXPECT_EQ(calls[2].start, 100u);
  EXPECT_EQ(calls[2].end, 100u);
  EXPECT_EQ(calls[3].start, 100u);
  EXPECT_EQ(reading->schedule.duration, 103u);
}

TEST(PulseCalls, Refusals) {
  struct Case {
    std::string rest;
    std::string refused;
  };
  // The first case shows that qubit order is part of the match: a calibration on $0, $1 does not
  // serve $1, $0. The `rx` case shows that a hint lists calibrations by name alone, whatever their
  // qubits or parameters.
  const std::vector<Case> cases = {
      {"defcal cx $0, $1 { }\ncx $1, $0;",
       "line 8: no `defcal` calibrates cx on $1, $0 with 0 parameters: a pulse run plays each gate's calibration, so "
       "add `defcal cx $1, $0 { … }` before the call; cx is calibrated on $0, $1 [Q459]"},
      {"h $0;",
       "line 7: no `defcal` calibrates h on $0 with 0 parameters: a pulse run plays each gate's calibration, so add "
       "`defcal h $0 { … }` before the call [Q459]"},
      {"defcal rx(0.5) $0 { }\ndefcal rx(0.5) $0, $1 { }\nrx(0.25) $0;",
       "line 9: no `defcal` calibrates rx on $0 with 1 parameter: a pulse run plays each gate's calibration, so add "
       "`defcal rx $0 { … }` before the call; rx is calibrated on $0; $0, $1 [Q459]"},
      {"defcal measure $0 { capture_v2(r0, 1dt); capture_v2(r0, 1dt); }\nbit c;\nc = measure $0;",
       "line 9: the calibration of measure makes 2 captures and returns none: end it with `return capture_v2(a0, "
       "…);` [Q461]"},
      {"defcal measure $0 { bit b; return b; }\nbit c;\nc = measure $0;",
       "line 9: the calibration of measure returns a bit no capture wrote [Q461]"},
      {"defcal measure $0 { return 1; }\nbit c;\nc = measure $0;",
       "line 9: the calibration of measure returns a number, not a captured bit [Q461]"},
  };
  for (const Case& c : cases) EXPECT_EQ(call_refusal(c.rest), c.refused) << c.rest;
}

// The same two captures without a return are refused when a bit waits for the result. Here no bit
// does, so the program is read and the captures stay unmarked.
TEST(PulseCalls, MeasurementsWithoutTargetAttachNothing) {
  const auto reading = read_with_frames(
      "defcal measure $0 { capture_v2(r0, 1dt); capture_v2(r0, 1dt); }\nmeasure $0;\n");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  for (const Instruction& i : reading->schedule.instructions) EXPECT_FALSE(i.bit.has_value());
}

TEST(PulseCalls, AtMost262144Calls) {
  // Calls are made directly, so the limit is reached without reading a
  // program of a quarter million statements.
  const std::string source = "defcal g $0 { }";
  const Options options;
  Lower lower(source, options);
  auto tokens = lex::lex(source);
  ASSERT_TRUE(tokens.ok());
  auto program = parser::parse(source, *tokens);
  ASSERT_TRUE(program.ok());
  // The program must be lowered first, since this is what makes the calibration of `g` known to
  // the direct calls.
  ASSERT_TRUE(lower.program(program->statements).ok());
  const ast::Loc at{1, 1, 0, 1};
  // `g` names no frame and has an empty body, so each call is cheap and adds little more than its
  // record. The loop fills the limit exactly, and the next call is the first refused.
  for (int i = 0; i < 262144; ++i) ASSERT_TRUE(lower.call_gate("g", {0}, {}, std::nullopt, at).ok());
  const auto past = lower.call_gate("g", {0}, {}, std::nullopt, at);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error().to_string(), "line 1: more than 262144 gate calls [Q458]");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
