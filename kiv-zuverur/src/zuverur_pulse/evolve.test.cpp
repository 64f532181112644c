/*
 * Builds small schedules with the fixture's helpers, runs each through model, plan and
 * integration, and compares the outcome with values known in advance. Undriven states, sums and
 * the hash are compared exactly, while driven and decaying states are held to the plan's own error
 * bounds or to loose limits. The last test hashes a hand-written matrix without any evolution.
 */
#include "zuverur_pulse/evolve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "zuverur_pulse/fixture.test.hpp"

namespace kiv_zuverur::zuverur_pulse {
namespace {

using namespace fixture;

// Keeps the model beside its outcome so that a test can call read_out again on the final density.
struct Evolved {
  Model model;
  Outcome outcome;
};

Evolved run_of(const Schedule& s, const Device& d, double tolerance = 1e-6) {
  auto m = model(s, d);
  if (!m.ok()) ADD_FAILURE() << m.error().message;
  auto p = plan(*m, s, tolerance, std::nullopt);
  if (!p.ok()) ADD_FAILURE() << p.error().message;
  Outcome o = integrate(*m, *p, s);
  // The model is moved only here, after the integration has finished reading it.
  return Evolved{std::move(m).value(), std::move(o)};
}

// A π-pulse: 20 samples of 0.5 ns at amplitude 1 under a Rabi rate of 50 MHz.
void pi_pulse(Schedule& s, std::uint32_t q) { play(s, q, 0, std::vector<Sample>(20, Sample{1.0, 0.0}), qubit_hz(q)); }

TEST(PulseEvolve, WithoutDriveTheGroundStateStays) {
  Schedule s = schedule_on(2, 0.5);
  delay(s, 0, 0, 8);
  delay(s, 1, 0, 8);
  for (const bool decay : {false, true}) {
    Device d = device_of(2);
    if (decay) {
      d.qubits[1].t1_ns = 10.0;
      d.qubits[1].t2_ns = 15.0;
    }
    const Evolved r = run_of(s, d);
    // Two qubits of two levels give a 4 × 4 matrix, hence 16 entries with the ground state at
    // index 0. Exact equality holds even with decay, as the ground state has nothing to lose.
    std::vector<C> projector(16);
    projector[0] = C{1.0, 0.0};
    EXPECT_EQ(r.outcome.density, projector) << decay;
    EXPECT_EQ(r.outcome.populations, (std::vector<double>{1.0, 0.0, 0.0, 0.0})) << decay;
    EXPECT_EQ(r.outcome.trace, 1.0);
    ASSERT_EQ(r.outcome.leakage.size(), 2u);
    // With two levels no state adds to the leakage, so the sum keeps its −0.0 start.
    EXPECT_TRUE(std::signbit(r.outcome.leakage[0]) && r.outcome.leakage[0] == 0.0);
    EXPECT_FALSE(r.outcome.joint.has_value());
  }
}

TEST(PulseEvolve, ResonantPiPulseFlipsTheQubit) {
  for (const std::uint32_t levels : {2u, 3u}) {
    Schedule s = schedule_on(1, 0.5);
    pi_pulse(s, 0);
    Device d = device_of(1, levels);
    d.qubits[0].anharmonicity_hz = -3e9;  // far from the pulse: little leakage
    const Evolved r = run_of(s, d);
    // The allowed error comes from the plan, so it follows the tolerance the run was planned with.
    const double bound = r.outcome.plan.truncation_bound + r.outcome.plan.rounding_estimate;
    if (levels == 2) {
      EXPECT_LE(std::fabs(r.outcome.populations[1] - 1.0), bound) << r.outcome.populations[1];
    } else {
      // With a third level the pulse drives some population past level 1, so only a coarse limit
      // applies.
      EXPECT_GT(r.outcome.populations[1], 0.9);
      EXPECT_GT(r.outcome.leakage[0], 0.0);
    }
    EXPECT_NEAR(r.outcome.trace, 1.0, bound);
  }
}

TEST(PulseEvolve, RelaxationFollowsT1) {
  // The π-pulse, a capture right after it, then 1000 ns of decay alone.
  Schedule s = schedule_on(1, 0.5);
  pi_pulse(s, 0);
  capture(s, 0, 20, 2000);
  Device d = device_of(1);
  d.qubits[0].t1_ns = 800.0;
  const Evolved r = run_of(s, d);
  ASSERT_EQ(r.outcome.captures.size(), 1u);
  const Capture& c = r.outcome.captures[0];
  EXPECT_EQ(c.sample, 20u);
  EXPECT_EQ(c.p2, 0.0);
  // Decay already acts during the 10 ns pulse, so p1 stays a little short of 1.
  EXPECT_GT(c.p1, 0.98);
  ASSERT_TRUE(r.outcome.joint.has_value());
  ASSERT_EQ(r.outcome.joint->size(), 2u);
  EXPECT_EQ((*r.outcome.joint)[1], c.p1);
  const double bound = r.outcome.plan.truncation_bound + r.outcome.plan.rounding_estimate;
  // Starting from the captured p1 leaves the loss during the pulse out of the comparison;
  // exp(−1.25) keeps about 0.287 of it. Both readings carry an error, hence twice the bound.
  EXPECT_NEAR(r.outcome.populations[1], c.p1 * std::exp(-1000.0 / 800.0), 2 * bound + 1e-12);
}

TEST(PulseEvolve, CapturesAndTheirJointReading) {
  Schedule s = schedule_on(2, 0.5);
  pi_pulse(s, 1);
  capture(s, 0, 0);  // reads the initial state
  capture(s, 1, 20);
  Evolved r = run_of(s, device_of(2));
  ASSERT_EQ(r.outcome.captures.size(), 2u);
  EXPECT_EQ(r.outcome.captures[0].p1, 0.0);
  EXPECT_EQ(r.outcome.captures[0].p2, 0.0);
  EXPECT_EQ(r.outcome.captures[1].qubit, 1u);
  // Starts 0 and 20 differ, so there is no joint reading.
  EXPECT_FALSE(r.outcome.joint.has_value());

  s = schedule_on(2, 0.5);
  pi_pulse(s, 1);
  capture(s, 1, 20);
  capture(s, 0, 20);
  r = run_of(s, device_of(2));
  ASSERT_TRUE(r.outcome.joint.has_value());
  ASSERT_EQ(r.outcome.joint->size(), 4u);
  // Bit 0 is the first capture by (sample, instruction): qubit 1, which is flipped.
  EXPECT_GT((*r.outcome.joint)[1], 0.999);
}

TEST(PulseEvolve, ReadOutOfNoQubitsIsTheTrace) {
  Schedule s = schedule_on(1, 0.5);
  pi_pulse(s, 0);
  const Evolved r = run_of(s, device_of(1));
  const auto all = read_out(r.model, r.outcome.density, {});
  ASSERT_EQ(all.size(), 1u);
  // The terms are added in read_out's own order, starting from 0.0, so the results match exactly;
  // indices 0 and 3 are the diagonal of a 2 × 2 matrix.
  EXPECT_EQ(all[0], 0.0 + r.outcome.density[0].re + r.outcome.density[3].re);
}

TEST(PulseEvolve, DensityHashOfTheUnitMatrix) {
  // A fixed digest pins the encoding: a change in byte order, or in real before imaginary, would
  // alter it.
  const C one[] = {C{1.0, 0.0}};
  // b3sum of the bytes 00 00 00 00 00 00 F0 3F and eight zero bytes.
  EXPECT_EQ(density_hash(one), "c4a101b4bdb6eddbf58ecca6baac72c181220f13a1b1f20d2a33c923cbafac94");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_pulse
