/*
 * Runs short calibration bodies through the pulse reader and checks the schedule, or the exact
 * refusal text, that comes back. One helper wraps each body in a program and sets the sample time
 * and port map; a second turns a failed reading into its message for the table of refusals. The
 * accepted cases cover port kinds, carrier phase, start times and captures, with sample counts
 * small enough to follow by hand.
 */
#include <gtest/gtest.h>

#include <limits>

#include "qasm/pulse/pulse.hpp"

namespace kiv_zuverur::qasm::pulse {
namespace {

constexpr const char* kPorts = "extern port d0; extern port m0; extern port a0; ";

diag::Result<Reading> read_cal(const std::string& body, double dt_ns = 0.5, std::vector<Port> ports = {}) {
  Options options;
  options.dt_ns = dt_ns;
  options.ports = std::move(ports);
  return read("OPENQASM 3;\ncal { " + body + " }", options);
}

std::string cal_refusal(const std::string& body) {
  const auto reading = read_cal(body);
  // An accepted body gives "read", which matches no expected message, so a missing refusal shows
  // up as a plain string mismatch.
  return reading.ok() ? "read" : reading.error().to_string();
}

TEST(PulseTiming, PortsAndFrames) {
  // The map entry for q0 is passed although the body never declares q0; the exact list compared
  // below shows that only declared ports enter the schedule.
  const auto reading = read_cal("extern port d3; port a007; frame f = newframe(d3, 5.0e9, 7.0);", 0.5,
                                {Port{"q0", PortKind::Measure, 4}});
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  const Schedule& s = reading->schedule;
  // The name gives the kind and the qubit, and leading zeros drop out: a007 is acquisition on
  // qubit 7.
  EXPECT_EQ(s.ports, (std::vector<Port>{{"d3", PortKind::Drive, 3}, {"a007", PortKind::Acquire, 7}}));
  ASSERT_EQ(s.frames.size(), 1u);
  // The phase is wrapped by one full turn: 7.0 - 2π = 0.7168…, compared exactly.
  EXPECT_EQ(s.frames[0].phase, 0.7168146928204138);
  EXPECT_EQ(s.frames[0].frequency_hz, 5.0e9);
  // The same name that has no default meaning is accepted once the options map it, and takes its
  // kind and qubit from the map.
  const auto mapped = read_cal("extern port q0;", 0.5, {Port{"q0", PortKind::Measure, 4}});
  ASSERT_TRUE(mapped.ok());
  EXPECT_EQ(mapped->schedule.ports[0], (Port{"q0", PortKind::Measure, 4}));
}

TEST(PulseTiming, CarrierPhaseFollowsTheFrameClock) {
  // Carriers are in turns, taken modulo 1. At 2.5 turns per sample the plays at samples 0, 1 and 2
  // see 0, 2.5 and 5.0, so 0, 0.5 and 0. The third play ends at 7.5 turns; frequency 0 then holds
  // 0.5 through the 7 sample delay to the last play at sample 10.
  const auto reading = read_cal(
      "extern port d0; frame f = newframe(d0, 5.0e9, 0); waveform w = {1}; play(f, w); play(f, w); play(f, w); "
      "set_frequency(f, 0); delay[7dt] f; play(f, w);");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  std::vector<double> carriers;
  for (const Instruction& i : reading->schedule.instructions) {
    if (i.op == Op::Play) carriers.push_back(i.carrier);
  }
  // 0 at the start, 0.5 after one sample, 0 after two; frozen at frequency 0.
  EXPECT_EQ(carriers, (std::vector<double>{0.0, 0.5, 0.0, 0.5}));
}

TEST(PulseTiming, InstructionsOnFrameClocks) {
  const auto reading = read_cal(
      "extern port d0; extern port d1; frame f = newframe(d0, 5e9, 0); frame g = newframe(d1, 0, 0);\n"
      "waveform w = constant(0.1, 160dt); play(f, w); play(f, w); delay[40dt] g;\n"
      "shift_phase(f, 3.0); shift_phase(f, 4.0); barrier f, g;");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  const Schedule& s = reading->schedule;
  // Two plays, one delay and two phase shifts make five, and the barrier adds one instruction for
  // each of its two frames.
  ASSERT_EQ(s.instructions.size(), 7u);
  EXPECT_EQ(s.instructions[0].start, 0u);
  EXPECT_EQ(s.instructions[1].start, 160u);
  // Shifts keep the value as written: the second is 4.0, not the running sum of 7.0 or its wrapped
  // form.
  EXPECT_EQ(s.instructions[3].value, 3.0);
  EXPECT_EQ(s.instructions[4].value, 4.0);
  EXPECT_EQ(s.instructions[5].start, 320u);  // the barrier at the later frame's time
  // Frame g had only reached sample 40, so the barrier moves it forward to f's 320; f itself does
  // not move.
  EXPECT_EQ(s.instructions[6].start, 320u);
  EXPECT_EQ(s.instructions[6].frame, 1u);
  EXPECT_EQ(s.duration, 320u);
  EXPECT_EQ(s.instructions[1].line, 3u);
  EXPECT_EQ(s.qubits(), (std::vector<std::uint32_t>{0, 1}));
}

TEST(PulseTiming, MeasurementPortPlaysAreNotedOnce) {
  const auto reading = read_cal(std::string(kPorts) +
                                "frame mf = newframe(m0, 7e9, 0); waveform w = {1}; play(mf, w); play(mf, w);");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  std::size_t q462 = 0;
  // Each comparison adds 0 or 1, so the sum counts the notes with this code; two plays on m0 must
  // still give one.
  for (const auto& note : reading->notes) q462 += note.code() == "Q462";
  EXPECT_EQ(q462, 1u);
}

TEST(PulseTiming, Refusals) {
  const std::string frames = std::string(kPorts) +
                             "frame f = newframe(d0, 5e9, 0); frame af = newframe(a0, 0, 0); waveform w = {1}; ";
  struct Case {
    std::string body;
    std::string refused;
  };
  // Messages are compared whole, so a change of wording in the reader has to be made here too.
  // Several cases sit just past a limit: 4194304 + 1 samples of delay, a waveform of 1048576 + 1
  // samples, a port number of seven digits. In the last case four waveforms of 1048576 samples
  // already make 4194304, and the one-sample waveforms go beyond it.
  const std::vector<Case> cases = {
      {"extern port q0;",
       "line 2: the port q0 reaches no qubit: name drive ports d0, d1, …, measurement ports m0, … and acquisition "
       "ports a0, …, or map it in the job's pulse.ports [Q457]"},
      {"extern port d1234567;",
       "line 2: the port d1234567 reaches no qubit: name drive ports d0, d1, …, measurement ports m0, … and "
       "acquisition ports a0, …, or map it in the job's pulse.ports [Q457]"},
      {"extern port d0; frame f = newframe(d0, -1, 0);",
       "line 2: a frame's frequency is a number of hertz, 0 or more, not -1 [Q457]"},
      {frames + "delay[4194304dt] f; delay[1dt] f;", "line 2: the schedule runs past 4194304 samples on f [Q458]"},
      {frames + "play(af, w);",
       "line 2: a play on af, a frame of the acquisition port a0: acquisition ports are captured, not played on "
       "[Q457]"},
      {frames + "capture_v2(af, 0dt);", "line 2: a capture lasts at least one sample [Q461]"},
      {frames + "capture_v2(f, 10dt);",
       "line 2: a capture is on a frame of an acquisition port (a0 for qubit 0); f is on d0, a drive port [Q461]"},
      {frames + "get_phase(f);",
       "line 2: get_phase: the reader does not read a frame's state back; keep the value in a constant [Q455]"},
      {frames + "return capture_v2(af, 100dt);",
       "line 2: `return` in a `cal` block: only a measurement's `defcal` returns its capture [Q455]"},
      {frames + "play(f, gausian(1, 2dt, 1dt));",
       "line 2: gausian is not a waveform template the reader samples: constant, gaussian, sech, gaussian_square, "
       "drag, sine are, and explicit samples {s0, s1, …} [Q456]"},
      {frames + "delay[10dt];", "line 2: a delay in a calibration names its frames: `delay[100dt] f;` [Q457]"},
      {frames + "play(w, w);", "line 2: a play is on a frame, not a waveform [Q457]"},
      {frames + "float x = 1; x = 2;",
       "line 2: an assignment to x: a calibration's values are fixed where they are declared; only a bit is given a "
       "capture later [Q455]"},
      {frames + "float s = sin(2000000.0);",
       "line 2: sin of 2000000 radians: an angle is at most 1048576 radians in size [Q110]"},
      {frames + "waveform v = gaussian(1, 2049dt, 0dt);", "line 2: sigma is 0 samples; it is more than 0 [Q456]"},
      {frames + "waveform v = gaussian_square(1, 10dt, 11dt, 1dt);",
       "line 2: the flat width, 11 samples, is longer than the waveform, 10 [Q456]"},
      {frames + "waveform v = constant(1, 1048577dt);",
       "line 2: a waveform is 1 to 1048576 samples long, not 1048577 [Q456]"},
      {frames + "waveform v = constant(1, 1048576dt); waveform u = constant(2, 1048576dt); "
                "waveform x = constant(3, 1048576dt); waveform y = constant(4, 1048576dt); waveform z = {1};",
       "line 2: the waveforms hold more than 4194304 samples in all [Q456]"},
  };
  for (const Case& c : cases) EXPECT_EQ(cal_refusal(c.body), c.refused) << c.body;
}

TEST(PulseTiming, CapturesAndBitsInCalBlocks) {
  // Both ways of giving a bit its capture are accepted: in the declaration, and by a later
  // assignment, which is refused for a float.
  const auto reading = read_cal(std::string(kPorts) +
                                "frame af = newframe(a0, 0, 0); waveform w = {1, 1}; bit b = capture_v1(af, w); "
                                "bit c; c = capture_v2(af, 3dt);");
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  const Schedule& s = reading->schedule;
  ASSERT_EQ(s.instructions.size(), 2u);
  // The first capture takes its length from the two samples of w, the second from its duration, so
  // they cover samples 0 to 2 and 2 to 5.
  EXPECT_EQ(s.instructions[0].length, 2u);
  EXPECT_EQ(s.instructions[1].start, 2u);
  EXPECT_EQ(s.duration, 5u);
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
