/*
 * Pins the schedule document as exact JSON text and checks which qubits a schedule reports. The
 * tests work on a schedule built by hand, made afresh for each use, so one of them can add a port
 * or clear the instructions without touching the others. Comparing dumped strings makes member
 * order and number formatting part of the check, which comparing parsed JSON values would not
 * fully do.
 */
#include "qasm/pulse/pulse_schedule.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace kiv_zuverur::qasm::pulse {
namespace {

// Two ports, two frames on the drive port, one waveform played twice, a
// capture that writes c[1], and one call: every member the document writes.
Schedule small_schedule() {
  Schedule s;
  s.dt_ns = 0.5;
  s.grammar = "openpulse";
  s.ports = {Port{"d0", PortKind::Drive, 3}, Port{"a0", PortKind::Acquire, 1}};
  // A frame names its port by index: f and g use 0, so the document gives them d0 and qubit 3,
  // while af uses 1 and gets a0 and qubit 1.
  s.frames = {Frame{"f", 0, 5.0e9, 0.25}, Frame{"g", 0, 0.0, 0.0}, Frame{"af", 1, 6.0e9, 0.0}};
  s.waveforms = {Waveform{"w", {{0.5, 0.0}, {0.25, -0.125}}}};
  s.bits = {"c[0]", "c[1]"};
  // The values follow the member order: op, frame, start, line, waveform, phase, frequency_hz,
  // carrier, length, value, bit. The play's own length stays 0; the document's 2 comes from the
  // two samples of w.
  Instruction play{Op::Play, 0, 0, 4, 0, 0.25, 5.0e9, 0.5, 0, 0.0, std::nullopt};
  Instruction shift{Op::ShiftFrequency, 1, 2, 5, 0, 0.0, 0.0, 0.0, 0, 7.0, std::nullopt};
  // The bit is an index into the schedule's bits, so 1 is written as "c[1]".
  Instruction capture{Op::Capture, 2, 0, 6, 0, 0.0, 0.0, 0.0, 3, 0.0, 1u};
  Instruction barrier{Op::Barrier, 1, 3, 7, 0, 0.0, 0.0, 0.0, 0, 0.0, std::nullopt};
  s.instructions = {play, shift, capture, barrier};
  // JSON has no infinity, so the document must write this parameter as null.
  s.calls = {Call{"x", {3}, {std::numeric_limits<double>::infinity()}, 0, 2, 9}};
  s.calibrations = {"cal { }"};
  // At 0.5 ns a sample, 3 samples give the document's duration_ns of 1.5.
  s.duration = 3;
  return s;
}

TEST(PulseSchedule, DocumentKeepsItsMemberOrder) {
  const std::string expected =
      R"({"dt_ns":0.5,"duration":3,"duration_ns":1.5,"grammar":"openpulse",)"
      R"("ports":[{"name":"d0","kind":"drive","qubit":3},{"name":"a0","kind":"acquire","qubit":1}],)"
      R"("frames":[{"name":"f","port":"d0","qubit":3,"kind":"drive","frequency_hz":5000000000.0,"phase":0.25},)"
      R"({"name":"g","port":"d0","qubit":3,"kind":"drive","frequency_hz":0.0,"phase":0.0},)"
      R"({"name":"af","port":"a0","qubit":1,"kind":"acquire","frequency_hz":6000000000.0,"phase":0.0}],)"
      R"("waveforms":[{"name":"w","length":2,"samples":[[0.5,0.0],[0.25,-0.125]]}],)"
      R"("instructions":[{"frame":0,"op":"play","start":0,"length":2,"line":4,"waveform":0,"phase":0.25,)"
      R"("frequency_hz":5000000000.0,"carrier":0.5},)"
      R"({"frame":1,"op":"shift_frequency","start":2,"length":0,"line":5,"value":7.0},)"
      R"({"frame":2,"op":"capture","start":0,"length":3,"line":6,"bit":"c[1]"},)"
      R"({"frame":1,"op":"barrier","start":3,"length":0,"line":7}],)"
      R"("calls":[{"name":"x","qubits":[3],"params":[null],"start":0,"end":2,"line":9}],)"
      R"("bits":["c[0]","c[1]"],"qubits":[1,3]})";
  EXPECT_EQ(small_schedule().to_json().dump(), expected);
}

TEST(PulseSchedule, EmptyScheduleWritesEmptyArrays) {
  const std::string expected =
      R"({"dt_ns":0.5,"duration":0,"duration_ns":0.0,"grammar":null,"ports":[],"frames":[],"waveforms":[],)"
      R"("instructions":[],"calls":[],"bits":[],"qubits":[]})";
  EXPECT_EQ(Schedule{}.to_json().dump(), expected);
}

TEST(PulseSchedule, QubitsComeFromInstructionsOnly) {
  Schedule s = small_schedule();
  s.ports.push_back(Port{"d9", PortKind::Drive, 9});  // declared, never played on
  EXPECT_EQ(s.qubits(), (std::vector<std::uint32_t>{1, 3}));
  s.instructions.clear();
  EXPECT_TRUE(s.qubits().empty());
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
