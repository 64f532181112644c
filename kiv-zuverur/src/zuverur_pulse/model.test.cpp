/*
 * Checks the model builder against small schedules made with the fixture helpers. One table-driven
 * test compares the exact refusal text, or a marker for success, for each limit and for the
 * accepted value beside it. The other tests build a model and read its qubits, decay tables,
 * diagonal and norms, then step a Sweep through consecutive samples. Expected numbers are mostly
 * written as the formulas they come from, so a change to a rate's definition shows up here.
 */
#include "zuverur_pulse/model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "zuverur_pulse/fixture.test.hpp"

namespace kiv_zuverur::zuverur_pulse {
namespace {

using namespace fixture;

// Two samples long, so a play of it from sample s ends at s + 2.
const std::vector<Sample> kPulse = {{0.5, 0.0}, {0.5, 0.0}};

// Success is mapped to a string too, so accepted and refused cases share one comparison.
std::string model_refusal(const Schedule& s, const Device& d) {
  const auto m = model(s, d);
  return m.ok() ? std::string("(built)") : m.error().message;
}

TEST(PulseModel, RefusesWhatTheSimulatorCannotHold) {
  struct Case {
    std::string name;
    Schedule schedule;
    Device device;
    std::string refused;  // "(built)" when accepted
  };
  std::vector<Case> cases;
  // Puts one play on each qubit at its own frequency, all starting at sample 0, so no detuning or
  // overlap can cause the refusal.
  const auto driven = [](std::uint32_t n) {
    Schedule s = schedule_on(n);
    for (std::uint32_t q = 0; q < n; ++q) play(s, q, 0, kPulse, qubit_hz(q));
    return s;
  };
  cases.push_back({"levels", driven(1), device_of(1, 4), "4 levels; the simulator keeps 2 or 3"});
  cases.push_back({"five", driven(5), device_of(5),
                   "5 qubits at 2 levels is a space of 32; the simulator holds at most 16"});
  cases.push_back({"three at 3", driven(3), device_of(3, 3),
                   "3 qubits at 3 levels is a space of 27; the simulator holds at most 16"});
  // The message stops multiplying after eight qubits, hence 256 and not 1024.
  cases.push_back({"ten", driven(10), device_of(10),
                   "10 qubits at 2 levels is a space of 256; the simulator holds at most 16"});
  cases.push_back({"no parameters", driven(2), device_of(1), "qubit 1 has no parameters in the device"});
  {
    // Each case takes a copy of the device, so d can be altered between cases without touching
    // those already listed.
    Device d = device_of(1);
    d.qubits[0].rabi_hz = 0.0;
    cases.push_back({"rabi 0", driven(1), d, "(built)"});
    d.qubits[0].rabi_hz = -1.0;
    cases.push_back({"rabi -1", driven(1), d,
                     "qubit 0: its frequency is positive and its Rabi frequency and anharmonicity finite"});
    d = device_of(1);
    d.qubits[0].t1_ns = 100.0;
    d.qubits[0].t2_ns = 200.0;
    cases.push_back({"T2 = 2 T1", driven(1), d, "(built)"});
    d.qubits[0].t2_ns = 200.5;
    cases.push_back({"T2 > 2 T1", driven(1), d, "qubit 0: T2 (200.5 ns) is at most 2·T1 (200 ns)"});
    // T1 is still 100 here; the sign of T2 is checked before its ratio to T1.
    d.qubits[0].t2_ns = -1.0;
    cases.push_back({"T2 < 0", driven(1), d, "qubit 0: T2 is a positive time"});
  }
  {
    Schedule s = schedule_on(1);
    play(s, 0, 0, kPulse, qubit_hz(0) + 1e9);
    cases.push_back({"1000 MHz off", s, device_of(1), "(built)"});
    s = schedule_on(1);
    // The tone is 100 Hz beyond the limit, on the low side, which also covers the absolute value
    // in the check.
    play(s, 0, 0, kPulse, qubit_hz(0) - 1.0000001e9);
    cases.push_back({"farther", s, device_of(1),
                     "f0 plays at 3999999900 Hz, -1000.0001 MHz from qubit 0 at 5000000000 Hz: the rotating-wave "
                     "model holds within 1000 MHz"});
  }
  {
    Schedule s = schedule_on(1);
    play(s, 0, 0, kPulse, 5.01e9);
    play(s, 0, 1, kPulse, 5.01e9);
    cases.push_back({"same tone overlaps", s, device_of(1), "(built)"});
    s = schedule_on(1);
    // The envelope is all zeros over samples 0 to 3: a clash is judged by the time a play covers,
    // not by its amplitude.
    play(s, 0, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 5.01e9);
    play(s, 0, 2, kPulse, 5.02e9);
    cases.push_back({"two tones", s, device_of(1),
                     "two frames at 5010000000 Hz and 5020000000 Hz drive qubit 0 at once (from sample 2): the "
                     "simulator takes one tone on a qubit at a time"});
    s = schedule_on(1);
    // The plays cover 0–4, 1–3 and 3–5, so the third starts just as its neighbour ends while the
    // first still runs.
    play(s, 0, 0, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 5.01e9);
    play(s, 0, 1, kPulse, 5.01e9);
    play(s, 0, 3, kPulse, 5.02e9);  // overlaps the first play, not the one just before it
    cases.push_back({"longest play", s, device_of(1),
                     "two frames at 5010000000 Hz and 5020000000 Hz drive qubit 0 at once (from sample 3): the "
                     "simulator takes one tone on a qubit at a time"});
    s = schedule_on(1);
    play(s, 0, 0, kPulse, 5.01e9);
    // The second play starts where the first ends and the capture starts where the second ends, so
    // both strict comparisons are met at equality.
    play(s, 0, 2, kPulse, 5.02e9);
    capture(s, 0, 4);
    cases.push_back({"abutting, capture at the end", s, device_of(1), "(built)"});
    // The same schedule goes on with a second capture, so the only new fault is the repeated one.
    capture(s, 0, 5);
    cases.push_back({"second capture", s, device_of(1),
                     "a second capture of qubit 0 (at sample 5, after one at 4): a capture ends its qubit's schedule "
                     "here, since the readout's back-action is not modelled"});
    s = schedule_on(1);
    play(s, 0, 0, kPulse, qubit_hz(0));
    // The play covers samples 0 and 1 and so ends at 2, one past the capture's start.
    capture(s, 0, 1);
    cases.push_back({"play past capture", s, device_of(1),
                     "a play on qubit 0 that ends at sample 2, after its capture at 1: a capture ends its qubit's "
                     "schedule here, since the readout's back-action is not modelled"});
  }
  {
    Device d = device_of(1);
    // Only qubit 0 is driven, so this coupling has one end outside the model and is left out, not
    // refused.
    d.couplings = {{0, 1, 1e3}};
    cases.push_back({"unsimulated coupling", driven(1), d, "(built)"});
    // Neither qubit is simulated, yet the strength is still checked.
    d.couplings = {{2, 3, std::numeric_limits<double>::infinity()}};
    cases.push_back({"infinite coupling", driven(1), d, "the coupling of 2 and 3 is a finite rate"});
    d.couplings = {{0, 0, 1.0}};
    cases.push_back({"self", driven(1), d, "a coupling of qubit 0 with itself"});
  }
  for (const Case& c : cases) EXPECT_EQ(model_refusal(c.schedule, c.device), c.refused) << c.name;
}

TEST(PulseModel, SimulatedQubitsComeFromDrivesAndCaptures) {
  Schedule s = schedule_on(4);
  s.ports.push_back({"m1", PortKind::Measure, 1});
  // The new port and frame are both last in their lists, so size() − 1 gives their indices.
  s.frames.push_back({"m1f", static_cast<std::uint32_t>(s.ports.size() - 1), 7e9, 0.0});
  Instruction on_measure;
  on_measure.op = Op::Delay;
  on_measure.frame = static_cast<std::uint32_t>(s.frames.size() - 1);
  s.instructions.push_back(on_measure);
  auto m = model(s, device_of(4));
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(m->qubits.empty());
  // With no qubits the dimension is an empty product, which is 1.
  EXPECT_EQ(m->dim, 1u);

  capture(s, 3, 0);  // an acquire port: qubit 3 and its capture
  delay(s, 2, 0, 3);  // any instruction on a drive port
  m = model(s, device_of(4));
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_EQ(m->qubits, (std::vector<std::uint32_t>{2, 3}));
  ASSERT_EQ(m->captures.size(), 1u);
  EXPECT_EQ(m->captures[0].qubit, 3u);
  // The delay on the measure port is instruction 0. It adds no qubit but still counts in the
  // index.
  EXPECT_EQ(m->captures[0].instruction, 1u);
}

TEST(PulseModel, DecayFromT1AndT2) {
  Schedule s = schedule_on(1);
  play(s, 0, 0, kPulse, qubit_hz(0));
  Device d = device_of(1);
  d.qubits[0].t2_ns = 50.0;  // no T1: pure dephasing at 2/T2, no relaxation operator
  auto m = model(s, d);
  ASSERT_TRUE(m.ok());
  EXPECT_TRUE(m->jumps.empty());
  // Element 1 is row 0, column 1, where the levels differ by one: the dephasing rate 2/50 = 0.04
  // gives −0.02.
  EXPECT_EQ(m->damping[1], -(0.5 * (2.0 / 50.0)));
  EXPECT_EQ(m->decay_norm, 2.0 / 50.0);

  d.qubits[0].t1_ns = 25.0;  // T2 = 2·T1: relaxation alone
  m = model(s, d);
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->jumps.size(), 1u);
  ASSERT_EQ(m->jumps[0].size(), 1u);
  EXPECT_EQ(m->jumps[0][0].row, 0u);
  EXPECT_EQ(m->jumps[0][0].column, 1u);
  EXPECT_EQ(m->jumps[0][0].value, std::sqrt(1.0 / 25.0));
  // In row-major order, the coherences decay at half the relaxation rate and the population of
  // level 1 at the full rate. The dephasing part has vanished because 1/50 equals 0.5/25.
  EXPECT_EQ(m->damping, (std::vector<double>{0.0, -0.5 / 25.0, -0.5 / 25.0, -1.0 / 25.0}));
}

TEST(PulseModel, StaticDiagonalAtThreeLevelsWithCoupling) {
  Schedule s = schedule_on(2);
  play(s, 0, 0, kPulse, qubit_hz(0));
  play(s, 1, 0, kPulse, qubit_hz(1));
  Device d = device_of(2, 3);
  d.couplings = {{0, 1, 1e6}};
  const auto m = model(s, d);
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->dim, 9u);
  const double alpha = rate_of(-3e8);
  const double zeta = rate_of(1e6);
  // Basis state 8 is both qubits at level 2: 2 × α each, and 4 × ζ.
  EXPECT_DOUBLE_EQ(m->diagonal[8], 2 * alpha + 4 * zeta);
  EXPECT_EQ(m->diagonal[0], 0.0);
  // State 5 is 2 + 1 × 3, with qubit 0 as the lowest digit.
  EXPECT_EQ(m->level(5, 0), 2u);
  EXPECT_EQ(m->level(5, 1), 1u);
  EXPECT_DOUBLE_EQ(m->static_norm, 2 * std::fabs(alpha) + 4 * zeta);
}

TEST(PulseModel, SweepListsTheSoundingPlays) {
  Schedule s = schedule_on(1);
  play(s, 0, 0, {{1, 0}, {1, 0}, {1, 0}}, qubit_hz(0));
  play(s, 0, 1, {{1, 0}}, qubit_hz(0));
  play(s, 0, 5, {{1, 0}}, qubit_hz(0));
  const auto m = model(s, device_of(1));
  ASSERT_TRUE(m.ok());
  Sweep sweep(1);
  // The plays cover samples 0–2, 1 and 5. Play 1 leaves at sample 2 while play 0 stays, and
  // samples 3 and 4 are silent.
  const std::vector<std::vector<std::size_t>> expected = {{0}, {0, 1}, {0}, {}, {}, {2}};
  for (std::uint64_t u = 0; u < expected.size(); ++u) {
    sweep.at(*m, u);
    EXPECT_EQ(sweep.sounding(0), expected[u]) << u;
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_pulse
