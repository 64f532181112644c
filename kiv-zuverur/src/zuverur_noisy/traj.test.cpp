/*
 * Checks the branching sampler at three levels: its helpers (tree seeds and shares, binomial
 * draws, event order), single trees run by hand, and whole runs through branching and
 * branching_trajectories. Small circuits come from layered, results are unwrapped by ran, and
 * expected values come either from closed forms or from an exact state vector. Seeds are fixed, so
 * the statistical checks give the same verdict on each run. The reproducibility tests compare
 * counts and estimates for exact equality, since a run must not depend on threads or on the
 * live-state limit.
 */
#include "zuverur_noisy/traj.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zuverur_noisy/builtin_noise.hpp"
#include "numeric/noisy_gates.test.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_noisy::trajectory_tests {
namespace {

using gates::Gate;
using linalg::C;
using zuverur_sv::StateVector;

using noisy_testing::ccx;
using noisy_testing::cx;
using noisy_testing::h;
using noisy_testing::rx;
using noisy_testing::ry;

// Layers of rotations and entangling gates on n qubits.
std::vector<Gate> layered(std::uint32_t n, int layers) {
  std::vector<Gate> list;
  for (int l = 0; l < layers; ++l) {
    for (std::uint32_t q = 0; q < n; ++q) {
      // The angle depends on both layer and qubit, so rotations differ along the circuit and the
      // state has no simple symmetry that could hide a swapped qubit or a missed gate.
      list.push_back(q % 2 == 0 ? rx(q, 0.3 + 0.17 * l + 0.05 * q) : ry(q, 1.1 - 0.13 * l + 0.07 * q));
    }
    // Pairs shift by one qubit on odd layers: on five qubits layer 0 couples (0,1) and (2,3),
    // layer 1 couples (1,2) and (3,4). The test q + 1 < n leaves the last qubit alone when it has
    // no partner.
    for (std::uint32_t q = static_cast<std::uint32_t>(l % 2); q + 1 < n; q += 2) list.push_back(cx(q, q + 1));
  }
  // Ends with a three-qubit gate, so the noise model's path for gates wider than a pair is walked
  // too.
  if (n >= 3) list.push_back(ccx(0, 1, 2));
  return list;
}

Observable term(double coefficient, std::vector<std::pair<std::uint32_t, char>> letters) {
  return {PauliTerm{coefficient, std::move(letters)}};
}

// These reach qubit 3, so evaluating them needs a register of at least four qubits. The last one
// sums two products with different weights and signs, which checks that terms add up within one
// observable.
const std::vector<Observable> kObservables = {term(1.0, {{0, 'Z'}}), term(0.5, {{1, 'X'}, {2, 'Y'}}),
                                              {PauliTerm{2.0, {{3, 'Z'}}}, PauliTerm{-1.0, {{0, 'X'}, {3, 'X'}}}}};

BranchingRun ran(SvResult<BranchingRun> result) {
  if (!result) ADD_FAILURE() << result.error().debug();
  return std::move(result).value();
}

std::uint64_t total(const BranchingRun& run) {
  std::uint64_t sum = 0;
  for (const auto& [outcome, count] : run.counts) sum += count;
  return sum;
}

// How many generator outputs were drawn between two generator states.
std::uint64_t outputs_between(std::uint64_t before, std::uint64_t after) {
  // The increment is odd, so it has an inverse modulo 2^64.
  std::uint64_t inverse = 1;
  // Newton's iteration for an inverse modulo a power of two. The start value 1 is right in the
  // lowest bit because the increment is odd, and each step doubles the number of right low bits:
  // 1, 2, 4, 8, 16, 32, 64. Six steps are therefore exactly enough.
  for (int i = 0; i < 6; ++i) inverse *= 2 - splitmix::kIncrement * inverse;
  // Each output advances the state by the increment, so the difference is the number of draws
  // times the increment. Unsigned wrap-around is harmless here, as the whole computation is modulo
  // 2^64.
  return (after - before) * inverse;
}

TEST(Trajectories, TreesTheirShotsAndSeeds) {
  // Tree 0 uses the run's seed unchanged; tree i mixes in i times an odd constant by exclusive or,
  // with the product wrapping at 64 bits.
  EXPECT_EQ(tree_seed(0, 0), 0u);
  EXPECT_EQ(tree_seed(0, 1), 0x9E6C63D0676A9A99u);
  EXPECT_EQ(tree_seed(7, 3), 7u ^ (3u * 0x9E6C63D0676A9A99u));
  struct Case {
    std::uint64_t shots;
    std::uint32_t n;
    std::uint64_t trees;
  };
  // Small registers get one tree per shot up to 32, and zero shots still make one tree. The switch
  // to a single tree lies between 15 and 16 qubits, hence a case on each side of it.
  for (const Case& c : {Case{100, 4, 32}, Case{5, 4, 5}, Case{0, 4, 1}, Case{100, 16, 1}, Case{1, 16, 1},
                        Case{100000, 15, 32}}) {
    EXPECT_EQ(tree_count(c.shots, c.n), c.trees) << c.shots << " on " << c.n;
  }
  // 100 = 32 · 3 + 4, so the remainder goes one shot each to the first four trees.
  for (std::uint64_t i = 0; i < 32; ++i) EXPECT_EQ(tree_shots(100, 32, i), i < 4 ? 4u : 3u) << i;
  // Without noise every tree is one leaf, so the histories count the trees.
  for (const Case& c : {Case{100, 4, 32}, Case{5, 4, 5}, Case{7, 16, 1}}) {
    const BranchingRun run = ran(branching_trajectories({h(0)}, c.n, BuiltinNoise{}, {}, c.shots, 1, 4, 1));
    EXPECT_EQ(run.histories, c.trees) << c.shots << " on " << c.n;
    EXPECT_EQ(total(run), c.shots);
  }
}

TEST(Trajectories, ARunIsItsTreesSeededFromTheRunsSeed) {
  const std::vector<Gate> gates = layered(4, 3);
  const BuiltinNoise noise{.depolarizing_1q = 0.05, .depolarizing_2q = 0.08, .readout = 0.1};
  const std::uint64_t shots = 70, seed = 0xC0FFEE;
  const BranchingRun run = ran(branching_trajectories(gates, 4, noise, {}, shots, seed, 16, 1));
  // The tree holds only a span over the gates, so the vector must outlive it. The readout
  // probability is passed by hand because builtin_events carries no readout event.
  const Tree tree{builtin_events(gates, noise), gates, {}, ReadoutModel{ReadoutModel::Symmetric{0.1}}, 16, 4};
  std::map<std::uint64_t, std::uint64_t> counts;
  // 70 shots on 4 qubits make 32 trees: the first six get 3 shots and the others 2.
  for (std::uint64_t i = 0; i < 32; ++i) {
    auto tally = tree.run(tree_shots(shots, 32, i), seed ^ (i * 0x9E6C63D0676A9A99u));
    ASSERT_TRUE(tally.ok());
    for (const auto& [outcome, count] : tally->counts) counts[outcome] += count;
  }
  // The map iterates by increasing key, which is the order the run promises for its counts, so the
  // two sequences compare directly.
  EXPECT_EQ(run.counts, (std::vector<std::pair<std::uint64_t, std::uint64_t>>(counts.begin(), counts.end())));
}

TEST(Trajectories, NeitherTheLiveStateLimitNorTheThreadsChangeTheResult) {
  const std::vector<Gate> gates = layered(5, 4);
  const BuiltinNoise noise{.depolarizing_1q = 0.02, .depolarizing_2q = 0.05, .amplitude_damping = 0.03,
                           .dephasing = 0.02, .readout = 0.05};
  const BranchingRun base = ran(branching_trajectories(gates, 5, noise, kObservables, 1500, 42, 16, 1));
  // The noise branched the trees, so the limit had branches to defer.
  ASSERT_GT(base.histories, 200u);
  struct Case {
    std::size_t limit;
    std::size_t threads;
  };
  // The pairs vary limit and threads separately and together. A zero for either must be accepted
  // and give the same result as well.
  for (const Case& c : {Case{1, 1}, Case{1, 8}, Case{16, 8}, Case{3, 5}, Case{0, 0}}) {
    const BranchingRun run = ran(branching_trajectories(gates, 5, noise, kObservables, 1500, 42, c.limit, c.threads));
    ASSERT_EQ(run.estimates.size(), base.estimates.size());
    for (std::size_t j = 0; j < run.estimates.size(); ++j) {
      // Bit for bit, not merely close.
      EXPECT_EQ(run.estimates[j].value, base.estimates[j].value) << c.limit << "/" << c.threads << " " << j;
      EXPECT_EQ(run.estimates[j].standard_error, base.estimates[j].standard_error) << j;
    }
    EXPECT_EQ(run.counts, base.counts) << c.limit << "/" << c.threads;
    EXPECT_EQ(run.histories, base.histories);
    EXPECT_EQ(run.trajectories, 1500u);
    if (c.limit <= 1) {
      // Deferred branches are rebuilt by replaying their prefix.
      EXPECT_GT(run.gate_applications, base.gate_applications) << c.limit;
    } else {
      // With more than one live state a branch may or may not have to be deferred, so only a lower
      // bound on the work holds.
      EXPECT_GE(run.gate_applications, base.gate_applications) << c.limit;
    }
  }
  EXPECT_EQ(total(base), 1500u);
}

TEST(Trajectories, WithoutNoiseTheEstimatesAreExact) {
  const std::vector<Gate> gates = layered(4, 5);
  StateVector exact = std::move(StateVector::zero(4)).value();
  for (const Gate& g : gates) ASSERT_TRUE(exact.apply(g).ok());
  const BranchingRun run = ran(branching_trajectories(gates, 4, BuiltinNoise{}, kObservables, 200, 9, 16, 4));
  // Histories are counted per tree, not merged across trees: each of the 32 trees ends in one leaf
  // with the same empty history.
  EXPECT_EQ(run.histories, 32u);
  ASSERT_EQ(run.estimates.size(), kObservables.size());
  for (std::size_t j = 0; j < kObservables.size(); ++j) {
    double want = 0.0;
    for (const PauliTerm& t : kObservables[j]) want += t.coefficient * exact.expectation(t.letters);
    EXPECT_NEAR(run.estimates[j].value, want, 1e-12) << j;
    // The tolerance is wider than for the value because a standard error is a square root: a
    // rounding residue of 1e-16 in the variance already becomes 1e-8.
    EXPECT_NEAR(run.estimates[j].standard_error, 0.0, 1e-7) << j;
  }
  EXPECT_EQ(total(run), 200u);
}

TEST(Trajectories, NoShotsIsOneEmptyTree) {
  const BranchingRun run = ran(branching_trajectories({h(0)}, 2, BuiltinNoise{.dephasing = 0.5}, kObservables,
                                                      0, 3, 16, 8));
  EXPECT_TRUE(run.counts.empty());
  EXPECT_EQ(run.histories, 0u);
  EXPECT_EQ(run.gate_applications, 0u);
  ASSERT_EQ(run.estimates.size(), kObservables.size());
  for (const Estimate& e : run.estimates) {
    EXPECT_EQ(e.value, 0.0);
    // NaN compares unequal to itself, so it has to be tested by isnan. The spread is undefined
    // without shots, while the value is reported as 0.
    EXPECT_TRUE(std::isnan(e.standard_error));
  }
}

// The channels' certain cases: one branch each, whose history shows it.
TEST(Trajectories, CertainChannelsTakeOneBranch) {
  struct Case {
    const char* name;
    std::vector<Gate> gates;
    TrajectoryOp channel;
    bool listed;      // the branch is a non-zero choice, so each history lists it
    double z, x;      // ⟨Z0⟩ and ⟨X0⟩ of the final state
  };
  // Z turns |+⟩ into |−⟩, so ⟨X0⟩ goes from 1 to −1 while ⟨Z0⟩ stays 0. The rotation by π brings
  // |0⟩ to |1⟩ up to a phase, and the jump returns it to |0⟩, where ⟨Z0⟩ is 1.
  const Case cases[] = {
      {"dephasing 1 on |+⟩ gives |−⟩", {h(0)}, {TrajectoryOp::Dephasing{0, 1.0}}, true, 0.0, -1.0},
      {"dephasing above 1", {h(0)}, {TrajectoryOp::Dephasing{0, 1.5}}, true, 0.0, -1.0},
      {"damping of |0⟩ never jumps", {}, {TrajectoryOp::AmplitudeDamping{0, 0.7}}, false, 1.0, 0.0},
      {"full damping of |1⟩ always jumps", {rx(0, M_PI)}, {TrajectoryOp::AmplitudeDamping{0, 1.0}}, true, 1.0, 0.0},
      {"depolarizing 0 never errs", {h(0)}, {TrajectoryOp::Depolarizing1q{0, 0.0}}, false, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    std::vector<TrajectoryOp> events;
    for (std::size_t i = 0; i < c.gates.size(); ++i) events.push_back(TrajectoryOp{TrajectoryOp::Gate{i}});
    events.push_back(c.channel);
    // The channel follows all the gates, so its event index equals their number: 1 after a single
    // gate, 0 when there is none.
    const std::size_t at = c.gates.size();
    const Tree tree{events, c.gates, {}, ReadoutModel{ReadoutModel::Symmetric{0.0}}, 4, 1};
    auto tally = tree.run(10, 5);
    ASSERT_TRUE(tally.ok()) << c.name;
    ASSERT_EQ(tally->leaves.size(), 1u) << c.name;
    EXPECT_EQ(tally->leaves[0].shots, 10u);
    // A history lists only non-zero choices, so a certain error appears as (at, 1) while a certain
    // "no error" leaves it empty.
    EXPECT_EQ(tally->leaves[0].history, (c.listed ? History{{at, 1}} : History{})) << c.name;
    const std::vector<Observable> zx = {term(1.0, {{0, 'Z'}}), term(1.0, {{0, 'X'}})};
    const BranchingRun run =
        ran(branching(c.gates, 1, events, ReadoutModel{ReadoutModel::Symmetric{0.0}}, zx, 64, 5, 4, 1));
    EXPECT_NEAR(run.estimates[0].value, c.z, 1e-12) << c.name;
    EXPECT_NEAR(run.estimates[1].value, c.x, 1e-12) << c.name;
  }
}

TEST(Trajectories, ReadoutModels) {
  const std::vector<Observable> none;
  // Symmetric 1: every bit of every outcome flips.
  const BranchingRun all = ran(branching({}, 3, {}, ReadoutModel{ReadoutModel::Symmetric{1.0}}, none, 50, 1, 4, 1));
  EXPECT_EQ(all.counts, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0b111, 50}}));
  // One pair on three qubits: qubit 0 (the top bit) always flips, 1 and 2 never.
  const ReadoutModel one_pair{ReadoutModel::PerQubit{{{1.0, 1.0}}}};
  const BranchingRun zero = ran(branching({}, 3, {}, one_pair, none, 40, 2, 4, 1));
  // Qubit q sits at bit n−1−q, so qubit 0 of three is bit 2 and its flip turns 000 into 100.
  EXPECT_EQ(zero.counts, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0b100, 40}}));
  const std::vector<Gate> flip_all = {rx(0, M_PI), rx(1, M_PI), rx(2, M_PI)};
  std::vector<TrajectoryOp> events;
  for (std::size_t i = 0; i < 3; ++i) events.push_back(TrajectoryOp{TrajectoryOp::Gate{i}});
  const BranchingRun ones = ran(branching(flip_all, 3, events, one_pair, none, 40, 2, 4, 1));
  EXPECT_EQ(ones.counts, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0b011, 40}}));
  // The per-qubit pair is read by the bit's value: 0 → 1 certain, 1 → 0 never.
  const ReadoutModel up_only{ReadoutModel::PerQubit{{{1.0, 0.0}, {1.0, 0.0}, {1.0, 0.0}}}};
  // All bits are 1 here, so only the second number of each pair applies; mixing up the two would
  // give 000.
  const BranchingRun stays = ran(branching(flip_all, 3, events, up_only, none, 40, 2, 4, 1));
  EXPECT_EQ(stays.counts, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0b111, 40}}));
  // A symmetric probability flips about that share of the bits, each qubit alike.
  const double p = 0.2;
  const std::uint64_t shots = 20000;
  const BranchingRun some = ran(branching({}, 4, {}, ReadoutModel{ReadoutModel::Symmetric{p}}, none, shots, 8, 4, 1));
  for (std::uint32_t q = 0; q < 4; ++q) {
    std::uint64_t flipped = 0;
    for (const auto& [outcome, count] : some.counts) {
      // The state is |0000⟩ before readout, so each set bit is a misread one. Qubit q of four is
      // at bit 3 − q.
      if ((outcome >> (3 - q)) & 1) flipped += count;
    }
    const double share = static_cast<double>(flipped) / shots;
    // Five standard deviations of a share over 20000 shots: 5 · √(0.16 / 20000) ≈ 0.014.
    EXPECT_NEAR(share, p, 5 * std::sqrt(p * (1 - p) / shots)) << q;
  }
}

TEST(Trajectories, BinomialDraws) {
  const std::uint64_t start = 0x1234;
  // Eight trials: eight uniforms, counted below p.
  for (double p : {0.3, 0.5}) {
    std::uint64_t g = start;
    splitmix::SplitMix64 reference(start);
    std::uint64_t want = 0;
    // The reference consumes its uniforms in the same order from the same state, so the count must
    // agree exactly, not just in distribution.
    for (int i = 0; i < 8; ++i) want += reference.next_double() < p ? 1 : 0;
    EXPECT_EQ(binomial(8, g, p), want) << p;
    EXPECT_EQ(outputs_between(start, g), 8u) << p;
  }
  // Nine trials: waiting times, one draw per success and one past the end.
  for (std::uint64_t seed = 0; seed < 20; ++seed) {
    std::uint64_t g = seed;
    const std::uint64_t k = binomial(9, g, 0.1);
    // Even k = 0 costs one draw, the waiting time that runs past the ninth trial.
    EXPECT_EQ(outputs_between(seed, g), k + 1) << seed;
  }
  // Above one half by reflection; one half itself is not reflected.
  for (std::uint64_t n : {8u, 9u, 1000u}) {
    std::uint64_t a = 77, b = 77;
    EXPECT_EQ(binomial(n, a, 0.6), n - binomial(n, b, 0.4)) << n;
    // Equal end states show that reflection draws exactly what the complementary probability
    // draws.
    EXPECT_EQ(a, b);
  }
  // Certain and impossible trials draw nothing; so does a probability whose
  // complement rounds to 1.
  for (double p : {0.0, -1.0, 1.0, 2.0}) {
    std::uint64_t g = start;
    EXPECT_EQ(binomial(50, g, p), p >= 1.0 ? 50u : 0u) << p;
    EXPECT_EQ(g, start) << p;
  }
  std::uint64_t g = start;
  // Doubles just below 1 are about 1.1e-16 apart, so 1 − 1e-17 is exactly 1.
  EXPECT_EQ(binomial(1000, g, 1e-17), 0u);
  // The waiting-time law has the binomial's mean and variance.
  const std::uint64_t n = 1000, draws = 4000;
  const double p = 0.03;
  double sum = 0.0, squares = 0.0;
  for (std::uint64_t i = 0; i < draws; ++i) {
    const double k = static_cast<double>(binomial(n, g, p));
    sum += k;
    squares += k * k;
  }
  const double mean = sum / draws, variance = squares / draws - mean * mean;
  EXPECT_NEAR(mean, n * p, 5 * std::sqrt(n * p * (1 - p) / draws));
  // The expected variance is 1000 · 0.03 · 0.97 = 29.1. With 4000 draws its estimate scatters by
  // about 2 percent, so 15 percent leaves ample room.
  EXPECT_NEAR(variance, n * p * (1 - p), 0.15 * n * p * (1 - p));
}

TEST(Trajectories, EventsFollowTheDensityMatrixOrder) {
  const BuiltinNoise all{.depolarizing_1q = 0.1, .depolarizing_2q = 0.2, .amplitude_damping = 0.3, .dephasing = 0.4,
                         .readout = 0.5};
  const std::vector<TrajectoryOp> events = builtin_events({rx(2, 1.0), cx(3, 1), ccx(0, 1, 2)}, all);
  // Each event as (variant, qubit a, qubit b or gate index).
  std::vector<std::tuple<std::size_t, std::uint64_t, std::uint64_t>> got;
  for (const TrajectoryOp& e : events) {
    std::visit(
        [&](const auto& op) {
          using T = std::decay_t<decltype(op)>;
          // The branches must be if constexpr: each alternative has its own fields, and reading
          // op.index from a channel would not compile. A gate puts its index in the second place
          // and 0 in the third.
          if constexpr (std::is_same_v<T, TrajectoryOp::Gate>) got.emplace_back(0, op.index, 0);
          if constexpr (std::is_same_v<T, TrajectoryOp::Depolarizing2q>) got.emplace_back(1, op.a, op.b);
          if constexpr (std::is_same_v<T, TrajectoryOp::Depolarizing1q>) got.emplace_back(2, op.qubit, 0);
          if constexpr (std::is_same_v<T, TrajectoryOp::Dephasing>) got.emplace_back(3, op.qubit, 0);
          if constexpr (std::is_same_v<T, TrajectoryOp::AmplitudeDamping>) got.emplace_back(4, op.qubit, 0);
        },
        e.op);
  }
  // After each gate come depolarizing, dephasing and damping. A pair gets one joint depolarizing
  // event, then the other two qubit by qubit in the gate's own order, 3 before 1. A three-qubit
  // gate gets one-qubit depolarizing instead, with all three channels finished on one qubit before
  // the next.
  const std::vector<std::tuple<std::size_t, std::uint64_t, std::uint64_t>> want = {
      {0, 0, 0}, {2, 2, 0}, {3, 2, 0}, {4, 2, 0},                                          // one qubit
      {0, 1, 0}, {1, 3, 1}, {3, 3, 0}, {4, 3, 0}, {3, 1, 0}, {4, 1, 0},                    // a pair
      {0, 2, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0},          // three qubits
      {2, 2, 0}, {3, 2, 0}, {4, 2, 0}};
  EXPECT_EQ(got, want);
  // Zero probabilities and the readout add no event.
  EXPECT_EQ(builtin_events({rx(0, 1.0), cx(0, 1)}, BuiltinNoise{.readout = 0.3}).size(), 2u);
}

TEST(Trajectories, Refusals) {
  const std::vector<Observable> none;
  const ReadoutModel plain{ReadoutModel::Symmetric{0.0}};
  // A gate past the register, whichever it is, before any tree runs.
  EXPECT_EQ(branching({h(0), h(5)}, 2, {}, plain, none, 10, 1, 4, 1).error(), SvError::bad_gate(0));
  // Both the gate and the register size are invalid; the gate check wins.
  EXPECT_EQ(branching({h(40)}, 33, {}, plain, none, 10, 1, 4, 1).error(), SvError::bad_gate(0));
  // More than 32 qubits: every tree is too large.
  EXPECT_EQ(branching({h(0)}, 33, {}, plain, none, 10, 1, 4, 1).error(), SvError::too_large());
  // A channel past the register fails its tree's check.
  std::vector<TrajectoryOp> events = {TrajectoryOp{TrajectoryOp::Depolarizing1q{3, 1.0}}};
  EXPECT_EQ(branching({}, 2, events, plain, none, 10, 1, 4, 8).error(), SvError::bad_gate(0));
  events = {TrajectoryOp{TrajectoryOp::AmplitudeDamping{3, 0.5}}};
  EXPECT_EQ(branching({}, 2, events, plain, none, 10, 1, 4, 1).error(), SvError::bad_gate(0));
  // A gate that repeats a qubit fails when it is applied.
  events = {TrajectoryOp{TrajectoryOp::Gate{0}}};
  // Both qubits lie inside the register, so the range check lets this gate through and the error
  // comes from the walk itself.
  EXPECT_EQ(branching({cx(1, 1)}, 2, events, plain, none, 10, 1, 4, 1).error(), SvError::bad_gate(0));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_noisy::trajectory_tests
