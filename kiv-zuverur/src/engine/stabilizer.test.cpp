/*
 * Checks the two pure helpers of the noisy stabilizer method: which noise steps follow which op,
 * and how estimates become JSON entries. No sampling is run, so every expectation is exact.
 */
#include "engine/stabilizer.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "engine/catalog/catalog.hpp"
#include "engine/run.hpp"
#include "json.hpp"
#include "zuverur_tableau/frames.hpp"

namespace kiv_zuverur::engine::run {
namespace {

using zuverur_tableau::Clifford;
using zuverur_tableau::FrameStep;
using K = Clifford::Kind;

// A one-qubit op on qubit 2, a two-qubit op on (3, 1) and a three-qubit op
// on (0, 1, 2), each lowered to one gate.
CliffordOps three_ops() {
  // The pair is (3, 1), not (1, 3), to show that noise keeps the op's own qubit order. The last op
  // has neither gates nor qubits and must add nothing, whatever the noise.
  return {{{Clifford{K::H, 2, 0}}, {2}},
          {{Clifford{K::Cx, 3, 1}}, {3, 1}},
          {{Clifford{K::Swap, 0, 1}}, {0, 1, 2}},
          {{}, {}}};
}

// The unused second qubit defaults to 0, matching the H in three_ops(), as the steps are compared
// for equality.
FrameStep gate(K kind, std::uint32_t a, std::uint32_t b = 0) { return FrameStep::Gate{Clifford{kind, a, b}}; }

TEST(FrameSteps, NoisePerOpShape) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    catalog::BuiltinNoise noise;
    std::vector<FrameStep> steps;
  };
  // What is left when no channel acts: the gates in program order, and no trace of the empty op.
  const std::vector<FrameStep> gates_only = {gate(K::H, 2), gate(K::Cx, 3, 1), gate(K::Swap, 0, 1)};
  // Noise follows the qubits of the op, not of its gates. The last gate is a Swap on 0 and 1, yet
  // its op covers 0, 1 and 2, so qubit 2 gets its steps as well. With two-qubit depolarizing off,
  // the pair receives dephasing but never one-qubit depolarizing.
  const Case cases[] = {
      {"all zero", {}, gates_only},
      {"readout and damping are no steps", {.amplitude_damping = 0.2, .readout = 0.3}, gates_only},
      {"negative and NaN add nothing", {.depolarizing_1q = -0.1, .depolarizing_2q = nan, .dephasing = nan}, gates_only},
      {"two-qubit only",
       {.depolarizing_2q = 0.01},
       {gate(K::H, 2), gate(K::Cx, 3, 1), FrameStep::Depolarize2{3, 1, 0.01}, gate(K::Swap, 0, 1)}},
      {"one-qubit and dephasing",
       {.depolarizing_1q = 0.03, .dephasing = 0.05},
       {gate(K::H, 2), FrameStep::Depolarize1{2, 0.03}, FrameStep::PhaseFlip{2, 0.05}, gate(K::Cx, 3, 1),
        FrameStep::PhaseFlip{3, 0.05}, FrameStep::PhaseFlip{1, 0.05}, gate(K::Swap, 0, 1),
        FrameStep::Depolarize1{0, 0.03}, FrameStep::PhaseFlip{0, 0.05}, FrameStep::Depolarize1{1, 0.03},
        FrameStep::PhaseFlip{1, 0.05}, FrameStep::Depolarize1{2, 0.03}, FrameStep::PhaseFlip{2, 0.05}}},
      {"every channel",
       {.depolarizing_1q = 0.03, .depolarizing_2q = 0.15, .dephasing = 0.05},
       {gate(K::H, 2), FrameStep::Depolarize1{2, 0.03}, FrameStep::PhaseFlip{2, 0.05}, gate(K::Cx, 3, 1),
        FrameStep::Depolarize2{3, 1, 0.15}, FrameStep::PhaseFlip{3, 0.05}, FrameStep::PhaseFlip{1, 0.05},
        gate(K::Swap, 0, 1), FrameStep::Depolarize1{0, 0.03}, FrameStep::PhaseFlip{0, 0.05},
        FrameStep::Depolarize1{1, 0.03}, FrameStep::PhaseFlip{1, 0.05}, FrameStep::Depolarize1{2, 0.03},
        FrameStep::PhaseFlip{2, 0.05}}},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_steps(three_ops(), c.noise), c.steps) << c.name;
}

TEST(EstimateEntries, ScaledByTheCoefficientAndNeverShort) {
  // A negative coefficient flips the value but not the error: 0.8 * -0.5 = -0.4, and 0.01 * 0.5 =
  // 0.005. The infinite one must come out as null, which JSON can hold.
  const std::vector<catalog::Observable> observables = {
      catalog::Observable{"a", -0.5, {{0, 'Z'}}},
      catalog::Observable{"b", std::numeric_limits<double>::infinity(), {{1, 'X'}}}};
  const std::vector<std::pair<double, double>> estimates = {{0.8, 0.01}, {0.5, 0.02}};
  const Json entries = estimate_entries(observables, estimates).value();
  EXPECT_EQ(json::dump(entries[0]), R"({"observable":"a","coeff":-0.5,"value":-0.4,"stderr":0.005})");
  EXPECT_EQ(json::dump(entries[1]), R"({"observable":"b","coeff":null,"value":null,"stderr":null})");
  // One estimate for two observables has to fail as an internal error, not answer with the one
  // entry it could fill.
  const auto short_list = estimate_entries(observables, std::span(estimates).first(1));
  ASSERT_FALSE(short_list.ok());
  EXPECT_TRUE(short_list.error().is_internal()) << short_list.error().message;
  EXPECT_EQ(short_list.error().message, "internal: the Pauli frames gave 1 expectation values for 2 observables");
}

}  // namespace
}  // namespace kiv_zuverur::engine::run
