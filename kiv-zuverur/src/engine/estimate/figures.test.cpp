/*
 * Checks the figures object against estimates filled in by hand, without running the model.
 * Several tests compare the written text, which fixes the order of the members and the form of the
 * numbers as well as their values.
 */
#include "engine/estimate/figures.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::estimate {
namespace {

using json::Json;
namespace r = zuverur_resource;

// The figures agree with each other: 9 tiles of 50 qubits make 450, and 120 steps of 2000 ns make
// 240000 ns. There is no factory, so the algorithm's qubits are all the qubits.
r::Estimate plain_estimate() {
  r::Estimate e;
  e.qubit = "qubit_gate_ns_e3";
  e.code = "surface code";
  e.isa = r::Isa{9, 120, 0, 0, false};
  e.logical_budget = 1e-3;
  e.tile_qubits = 50;
  e.step_ns = 2000.0;
  e.steps = 120;
  e.runtime_ns = 240000.0;
  e.logical_error = 3e-6;
  e.algorithm_qubits = 450;
  e.physical_qubits = 450;
  e.distance = 5;
  return e;
}

TEST(EstimateFigures, AnEstimateWithoutAFactoryWritesZerosAndNull) {
  const Json out = figures_clocked(0.0, plain_estimate(), 1, false, 0);
  // Counts of zero appear as 0 and doubles of zero as 0.0; a field changed from one type to the
  // other would show here.
  EXPECT_EQ(json::dump(out),
            R"({"qubit":"qubit_gate_ns_e3","code":"surface code","distance":5,"slowdown":1,"physical_qubits":450,)"
            R"("algorithm_qubits":450,"factory_qubits":0,"factories":0,"factory_fraction":0.0,"runtime_s":0.00024,)"
            R"("steps":120,"step_us":2.0,"tiles":9,"tile_qubits":50,"logical_error":3e-06,"t_states":0,)"
            R"("t_target":0.0,"budget":{"logical":0.001,"distillation":0.0,"synthesis":0.0},"factory":null})");
  EXPECT_TRUE(out["factory_fraction"].is_number_float());
}

TEST(EstimateFigures, TheReactionClockShowsItsTickStretchedByTheSlowdown) {
  const Json out = figures_clocked(2.0, plain_estimate(), 4, true, 7);
  ASSERT_TRUE(out.contains("clock"));
  EXPECT_EQ(json::dump(out["clock"]), R"({"reaction_us":2.0,"tick_us":8.0,"toffolis":7})");
  EXPECT_EQ(out.back(), out["clock"]);
  // Without the flag the reaction time and the Toffolis passed in leave no trace.
  EXPECT_FALSE(figures_clocked(2.0, plain_estimate(), 4, false, 7).contains("clock"));
}

TEST(EstimateFigures, AFactoryIsWrittenRoundByRound) {
  r::Estimate e = plain_estimate();
  e.isa.t_states = 40;
  e.t_target = 1.25e-5;
  // The second round's 2 units of 1550 qubits give the factory its 3100; two factories take 6200,
  // and the 450 of the algorithm bring the total to 6650.
  e.factory = r::Factory{{r::FactoryRound{30, 12, 4500.0, 0.1, 1e-4, 1, r::UnitKind::space_efficient},
                          r::FactoryRound{2, 31 * 50, 22000.0, 0.01, 1e-9, 5, r::UnitKind::reed_muller}},
                         3100, 26500.0, 1e-9, 1};
  e.factories = 2;
  e.factory_qubits = 6200;
  e.physical_qubits = 6650;
  const Json out = figures_clocked(0.0, e, 1, false, 0);
  EXPECT_EQ(json::dump(out["factory"]),
            R"({"qubits":3100,"duration_us":26.5,"output_error":1e-09,"rounds":[)"
            R"({"unit":"space-efficient","distance":1,"copies":30,"unit_qubits":12},)"
            R"({"unit":"reed-muller","distance":5,"copies":2,"unit_qubits":1550}]})");
  EXPECT_EQ(out["factory_fraction"].get<double>(), 6200.0 / 6650.0);
}

TEST(EstimateFigures, DoublesThatAreNotFiniteAreNull) {
  r::Estimate e = plain_estimate();
  e.runtime_ns = std::numeric_limits<double>::infinity();
  e.logical_error = std::numeric_limits<double>::quiet_NaN();
  // The factory qubits are 0 as well, so the fraction is 0/0, which is NaN and not an infinity.
  e.physical_qubits = 0;
  e.algorithm_qubits = 0;
  const Json out = figures_clocked(std::numeric_limits<double>::infinity(), e, 2, true, 1);
  for (const char* member : {"runtime_s", "logical_error", "factory_fraction"}) {
    EXPECT_TRUE(out[member].is_null()) << member;
  }
  EXPECT_TRUE(out["clock"]["reaction_us"].is_null());
  // Infinity times the slowdown of 2 is still infinite, so the tick is null along with the
  // reaction time.
  EXPECT_TRUE(out["clock"]["tick_us"].is_null());
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate
