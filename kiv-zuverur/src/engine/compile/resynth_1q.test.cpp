/*
 * Checks the one-qubit resynthesis pass on small hand-built op lists, run through the shared
 * fixture in a chosen basis. A table compares the kinds written, the run counters, the verdict and
 * the distance; where a run was rewritten, input and output are also multiplied out on three
 * qubits and compared. Two further tests pin the record's exact text and the index at which a
 * replacement is written. The basis decides some cases: the same rz h rz stays as it is in
 * Clifford+T and becomes one u in the standard basis.
 */
#include "engine/compile/resynth_1q.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "engine/compile/fixture.test.hpp"
#include "engine/synth/mat.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;
using fixture::gate_op;

// Two rotations by this angle add up to π/2, which is s up to a global phase, so a case can reach
// the exact path without naming t. Adding 1e-9 to it is enough to move a run to the measured path.
constexpr double kRunQuarter = std::numbers::pi / 4;

TEST(Resynth1q, WritesRunsAgainWhenShorter) {
  const struct {
    const char* what;
    std::vector<Op> in;
    Basis basis;
    // Angles are not compared through this list; the matrix comparison at the end of the loop
    // covers them.
    std::vector<Kind> out;  // the output's kinds, in order
    // Counts of runs that were replaced, not of runs looked at: h t is already as short as its
    // normal form, so both stay 0 there.
    std::uint64_t exact_runs, measured_runs;
  } cases[] = {
      {"t t is s", {gate_op(Kind::T, {0}), gate_op(Kind::T, {0})}, Basis::CliffordT, {Kind::S}, 1, 0},
      {"a cx splits the run",
       {gate_op(Kind::T, {0}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::T, {0})},
       Basis::CliffordT,
       {Kind::T, Kind::Cx, Kind::T},
       0,
       0},
      {"two rotations merge",
       {gate_op(Kind::Rz, {0}, {0.3}), gate_op(Kind::Rz, {0}, {0.4})},
       Basis::CliffordT,
       {Kind::Rz},
       0,
       1},
      {"rz h rz is no cheaper in clifford_t",
       {gate_op(Kind::Rz, {0}, {0.3}), gate_op(Kind::H, {0}), gate_op(Kind::Rz, {0}, {0.4})},
       Basis::CliffordT,
       {Kind::Rz, Kind::H, Kind::Rz},
       0,
       0},
      {"four rotations around h become three",
       {gate_op(Kind::Rz, {1}, {0.1}), gate_op(Kind::H, {1}), gate_op(Kind::Rz, {1}, {0.2}), gate_op(Kind::H, {1}),
        gate_op(Kind::Rz, {1}, {0.3}), gate_op(Kind::H, {1}), gate_op(Kind::Rz, {1}, {0.4})},
       Basis::CliffordT,
       {Kind::Rz, Kind::H, Kind::Rz, Kind::H, Kind::Rz},
       0,
       1},
      {"rz h rz is one u in standard",
       {gate_op(Kind::Rz, {0}, {0.3}), gate_op(Kind::H, {0}), gate_op(Kind::Rz, {0}, {0.4})},
       Basis::Standard,
       {Kind::U},
       0,
       1},
      {"a global phase is written as nothing",
       {gate_op(Kind::X, {2}), gate_op(Kind::Rz, {2}, {0.2}), gate_op(Kind::X, {2}), gate_op(Kind::Rz, {2}, {0.2})},
       Basis::Standard,
       {},
       0,
       1},
      {"two rz(π/4) are exact and become s",
       {gate_op(Kind::Rz, {1}, {kRunQuarter}), gate_op(Kind::Rz, {1}, {kRunQuarter})},
       Basis::CliffordT,
       {Kind::S},
       1,
       0},
      {"an angle just off π/4 is measured",
       {gate_op(Kind::Rz, {1}, {kRunQuarter + 1e-9}), gate_op(Kind::T, {1})},
       Basis::CliffordT,
       {Kind::Rz},
       0,
       1},
      {"a normal form with as many T gates and as many gates stays",
       {gate_op(Kind::H, {0}), gate_op(Kind::T, {0})},
       Basis::CliffordT,
       {Kind::H, Kind::T},
       0,
       0},
      {"a gate without a matrix leaves its run alone",
       {gate_op(Kind::Rz, {0}, {2e6}), gate_op(Kind::Rz, {0}, {0.1})},
       Basis::Standard,
       {Kind::Rz, Kind::Rz},
       0,
       0},
  };
  for (const auto& c : cases) {
    const Result<PassOutput> out = fixture::builtin_on("resynth_1q", c.in, c.basis);
    ASSERT_TRUE(out.ok()) << c.what;
    std::vector<Kind> kinds;
    for (const Op& op : out->ops) kinds.push_back(op.kind);
    EXPECT_EQ(kinds, c.out) << c.what;
    EXPECT_EQ(out->record["exact_runs"], c.exact_runs) << c.what;
    EXPECT_EQ(out->record["measured_runs"], c.measured_runs) << c.what;
    // One measured run is enough to lower the verdict from "proof" to "exact". A pass that
    // replaced nothing still says "proof".
    EXPECT_EQ(out->record["verdict"], c.measured_runs == 0 ? "proof" : "exact") << c.what;
    EXPECT_LE(out->distance, 1e-12) << c.what;
    EXPECT_EQ(out->record["distance"], out->distance) << c.what;
    // Ring arithmetic has no rounding to report, so the distance must be exactly 0 here and not
    // merely small.
    if (c.measured_runs == 0) {
      EXPECT_EQ(out->distance, 0.0) << c.what;
    }
    EXPECT_FALSE(out->approximated.has_value()) << c.what;
    // With no run replaced the ops must match in full, angles included. Leaving the loop here also
    // spares the rz(2e6) case the matrix comparison, which could not measure a gate without a
    // matrix.
    if (c.exact_runs + c.measured_runs == 0) {
      EXPECT_EQ(out->ops, c.in) << c.what;
      continue;
    }
    // Whatever was written computes what the input did.
    const double d = synth::mat::distance(synth::mat::Dense::of(3, out->ops), synth::mat::Dense::of(3, c.in));
    // The distance ignores a global phase, which the cases need: rz(π/4) twice gives rz(π/2), and
    // the s written for it differs from that by a phase.
    EXPECT_LE(d, 1e-12) << c.what;
  }
}

TEST(Resynth1q, RecordsInOrder) {
  const std::vector<Op> in = {gate_op(Kind::T, {0}), gate_op(Kind::T, {0})};
  const Result<PassOutput> out = fixture::builtin_on("resynth_1q", in, Basis::CliffordT);
  ASSERT_TRUE(out.ok());
  // Comparing the dumped text pins the order of the keys as well as their values, and that the
  // distance is written as the floating-point 0.0.
  EXPECT_EQ(out->record.dump(),
            "{\"how\":\"Clifford+T runs multiplied out in ring arithmetic against their normal form; other runs "
            "compared on their 2×2 matrices\",\"verdict\":\"proof\",\"exact_runs\":1,\"measured_runs\":0,"
            "\"distance\":0.0}");
}

TEST(Resynth1q, AReplacementStandsWhereItsRunBegan) {
  // Runs on two wires interleaved, and a cx that neither run crosses.
  const std::vector<Op> in = {gate_op(Kind::T, {0}),     gate_op(Kind::X, {1}), gate_op(Kind::Cx, {1, 2}),
                              gate_op(Kind::Y, {1}),     gate_op(Kind::T, {0}), gate_op(Kind::Z, {1}),
                              gate_op(Kind::Rz, {2}, {0.5})};
  const Result<PassOutput> out = fixture::builtin_on("resynth_1q", in, Basis::CliffordT);
  ASSERT_TRUE(out.ok());
  // q0: t t → s at index 0; q1: x alone before the cx stays; y z → x at index 3.
  const std::vector<Op> expected = {gate_op(Kind::S, {0}), gate_op(Kind::X, {1}), gate_op(Kind::Cx, {1, 2}),
                                    gate_op(Kind::X, {1}), gate_op(Kind::Rz, {2}, {0.5})};
  // Whole ops are compared, so qubits and angles count too. The cx on wires 1 and 2 does not touch
  // wire 0, so the two t at indices 0 and 4 are still one run.
  EXPECT_EQ(out->ops, expected);
  // The replaced runs are t t on wire 0 and y z on wire 1; the lone x and the lone rz are not
  // counted.
  EXPECT_EQ(out->record["exact_runs"], 2u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
