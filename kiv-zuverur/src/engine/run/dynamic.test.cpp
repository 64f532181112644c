/*
 * Checks the walk by running small programs through sampling and through the exact expectation
 * values, and comparing counts, branch numbers and error texts with results worked out by hand.
 * Two helpers make the engine, size the measured bits and start the run, so one test body can
 * serve all three engines. Later tests pin the order of the random draws, the limit on held states
 * and the tableau's collapse against the dense state; the last one covers the two scans over the
 * step list.
 */
#include "engine/run/dynamic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "qasm/elab/read.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::dynamic {
namespace {

using qasm::Kind;
using qasm::Op;
namespace step = qasm::instr;

// The step list is set even when it is empty, so the helpers below may dereference `p.steps`
// without asking. Gate steps name ops by their index in `ops`, and `bits` is not checked against
// the bits that the steps write.
qasm::Program program(std::uint32_t qubits, std::uint32_t bits, std::vector<Op> ops, std::vector<qasm::Instr> steps) {
  qasm::Program p;
  p.qubit_count = qubits;
  p.bit_count = bits;
  p.ops = std::move(ops);
  p.steps = std::move(steps);
  return p;
}

// The bit vector is sized by `width` and not by `bit_count`, because a step may write or read a
// bit past the outcome text. The peak is copied only once the walk has ended; a failed `make` or
// walk comes back as the error.
template <class E>
Result<Sampled> sample_with(const qasm::Program& p, std::uint64_t shots, std::uint64_t seed, std::uint64_t limit = 64) {
  KIV_TRY(E engine, E::make(p));
  Walk walk{&*p.steps, p.bit_count, seed, limit};
  Sampled sampled;
  KIV_CHECK(walk.sample(0, std::move(engine), std::vector<bool>(width(*p.steps, p.bit_count), false), shots, sampled));
  sampled.states_at_once = walk.peak;
  return sampled;
}

// `limit` has no effect on the stabilizer engine, whose overload takes none. The choice must be
// `if constexpr`: the call with a limit would not compile for Stabilizer.
template <class E>
Result<Weighed> weigh_with(const qasm::Program& p, const std::vector<Observable>& observables,
                           std::uint64_t limit = 64) {
  KIV_TRY(E engine, E::make(p));
  if constexpr (std::is_same_v<E, Stabilizer>) {
    return expectations(*p.steps, p.ops, p.bit_count, std::move(engine), observables);
  } else {
    return expectations(*p.steps, p.ops, p.bit_count, std::move(engine), observables, limit);
  }
}

using Counts = std::map<std::string, std::uint64_t>;

// The number in brackets is the branch limit, so this text fits only runs with a limit of 1.
constexpr const char* kMemoryMessage =
    "this program's measurements branch into more states at once than the job's memory holds (1); measure fewer "
    "qubits in the middle of the circuit, or use fewer qubits";

// ---- one test per behaviour, on each of the three engines ----

template <class E>
class OnEveryEngine : public ::testing::Test {};
using Engines = ::testing::Types<Stabilizer, Dense, DenseOps>;
TYPED_TEST_SUITE(OnEveryEngine, Engines);

// Only the first measurement is uncertain. If c[0] reads 0, q[1] is 0 and the X makes c[1] read 1,
// giving "10"; if c[0] reads 1, the X takes q[1] back to 0, giving "01". The reset then acts on a
// known qubit and must not split again, hence two branches.
TYPED_TEST(OnEveryEngine, MeasureResetAndMeasureAgainSplitOnce) {
  auto read = qasm::parse(
      "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c[0] = measure q[0]; "
      "reset q[0]; x q[1]; c[1] = measure q[1];");
  ASSERT_TRUE(read.ok()) << read.error().message;
  ASSERT_TRUE(read->steps);
  auto run = sample_with<TypeParam>(*read, 1000, 5);
  ASSERT_TRUE(run.ok()) << run.error().message;
  std::uint64_t total = 0;
  for (const auto& [text, count] : run->counts) {
    EXPECT_TRUE(text == "10" || text == "01") << text;
    total += count;
  }
  EXPECT_EQ(total, 1000u);
  EXPECT_EQ(run->counts.size(), 2u);
  EXPECT_EQ(run->branches_run, 2u);
  EXPECT_EQ(run->states_at_once, 2u);
}

// The reset of |+⟩ is uncertain, so it splits like a measurement, and both branches end in |0⟩.
// Their 300 shots merge under the single text "0", while ⟨Z⟩ is 0.5·1 + 0.5·1 = 1 over two weighed
// branches.
TYPED_TEST(OnEveryEngine, ResetOfPlusTakesBothBranchesAndWritesNoBit) {
  const qasm::Program p = program(1, 1, {Op{Kind::H, {0}, {}}},
                                  {step::Gate{0}, step::Reset{0}, step::Measure{0, 0}});
  auto run = sample_with<TypeParam>(p, 300, 9);
  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_EQ(run->counts, (Counts{{"0", 300}}));
  EXPECT_EQ(run->branches_run, 2u);
  auto weighed = weigh_with<TypeParam>(
      program(1, 0, {Op{Kind::H, {0}, {}}}, {step::Gate{0}, step::Reset{0}}), {{{0, 'Z'}}});
  ASSERT_TRUE(weighed.ok()) << weighed.error().message;
  EXPECT_NEAR(weighed->values[0], 1.0, 1e-12);
  EXPECT_EQ(weighed->branches, 2u);
}

// With the measurement last, ⟨X⟩ is that of the unmeasured |+⟩, which is 1, on one branch. A
// second H after it makes the measurement count: the branches |0⟩ and |1⟩ become |+⟩ and |−⟩, so
// ⟨X⟩ averages 1 and −1 to 0, and ⟨Z⟩ is 0 in both.
TYPED_TEST(OnEveryEngine, FinalMeasurementsAreLeftOutOfExpectations) {
  const Op h{Kind::H, {0}, {}};
  auto final_only = weigh_with<TypeParam>(program(1, 1, {h}, {step::Gate{0}, step::Measure{0, 0}}), {{{0, 'X'}}});
  ASSERT_TRUE(final_only.ok()) << final_only.error().message;
  EXPECT_NEAR(final_only->values[0], 1.0, 1e-12);
  EXPECT_EQ(final_only->branches, 1u);
  auto in_the_middle = weigh_with<TypeParam>(
      program(1, 1, {h}, {step::Gate{0}, step::Measure{0, 0}, step::Gate{0}}), {{{0, 'X'}}, {{0, 'Z'}}});
  ASSERT_TRUE(in_the_middle.ok()) << in_the_middle.error().message;
  EXPECT_NEAR(in_the_middle->values[0], 0.0, 1e-12);
  EXPECT_NEAR(in_the_middle->values[1], 0.0, 1e-12);
  EXPECT_EQ(in_the_middle->branches, 2u);
}

// H, then `splits` times: measure into a new bit and H again, so that every
// measurement is uncertain and none is final.
qasm::Program repeated_coin(std::uint32_t splits) {
  // All gate steps share op 0. The H after a measurement turns the known |0⟩ or |1⟩ into an even
  // superposition again, so n splits give 2^n equally likely branches.
  std::vector<qasm::Instr> steps{step::Gate{0}};
  for (std::uint32_t i = 0; i < splits; ++i) {
    steps.push_back(step::Measure{0, i});
    steps.push_back(step::Gate{0});
  }
  return program(1, splits, {Op{Kind::H, {0}, {}}}, std::move(steps));
}

// Twelve splits make 2^12 = 4096 branches, exactly the number allowed; thirteen would make 8192.
// The limits of 13 and 14 are one more than the splits, which is what the deepest point holds, so
// the dense engines meet the leaf count and not the memory limit.
TYPED_TEST(OnEveryEngine, ExpectationsFollowAtMost4096Branches) {
  auto twelve = weigh_with<TypeParam>(repeated_coin(12), {{{0, 'X'}}}, 13);
  ASSERT_TRUE(twelve.ok()) << twelve.error().message;
  EXPECT_EQ(twelve->branches, 4096u);
  EXPECT_NEAR(twelve->values[0], 0.0, 1e-12);
  auto thirteen = weigh_with<TypeParam>(repeated_coin(13), {{{0, 'X'}}}, 14);
  ASSERT_FALSE(thirteen.ok());
  EXPECT_EQ(thirteen.error().message,
            "this program's measurements branch 4096+ ways, more than the exact expectation values follow; ask for "
            "counts, whose shots split only where they fall");
}

// A Branch on [c0, c1] with value 2: x q[2] runs only when the condition
// holds, and a final measurement shows whether it did.
TYPED_TEST(OnEveryEngine, BranchReadsItsFirstBitAsTheLeastSignificant) {
  for (std::uint8_t comparison : {1, 0}) {
    for (const bool c0 : {false, true}) {
      for (const bool c1 : {false, true}) {
        std::vector<qasm::Instr> steps;
        if (c0) steps.push_back(step::Gate{0});
        if (c1) steps.push_back(step::Gate{1});
        steps.push_back(step::Measure{0, 0});
        steps.push_back(step::Measure{1, 1});
        // The Branch lands at index `steps.size()` and the X right behind it, so two further on is
        // the final measurement, where a failed condition continues. With c0 and c1 both false the
        // Branch is step 2, the X step 3 and `after` 4.
        const std::size_t after = steps.size() + 2;
        steps.push_back(step::Branch{{0, 1}, 2, comparison, after});
        steps.push_back(step::Gate{2});
        steps.push_back(step::Measure{2, 2});
        const qasm::Program p =
            program(3, 3, {Op{Kind::X, {0}, {}}, Op{Kind::X, {1}, {}}, Op{Kind::X, {2}, {}}}, steps);
        auto run = sample_with<TypeParam>(p, 1, 1);
        ASSERT_TRUE(run.ok()) << run.error().message;
        // c0 weighs 1 and c1 weighs 2, so the value 2 means c0 = 0 and c1 = 1. Read the other way
        // round, c0 alone would match and the texts would differ.
        const bool equal = !c0 && c1;
        const bool ran = comparison == 1 ? equal : !equal;
        // The highest bit comes first: c2, c1, c0. With only c1 set and comparison 1 the X runs
        // and the text is "110"; with comparison 0 it is skipped and the text is "010".
        const std::string text = std::string(ran ? "1" : "0") + (c1 ? "1" : "0") + (c0 ? "1" : "0");
        EXPECT_EQ(run->counts, (Counts{{text, 1}})) << int{comparison} << c0 << c1;
      }
    }
  }
}

// Bit 5 lies past the one-character outcome, yet the Branch must still read it. If it were dropped
// or read as 0, the walk would jump to step 4 and c[0] would read 0 in place of 1.
TYPED_TEST(OnEveryEngine, BitsPastTheOutcomeAreHeldButNotShown) {
  // c[5] = measure q[0] reads 1; the Branch on it lets x q[1] run.
  const qasm::Program p = program(
      2, 1, {Op{Kind::X, {0}, {}}, Op{Kind::X, {1}, {}}},
      {step::Gate{0}, step::Measure{0, 5}, step::Branch{{5}, 1, 1, 4}, step::Gate{1}, step::Measure{1, 0}});
  EXPECT_EQ(width(*p.steps, p.bit_count), 6u);
  auto run = sample_with<TypeParam>(p, 4, 2);
  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_EQ(run->counts, (Counts{{"1", 4}}));
}

TYPED_TEST(OnEveryEngine, ErrorsOfTheOperations) {
  const qasm::Program p = program(2, 1, {Op{Kind::H, {0}, {}}}, {});
  auto made = TypeParam::make(p);
  ASSERT_TRUE(made.ok()) << made.error().message;
  TypeParam engine = made.value();
  const bool tableau = std::is_same_v<TypeParam, Stabilizer>;
  // |00⟩ cannot read 1 and is left as it was.
  EXPECT_EQ(engine.collapse(1, true).error().message, "qubit 1 cannot read 1");
  // Asked straight after the refused collapse, this shows that the refusal did not change the
  // state.
  EXPECT_EQ(engine.prob_one(1).value(), 0.0);
  EXPECT_EQ(engine.collapse(5, false).error().message, tableau ? "qubit 5 of a 2-qubit tableau" : "BadGate(0)");
  EXPECT_EQ(engine.flip(5).error().message, tableau ? "qubit 5 of a 2-qubit tableau" : "BadGate(0)");
  // A probability for a qubit outside the register is where the engines differ: the tableau
  // answers with an error, the dense engines with 0.
  auto far = engine.prob_one(5);
  if (tableau) {
    EXPECT_EQ(far.error().message, "qubit 5 of a 2-qubit tableau");
  } else {
    EXPECT_EQ(far.value(), 0.0);
  }
  // The program has one op, so 0 is the only valid index.
  EXPECT_EQ(engine.gate(1).error().message, "internal: a step names op 1 of 1");
  // The H in the op list is never applied, so q[0] is still |0⟩ here. The flip makes it exactly
  // |1⟩, and then 0 is the outcome that must be refused.
  ASSERT_TRUE(engine.flip(0).ok());
  EXPECT_EQ(engine.prob_one(0).value(), 1.0);
  EXPECT_EQ(engine.collapse(0, false).error().message, "qubit 0 cannot read 0");
}

// A limit of 1 leaves room for the running state alone. The H spreads the ten shots over both
// outcomes, which would need a second state, so the walk has to fail and not drop shots.
TYPED_TEST(OnEveryEngine, AFullMemoryRefusesTheFirstSplit) {
  const qasm::Program p = program(1, 1, {Op{Kind::H, {0}, {}}}, {step::Gate{0}, step::Measure{0, 0}});
  auto run = sample_with<TypeParam>(p, 10, 3, 1);
  ASSERT_FALSE(run.ok());
  EXPECT_EQ(run.error().message, kMemoryMessage);
  // Certain outcomes never split, so a single state still runs them.
  const qasm::Program certain = program(1, 1, {Op{Kind::X, {0}, {}}}, {step::Gate{0}, step::Measure{0, 0}});
  auto one = sample_with<TypeParam>(certain, 10, 3, 1);
  ASSERT_TRUE(one.ok()) << one.error().message;
  EXPECT_EQ(one->counts, (Counts{{"1", 10}}));
  EXPECT_EQ(one->states_at_once, 1u);
}

// ---- the draws ----

double uniform(splitmix::SplitMix64& gen) { return (static_cast<double>(gen.next() >> 11) + 0.5) * 0x1.0p-53; }

// Two fair coins, q[0] into c[0] then q[1] into c[1], as the walk must draw
// them: s draws for the first, then the smaller part's draws for the second
// before the larger part's, an even split going on with 0.
Counts two_coins_by_hand(std::uint64_t seed, std::uint64_t shots) {
  splitmix::SplitMix64 gen(seed);
  std::uint64_t ones = 0;
  // One draw per shot, and a draw below the probability of reading 1 counts as a 1. Both coins are
  // fair, so the threshold is 0.5 in each place.
  for (std::uint64_t k = 0; k < shots; ++k) ones += uniform(gen) < 0.5 ? 1 : 0;
  // The strict comparison sends a tie to 0. Of 3 shots with 2 ones, 3 < 4 makes 1 the majority and
  // one shot is split off with 0; of 2 shots with 1 one, 2 < 2 is false, so the shot that read 1
  // is split off.
  const bool majority = shots < 2 * ones;
  const std::uint64_t minority = majority ? shots - ones : ones;
  Counts counts;
  const auto second = [&](bool c0, std::uint64_t s) {
    std::uint64_t ones1 = 0;
    for (std::uint64_t k = 0; k < s; ++k) ones1 += uniform(gen) < 0.5 ? 1 : 0;
    // Empty outcomes are skipped, since `counts[...] += 0` would still create an entry and the map
    // would no longer equal the walk's.
    if (ones1 > 0) counts[std::string("1") + (c0 ? "1" : "0")] += ones1;
    if (s > ones1) counts[std::string("0") + (c0 ? "1" : "0")] += s - ones1;
  };
  // Both calls take from the same generator, so their order decides which draws each part gets.
  // When all shots agree there is no split and nothing is drawn for the empty part.
  if (minority > 0) second(!majority, minority);
  second(majority, shots - minority);
  return counts;
}

// The H on q[1] comes after the first measurement and touches no other qubit, so the second coin
// is fair whatever the first one read.
qasm::Program two_coins() {
  return program(2, 2, {Op{Kind::H, {0}, {}}, Op{Kind::H, {1}, {}}},
                 {step::Gate{0}, step::Measure{0, 0}, step::Gate{1}, step::Measure{1, 1}});
}

// One shot covers the case without a split, 3 an odd number that cannot tie, and 10 and 1000
// numbers that can. The maps are compared exactly, so a single draw out of order may show.
TEST(Sample, TheSmallerPartIsWalkedFirstWithTheNextDraws) {
  for (const std::uint64_t seed : {1u, 2u, 77u}) {
    for (const std::uint64_t shots : {1u, 3u, 10u, 1000u}) {
      auto run = sample_with<Stabilizer>(two_coins(), shots, seed);
      ASSERT_TRUE(run.ok()) << run.error().message;
      EXPECT_EQ(run->counts, two_coins_by_hand(seed, shots)) << seed << " " << shots;
    }
  }
}

TEST(Sample, AnEvenSplitGoesOnWithOutcomeZero) {
  // A seed whose first two draws split 1:1 and whose next two tell apart the
  // branch walked first.
  std::uint64_t seed = 0;
  // Seed 0 stands for "not found yet", which is why the search begins at 1.
  for (std::uint64_t s = 1; seed == 0; ++s) {
    splitmix::SplitMix64 gen(s);
    const double u[4] = {uniform(gen), uniform(gen), uniform(gen), uniform(gen)};
    // The second pair must differ as well, or walking the branches in the wrong order would give
    // the same counts. If the third draw reads 1 and the fourth 0, the right order gives "11" and
    // "00", the wrong one "01" and "10".
    if ((u[0] < 0.5) != (u[1] < 0.5) && (u[2] < 0.5) != (u[3] < 0.5)) seed = s;
  }
  splitmix::SplitMix64 gen(seed);
  // These two draws belong to the first measurement, one for each of the two shots.
  uniform(gen);
  uniform(gen);
  // The branch that read 1 splits off and draws first.
  const bool c1_of_one = uniform(gen) < 0.5;
  const bool c1_of_zero = uniform(gen) < 0.5;
  const Counts expected{{std::string(c1_of_one ? "1" : "0") + "1", 1}, {std::string(c1_of_zero ? "1" : "0") + "0", 1}};
  auto run = sample_with<Dense>(two_coins(), 2, seed);
  ASSERT_TRUE(run.ok()) << run.error().message;
  EXPECT_EQ(run->counts, expected);
  EXPECT_EQ(run->branches_run, 2u);
}

// The part walked first has at most half the shots, so each further waiting state halves what is
// left: 1000, 500, 250, 125, 62, 31, 15, 7, 3, 1 is ten states. Thirty splits would hold far more
// if the larger part went first.
TEST(Sample, HeldStatesStayWithinOnePlusLog2Shots) {
  auto run = sample_with<Stabilizer>(repeated_coin(30), 1000, 4);
  ASSERT_TRUE(run.ok()) << run.error().message;
  std::uint64_t total = 0;
  for (const auto& entry : run->counts) total += entry.second;
  EXPECT_EQ(total, 1000u);
  EXPECT_LE(run->states_at_once, 10u);  // 1 + ⌊log2 1000⌋
  // Guards the upper bound against passing for nothing: at least two splits must have been nested.
  EXPECT_GE(run->states_at_once, 3u);
}

TEST(Sample, TheProcessorCountChangesNothing) {
  // 19 qubits: enough amplitudes for the state vector to spread its sums.
  const std::uint32_t n = 19;
  const qasm::Program p = program(
      n, 3, {Op{Kind::H, {0}, {}}, Op{Kind::Ry, {n - 1}, {1.1}}, Op{Kind::Cx, {0, n - 1}, {}}},
      {step::Gate{0}, step::Gate{1}, step::Measure{0, 0}, step::Gate{2}, step::Measure{n - 1, 1}, step::Reset{0},
       step::Gate{0}, step::Measure{0, 2}});
  const auto counts_with = [&](std::size_t processors) {
    // The override is a named local so that it lives until the walk has finished; an unnamed
    // temporary would be gone before the next line.
    zuverur_sv::ProcessorOverride force(processors);
    auto run = sample_with<Dense>(p, 500, 21);
    // ASSERT_TRUE returns without a value, which a lambda returning Counts does not allow, so a
    // failed run is reported here and gives an empty map.
    EXPECT_TRUE(run.ok()) << run.error().message;
    return run.ok() ? run->counts : Counts{};
  };
  const Counts one = counts_with(1);
  // Three uncertain bits give 2^3 = 8 texts, since q[0] gets a new H after its reset. This also
  // keeps two failed runs, both empty, from comparing as equal.
  EXPECT_EQ(one.size(), 8u);
  EXPECT_EQ(one, counts_with(8));
}

// ---- the expectation values on the dense state ----

TEST(Expectations, ABranchOfNegligibleProbabilityIsDroppedWithoutRenormalising) {
  // Ry(θ) puts sin²(θ/2) on |1⟩, so this angle gives 1e-13, under the 1e-12 that a branch must
  // exceed to be followed.
  const double theta = 2.0 * std::asin(std::sqrt(1e-13));
  for (const bool flipped : {false, true}) {
    // Ry(θ) leaves 1e-13 on |1⟩; after X the rare outcome is 0.
    std::vector<qasm::Instr> steps{step::Gate{0}};
    if (flipped) steps.push_back(step::Gate{1});
    steps.push_back(step::Measure{0, 0});
    // Without a later gate on the qubit the measurement would be final and left out, and no branch
    // would be dropped. The X also sets the expected sign: the likely 0 becomes |1⟩ with ⟨Z⟩ = −1,
    // and in the flipped case the likely 1 becomes |0⟩ with +1.
    steps.push_back(step::Gate{1});
    auto weighed = weigh_with<Dense>(
        program(1, 1, {Op{Kind::Ry, {0}, {theta}}, Op{Kind::X, {0}, {}}}, steps), {{{0, 'Z'}}});
    ASSERT_TRUE(weighed.ok()) << weighed.error().message;
    EXPECT_EQ(weighed->branches, 1u);
    // The sibling keeps the full weight 1, not 1 − 1e-13.
    EXPECT_NEAR(weighed->values[0], flipped ? 1.0 : -1.0, 1e-15);
  }
}

// The limit of 12 is one short of what twelve nested splits need. A single split already needs two
// states, so a limit of 1 refuses it.
TEST(Expectations, TheBranchLimitCountsTheWaitingBranches) {
  // Twelve splits hold thirteen states at the deepest point.
  auto twelve = weigh_with<Dense>(repeated_coin(12), {{{0, 'Z'}}}, 12);
  ASSERT_FALSE(twelve.ok());
  EXPECT_EQ(twelve.error().message,
            "this program's measurements branch into more states at once than the job's memory holds (12); measure "
            "fewer qubits in the middle of the circuit, or use fewer qubits");
  auto one = weigh_with<Dense>(repeated_coin(1), {{{0, 'Z'}}}, 1);
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error().message, kMemoryMessage);
}

TEST(Expectations, AStateWithoutNumbersHasNoOutcome) {
  const double nan = std::nan("");
  auto state = Dense::make(program(1, 1, {}, {}));
  ASSERT_TRUE(state.ok());
  // Applied to |0⟩, this gate leaves no amplitude that is a number. NaN compares false with any
  // threshold, so the walk must report an error and not return NaN as a value.
  const auto broken =
      std::make_shared<const std::vector<gates::Gate>>(std::vector<gates::Gate>{gates::Gate{{0}, {{nan, 0}, {0, 0}, {nan, 0}, {0, 0}}}});
  // The scan looks up the qubits of step Gate{0} here, not in the broken gate list. Naming qubit 0
  // makes the last gate act on the measured qubit, so the measurement is not left out.
  const std::vector<Op> ops{Op{Kind::Id, {0}, {}}};  // read by the scan for final measurements
  auto weighed = expectations({step::Gate{0}, step::Measure{0, 0}, step::Gate{0}}, ops, 1,
                              Dense{broken, state->state}, {{{0, 'Z'}}}, 4);
  ASSERT_FALSE(weighed.ok());
  EXPECT_EQ(weighed.error().message, "a measurement with no possible outcome");
}

// q[0] is 1, so the three-qubit X flips q[2] exactly when the measured q[1] read 1. The texts are
// therefore "111" and "001", and the split at q[1] is the only one.
TEST(Expectations, WholeControlledGatesRunAsTheirSteps) {
  // A Toffoli held whole on |110⟩, measured in the middle.
  const qasm::Program p = program(
      3, 3, {Op{Kind::X, {0}, {}}, Op{Kind::H, {1}, {}}, Op{Kind::X, {0, 1, 2}, {}}},
      {step::Gate{0}, step::Gate{1}, step::Measure{1, 1}, step::Gate{2}, step::Measure{2, 2}, step::Measure{0, 0}});
  // If the op were not held whole, the test would pass without running the case it is meant for.
  ASSERT_TRUE(p.ops[2].is_whole());
  auto run = sample_with<DenseOps>(p, 200, 8);
  ASSERT_TRUE(run.ok()) << run.error().message;
  // The size must be checked before the lookups below, because `operator[]` on the map adds a
  // missing key.
  ASSERT_EQ(run->counts.size(), 2u);
  EXPECT_GT(run->counts["111"], 0u);
  EXPECT_GT(run->counts["001"], 0u);
  EXPECT_EQ(run->counts["111"] + run->counts["001"], 200u);
}

// ---- the stabilizer measurement against the state vector ----

// Random Clifford programs with measurements and resets in the middle: the
// tableau's imposed outcomes must weigh every Pauli like the dense state.
TEST(StabilizerCollapse, AgreesWithTheStateVector) {
  const Kind one_qubit[] = {Kind::H, Kind::S, Kind::Sdg, Kind::X, Kind::Y, Kind::Z, Kind::Sx, Kind::Sxdg};
  const Kind two_qubit[] = {Kind::Cx, Kind::Cy, Kind::Cz, Kind::Swap};
  const std::uint32_t n = 4;
  // Every Pauli product on the four qubits but the identity.
  std::vector<Observable> observables;
  // Each qubit takes two bits of the code, 0 to 3 for I, X, Y, Z. Code 6 is binary 01 10: Y on
  // qubit 0 and X on qubit 1. Starting at 1 skips the identity and leaves 255 products.
  for (std::uint32_t code = 1; code < 256; ++code) {
    Observable o;
    for (std::uint32_t q = 0; q < n; ++q) {
      const std::uint32_t letter = (code >> (2 * q)) & 3;
      if (letter != 0) o.push_back({q, "IXYZ"[letter]});
    }
    observables.push_back(std::move(o));
  }
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    splitmix::SplitMix64 gen(seed);
    std::vector<Op> ops;
    std::vector<qasm::Instr> steps;
    std::uint32_t bits = 0;
    // Half the programs measure once, after a long Clifford prefix, so that
    // no later measurement hides a wrong sign of the first.
    const bool once = seed % 2 == 0;
    const int length = once ? 25 : 40;
    for (int k = 0; k < length; ++k) {
      // Of the ten values, 0 to 4 give a one-qubit gate, 5 to 7 a two-qubit gate, 8 a measurement
      // and 9 a reset. Drawing modulo 8 therefore yields gates only.
      const std::uint64_t r = once ? gen.next() % 8 : gen.next() % 10;
      const auto a = static_cast<std::uint32_t>(gen.next() % n);
      if (r < 5) {
        ops.push_back(Op{one_qubit[gen.next() % 8], {a}, {}});
        steps.push_back(step::Gate{ops.size() - 1});
      } else if (r < 8) {
        // The step from a is 1 to n − 1, so b is never a. From a = 3, a draw of 2 gives (3 + 1 +
        // 2) % 4 = 2.
        const auto b = static_cast<std::uint32_t>((a + 1 + gen.next() % (n - 1)) % n);
        ops.push_back(Op{two_qubit[gen.next() % 4], {a, b}, {}});
        steps.push_back(step::Gate{ops.size() - 1});
      } else if (r < 9) {
        steps.push_back(step::Measure{a, bits++});
      } else {
        steps.push_back(step::Reset{a});
      }
    }
    if (once) {
      const auto a = static_cast<std::uint32_t>(gen.next() % n);
      steps.push_back(step::Measure{a, bits++});
      // A gate has to follow, or the measurement would be final and the collapse never run. S is
      // diagonal and leaves the measured value of the qubit alone.
      ops.push_back(Op{Kind::S, {a}, {}});
      steps.push_back(step::Gate{ops.size() - 1});
    }
    const qasm::Program p = program(n, bits, ops, steps);
    // The dense reference is computed once, on the four qubits alone: the idle qubits stay in |0⟩
    // and carry no factor, so they change no value. The widest tableau, 64 qubits, is past what
    // the dense engine accepts.
    auto dense = weigh_with<Dense>(p, observables);
    ASSERT_TRUE(dense.ok()) << dense.error().message;
    // The same program on the last four qubits of wider tableaux, whose rows
    // span two words of the bit columns.
    for (const std::uint32_t idle : {0u, 30u, 60u}) {
      auto shifted = p;
      shifted.qubit_count = n + idle;
      for (Op& op : shifted.ops) {
        for (std::uint32_t& q : op.qubits) q += idle;
      }
      // Only measurements and resets name a qubit themselves. Gate steps point at ops that are
      // already shifted, and the bit numbers stay as they are.
      for (qasm::Instr& s : *shifted.steps) {
        if (auto* m = std::get_if<step::Measure>(&s)) m->qubit += idle;
        if (auto* r = std::get_if<step::Reset>(&s)) r->qubit += idle;
      }
      std::vector<Observable> moved = observables;
      for (Observable& o : moved) {
        for (auto& factor : o) factor.first += idle;
      }
      auto tableau = weigh_with<Stabilizer>(shifted, moved);
      ASSERT_TRUE(tableau.ok()) << tableau.error().message;
      EXPECT_EQ(tableau->branches, dense->branches) << seed;
      for (std::size_t i = 0; i < observables.size(); ++i) {
        EXPECT_NEAR(tableau->values[i], dense->values[i], 1e-9) << "seed " << seed << " idle " << idle << " observable " << i;
      }
    }
  }
}

// ---- the two scans ----

TEST(Scans, TerminalMarksAndWidth) {
  const std::vector<Op> ops{Op{Kind::H, {0}, {}}, Op{Kind::Cx, {1, 2}, {}}};
  struct Case {
    const char* what;
    std::vector<qasm::Instr> steps;
    std::vector<bool> marks;
  };
  // Each case has one mark per step, false for a step that is not a Measure. When a qubit is
  // measured twice only the second can be final, and the Jump back to step 0 leaves the mark true
  // although the measurement could run again.
  const Case cases[] = {
      {"final measurements", {step::Gate{1}, step::Measure{1, 0}, step::Measure{2, 1}}, {false, true, true}},
      {"a later gate on the qubit, target or control",
       {step::Measure{2, 0}, step::Measure{0, 1}, step::Gate{1}, step::Gate{0}},
       {false, false, false, false}},
      {"a later measurement or reset of the qubit",
       {step::Measure{0, 0}, step::Measure{0, 1}, step::Measure{1, 2}, step::Reset{1}},
       {false, true, false, false}},
      {"a later branch on the bit", {step::Measure{0, 3}, step::Branch{{3}, 1, 1, 2}}, {false, false}},
      {"jumps are not followed", {step::Measure{0, 0}, step::Jump{0}}, {true, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(terminal(c.steps, ops), c.marks) << c.what;
  EXPECT_EQ(width({}, 3), 3u);
  // The Measure needs 4 + 1 = 5 places and the Branch 7 + 1 = 8, so the read bit decides. In the
  // next line the given 5 is larger than 1 + 1 and stands.
  EXPECT_EQ(width({step::Measure{0, 4}, step::Branch{{0, 7}, 1, 1, 2}}, 2), 8u);
  EXPECT_EQ(width({step::Measure{0, 1}}, 5), 5u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::dynamic
