#include "zuverur_pulse/plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text.hpp"
#include "zuverur_pulse/fixture.test.hpp"

namespace kiv_zuverur::zuverur_pulse {
namespace {

using namespace fixture;

// A model without qubits whose every sample has the generator norm
// 2 × static_norm, over `samples` samples of `dt_ns`.
struct Bare {
  Model model;
  Schedule schedule;
};

Bare bare(double static_norm, std::uint64_t samples, double dt_ns, std::size_t dim = 1, std::size_t qubits = 0) {
  Bare b;
  b.model.static_norm = static_norm;
  b.model.dim = dim;
  b.model.qubits.assign(qubits, 0);
  b.model.plays.assign(qubits, {});
  b.model.rabi.assign(qubits, 0.0);
  b.schedule.dt_ns = dt_ns;
  b.schedule.duration = samples;
  return b;
}

std::string plan_refusal(const Bare& b, double tolerance, std::optional<std::uint32_t> substeps) {
  const auto p = plan(b.model, b.schedule, tolerance, substeps);
  return p.ok() ? std::string("(planned)") : p.error().message;
}

TEST(PulsePlan, NormsOfPlaysDetuningsAndDecay) {
  Schedule s = schedule_on(1);
  play(s, 0, 1, {{0.6, 0.8}}, qubit_hz(0) + 1e6);
  Device d = device_of(1, 3);
  d.qubits[0].t1_ns = 1000.0;
  const auto m = model(s, d);
  ASSERT_TRUE(m.ok());
  const NormTable norms = sample_norms(*m, s);
  const double root2 = std::sqrt(2.0);
  const double quiet = (m->static_norm + m->static_norm) + (m->decay_norm + m->decay_norm);
  double acc = m->static_norm + (std::fabs(m->plays[0][0].detuning) * 2.0 + (1.0 * m->rabi[0]) * root2);
  const double played = (acc + acc) + (m->decay_norm + m->decay_norm);
  EXPECT_EQ(norms, (NormTable{{quiet, 1}, {played, 1}}));
}

TEST(PulsePlan, NoQubitsStartsAtOneSubstep) {
  const auto p = plan(bare(0.0, 3, 0.5).model, bare(0.0, 3, 0.5).schedule, 1e-6, std::nullopt);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->norm_max, 0.0);
  EXPECT_EQ(p->substeps, 1u);
  EXPECT_EQ(p->steps, 3u);
  EXPECT_EQ(p->order, 12u);
  EXPECT_EQ(p->multiply_adds, 3u * 12u * 3u);
}

TEST(PulsePlan, SubstepRefusals) {
  // ν = 0.5 per ns and dt = 2 ns: one substep makes x exactly 1.
  EXPECT_EQ(plan_refusal(bare(0.25, 4, 2.0), 1e-6, 1u), "(planned)");
  EXPECT_EQ(plan_refusal(bare(0.2500000001, 4, 2.0), 1e-6, 1u),
            "1 substeps: a step of 2 ns against the generator's norm, up to 0.5000000002 per ns, is 1.0000000004 > "
            "1, where the series' bound is not stated; take at least 2 substeps, or leave them to the plan");
  EXPECT_EQ(plan_refusal(bare(0.25, 4, 2.0), 1e-6, 4097u), "4097 substeps; at most 4096");
  EXPECT_EQ(plan_refusal(bare(0.25, 4, 2.0), 1e-6, 0u), "substeps is at least 1");
  // ν × dt × 2 = 4096 exactly: the search starts at, and takes, 4096.
  const auto p = plan(bare(1024.0, 2, 1.0).model, bare(1024.0, 2, 1.0).schedule, 1e-6, std::nullopt);
  ASSERT_TRUE(p.ok()) << p.error().message;
  EXPECT_EQ(p->substeps, 4096u);
  EXPECT_EQ(plan_refusal(bare(1024.0001, 2, 1.0), 1e-6, std::nullopt),
            "the samples' norm, up to 2048.0002 per ns, needs more than 4096 substeps of dt = 1 ns");
  for (const double bad : {0.0, 1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const auto refused = plan(bare(0.0, 1, 1.0).model, bare(0.0, 1, 1.0).schedule, bad, std::nullopt);
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().integration);
  }
}

TEST(PulsePlan, ErrorCheckNamesASufficientCount) {
  const Bare b = bare(0.25, 4, 2.0);
  const auto refused = plan(b.model, b.schedule, 1e-10, 1u);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().integration);
  const auto [bound, rounding] = plan_model(sample_norms(b.model, b.schedule), 2.0, 4, 1, 1);
  EXPECT_GT(bound + rounding, 1e-10);
  EXPECT_EQ(refused.error().message, "1 substeps of dt = 2 ns over 4 samples bound the error at " +
                                         text::exponent(bound) + " with rounding estimated at " +
                                         text::exponent(rounding) +
                                         ", past the tolerance 0.0000000001; 64 substeps meet it");
  const auto taken = plan(b.model, b.schedule, 1e-10, 64u);
  ASSERT_TRUE(taken.ok());
  EXPECT_LE(taken->truncation_bound + taken->rounding_estimate, 1e-10);
}

TEST(PulsePlan, BoundOfOneSubstep) {
  // x = 1: the tail 1/13! · 14/13 per substep, twice for two samples.
  const auto [bound, rounding] = plan_model(NormTable{{0.5, 2}}, 2.0, 2, 4, 1);
  double factorial = 1.0;
  for (int k = 2; k <= 13; ++k) factorial *= k;
  const double s = 2.0 * (14.0 / 13.0) / factorial;
  EXPECT_NEAR(bound, (s + 1.0) * s, 1e-22);
  EXPECT_EQ(rounding, ((4 + 4.0) * ((1.0 * 2.0 * 13.0) * 4)) * 1.1102230246251565e-16);
  EXPECT_EQ(plan_model(NormTable{{10.0, 1}}, 1.0, 1, 1, 1).first, std::numeric_limits<double>::infinity());
}

TEST(PulsePlan, WorkIsLimited) {
  // 2000 samples × 4096 substeps × 12 terms × (4·4 + 3)·16² on four qubits.
  const Bare b = bare(0.0, 2000, 1.0, 16, 4);
  EXPECT_EQ(plan_refusal(b, 0.5, 4096u),
            "the schedule is 8192000 steps on a space of 16, about 478150656000 multiply-adds; the simulator takes "
            "at most 400000000000");
  const auto overflowing = work(std::numeric_limits<std::uint64_t>::max() / 12, b.model);
  ASSERT_FALSE(overflowing.ok());
  EXPECT_NE(overflowing.error().message.find("about 18446744073709551615 multiply-adds"), std::string::npos);
  const auto counted = work(10, b.model);
  ASSERT_TRUE(counted.ok());
  EXPECT_EQ(*counted, 10u * 12u * 4864u);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_pulse
