/*
 * Checks the convergence monitor, mostly through `call` with JSON arguments, so that reading the
 * arguments, the computation and the written answer are tested together. Histories are built by
 * committing versions one on another with the same key and then serialised; cohorts are short
 * programs that share one header. `verdict` and `vendi` are also called directly, where a
 * threshold or an eigenvalue must be set exactly and real programs could not easily produce it.
 * Expected messages are compared word for word in most places, so a change of wording in the
 * monitor has to be made here too.
 */
#include "engine/study/converge.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/versions/versions.test.hpp"
#include "json.hpp"
#include "numeric/linalg.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::converge {
namespace {

using Json = nlohmann::ordered_json;
using versions::History;
using versions::Kind;
using versions::testing::by;
using versions::testing::key;

// Declares two qubits, so the bodies below may use `q[0]` and `q[1]` and nothing higher. An empty
// body still gives a program that reads, with no gates in it.
const std::string kHead = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";

std::string program(const std::string& body) { return kHead + body; }

// Uses EXPECT because ASSERT needs a function returning void. A failed call therefore yields a
// null Json, and the caller's own checks go on and fail against that.
Json answer_of(std::string_view name, const Json& args) {
  auto answer = call(name, args);
  EXPECT_TRUE(answer.ok()) << (answer.ok() ? "" : answer.error().message);
  return answer.ok() ? answer.value() : Json();
}

// An unexpected success returns an empty string, so the caller's comparison with a message fails
// as well as the check here.
std::string error_of(std::string_view name, const Json& args) {
  auto answer = call(name, args);
  EXPECT_FALSE(answer.ok());
  return answer.ok() ? "" : answer.error().message;
}

// Hands over the history in its serialised form, so these tests also cover reading it back from
// JSON.
Json history_args(const History& history) { return Json{{"history", history.to_json()}}; }

// Compares the dumped text whole, which fixes the order of the members and the use of null. With
// no versions the share is null, not 0: there is no head whose gates could be counted.
TEST(ConvergeHistory, EmptyHistoryAnswersTheQuietObject) {
  const Json args = Json::parse(R"({"history":{"versions":[]}})");
  EXPECT_EQ(json::dump(answer_of("history", args)),
            R"({"series":[],"share":null,"distance_trend":null,"share_trend":null,"converging":false,)"
            R"("why":"no version of yours follows a model's proposal yet",)"
            R"("organic":{"versions":0,"distance":null},"assisted":{"versions":0,"distance":null}})");
}

// The head has two gates: `h` from the person's first version and `x` added by the assistant, so
// the share is 1/2. That meets the first rule of the verdict, and the answer is converging
// although no distance was measured.
TEST(ConvergeHistory, HeadHalfWrittenByTheModelIsConverging) {
  const auto k = key();
  auto history = History::start(program("h q[0];\n"), by(Kind::person), std::nullopt, 1, k).value();
  ASSERT_TRUE(history.commit(history.versions[0].id, program("h q[0];\nx q[1];\n"), by(Kind::assistant, "m"),
                             std::nullopt, 2, k)
                  .ok());
  const Json answer = answer_of("history", history_args(history));
  EXPECT_EQ(answer["share"], 0.5);
  EXPECT_EQ(answer["converging"], true);
  EXPECT_EQ(answer["why"], "50% of the program's gates are a model's");
  EXPECT_TRUE(answer["series"].empty());  // no person version follows the proposal
}

// The same three versions are built twice, with only the proposer's kind changed, so any
// difference in the answers comes from that kind.
TEST(ConvergeHistory, OnlyAnAssistantsProposalAmongTheAncestorsIsMeasured) {
  const auto k = key();
  for (const Kind proposer : {Kind::assistant, Kind::agent}) {
    auto history = History::start(program("h q[0];\n"), by(Kind::person), std::nullopt, 1, k).value();
    const std::string proposal = history.commit(history.versions[0].id, program("h q[0];\ncx q[0], q[1];\n"),
                                                by(proposer, "m"), std::nullopt, 2, k)
                                     .value()
                                     ->id;
    // The head now holds `h`, `cx` and `x`, of which the proposer added `cx` alone. One gate in
    // three is under one half, so the share rule does not decide the verdict in the assistant's
    // case.
    ASSERT_TRUE(history.commit(proposal, program("h q[0];\ncx q[0], q[1];\nx q[0];\n"), by(Kind::person),
                               "an organic exploration of mine", 3, k)
                    .ok());
    const Json answer = answer_of("history", history_args(history));
    if (proposer == Kind::agent) {
      EXPECT_TRUE(answer["series"].empty());
      // The share is 0 and not null here: the head has gates to count, but none of them is
      // credited to a model.
      EXPECT_EQ(answer["share"], 0.0);  // agent gates are not the model's
      EXPECT_EQ(answer["why"], "no version of yours follows a model's proposal yet");
      continue;
    }
    ASSERT_EQ(answer["series"].size(), 1u);
    const Json& entry = answer["series"][0];
    EXPECT_EQ(entry["version"], history.versions[2].id);
    EXPECT_EQ(entry["at"], 3);
    EXPECT_GT(entry["distance"].get<double>(), 0.0);
    EXPECT_LT(entry["distance"].get<double>(), 1.0);
    EXPECT_EQ(entry["organic"], true);
    EXPECT_EQ(answer["organic"]["versions"], 1);
    EXPECT_EQ(answer["assisted"]["versions"], 0);
    // A single measured version gives no slope, since `slope` needs three values. The verdict
    // therefore passes the distance rule by and ends at its last case.
    EXPECT_EQ(answer["why"], "holding its own: not moving toward the model's proposals");
  }
}

TEST(ConvergeHistory, VersionsComingCloserStepByStepAreConverging) {
  // The model proposes four gates; the person's versions take one more of them
  // each time, so the distance falls steadily to 0.
  const auto k = key();
  const std::string full = "h q[0];\ncx q[0], q[1];\nx q[1];\nz q[0];\n";
  auto history = History::start(program("y q[0];\n"), by(Kind::person), std::nullopt, 1, k).value();
  const std::string proposal =
      history.commit(history.versions[0].id, program(full), by(Kind::assistant, "m"), std::nullopt, 2, k).value()->id;
  // Each version is committed on the one before, not on the proposal directly, so the proposal is
  // an ancestor of all four and each is measured against it.
  std::string parent = proposal;
  // The steps hold one, two, three and then all four of the proposed gates; the last also keeps a
  // `y` that was never proposed.
  const std::vector<std::string> steps = {"y q[0];\ny q[1];\nh q[0];\n", "y q[0];\nh q[0];\ncx q[0], q[1];\n",
                                          "h q[0];\ncx q[0], q[1];\nx q[1];\n", full + "y q[1];\n"};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    parent = history.commit(parent, program(steps[i]), by(Kind::person), std::nullopt, 10 + i, k).value()->id;
  }
  const Json answer = answer_of("history", history_args(history));
  ASSERT_EQ(answer["series"].size(), steps.size());
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_LT(answer["series"][i]["distance"].get<double>(), answer["series"][i - 1]["distance"].get<double>());
  }
  // Four distances are enough for a slope, and it must lie below -0.05 for the distance rule to
  // apply. That rule is reached only when the head's share is under one half, so at most two of
  // the head's five gates may count as the model's, although four of them match the proposal.
  EXPECT_LT(answer["distance_trend"].get<double>(), -0.05);
  EXPECT_EQ(answer["converging"], true);
  const std::string why = answer["why"];
  // Checks the start and the end of the sentence but not the number between them, which depends on
  // how distances are measured.
  EXPECT_EQ(why.rfind("the last 4 versions came ", 0), 0u) << why;
  EXPECT_NE(why.find(" closer to the model's proposals each"), std::string::npos);
}

// Feeds `verdict` hand-made trends, because distances of real programs would rarely land exactly
// on a threshold. Each row sits on or beside one limit. In the first, for example, the share rises
// and the last distance is 0.2, so the slope of exactly -0.05 is the one thing that keeps it from
// converging.
TEST(ConvergeVerdict, ThresholdsAreStrictWhereTheyAreSaidToBe) {
  struct Case {
    const char* what;
    Trends trends;
    bool converging;
    const char* why;
  };
  const char* kHolding = "holding its own: not moving toward the model's proposals";
  // The values are the share, the distance slope, the share slope, the distances and whether
  // anything was measured. The count in the sentence is the number of distances, and the slope is
  // written without its sign to two decimals, so -0.0501 reads as 0.05. A row can be falling and
  // still not converging: the sentence then speaks of coming closer while the flag stays false.
  const std::vector<Case> cases = {
      {"a slope of exactly -0.05 is not falling", {std::nullopt, -0.05, 0.2, {0.35, 0.3, 0.2}, true}, false, kHolding},
      {"just below -0.05 is falling", {std::nullopt, -0.0501, 0.2, {0.35, 0.3, 0.2}, true}, true,
       "the last 3 versions came 0.05 closer to the model's proposals each"},
      {"a last distance of exactly 0.25 is not near", {std::nullopt, -0.1, -0.1, {0.45, 0.35, 0.25}, true}, false,
       "the last 3 versions came 0.10 closer to the model's proposals each"},
      {"a last distance just under 0.25 is near", {std::nullopt, -0.1, -0.1, {0.45, 0.35, 0.249}, true}, true,
       "the last 3 versions came 0.10 closer to the model's proposals each"},
      {"a flat share does not rise", {std::nullopt, -0.1, 0.0, {0.6, 0.5, 0.4}, true}, false,
       "the last 3 versions came 0.10 closer to the model's proposals each"},
      {"a share of exactly one half converges", {0.5, std::nullopt, std::nullopt, {}, false}, true,
       "50% of the program's gates are a model's"},
      {"a share just under one half does not", {0.499, std::nullopt, std::nullopt, {0.1}, true}, false, kHolding},
      {"nothing measured", {0.0, std::nullopt, std::nullopt, {}, false}, false,
       "no version of yours follows a model's proposal yet"},
  };
  for (const Case& c : cases) {
    const Verdict said = verdict(c.trends);
    EXPECT_EQ(said.converging, c.converging) << c.what;
    EXPECT_EQ(said.why, c.why) << c.what;
  }
}

// These arguments hold neither a history nor programs, and one of the names is unknown, yet the
// complaint is about the inputs each time. This fixes the order of the checks.
TEST(ConvergeCall, InputsAreReadBeforeTheCallName) {
  const Json args = Json::parse(R"({"inputs":{"n":3.5}})");
  for (const char* name : {"history", "cohort", "nothing"}) {
    EXPECT_EQ(error_of(name, args).rfind("inputs: ", 0), 0u) << name;
  }
  EXPECT_EQ(error_of("history", Json::parse(R"({"inputs":{"n":"3"}})")),
            R"(inputs: invalid type: string "3", expected i64 [J003])");
  // This is 2^64 - 1, above the largest signed 64-bit value, 9223372036854775807. It must be
  // refused, not wrapped to -1.
  EXPECT_EQ(error_of("history", Json::parse(R"({"inputs":{"n":18446744073709551615}})")),
            "inputs: invalid value: integer `18446744073709551615`, expected i64 [J005]");
  // Null inputs count as none, so the call gets past them and fails on its name.
  EXPECT_EQ(error_of("nothing", Json::parse(R"({"inputs":null})")),
            "nothing: no such call on the convergence monitor; the calls are history and cohort");
}

// Several rows give a single faulty program and still expect the complaint about that program, so
// the entries are checked before the lower limit of two.
TEST(ConvergeCall, MissingMembersSayWhatToGive) {
  const struct {
    const char* name;
    const char* args;
    const char* message;
  } cases[] = {
      {"history", "[]", "history: give \"history\" [J001]"},
      {"history", "{}", "history: give \"history\" [J001]"},
      {"cohort", "3", "cohort: give \"programs\": [{name, qasm, at?}] [J001]"},
      {"cohort", R"({"programs":{}})", "cohort: give \"programs\": [{name, qasm, at?}] [J001]"},
      {"cohort", R"({"programs":[7]})", "a program needs a name"},
      {"cohort", R"({"programs":[{"name":"a"}]})", "a program needs its qasm"},
      {"cohort", R"({"programs":[]})", "a cohort is two programs or more"},
      {"cohort", R"({"programs":[{"name":"a","qasm":"OPENQASM 3.0; qubit q; h q;"}]})",
       "a cohort is two programs or more"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.name, Json::parse(c.args)), c.message) << c.args;
  const std::string unread = error_of("cohort", Json::parse(R"({"programs":[{"name":"a","qasm":"nonsense"}]})"));
  EXPECT_EQ(unread.rfind("a does not read: ", 0), 0u) << unread;
}

// The loop runs to `kMostDesigns` inclusive and so makes 1,001 programs. Their qasm is a bare `x`,
// which is no program, so the size must be refused before any of them is read; otherwise the error
// would be about reading.
TEST(ConvergeCohort, TooManyDesignsAreRefusedNamingTheLimit) {
  Json programs = Json::array();
  for (std::size_t i = 0; i <= kMostDesigns; ++i) programs.push_back(Json{{"name", "p"}, {"qasm", "x"}});
  EXPECT_EQ(error_of("cohort", Json{{"programs", programs}}), "a cohort is at most 1000 programs; this one has 1001");
}

// Without a stamp the "at" member is left out altogether, not written as null.
Json design(const std::string& name, const std::string& body, std::optional<std::int64_t> at = std::nullopt) {
  Json d{{"name", name}, {"qasm", program(body)}};
  if (at) d["at"] = *at;
  return d;
}

// Two equal designs give a kernel with every entry 1/2, whose eigenvalues are 1 and 0, so the
// score is exp(0) = 1. Two wholly different ones give 1/2 twice, an entropy of ln 2 and a score of
// 2. The share is the score over the number of designs: 1/2 and 2/2.
TEST(ConvergeCohort, IdenticalAndDisjointPairs) {
  const Json same = answer_of("cohort", Json{{"programs", {design("a", "h q[0];\n"), design("b", "h q[0];\n")}}});
  EXPECT_EQ(same["programs"], 2);
  EXPECT_EQ(same["vendi"], 1.0);
  EXPECT_EQ(same["share"], 0.5);
  EXPECT_EQ(same["mean_distance"], 0.0);
  EXPECT_EQ(same["centroid"][0]["distance"], 0.0);
  // Both designs are equally typical, so the first in the caller's order is named as medoid and as
  // outlier.
  EXPECT_EQ(same["medoid"], "a");
  EXPECT_EQ(same["outlier"], "a");
  EXPECT_FALSE(same.contains("windows"));

  const Json apart = answer_of("cohort", Json{{"programs", {design("a", "h q[0];\n"), design("b", "x q[1];\n")}}});
  EXPECT_EQ(apart["vendi"], 2.0);
  EXPECT_EQ(apart["share"], 1.0);
  EXPECT_EQ(apart["mean_distance"], 1.0);
}

// A program with no gates has no mix to compare. It counts as fully distant, 1, when the average
// has gates, and as 0 when the average is empty too, so neither case may end in a division by
// zero.
TEST(ConvergeCohort, AProgramWithoutGatesLiesFarFromAGatedCentroid) {
  const Json answer = answer_of("cohort", Json{{"programs", {design("empty", ""), design("b", "h q[0];\n")}}});
  EXPECT_EQ(answer["centroid"][0]["distance"], 1.0);
  const Json none = answer_of("cohort", Json{{"programs", {design("a", ""), design("b", "")}}});
  EXPECT_EQ(none["centroid"][0]["distance"], 0.0);
}

TEST(ConvergeCohort, WindowsFollowTheStamps) {
  const std::vector<std::string> bodies = {"h q[0];\n", "x q[0];\n", "y q[0];\n", "z q[0];\n",
                                           "s q[0];\n", "t q[0];\n", "sdg q[0];\n"};
  // Null for `windows` leaves the argument out, which tests the default. With `stamp_all` false
  // the first design alone goes unstamped, enough to drop the windows for the whole cohort.
  const auto cohort_of = [&](std::size_t n, Json windows, bool stamp_all) {
    Json programs = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
      // Given in reverse time order; the stamps put them right.
      const bool stamped = stamp_all || i != 0;
      programs.push_back(design("p" + std::to_string(i), bodies[i],
                                stamped ? std::optional<std::int64_t>(100 - static_cast<std::int64_t>(i)) : std::nullopt));
    }
    Json args{{"programs", programs}};
    if (!windows.is_null()) args["windows"] = windows;
    return answer_of("cohort", args);
  };
  const Json six = cohort_of(6, Json(), true);
  ASSERT_EQ(six["windows"].size(), 3u);
  // The stamps run from 100 down to 95. Sorted by time and cut into three pairs, the earliest
  // window covers 95 and 96, which are the last two designs given.
  EXPECT_EQ(six["windows"][0]["from"], 95);
  EXPECT_EQ(six["windows"][0]["to"], 96);
  EXPECT_EQ(six["windows"][0]["programs"], 2);
  EXPECT_EQ(six["narrowing"], false);
  const Json seven = cohort_of(7, Json(), true);
  ASSERT_EQ(seven["windows"].size(), 3u);
  // Seven designs in three windows split as 2, 2 and 3: the last window takes the remainder.
  EXPECT_EQ(seven["windows"][2]["programs"], 3);
  // A negative, fractional or textual count is not an error; the default of three windows is used.
  for (const Json& windows : {Json(-2), Json(2.5), Json("3")}) {
    EXPECT_EQ(cohort_of(6, windows, true)["windows"].size(), 3u) << windows;
  }
  // Five designs cannot fill three windows with two each, so no windows are written. Nor are they
  // for a count of 0 or 1, below.
  EXPECT_FALSE(cohort_of(5, Json(), true).contains("windows"));
  EXPECT_FALSE(cohort_of(6, Json(), false).contains("narrowing"));
  EXPECT_FALSE(cohort_of(6, Json(0), true).contains("windows"));
  EXPECT_FALSE(cohort_of(6, Json(1), true).contains("windows"));
  // A negative or fractional stamp is no stamp: no windows.
  Json programs = Json::array();
  // Stamped 0 to 5, these six would give windows, so it is the one bad stamp set below that
  // removes them.
  for (std::size_t i = 0; i < 6; ++i) programs.push_back(design("p" + std::to_string(i), bodies[i], i));
  programs[2]["at"] = -1;
  EXPECT_FALSE(answer_of("cohort", Json{{"programs", programs}}).contains("windows"));
  programs[2]["at"] = 1.5;
  EXPECT_FALSE(answer_of("cohort", Json{{"programs", programs}}).contains("windows"));
}

// With equal diagonal entries a single 45 degree rotation clears the off-diagonal one, so the
// results are known in closed form. For a distance of 0.4 the kernel has 0.5 on the diagonal and
// 0.3 beside it, giving 0.5 ± 0.3 = 0.8 and 0.2.
TEST(ConvergeVendi, TwoByTwoWithEqualDiagonalIsOneRotation) {
  EXPECT_DOUBLE_EQ(vendi({}), 0.0);
  EXPECT_NEAR(vendi({{0.0, 0.0}, {0.0, 0.0}}), 1.0, 1e-12);
  EXPECT_NEAR(vendi({{0.0, 1.0}, {1.0, 0.0}}), 2.0, 1e-12);
  // Eigenvalues (1 ± 0.6)/2 of the kernel.
  const double l1 = 0.8, l2 = 0.2;
  EXPECT_NEAR(vendi({{0.0, 0.4}, {0.4, 0.0}}), std::exp(-(l1 * std::log(l1) + l2 * std::log(l2))), 1e-12);
}

TEST(ConvergeVendi, AgreesWithAnIndependentEigensolver) {
  // The fixed seed makes a failure repeatable. The generator is not restarted between sizes, so
  // each matrix continues the same sequence.
  splitmix::SplitMix64 rng(7);
  for (std::size_t n : {3u, 8u, 25u}) {
    std::vector<std::vector<double>> d(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) d[i][j] = d[j][i] = rng.next_double();
    }
    std::vector<linalg::C> kernel(n * n);
    for (std::size_t i = 0; i < n; ++i) {
      // The kernel is stored row after row as complex numbers with no imaginary part, because the
      // solver used for comparison takes Hermitian matrices.
      for (std::size_t j = 0; j < n; ++j) kernel[i * n + j] = {(1.0 - d[i][j]) / static_cast<double>(n), 0.0};
    }
    double entropy = 0.0;
    for (const double lambda : linalg::hermitian_eigh(kernel, n).values) {
      // Random distances need not form a metric, so some eigenvalues can be negative, and rounding
      // can leave others near zero. The logarithm is undefined or unbounded there, so both are
      // skipped.
      if (lambda > 1e-12) entropy -= lambda * std::log(lambda);
    }
    EXPECT_NEAR(vendi(d), std::exp(entropy), 1e-9) << n;
  }
}

// A set stop flag ends either operation between two units of its work
// (a version followed, a row of distances, a row of a Jacobi sweep).
TEST(ConvergeCall, ASetStopFlagEndsEitherOperationCancelled) {
  const auto k = key();
  // The model's version comes first and a person's follows it, so the history has a version to
  // measure and the flag is met during real work.
  auto history = History::start(program("h q[0];\n"), by(Kind::assistant, "m"), std::nullopt, 1, k).value();
  ASSERT_TRUE(
      history.commit(history.versions[0].id, program("h q[0];\nx q[1];\n"), by(Kind::person), std::nullopt, 2, k).ok());
  const Json cohort{{"programs", {design("a", "h q[0];\n"), design("b", "x q[1];\n")}}};
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  for (const auto& [name, args] :
       {std::pair<const char*, Json>{"history", history_args(history)}, {"cohort", cohort}}) {
    const auto ended = call(name, args, &set);
    ASSERT_FALSE(ended.ok()) << name;
    EXPECT_EQ(ended.error().message, "cancelled") << name;
    // A flag that is present but clear must leave the answer exactly as it is without one.
    EXPECT_EQ(call(name, args, &clear).value(), answer_of(name, args)) << name;
  }
  // `vendi` returns a plain double and has no error to give, so a cut-short run is marked by NaN.
  // NaN is unequal even to itself, so it has to be tested with `isnan`.
  EXPECT_TRUE(std::isnan(vendi({{0.0, 0.4}, {0.4, 0.0}}, &set)));
}

}  // namespace
}  // namespace kiv_zuverur::engine::converge
