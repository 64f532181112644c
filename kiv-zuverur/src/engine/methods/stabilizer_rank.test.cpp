/*
 * Runs stabilizer_rank on small circuits, most with answers that can be worked out by hand, and
 * checks the JSON it writes, member names and order included. The tests build a request, set
 * amplitudes, observables or options on it, and go through run_arm or run_arm_ok straight to the
 * method; the last one starts from a JSON request and passes through planning and dispatch. Exact
 * results are checked against known values, sampled ones chiefly by their bounds, their seeds and
 * their independence of the thread count.
 */
#include "engine/methods/stabilizer_rank.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "engine/methods/runner.hpp"
#include "json.hpp"
#include "zuverur_sv/zuverur_sv.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::run::stabilizer_rank_tests {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

Result<Json> run_arm(const catalog::Request& form) {
  Json document = Json::object();
  KIV_CHECK(stabilizer_rank(form, document));
  return document;
}

Json run_arm_ok(const catalog::Request& form) {
  auto r = run_arm(form);
  // ADD_FAILURE marks the test failed without leaving the function, which returns a value and so
  // could not use a fatal ASSERT.
  if (!r) ADD_FAILURE() << r.error().message;
  return r.value_or(Json());
}

// Json keeps members in the order they were written, so a comparison with this list checks order
// as well as names.
std::vector<std::string> member_names(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// H then T on qubit 0 of n, with T on qubit 1 too when `two_t`.
catalog::Request t_program(std::uint32_t n, bool two_t) {
  // Each qubit given H and T ends in (|0⟩ + e^(iπ/4)|1⟩)/√2; the others stay |0⟩.
  std::vector<Op> ops{Op{Kind::H, {0}, {}}, Op{Kind::T, {0}, {}}};
  if (two_t) {
    ops.push_back(Op{Kind::H, {1}, {}});
    ops.push_back(Op{Kind::T, {1}, {}});
  }
  return form_of(n, std::move(ops));
}

TEST(StabilizerRank, ExactAccuracyAmplitudesAndExpectations) {
  catalog::Request form = t_program(2, false);
  form.amplitudes = {"00", "01", "10"};
  form.observables = {catalog::Observable{"X0", -2.0, {{0, 'X'}}}, catalog::Observable{"Z1", 1.0, {{1, 'Z'}}}};
  const Json doc = run_arm_ok(form);
  EXPECT_EQ(member_names(doc), (std::vector<std::string>{"accuracy", "amplitudes", "expectations"}));
  EXPECT_EQ(member_names(doc["accuracy"]), (std::vector<std::string>{"class", "t_count", "terms", "note"}));
  EXPECT_EQ(doc["accuracy"]["class"], "exact");
  EXPECT_EQ(doc["accuracy"]["t_count"], 1U);
  EXPECT_EQ(doc["accuracy"]["terms"], 2U);
  const Json& a = doc["amplitudes"];
  ASSERT_EQ(a.size(), 3U);
  EXPECT_EQ(member_names(a[0]), (std::vector<std::string>{"bits", "re", "im"}));
  EXPECT_NEAR(a[0]["re"].get<double>(), 1 / std::numbers::sqrt2, 1e-15);
  // "01" is qubit 0 at 1: e^(iπ/4)/√2.
  EXPECT_EQ(a[1]["bits"], "01");
  EXPECT_NEAR(a[1]["re"].get<double>(), 0.5, 1e-15);
  EXPECT_NEAR(a[1]["im"].get<double>(), 0.5, 1e-15);
  // Qubit 1 has no gate, so this amplitude is compared with exactly 0.
  EXPECT_EQ(a[2]["re"].get<double>(), 0.0);
  // ⟨X⟩ of T|+⟩ is cos(π/4).
  const Json& e = doc["expectations"];
  EXPECT_EQ(member_names(e[0]), (std::vector<std::string>{"observable", "coeff", "value"}));
  EXPECT_NEAR(e[0]["value"].get<double>(), -2.0 * std::cos(std::numbers::pi / 4), 1e-14);
  EXPECT_NEAR(e[1]["value"].get<double>(), 1.0, 1e-14);
}

TEST(StabilizerRank, HadamardWithXAndZ) {
  catalog::Request form = form_of(1, {Op{Kind::H, {0}, {}}});
  form.observables = {catalog::Observable{"X", 1.0, {{0, 'X'}}}, catalog::Observable{"Z", 1.0, {{0, 'Z'}}}};
  const Json doc = run_arm_ok(form);
  EXPECT_EQ(doc["expectations"][0]["value"].get<double>(), 1.0);
  // Compared as text, because −0.0 == 0.0 would let a negative zero through.
  EXPECT_EQ(json::dump(doc["expectations"][1]["value"]), "0.0");
  // A Clifford program: one branch.
  EXPECT_EQ(doc["accuracy"]["t_count"], 0U);
  EXPECT_EQ(doc["accuracy"]["terms"], 1U);
}

TEST(StabilizerRank, SampledAccuracyAndEntries) {
  catalog::Request form = t_program(2, true);
  form.options = Json::parse(R"({"confidence":0.9,"terms":1000})");
  form.amplitudes = {"00"};
  form.observables = {catalog::Observable{"Z0", -2.0, {{0, 'Z'}}}};
  const Json doc = run_arm_ok(form);
  const Json& acc = doc["accuracy"];
  EXPECT_EQ(member_names(acc), (std::vector<std::string>{"class", "t_count", "terms", "bound", "confidence", "note"}));
  EXPECT_EQ(acc["class"], "estimate");
  EXPECT_EQ(acc["t_count"], 2U);
  EXPECT_EQ(acc["terms"], 1000U);
  EXPECT_EQ(acc["confidence"].get<double>(), 0.9);
  // √((1.17157² − 1)/(1000 × 0.1)), about 0.061. The comparison is exact, so regrouping the
  // arithmetic in bound_for can fail it.
  EXPECT_EQ(acc["bound"].get<double>(), 0.06103957749120478);
  const Json& a = doc["amplitudes"][0];
  EXPECT_EQ(member_names(a), (std::vector<std::string>{"bits", "re", "im", "bound", "confidence"}));
  // The same circuit and terms as in the accuracy, with a scale of 1, so the bounds are equal.
  EXPECT_EQ(a["bound"], acc["bound"]);
  EXPECT_EQ(a["confidence"].get<double>(), 0.9);
  // The sandwich holds four T gates: its bound is that of t = 4, times |−2|.
  const Json& e = doc["expectations"][0];
  EXPECT_EQ(member_names(e), (std::vector<std::string>{"observable", "coeff", "value", "bound", "confidence"}));
  // 1.17157 to the fourth is about 1.884; less 1, over 100, rooted and doubled, the bound is about
  // 0.188.
  const double xi4 = 1.17157287525381 * 1.17157287525381 * 1.17157287525381 * 1.17157287525381;
  EXPECT_DOUBLE_EQ(e["bound"].get<double>(), 2.0 * std::sqrt((xi4 - 1.0) / (1000 * (1.0 - 0.9))));
}

TEST(StabilizerRank, SampledCliffordProgramHasBoundZero) {
  catalog::Request form = form_of(2, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}});
  form.options = Json::parse(R"({"terms":10})");
  form.amplitudes = {"11"};
  const Json doc = run_arm_ok(form);
  EXPECT_EQ(json::dump(doc["accuracy"]["bound"]), "0.0");
  EXPECT_EQ(json::dump(doc["amplitudes"][0]["bound"]), "0.0");
  // Without T gates there is nothing to draw between, so ten terms already give the exact 1/√2 of
  // the Bell state.
  EXPECT_NEAR(doc["amplitudes"][0]["re"].get<double>(), 1 / std::numbers::sqrt2, 1e-15);
}

TEST(StabilizerRank, ObservablesDrawFromTheirOwnSeeds) {
  // Two equal observables: different seeds, so different estimates; swapped
  // with a third, each value follows its place, not its observable.
  catalog::Request form = t_program(2, true);
  // With few draws the estimates keep a spread that differs from seed to seed, which the
  // inequality below relies on.
  form.options = Json::parse(R"({"terms":64})");
  form.seed = 5;
  const catalog::Observable x{"X0", 1.0, {{0, 'X'}}}, y{"Y1", 1.0, {{1, 'Y'}}};
  form.observables = {x, x};
  const Json twice = run_arm_ok(form)["expectations"];
  EXPECT_NE(twice[0]["value"], twice[1]["value"]);
  form.observables = {y, x};
  const Json swapped = run_arm_ok(form)["expectations"];
  // x stands at place 1 in both runs and so draws from seed 5 plus twice the step, whatever place
  // 0 holds.
  EXPECT_EQ(swapped[1]["value"], twice[1]["value"]);
}

TEST(StabilizerRank, TheSameResultOnOneAndSixteenThreads) {
  for (const char* options : {R"({})", R"({"terms":5000})"}) {
    // In the exact mode six T or Tdg gates make 64 branches, and the sandwich's twelve make 4096,
    // enough to share among sixteen threads.
    catalog::Request form = form_of(3, {Op{Kind::H, {0}, {}}, Op{Kind::T, {0}, {}}, Op{Kind::Cx, {0, 1}, {}},
                                        Op{Kind::H, {2}, {}}, Op{Kind::T, {2}, {}}, Op{Kind::Cx, {2, 1}, {}},
                                        Op{Kind::Tdg, {1}, {}}, Op{Kind::H, {1}, {}}, Op{Kind::T, {1}, {}},
                                        Op{Kind::H, {0}, {}}, Op{Kind::T, {0}, {}}, Op{Kind::Cx, {1, 0}, {}},
                                        Op{Kind::H, {2}, {}}, Op{Kind::Tdg, {2}, {}}, Op{Kind::H, {1}, {}}});
    form.options = Json::parse(options);
    form.amplitudes = {"000", "011", "101", "110"};
    form.observables = {catalog::Observable{"ZZ", 0.5, {{0, 'Z'}, {2, 'Z'}}}};
    std::string one, sixteen;
    {
      zuverur_sv::ProcessorOverride threads(1);
      one = json::dump(run_arm_ok(form));
    }
    {
      // Sixteen is also the most threads stabilizer_rank takes. The first override has gone out of
      // scope by now, so the two do not overlap.
      zuverur_sv::ProcessorOverride threads(16);
      sixteen = json::dump(run_arm_ok(form));
    }
    // The printed digits must match, so the sum may not depend on how the branches were split
    // among the threads.
    EXPECT_EQ(one, sixteen) << options;
  }
}

TEST(StabilizerRank, FailuresAreTheOperationsMessages) {
  catalog::Request form = t_program(4, false);
  form.observables = {catalog::Observable{"Z9", 1.0, {{9, 'Z'}}}};
  EXPECT_EQ(run_arm(form).error().message, "Z9: not a Pauli string of this circuit");
  // Cleared so that the conflicting options are the one thing wrong with the next request.
  form.observables.clear();
  form.options = Json::parse(R"({"terms":5,"epsilon":0.1})");
  EXPECT_EQ(run_arm(form).error().message, "give options.terms or options.epsilon, not both [J003]");
  // A turn of 0.3 radians is no Clifford+T gate, so lowering fails before a mode is chosen.
  catalog::Request rotation = form_of(1, {Op{Kind::Rx, {0}, {0.3}}});
  EXPECT_FALSE(run_arm(rotation));
  // A bit string of the wrong length reaches the tableau's check.
  catalog::Request longer = t_program(1, false);
  longer.amplitudes = {"10"};
  // target_of makes one entry a character, two here for a single qubit.
  EXPECT_EQ(run_arm(longer).error().message, "qubit 2 of a 1-qubit tableau");
  // Nothing asked: the accuracy alone.
  EXPECT_EQ(member_names(run_arm_ok(t_program(1, false))), (std::vector<std::string>{"accuracy"}));
}

TEST(StabilizerRank, ARequestRunsThroughTheDispatch) {
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0; include \"stdgates.inc\"; qubit[1] q; h q[0]; t q[0];";
  request["method"] = "stabilizer_rank";
  request["amplitudes"] = Json::array({"1"});
  request["observables"] = Json::array({"X0"});
  auto plan = catalog::plan(request, std::uint64_t{1} << 30);
  ASSERT_TRUE(plan) << plan.error().message;
  std::optional<Json> noted;
  auto result = run_noting(request, *plan, noted);
  ASSERT_TRUE(result) << result.error().message;
  EXPECT_EQ((*result)["method"], "stabilizer_rank");
  // sin(π/4)/√2 = 0.5, from the T gate's phase on |1⟩.
  EXPECT_NEAR((*result)["amplitudes"][0]["im"].get<double>(), 0.5, 1e-15);
  EXPECT_NEAR((*result)["expectations"][0]["value"].get<double>(), std::cos(std::numbers::pi / 4), 1e-14);
}

}  // namespace
}  // namespace kiv_zuverur::engine::run::stabilizer_rank_tests
