/*
 * Checks the resource model from the outside: counts go through layout and isa_of into an Isa,
 * which estimate_isa_clocked, estimate_best_isa and find_factory turn into distances, clocks,
 * factories and qubit counts. Small builders supply the qubits and budgets, and most tests walk a
 * table of cases through one loop. Expected values are worked out by hand or recomputed
 * independently; for the factory search a brute-force search prices the same chains. Many doubles
 * are compared exactly, so the order of operations in an expected expression is part of the check.
 * The tests share no mutable state and can run in any order.
 */
#include "zuverur_resource.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace kiv_zuverur::zuverur_resource {
namespace {

// Overflow cases are built from this so that they pass the limit by as little as possible: 4·(kMax
// / 4 + 1) is exactly 2^64.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// With the surface code these times give a distance-1 step of 4·50 + 2·100 = 400 ns, the figure
// behind the step and runtime numbers worked out below.
QubitParams gate_qubit(double clifford_error, double t_error) {
  return QubitParams{"gate qubit", 50.0, 100.0, clifford_error, t_error, InstructionSet::gate};
}

QubitParams measurement_qubit(double clifford_error, double t_error) {
  return QubitParams{"measured qubit", 100.0, 100.0, clifford_error, t_error, InstructionSet::measurement};
}

// Three rounds and distance 51 are the limits that the NoFactory and NoDistance sentences name.
Budget budget_of(double error, std::uint64_t slowdown = 1) { return Budget{3, 51, error, slowdown}; }

QecModel gate_model() { return QecModel::for_qubit(false).front(); }

// Pins the tile formula, step time and constants of the three built-in models through whole
// estimates, so a model whose fields are right but wrongly used also shows up.
TEST(ResourceModels, BuiltInModelsScaleAsTheirCodes) {
  // gate_ns 50, meas_ns 100; tiles and step at the distance each run chose.
  const struct {
    QecModel model;
    const char* name;
    std::uint64_t (*tile)(std::uint64_t d);
    // Step time at distance 1; the expected step is this times the chosen distance.
    double step_1;
  } cases[] = {
      {QecModel::for_qubit(false)[0], "surface code", [](std::uint64_t d) { return 2 * d * d; }, 4 * 50.0 + 2 * 100.0},
      {QecModel::for_qubit(true)[0], "surface code", [](std::uint64_t d) { return 2 * d * d; }, 20 * 100.0},
      {QecModel::for_qubit(true)[1], "floquet code", [](std::uint64_t d) { return 4 * d * d + 8 * d - 8; },
       3 * 100.0},
  };
  for (const auto& c : cases) {
    // The error arguments are placeholders: clifford_error is overwritten below, and the raw T
    // error plays no part because the Isa asks for no T states.
    QubitParams qubit = c.model.measurement_based ? measurement_qubit(0, 1.0) : gate_qubit(0, 1.0);
    // Gate and measurement times must differ here, or swapped cycle weights would go unnoticed:
    // 4·50 + 2·100 is 400, but 4·100 + 2·50 is 500.
    qubit.gate_ns = 50.0;
    // A fixed fraction of the threshold makes p/p* = 0.3 for each model. With 40·10000 tile-steps
    // in 1e-3, P(d) must be at most 2.5e-9, which the gate code first meets at d = 27: 0.03·0.3^14
    // ≈ 1.4e-9.
    qubit.clifford_error = c.model.threshold * 0.3;
    const auto clocked = estimate_isa_clocked(Isa{40, 10000, 0, 0, false}, 0, qubit, c.model, budget_of(1e-3),
                                              std::nullopt);
    ASSERT_TRUE(clocked.ok()) << c.name;
    const Estimate& e = clocked->estimate;
    EXPECT_EQ(e.code, c.name);
    // Small distances could hide a wrong tile formula, since different polynomials can agree
    // there: at d = 1, 2·d·d equals 2·d.
    EXPECT_GT(e.distance, 3u) << c.name;
    EXPECT_EQ(e.tile_qubits, c.tile(e.distance)) << c.name;
    EXPECT_EQ(e.step_ns, e.distance * c.step_1) << c.name;
  }
  const auto gate = QecModel::for_qubit(false);
  const auto measured = QecModel::for_qubit(true);
  ASSERT_EQ(gate.size(), 1u);
  ASSERT_EQ(measured.size(), 2u);
  EXPECT_EQ(gate[0].crossing_prefactor, 0.03);
  EXPECT_EQ(gate[0].threshold, 0.01);
  EXPECT_EQ(measured[0].crossing_prefactor, 0.08);
  EXPECT_EQ(measured[0].threshold, 0.0015);
  EXPECT_EQ(measured[1].crossing_prefactor, 0.07);
  EXPECT_EQ(measured[1].threshold, 0.01);
}

// The rule is 2q + ceil(sqrt(8q)) + 1. For q = 3 that is 6 + ceil(4.90) + 1 = 12, and for no
// qubits a single tile is left.
TEST(ResourceLayout, TilesAreTwicePlusTheExactCeilingOfRootEightQubitsPlusOne) {
  const struct {
    std::uint64_t qubits;
    std::uint64_t tiles;
  } cases[] = {
      {0, 1},
      {1, 6},
      {2, 9},
      {3, 2 * 3 + 5 + 1},
      // 8q = 2^64 exactly, then 2^64 + 8: a double square root cannot tell
      // them apart, the exact ceiling can.
      {std::uint64_t{1} << 61, (std::uint64_t{1} << 62) + (std::uint64_t{1} << 32) + 1},
      {(std::uint64_t{1} << 61) + 1, (std::uint64_t{1} << 62) + 2 + (std::uint64_t{1} << 32) + 1 + 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout(LogicalCounts{c.qubits, 0, 0, 0, 0, 0}, 1e-3).tiles, c.tiles) << c.qubits;
  }
}

// The synthesis share is a third of the budget: 0.003 / 3 = 0.001 for one rotation gives x = 1000.
// Rounding 10.58 down would leave the rotation short of its share, hence 11.
TEST(ResourceLayout, RotationsArePricedInTStatesFromTheirShareOfTheBudget) {
  // 1 rotation within 0.003: x = 1000, w = log2(1000)·0.53 + 5.3 ≈ 10.58, t = 11.
  const LogicalCounts counts{4, 2, 1, 1, 3, 5};
  const Isa isa = layout(counts, 0.003);
  EXPECT_EQ(isa.t_per_rotation, 11u);
  EXPECT_TRUE(isa.synthesizes);
  // Measurements, rotations and T gates take one step apiece, a Toffoli three, and a rotation
  // layer t_per_rotation: 2 + 1 + 3 + 3·5 + 1·11 = 32.
  EXPECT_EQ(isa.min_steps, 2u + 1 + 3 + 15 + 11);
  // A Toffoli consumes four T states and a rotation eleven: 3 + 11 + 4·5 = 34.
  EXPECT_EQ(isa.t_states, 3u + 11 + 20);

  // A rotation depth of 7 with no rotations must add nothing, because the depth is multiplied by a
  // T cost of 0. That leaves 2 measurements and 3 T gates.
  const Isa plain = layout(LogicalCounts{4, 2, 0, 7, 3, 0}, 0.003);
  EXPECT_EQ(plain.t_per_rotation, 0u);
  EXPECT_FALSE(plain.synthesizes);
  EXPECT_EQ(plain.min_steps, 5u);
}

TEST(ResourceIsaOf, CountsBecomeStepsAndStatesOrAreRefused) {
  // Here the rotation costs arrive already multiplied out: 20 is added to the steps as it stands
  // and 30 to the T states, giving 30 steps and 38 T states.
  const auto isa = isa_of(SynthesizedCounts{3, 1, 2, 20, 4, 1, 30, 15});
  ASSERT_TRUE(isa.ok());
  EXPECT_EQ(*isa, (Isa{2 * 3 + 5 + 1, 1 + 2 + 4 + 20 + 3, 4 + 30 + 4, 15, true}));

  const char* overflow = "the counts overflow 64 bits [QE07]";
  const char* no_qubits = "the program has no qubits: nothing to estimate [QE05]";
  const char* no_steps =
      "the program measures nothing and has no T gate, rotation or Toffoli: in this model it takes no logical step, "
      "and there is nothing to estimate [QE05]";
  // Each overflow row trips one particular sum or product while the ones before it still fit. With
  // t_gates at kMax the steps come to exactly kMax, and the T states then overflow through the
  // single rotation T. The row without qubits that also overflows fixes the order of the checks.
  const struct {
    SynthesizedCounts counts;
    const char* message;
  } refusals[] = {
      {{1, 0, 0, 0, 0, kMax / 3 + 1, 0, 0}, overflow},        // 3·toffolis
      {{1, kMax, 1, 0, 0, 0, 0, 0}, overflow},                // a sum of steps
      {{1, 0, 0, kMax, 1, 0, 0, 0}, overflow},                // rotation steps
      {{1, 0, 0, 0, kMax, 0, 1, 0}, overflow},                // t states
      {{1, 0, 0, 0, 0, kMax / 4 + 1, 0, 0}, overflow},        // 4·toffolis, 3·toffolis fits
      {{kMax / 2 + 1, 1, 0, 0, 0, 0, 0, 0}, overflow},        // the tiles
      {{0, 1, 0, 0, 0, 0, 0, 0}, no_qubits},
      {{0, kMax, 1, 0, 0, 0, 0, 0}, overflow},                // overflow is checked first
      {{5, 0, 0, 0, 0, 0, 0, 0}, no_steps},
  };
  for (const auto& r : refusals) {
    const auto out = isa_of(r.counts);
    ASSERT_FALSE(out.ok()) << r.message;
    EXPECT_EQ(out.error().message, r.message);
  }
}

// Equality counts as too high: with p/p* = 1 the crossing error stays at the prefactor for every
// distance, so a larger code gains nothing.
TEST(ResourceEstimate, AQubitAtTheThresholdIsRefusedWithTheSentence) {
  for (const QecModel& model : {QecModel::for_qubit(false)[0], QecModel::for_qubit(true)[0],
                                QecModel::for_qubit(true)[1]}) {
    const QubitParams qubit = model.measurement_based ? measurement_qubit(model.threshold, 1e-3)
                                                      : gate_qubit(model.threshold, 1e-3);
    const auto out = estimate_isa_clocked(Isa{6, 10, 0, 0, false}, 0, qubit, model, budget_of(1e-3), std::nullopt);
    ASSERT_FALSE(out.ok()) << model.name;
    EXPECT_EQ(out.error(), EstimateError::AboveThreshold);
  }
  EXPECT_EQ(refusal_message(EstimateError::AboveThreshold),
            "the physical model refuses: the qubit's error rate is at or above the code's threshold, so no distance "
            "helps [QE06]");
}

TEST(ResourceEstimate, InputsTheModelDoesNotTakeAreRefused) {
  const Isa isa{6, 10, 0, 0, false};
  const QubitParams qubit = gate_qubit(1e-3, 1e-3);
  const QecModel model = gate_model();
  // Each row spoils one input of an otherwise accepted estimate, so the error can be traced to
  // that input.
  const struct {
    const char* what;
    Isa isa;
    std::uint64_t toffolis;
    QubitParams qubit;
    Budget budget;
    std::optional<double> reaction_ns;
    EstimateError error;
  } cases[] = {
      {"no tiles", {0, 10, 0, 0, false}, 0, qubit, budget_of(1e-3), std::nullopt, EstimateError::Unsupported},
      {"no steps", {6, 0, 0, 0, false}, 0, qubit, budget_of(1e-3), std::nullopt, EstimateError::Unsupported},
      {"slowdown 0", isa, 0, qubit, budget_of(1e-3, 0), std::nullopt, EstimateError::Unsupported},
      {"budget 0", isa, 0, qubit, budget_of(0.0), std::nullopt, EstimateError::Unsupported},
      {"budget 1", isa, 0, qubit, budget_of(1.0), std::nullopt, EstimateError::Unsupported},
      {"budget NaN", isa, 0, qubit, budget_of(kNaN), std::nullopt, EstimateError::Unsupported},
      {"reaction 0", isa, 0, qubit, budget_of(1e-3), 0.0, EstimateError::Unsupported},
      {"reaction inf", isa, 0, qubit, budget_of(1e-3), kInf, EstimateError::Unsupported},
      {"reaction NaN", isa, 0, qubit, budget_of(1e-3), kNaN, EstimateError::Unsupported},
      {"reaction below a measurement", isa, 0, qubit, budget_of(1e-3), 99.0, EstimateError::Unsupported},
      {"3 toffolis past the steps", isa, 4, qubit, budget_of(1e-3), 1000.0, EstimateError::Unsupported},
      {"3 toffolis overflow", isa, kMax / 3 + 1, qubit, budget_of(1e-3), 1000.0, EstimateError::Unsupported},
      {"measured qubit on a gate code", isa, 0, measurement_qubit(1e-4, 1e-3), budget_of(1e-3), std::nullopt,
       EstimateError::InstructionSetMismatch},
      {"no distance tried", isa, 0, qubit, Budget{3, 0, 1e-3, 1}, std::nullopt, EstimateError::NoDistance},
      {"qubits past 64 bits", {kMax / 2, 10, 0, 0, false}, 0, qubit, budget_of(0.9), std::nullopt,
       EstimateError::Unsupported},
  };
  // Two rows need their exact numbers. 3·(kMax / 3 + 1) would wrap to 2 and slip under the 10
  // steps if the product were not checked. For kMax / 2 tiles a distance within 51 does exist (d =
  // 37, 2738 qubits a tile), so the refusal comes from the qubit count and not from NoDistance.
  for (const auto& c : cases) {
    const auto out = estimate_isa_clocked(c.isa, c.toffolis, c.qubit, model, c.budget, c.reaction_ns);
    ASSERT_FALSE(out.ok()) << c.what;
    EXPECT_EQ(out.error(), c.error) << c.what;
  }
  // Without a reaction clock the Toffolis are not timed, so they cannot be
  // too many.
  EXPECT_TRUE(estimate_isa_clocked(isa, 4, qubit, model, budget_of(1e-3), std::nullopt).ok());
}

// Distances go up in odd steps. In the second case the formula taken at d = 8 would give about
// 9.5e-7, already below 1e-3/600 ≈ 1.67e-6, yet 9 is expected.
TEST(ResourceEstimate, TheFirstDistanceThatMeetsTheLogicalShareIsChosen) {
  const QecModel model = gate_model();
  // P(1) = 0.03·(1e-5/0.01) = 3e-5; 6 tiles × 1 step × 3e-5 fits within 1e-3.
  const auto small = estimate_isa_clocked(Isa{6, 1, 0, 0, false}, 0, gate_qubit(1e-5, 1e-3), model,
                                          budget_of(1e-3), std::nullopt);
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->estimate.distance, 1u);
  EXPECT_EQ(small->estimate.tile_qubits, 2u);
  EXPECT_EQ(small->estimate.algorithm_qubits, 12u);
  // logical_error is the rate for one tile during one step, not the total over the program, which
  // would be six times larger here.
  EXPECT_EQ(small->estimate.logical_error, 0.03 * (1e-5 / 0.01));

  // At p = 1e-3 (r = 0.1): 600 tile-steps need P(d) ≤ 1e-3/600, so d = 9
  // (P(7) = 3e-6 is too large, P(9) = 3e-7 is not).
  const auto larger = estimate_isa_clocked(Isa{6, 100, 0, 0, false}, 0, gate_qubit(1e-3, 1e-3), model,
                                           budget_of(1e-3), std::nullopt);
  ASSERT_TRUE(larger.ok());
  EXPECT_EQ(larger->estimate.distance, 9u);
  EXPECT_EQ(larger->estimate.step_ns, 9 * (4 * 50.0 + 2 * 100.0));
  EXPECT_EQ(larger->estimate.runtime_ns, 100 * larger->estimate.step_ns);
  // A distance-9 tile has 2·81 = 162 qubits, so the machine has 972; without T states no factory
  // adds to that.
  EXPECT_EQ(larger->estimate.physical_qubits, 6u * 162);
}

// The budget is divided equally among the needs present: logical errors in each case, distillation
// when there are T states, synthesis when rotations are synthesized. An absent need gets 0 and its
// share goes to the others. t_target is the distillation share divided by the number of T states.
TEST(ResourceEstimate, TheBudgetIsSplitByWhatTheProgramNeeds) {
  const QecModel model = gate_model();
  const QubitParams qubit = gate_qubit(1e-4, 1e-12);  // raw T states always serve
  const struct {
    Isa isa;
    double logical, distillation, synthesis, t_target;
  } cases[] = {
      {{6, 10, 0, 0, false}, 1e-3, 0.0, 0.0, 0.0},
      {{6, 10, 0, 0, true}, 1e-3 / 2, 0.0, 1e-3 / 2, 0.0},
      {{6, 10, 4, 0, false}, 1e-3 / 2, 1e-3 / 2, 0.0, 1e-3 / 2 / 4},
      {{6, 10, 4, 2, true}, 1e-3 / 3, 1e-3 / 3, 1e-3 / 3, 1e-3 / 3 / 4},
  };
  for (const auto& c : cases) {
    const auto out = estimate_isa_clocked(c.isa, 0, qubit, model, budget_of(1e-3), std::nullopt);
    // The streamed operand is evaluated only when the assertion fails, so error() is not called on
    // a successful result.
    ASSERT_TRUE(out.ok()) << static_cast<int>(out.error());
    EXPECT_EQ(out->estimate.logical_budget, c.logical);
    EXPECT_EQ(out->estimate.distillation_budget, c.distillation);
    EXPECT_EQ(out->estimate.synthesis_budget, c.synthesis);
    EXPECT_EQ(out->estimate.t_target, c.t_target);
  }
}

// The comparison with the target is inclusive, so equality is tested as well as a value below it;
// 1.26e-4 lies just above and must bring in a factory.
TEST(ResourceEstimate, RawTStatesWithinTheTargetNeedNoFactory) {
  // Target 1e-3 / 2 / 4 = 1.25e-4: a raw error at or below it serves.
  for (double t_error : {1.25e-4, 1e-4}) {
    const auto out = estimate_isa_clocked(Isa{6, 10, 4, 0, false}, 0, gate_qubit(1e-4, t_error), gate_model(),
                                          budget_of(1e-3), std::nullopt);
    ASSERT_TRUE(out.ok());
    EXPECT_FALSE(out->estimate.factory.has_value());
    EXPECT_EQ(out->estimate.factories, 0u);
    EXPECT_EQ(out->estimate.factory_qubits, 0u);
    EXPECT_EQ(out->estimate.physical_qubits, out->estimate.algorithm_qubits);
  }
  const auto needs = estimate_isa_clocked(Isa{6, 10, 4, 0, false}, 0, gate_qubit(1e-4, 1.26e-4), gate_model(),
                                          budget_of(1e-3), std::nullopt);
  ASSERT_TRUE(needs.ok());
  ASSERT_TRUE(needs->estimate.factory.has_value());
  EXPECT_GE(needs->estimate.factories, 1u);
  EXPECT_EQ(needs->estimate.factory_qubits, needs->estimate.factories * needs->estimate.factory->qubits);
}

// Two steps at distance 5 last 4000 ns. The target of 5e-4 rules out a last round at distance 3,
// whose Clifford part alone is 7.1·3e-4 ≈ 2.1e-3, and a distance-5 unit takes at least 11·5·400 =
// 22000 ns. The steps must therefore grow beyond the 2 requested.
TEST(ResourceEstimate, AShortRunIsStretchedUntilOneFactoryRunFits) {
  const QecModel model = gate_model();
  const QubitParams qubit = gate_qubit(1e-3, 1e-2);
  const auto out = estimate_isa_clocked(Isa{6, 2, 1, 0, false}, 0, qubit, model, budget_of(1e-3), std::nullopt);
  ASSERT_TRUE(out.ok());
  const Estimate& e = out->estimate;
  ASSERT_TRUE(e.factory.has_value());
  EXPECT_GT(e.steps, 2u);
  EXPECT_GE(e.runtime_ns, e.factory->duration_ns);
  EXPECT_EQ(e.runtime_ns, static_cast<double>(e.steps) * e.step_ns);
  EXPECT_EQ(e.factories, 1u);
}

TEST(ResourceEstimate, TheReactionClockHasACczStateReadyEveryTick) {
  const QecModel model = gate_model();
  const QubitParams qubit = gate_qubit(1e-3, 1e-2);
  // The sums show the parts: 1000 Toffolis account for 3000 steps and 4000 T states, leaving 300
  // steps and 100 T states for the rest of the program.
  const Isa isa{20, 3000 + 300, 4000 + 100, 0, false};
  const auto out = estimate_isa_clocked(isa, 1000, qubit, model, budget_of(1e-3, 2), 1000.0);
  ASSERT_TRUE(out.ok());
  const Estimate& e = out->estimate;
  ASSERT_TRUE(e.factory.has_value());
  EXPECT_EQ(out->toffolis, 1000u);
  EXPECT_EQ(out->reaction_ns, std::optional<double>(1000.0));
  // Steps outside the Toffolis are stretched by the slowdown; the Toffolis
  // take their ticks on top.
  EXPECT_EQ(e.steps, 300u * 2);
  // The slowdown stretches the reaction time too: a tick lasts 2·1000 = 2000 ns.
  EXPECT_EQ(e.runtime_ns, 600 * e.step_ns + 1000 * 2000.0);
  // One factory run delivers one T state and a Toffoli needs four, so a single factory needs four
  // runs per Toffoli. The factories together must keep up with one such batch per tick.
  const double ccz_ns = 4 * e.factory->duration_ns;
  EXPECT_GE(static_cast<double>(e.factories) * 2000.0, ccz_ns);
  EXPECT_GE(out->tick_ns, 2000.0);
  EXPECT_GE(out->tick_ns, ccz_ns / static_cast<double>(e.factories));

  // On the step clock the same Toffoli argument is dropped, and the 3000 Toffoli steps stay in the
  // count and are doubled with the rest.
  const auto steps_clock = estimate_isa_clocked(isa, 1000, qubit, model, budget_of(1e-3, 2), std::nullopt);
  ASSERT_TRUE(steps_clock.ok());
  EXPECT_EQ(steps_clock->toffolis, 0u);
  EXPECT_EQ(steps_clock->tick_ns, 0.0);
  EXPECT_EQ(steps_clock->estimate.steps, 3300u * 2);
}

// (kMax / 2)·4 would wrap to kMax - 3, still a huge number, so only an exact comparison tells
// saturation from wrapping. One tile and a very low error rate keep the distance and the qubit
// count within their limits.
TEST(ResourceEstimate, StepsSaturateInsteadOfWrapping) {
  const auto out = estimate_isa_clocked(Isa{1, kMax / 2, 0, 0, false}, 0, gate_qubit(1e-6, 1.0), gate_model(),
                                        Budget{3, 51, 0.5, 4}, std::nullopt);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->estimate.steps, kMax);
}

// Repeats the choice by hand over the models in their built-in order; the strict comparison keeps
// the earlier one on a tie.
TEST(ResourceBest, TheModelWithTheSmallerQubitTimeVolumeIsKept) {
  const Isa isa{30, 5000, 2000, 0, false};
  const Budget budget = budget_of(1e-3);
  for (double p : {1e-4, 1e-3}) {
    const QubitParams qubit = measurement_qubit(p, 1e-3);
    std::optional<Estimate> expected;
    double volume = 0;
    for (const QecModel& model : QecModel::for_qubit(true)) {
      const auto one = estimate_isa_clocked(isa, 0, qubit, model, budget, std::nullopt);
      // A refusing model must be skipped, not end the search. At p = 1e-3 the surface code has
      // p/p* ≈ 0.67 and would need about distance 83 for these 150000 tile-steps, beyond the limit
      // of 51.
      if (!one.ok()) continue;
      const double v = static_cast<double>(one->estimate.physical_qubits) * one->estimate.runtime_ns;
      if (!expected || v < volume) {
        expected = one->estimate;
        volume = v;
      }
    }
    const auto best = estimate_best_isa(isa, qubit, budget);
    ASSERT_TRUE(expected.has_value());
    ASSERT_TRUE(best.ok());
    EXPECT_EQ(*best, *expected) << p;
  }
  // Above both thresholds every model refuses; the last refusal is given.
  const auto none = estimate_best_isa(isa, measurement_qubit(0.02, 1e-3), budget);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), EstimateError::AboveThreshold);
}

TEST(ResourceFactory, TheFoundFactoryMeetsTheTargetWithTheFewestCopies) {
  const QecModel model = gate_model();
  const QubitParams qubit = gate_qubit(1e-3, 1e-2);
  for (double target : {1e-6, 1e-10, 1e-15}) {
    const auto factory = find_factory(target, qubit, model, 3, 51);
    ASSERT_TRUE(factory.has_value()) << target;
    EXPECT_LE(factory->output_error, target);
    EXPECT_EQ(factory->outputs, 1u);
    double duration = 0;
    std::uint64_t widest = 0;
    std::uint64_t need = 1;
    // The 1% chance of a failed run is shared equally among the rounds, so each round of a
    // three-round factory gets 0.01/3.
    const double alpha = 0.01 / static_cast<double>(factory->rounds.size());
    // Walks from the last round to the first, because the copies of a round fix how many T states
    // the round before must deliver: 3 copies need 45.
    for (std::size_t i = factory->rounds.size(); i-- > 0;) {
      const FactoryRound& round = factory->rounds[i];
      if (i > 0) {
        // Bare physical qubits at distance 1 are allowed in the first round alone, and distances
        // must not fall along the chain.
        EXPECT_GE(round.distance, 3u);
        EXPECT_GE(round.distance, factory->rounds[i - 1].distance);
      }
      EXPECT_GE(binomial_quantile(1 - round.failure, alpha, round.copies), need);
      // One copy fewer must miss the need, which makes the count minimal and not merely
      // sufficient.
      EXPECT_LT(binomial_quantile(1 - round.failure, alpha, round.copies - 1), need);
      need = 15 * round.copies;
    }
    for (const FactoryRound& round : factory->rounds) {
      duration += round.unit_duration_ns;
      // Rounds run one after another on the same qubits, so durations add up while the widest
      // round sets the size.
      widest = std::max(widest, round.copies * round.unit_qubits);
    }
    EXPECT_EQ(factory->duration_ns, duration);
    EXPECT_EQ(factory->qubits, widest);
    EXPECT_EQ(factory->output_error, factory->rounds.back().output_error);
  }
}

// Every chain of up to `rounds` rounds priced without any pruning or early
// drop: the answer the pruned search must give.
std::optional<Factory> unpruned_factory(double target, const QubitParams& qubit, const QecModel& model,
                                        std::uint64_t most_rounds, std::uint32_t max_distance) {
  const double step_1 = model.cycle_gate_weight * qubit.gate_ns + model.cycle_measure_weight * qubit.meas_ns;
  std::optional<Factory> best;
  double best_cost = 0;
  std::vector<FactoryRound> chain;
  // A std::function is needed because the lambda calls itself. At full length the chain is priced
  // in place; each pricing rewrites the fields it reads, so values left by an earlier chain or an
  // early return do no harm.
  std::function<void(std::uint64_t)> grow = [&](std::uint64_t rounds) {
    if (chain.size() == rounds) {
      // The first round takes raw T states; after that the output error of one round is the input
      // error of the next.
      double e_in = qubit.t_error;
      for (FactoryRound& round : chain) {
        const auto d = static_cast<std::uint64_t>(round.distance);
        // Signed arithmetic is needed because the constant can be negative: the floquet tile at d
        // = 3 is (4·3 + 8)·3 - 8 = 52.
        const auto tile = static_cast<std::uint64_t>((model.tile_quadratic * static_cast<std::int64_t>(d) +
                                                      model.tile_linear) * static_cast<std::int64_t>(d) +
                                                     model.tile_constant);
        const bool se = round.kind == UnitKind::space_efficient;
        double c = qubit.clifford_error;
        // On bare qubits the Clifford error is the physical p and the duration is counted in
        // measurement times. Encoded units use the logical error P(d), whole tiles and logical
        // steps instead.
        if (d == 1) {
          round.unit_qubits = se ? 12 : 31;
          round.unit_duration_ns = (se ? 45.0 : 24.0) * qubit.meas_ns;
        } else {
          double power = 1;
          for (std::uint64_t i = 0; i < (d + 1) / 2; ++i) power *= qubit.clifford_error / model.threshold;
          c = model.crossing_prefactor * power;
          round.unit_qubits = (se ? 20 : 31) * tile;
          round.unit_duration_ns = (se ? 13.0 : 11.0) * (static_cast<double>(d) * step_1);
        }
        // With p = 1e-3, a raw T error of 1e-2 and the gate code at d = 5, c is 3e-5: the failure
        // is 0.0107 + 0.15 ≈ 0.161 and the output error 2.13e-4 + 3.5e-5 ≈ 2.5e-4.
        round.failure = c * 356 + e_in * 15;
        round.output_error = c * 7.1 + (e_in * 35) * e_in * e_in;
        // Written as a negation so that a NaN failure is rejected too. A failure below 1 is also
        // what lets the doubling loop further down come to an end.
        if (!(round.failure > 0 && round.failure < 1) || round.output_error > e_in) return;
        e_in = round.output_error;
      }
      if (e_in > target) return;
      std::uint64_t need = 1;
      for (std::size_t i = chain.size(); i-- > 0;) {
        auto enough = [&](std::uint64_t n) {
          return binomial_quantile(1 - chain[i].failure, 0.01 / static_cast<double>(chain.size()), n) >= need;
        };
        // At least `need` copies are required, since n units deliver at most n states. Doubling
        // from there finds a count that is enough.
        std::uint64_t high = std::max<std::uint64_t>(need, 1);
        while (!enough(high)) high *= 2;
        // The bisection keeps `high` sufficient and `low` insufficient. That holds at the start:
        // half of `high` either failed during the doubling or is smaller than `need`.
        std::uint64_t low = high / 2;
        while (high - low > 1) (enough(low + (high - low) / 2) ? high : low) = low + (high - low) / 2;
        chain[i].copies = high;
        need = 15 * high;
      }
      Factory factory{chain, 0, 0, e_in, 1};
      for (const FactoryRound& round : chain) {
        factory.qubits = std::max(factory.qubits, round.copies * round.unit_qubits);
        factory.duration_ns += round.unit_duration_ns;
      }
      const double cost = static_cast<double>(factory.qubits) * factory.duration_ns;
      // On equal cost fewer qubits win, and on a full tie the chain met first stays. The order of
      // enumeration therefore matters: fewer rounds first, then smaller distances, then
      // space-efficient before Reed-Muller.
      if (!best || cost < best_cost || (cost == best_cost && factory.qubits < best->qubits)) {
        best = factory;
        best_cost = cost;
      }
      return;
    }
    for (std::uint32_t d = 1; d <= max_distance; d += 2) {
      if (!chain.empty() && (d < 3 || d < chain.back().distance)) continue;
      for (UnitKind kind : {UnitKind::space_efficient, UnitKind::reed_muller}) {
        // The zeros are filled in when the finished chain is priced; distance and kind are the
        // real choices here.
        chain.push_back(FactoryRound{0, 0, 0, 0, 0, d, kind});
        grow(rounds);
        chain.pop_back();
      }
    }
  };
  for (std::uint64_t rounds = 1; rounds <= most_rounds; ++rounds) grow(rounds);
  return best;
}

TEST(ResourceFactory, ThePrunedSearchFindsTheCheapestChain) {
  const struct {
    QubitParams qubit;
    QecModel model;
    double target;
  } cases[] = {
      {gate_qubit(1e-3, 1e-2), gate_model(), 1e-6},
      {gate_qubit(1e-3, 1e-2), gate_model(), 1e-8},
      {gate_qubit(1e-4, 1e-3), gate_model(), 1e-14},
      {measurement_qubit(1e-4, 0.05), QecModel::for_qubit(true)[1], 1e-9},
  };
  for (const auto& c : cases) {
    // Capping the distance at 15 keeps the exhaustive search small: 16 chains of one round, 140 of
    // two and 896 of three.
    const auto expected = unpruned_factory(c.target, c.qubit, c.model, 3, 15);
    const auto found = find_factory(c.target, c.qubit, c.model, 3, 15);
    ASSERT_TRUE(expected.has_value()) << c.target;
    ASSERT_TRUE(found.has_value()) << c.target;
    // The reference takes its powers in another order, so the errors may
    // differ in the last bits; the chain and its sizes may not.
    EXPECT_EQ(found->qubits, expected->qubits) << c.target;
    EXPECT_EQ(found->duration_ns, expected->duration_ns) << c.target;
    EXPECT_DOUBLE_EQ(found->output_error, expected->output_error) << c.target;
    ASSERT_EQ(found->rounds.size(), expected->rounds.size()) << c.target;
    for (std::size_t i = 0; i < found->rounds.size(); ++i) {
      EXPECT_EQ(found->rounds[i].distance, expected->rounds[i].distance) << c.target;
      EXPECT_EQ(found->rounds[i].kind, expected->rounds[i].kind) << c.target;
      EXPECT_EQ(found->rounds[i].copies, expected->rounds[i].copies) << c.target;
    }
  }
}

TEST(ResourceFactory, AnUnreachableTargetOrNoDistanceGivesNone) {
  const QecModel model = gate_model();
  const QubitParams qubit = gate_qubit(1e-3, 1e-2);
  // The Clifford part of the output error sets a floor: at distance 51 it is still about 7.1·3e-28
  // ≈ 2e-27, far above 1e-300.
  EXPECT_FALSE(find_factory(1e-300, qubit, model, 3, 51).has_value());
  EXPECT_FALSE(find_factory(1e-6, qubit, model, 3, 0).has_value());
  EXPECT_FALSE(find_factory(1e-6, qubit, model, 0, 51).has_value());
  // Distance 3 is also too small for the logical share here, so expecting NoFactory fixes which
  // refusal is reported when both apply.
  const auto refused = estimate_isa_clocked(Isa{6, 10, 1u << 20, 0, false}, 0, qubit, model,
                                            Budget{1, 3, 1e-12, 1}, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), EstimateError::NoFactory);
}

TEST(ResourceQuantile, TheSmallestCountOfSuccessesThatReachesAlpha) {
  // For ten trials at 0.9, at most 5 successes have probability 0.0016 and at most 6 have 0.0128,
  // so 6 is the first to reach 0.01. Certain success gives n whatever alpha is; zero, negative and
  // NaN probabilities give 0.
  const struct {
    double success, alpha;
    std::uint64_t n, expected;
  } cases[] = {
      {1.0, 0.01, 17, 17},
      {1.0, 0.99, 17, 17},
      {0.0, 0.5, 17, 0},
      {-0.5, 0.5, 17, 0},
      {kNaN, 0.5, 17, 0},
      {0.5, 0.01, 100, 38},
      {0.5, 0.5, 100, 50},
      {0.9, 0.01, 10, 6},
      {0.9, 0.01, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(binomial_quantile(c.success, c.alpha, c.n), c.expected) << c.success << " " << c.alpha << " " << c.n;
  }
  // A billion trials keep only the weights near the mode, and still answer
  // just below it.
  const std::uint64_t big = binomial_quantile(0.999, 0.01, 1'000'000'000);
  // The mean is 999,000,000 and the standard deviation about 1000, so the 1% point lies some 2300
  // below the mean. The lower bound allows ten deviations.
  EXPECT_LT(big, 999'000'000u);
  EXPECT_GT(big, 998'990'000u);
}

// The sentences are fixed text chosen by the error alone, so the limits they mention do not follow
// the budget passed in. AboveThreshold has its wording checked in the threshold test.
TEST(ResourceRefusals, EachErrorHasItsSentence) {
  const struct {
    EstimateError error;
    const char* sentence;
  } cases[] = {
      {EstimateError::NoDistance, "no code distance up to 51 meets the logical share of the budget"},
      {EstimateError::NoFactory, "no T factory of up to three rounds and distance 51 meets the per-state target"},
      {EstimateError::Unsupported,
       "the counts, the budget or the clock are not ones the model takes, or the machine's qubits do not fit in 64 "
       "bits"},
      {EstimateError::InstructionSetMismatch, "the code and the qubit use different instruction sets"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sentence(c.error), c.sentence);
    EXPECT_EQ(refusal_message(c.error), std::string("the physical model refuses: ") + c.sentence + " [QE06]");
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_resource
