/*
 * Turns small fixture settings into evaluators and checks what judging a candidate text reports:
 * refusal wording, instances judged, cost, axes, strength and aberration. Many settings list n as
 * 4, 3 while the expectations meet n = 3 first, which pins that instances run in ascending order
 * and that a failure names the first one that fails. Many messages are compared whole, so
 * rewording one in the evaluator breaks tests here.
 */
#include "engine/discover/evaluator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/discover/discover.test.hpp"

namespace kiv_zuverur::engine::discover {
namespace {

using fixtures::evaluator_for;
using fixtures::program;
using fixtures::Setting;
using fixtures::spec_document;

// Gives the message of a failed build, or "(builds)" on success, so one string comparison covers
// both outcomes. The specification itself has to parse, since its value is taken without a check;
// only faults found by `make` come back as text.
std::string building_fault(const Setting& setting) {
  Result<Evaluator> made = Evaluator::make(Spec::from_json(spec_document(setting)).value());
  return made.ok() ? std::string("(builds)") : made.error().message;
}

// With no inputs the instance's text is empty, which is why the first message has two spaces after
// "at". With n given as 4, 3 the fault is reported at n = 3, the smaller value.
TEST(DiscoverEvaluator, AReferenceThatMeasuresInTheMiddleIsRefusedAtTheFirstInstance) {
  // The h after the measurement acts on the qubit just measured; that is what makes it a
  // measurement in the middle. The last case swaps the two and builds.
  const std::string middle = "bit[1] c;\nc[0] = measure q[0];\nh q[0];\n";
  EXPECT_EQ(building_fault({program(middle)}),
            "the reference at  measures in the middle or acts on what it measured; the workbench compares circuits "
            "whose measurements all come at the end");
  EXPECT_EQ(building_fault({program(middle, true), {{"n", {4, 3}}}}),
            "the reference at n = 3 measures in the middle or acts on what it measured; the workbench compares "
            "circuits whose measurements all come at the end");
  // Only the start of the message is pinned, up to the line number, so the reader's own wording
  // may change freely.
  const std::string unread = building_fault({program("nonesuch q[0];\n", true), {{"n", {3}}}});
  EXPECT_EQ(unread.rfind("the reference at n = 3: line 4", 0), 0u) << unread;
  EXPECT_EQ(building_fault({program("h q[0];\nbit[1] c;\nc[0] = measure q[0];\n")}), "(builds)");
}

// Shows the order of the early checks. Input names and splitting into tokens are settled once for
// the whole text, so those messages name no instance; parsing happens per instance, so its message
// starts with "at n = 3". In each case no size is recorded.
TEST(DiscoverEvaluator, ACandidateThatDoesNotFitTheInputsOrReadFailsBeforeAnySize) {
  const Evaluator evaluator = evaluator_for({program("h q[0];\n", true), {{"n", {4, 3}}}});
  EXPECT_EQ(evaluator.references().size(), 2u);
  const struct {
    const char* name;
    std::string candidate;
    std::string want_prefix;
  } cases[] = {
      {"an input the specification does not give", "OPENQASM 3.0;\ninput uint m;\n" + program("h q[0];\n", true),
       "it takes inputs {\"m\", \"n\"}, and the specification gives values for {\"n\"}"},
      {"no input", program("h q[0];\n"), "it takes inputs {}, and the specification gives values for {\"n\"}"},
      {"a text that does not split into tokens", program("h q[0];\n\xff\n", true), "it does not read: "},
      {"a text that does not parse", program("h q[0]\n", true), "at n = 3: it does not read: "},
  };
  for (const auto& c : cases) {
    const Evaluation got = evaluator.evaluate(c.candidate);
    EXPECT_FALSE(got.verified) << c.name;
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(got.failure.value_or("").rfind(c.want_prefix, 0), 0u) << c.name << ": " << got.failure.value_or("");
    EXPECT_TRUE(got.sizes.empty()) << c.name;
    EXPECT_FALSE(got.cost || got.axes || got.strength || got.aberration) << c.name;
  }
}

// The list is written "H", "CX" and the message shows "cx, h": names are compared in lower case
// and printed sorted. The reference uses z, which is not on the list, and still builds, so the
// rule binds candidates and not the reference.
TEST(DiscoverEvaluator, TheGateRuleNamesTheFirstGateOutsideTheSetAndTheAberrationItsWorth) {
  const Setting setting{program("z q[0];\nh q[1];\ncx q[1], q[2];\n", true), {{"n", {4, 3}}}, {{"gates", {"H", "CX"}}}};
  const Evaluator evaluator = evaluator_for(setting);

  const Evaluation allowed =
      evaluator_for({program("h q[1];\ncx q[1], q[2];\n", true), {{"n", {4, 3}}}, {{"gates", {"H", "CX"}}}})
          .evaluate(program("h q[1];\ncx q[1], q[2];\n", true));
  EXPECT_TRUE(allowed.verified) << allowed.failure.value_or("");

  // Four t on one qubit make a z, so this candidate equals the reference and breaks only the gate
  // rule; it therefore earns an aberration. The later candidate with a single t is wrong with or
  // without the rule and gets none.
  const Evaluation with_t =
      evaluator.evaluate(program("t q[0];\nt q[0];\nt q[0];\nt q[0];\nh q[1];\ncx q[1], q[2];\n", true));
  EXPECT_FALSE(with_t.verified);
  EXPECT_EQ(with_t.failure, "at n = 3: it uses `t`, which the specification does not allow (allowed: cx, h)");
  // The rule is checked before the comparison, so the refused judgement records no instance,
  // although the second judgement without rules went through.
  EXPECT_TRUE(with_t.sizes.empty());
  ASSERT_TRUE(with_t.aberration.has_value());
  const Json& aberration = *with_t.aberration;
  EXPECT_EQ(aberration["rule"], *with_t.failure);
  EXPECT_EQ(aberration["broke"], (Json{{"kind", "gates"}, {"gate", "t"}}));
  EXPECT_TRUE(aberration["cost"].is_number());
  EXPECT_EQ(aberration["axes"].size(), 2u);
  EXPECT_TRUE(aberration["strength"].is_string());
  EXPECT_EQ(with_t.to_json()["aberration"], aberration);

  // Wrong without the rule too: no aberration.
  const Evaluation wrong = evaluator.evaluate(program("t q[0];\nh q[1];\ncx q[1], q[2];\n", true));
  EXPECT_EQ(wrong.failure, "at n = 3: it uses `t`, which the specification does not allow (allowed: cx, h)");
  EXPECT_FALSE(wrong.aberration.has_value());

  // An empty list allows no gate.
  const Evaluation none =
      evaluator_for({program("h q[0];\n"), Json::object(), {{"gates", Json::array()}}}).evaluate(program("h q[0];\n"));
  EXPECT_EQ(none.failure, "at : it uses `h`, which the specification does not allow (allowed: )");
}

// The qubits of a gate must form an unbroken run once sorted, in whatever order they are written:
// 2, 0, 1 sorts to 0, 1, 2 and passes, while 3, 0, 1 sorts to 0, 1, 3 and leaves a gap at 2. Gates
// on one qubit are free. The message keeps the operands in written order, as in [2, 0].
TEST(DiscoverEvaluator, OnALineAGateOfSeveralQubitsMustActOnConsecutiveOnes) {
  const struct {
    const char* body;
    std::optional<std::string> failure;
  } cases[] = {
      {"cx q[0], q[1];\n", std::nullopt},
      {"cx q[2], q[1];\n", std::nullopt},
      {"ccx q[2], q[0], q[1];\n", std::nullopt},
      {"h q[0];\nx q[2];\n", std::nullopt},
      {"cx q[0], q[2];\n", "at : `cx` acts on qubits [0, 2], which are not neighbours on the line"},
      {"h q[1];\nswap q[2], q[0];\n", "at : `swap` acts on qubits [2, 0], which are not neighbours on the line"},
      {"ccx q[3], q[0], q[1];\n", "at : `ccx` acts on qubits [3, 0, 1], which are not neighbours on the line"},
  };
  for (const auto& c : cases) {
    const std::string text = program(c.body, false, "4");
    // The same text serves as reference and candidate, so it is right by construction and only the
    // line rule can refuse it. Every refusal must then carry an aberration.
    const Evaluation got = evaluator_for({text, Json::object(), {{"connectivity", "line"}}}).evaluate(text);
    EXPECT_EQ(got.verified, !c.failure.has_value()) << c.body;
    EXPECT_EQ(got.failure, c.failure) << c.body;
    if (c.failure) {
      ASSERT_TRUE(got.aberration.has_value()) << c.body;
      EXPECT_EQ((*got.aberration)["broke"], (Json{{"kind", "connectivity"}})) << c.body;
    }
  }
  // Without the line every pair may act together.
  const std::string far = program("cx q[0], q[2];\n");
  EXPECT_TRUE(evaluator_for({far}).evaluate(far).verified);
}

TEST(DiscoverEvaluator, AVerifiedCandidateCarriesItsSizesCostAndAxesAtTheLastInstance) {
  const Evaluator evaluator = evaluator_for(
      {program("h q[0];\ncx q[0], q[1];\n", true), {{"n", {4, 3}}}, {{"cost", {{"gates", 1}, {"depth", 0.5}}}}});
  // The two x on q[2] cancel, so the candidate still equals the reference but costs more: 4 gates
  // against the reference's 2.
  const Evaluation got = evaluator.evaluate(program("h q[0];\ncx q[0], q[1];\nx q[2];\nx q[2];\n", true));
  ASSERT_TRUE(got.verified) << got.failure.value_or("");
  EXPECT_FALSE(got.failure.has_value());
  ASSERT_EQ(got.sizes.size(), 2u);
  EXPECT_EQ(got.sizes[0]["inputs"], (Json{{"n", 3}}));
  EXPECT_EQ(got.sizes[1]["inputs"], (Json{{"n", 4}}));
  EXPECT_EQ(got.sizes[0]["verdict"], "equivalent");
  EXPECT_EQ(got.sizes[0]["measures"]["gates"], 4);
  // Negative zero is the neutral start of a floating-point sum, adding nothing, not even a sign.
  // With weights 1 and 0.5 and small whole measures each term is exact in a double, so the cost
  // can be compared for equality.
  double want = -0.0;
  for (const Json& size : got.sizes) {
    const Json& m = size["measures"];
    want += -0.0 + 0.5 * m["depth"].get<double>() + 1.0 * m["gates"].get<double>();
  }
  EXPECT_EQ(got.cost, want);
  const Json& last = got.sizes[1]["measures"];
  // The setting names no axes, and the pair expected is two_qubit, then depth, taken at n = 4 and
  // not summed as the cost is.
  const std::array<std::uint64_t, 2> axes = {last["two_qubit"].get<std::uint64_t>(),
                                             last["depth"].get<std::uint64_t>()};
  EXPECT_EQ(got.axes, axes);
  EXPECT_EQ(got.strength, got.sizes[0]["how"].get<std::string>());
  // The strength is that of the weakest comparison, so rank 2 here means both instances were
  // proved and neither merely sampled.
  EXPECT_EQ(rank(*got.strength), 2);
}

// At n = 4 the index n - 3 is 1, so the two x fall on q[1] and q[0] and no longer cancel. The
// failing instance is recorded like the one that passed, but one failure is enough to withhold
// cost, axes and strength.
TEST(DiscoverEvaluator, ACandidateRightAtTheFirstInstanceOnlyKeepsBothSizesAndNoCost) {
  const Evaluator evaluator = evaluator_for({program("h q[0];\n", true), {{"n", {4, 3}}}});
  // x q[n - 3] and x q[0] cancel at n = 3 only.
  const Evaluation got = evaluator.evaluate(program("h q[0];\nx q[n - 3];\nx q[0];\n", true));
  EXPECT_FALSE(got.verified);
  ASSERT_EQ(got.sizes.size(), 2u);
  EXPECT_EQ(got.sizes[0]["verdict"], "equivalent");
  EXPECT_EQ(got.sizes[1]["verdict"], "different");
  EXPECT_EQ(got.failure.value_or("").rfind("at n = 4: different (", 0), 0u) << got.failure.value_or("");
  EXPECT_FALSE(got.cost || got.axes || got.strength);
}

// Both h and ry(pi / 2) take |0> to the equal sum of |0> and |1>, so they prepare the same state.
// On |1> their results differ in sign, a relative phase that makes them different as operations.
TEST(DiscoverEvaluator, PreparingTheSameStateIsEnoughOnlyForThatTask) {
  const std::string reference = program("h q[0];\n", false, "1");
  const std::string candidate = program("ry(pi / 2) q[0];\n", false, "1");
  const Evaluation prepares = evaluator_for({reference, Json::object(), {{"task", "prepares"}}}).evaluate(candidate);
  EXPECT_TRUE(prepares.verified) << prepares.failure.value_or("");
  EXPECT_EQ(prepares.strength, "state");
  const Evaluation equivalent = evaluator_for({reference}).evaluate(candidate);
  EXPECT_FALSE(equivalent.verified);
  EXPECT_EQ(equivalent.sizes.size(), 1u);
}

// Matching is by exact spelling: "Exact" ranks 0 like an unknown or empty word, so a new proof
// method counts as the weakest until `rank` knows it.
TEST(DiscoverEvaluator, StrengthRanksProofsAboveChecksAboveAnythingElse) {
  const struct {
    const char* how;
    int rank;
  } cases[] = {{"exact", 2}, {"state", 2}, {"tableau", 2}, {"rewrites", 2}, {"random", 1},
               {"none", 0},  {"shape", 0}, {"Exact", 0},   {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(rank(c.how), c.rank) << c.how;
}

// Comparing the dumped text also pins the order of members, which ordered_json keeps as inserted.
// "sizes" is written even when empty, unlike the optional members. JSON has no infinity, hence the
// null.
TEST(DiscoverEvaluator, TheJsonFormLeavesOutAbsentMembersAndWritesAnInfiniteCostAsNull) {
  Evaluation refused;
  refused.failure = "at : no";
  EXPECT_EQ(refused.to_json().dump(), R"({"verified":false,"failure":"at : no","sizes":[]})");
  Evaluation kept;
  kept.verified = true;
  kept.strength = "exact";
  kept.cost = std::numeric_limits<double>::infinity();
  kept.axes = std::array<std::uint64_t, 2>{1, 2};
  EXPECT_EQ(kept.to_json().dump(), R"({"verified":true,"strength":"exact","sizes":[],"cost":null,"axes":[1,2]})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::discover
