/*
 * These tests check version 2 answers on two levels: whole documents sent through
 * `wasmq::problems`, and direct calls of `closed` and `rule_of`. The document cases start from one
 * pair that breaks no rule, so a case's patch states only what it changes, and the table's wanted
 * lists are complete answers, order included. The `format` set in the helper is what makes the
 * version 1 entry hand the pair on. The last test joins both levels by following the count of
 * dropped sentences into the closing line.
 */
#include "engine/wasmq/v2.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/wasmq/wasmq.hpp"
#include "engine/wasmq/wasmq.test.hpp"

namespace kiv_zuverur::engine::wasmq2 {
namespace {

using Sentences = std::vector<std::string>;

// The kept pair in version 2 with the state-vector method, each document
// then changed by a JSON merge patch; answered through the version 1 entry,
// which hands it on.
Sentences version_two_problems(const char* request_patch, const char* result_patch) {
  Json request = wasmq::testing::kept_request();
  Json result = wasmq::testing::kept_result();
  // A merge patch merges into an existing object, so without this erase any other members of the
  // kept energy would survive beside those the version 2 patch gives.
  result.erase("energy");
  request.merge_patch(Json::parse(R"({"wasmq": {"profile": "kiv.zuverur.wasmq/2", "run": {"method": "exact"}}})"));
  result.merge_patch(Json::parse(R"J({"format": "kiv.zuverur.wasmq.result/2", "profile": "kiv.zuverur.wasmq/2",
      "method": "exact", "qubits": 20, "accuracy": {"class": "bit-exact"},
      "energy": {"run": {"unmetered": "no meter here"}, "callouts": {"f": {"unmetered": "no meter here"}}}})J"));
  // The case's patches come last so that they can override the version 2 values; a null in them
  // deletes a member and does not store null.
  request.merge_patch(Json::parse(request_patch));
  result.merge_patch(Json::parse(result_patch));
  return wasmq::problems(request, result);
}

TEST(Wasmq2Problems, TheKeptStateVectorPairBreaksNoRule) { EXPECT_EQ(version_two_problems("{}", "{}"), Sentences{}); }

TEST(Wasmq2Problems, RulesVersionTwoChanges) {
  struct Case {
    const char* what;
    const char* request;
    const char* result;
    Sentences want;  // the whole answer
  };
  // The qubit limit belongs to the exact method: 27 is refused there and accepted under
  // stabilizer. The pair with version 1 profiles still gets version 2 sentences, since the
  // result's `format` alone chooses the checker. In the last case the null removes the `unmetered`
  // reason, so the figure is judged as a reading, and 1e300 breaks both rule 1 and rule 36.
  const Case cases[] = {
      {"more qubits than the state vector holds",
       "{}",
       R"({"qubits": 27})",
       {"rule 12: the result's qubits are 27, past the 26 the state vector holds"}},
      {"27 qubits of the stabilizer method",
       R"({"wasmq": {"run": {"method": "stabilizer"}}})",
       R"({"qubits": 27, "method": "stabilizer", "accuracy": {"class": "exact"}})",
       {}},
      {"the stabilizer's accuracy on an exact run",
       "{}",
       R"({"accuracy": {"class": "exact"}})",
       {R"(rule 11: the result's accuracy is {"class":"exact"}, not {"class":"bit-exact"})"}},
      {"a method neither version knows",
       R"({"wasmq": {"run": {"method": "dense"}}})",
       R"({"method": "dense", "accuracy": {"class": "any"}})",
       {R"(rule 8: the contract: its method is "dense", where this version of the profile has stabilizer and exact)"}},
      {"a contract without a profile",
       R"({"wasmq": {"profile": null}})",
       "{}",
       {"rule 3: the contract: it has no `profile`",
        "rule 4: the contract: its profile is null, not kiv.zuverur.wasmq/2"}},
      {"version 1 identifiers",
       R"({"wasmq": {"profile": "kiv.zuverur.wasmq/1"}})",
       R"({"profile": "kiv.zuverur.wasmq/1"})",
       {R"(rule 4: the contract: its profile is "kiv.zuverur.wasmq/1", not kiv.zuverur.wasmq/2)",
        R"(rule 11: the result's profile is "kiv.zuverur.wasmq/1", not "kiv.zuverur.wasmq/2")"}},
      {"the state vector's work past a host's",
       R"({"wasmq": {"run": {"fuel": {"per_job": 1000000000000}}}})",
       R"({"qubits": 26, "fuel": {"budget": {"per_job": 1000000000000}}})",
       {"rule 30: at least 8000533801915 operations of a host's work, past the 4398046511104 a run asks"}},
      {"energy past the exact numbers, sorted after the other rules' first",
       "{}",
       R"J({"energy": {"run": {"unmetered": null, "joules_micro": 1e300, "energy_provenance": "HwShunt",
                            "energy_uncertainty": {"relative_ppm": 300000, "window_us": 1}}},
          "status": "done"})J",
       {"rule 1: the result's `energy.run.joules_micro` is past 2^53 - 1", R"(rule 18: status "done")",
        "rule 36: the run's energy reads 1e+300 microjoules: a reading is at least one, and a run with none is "
        "unmetered, never zero"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(version_two_problems(c.request, c.result), c.want);
  }
}

TEST(Wasmq2Problems, SortedByRuleNumberKeepingEachRulesOrder) {
  // Sorting the sentences as text would put "rule 18: a" before "rule 18: b"; a stable sort by
  // number leaves them as given.
  EXPECT_EQ(closed({"rule 18: b", "rule 3: a", "rule 18: a", "rule 1: z"}, 0),
            (Sentences{"rule 1: z", "rule 3: a", "rule 18: b", "rule 18: a"}));
  struct Case {
    const char* sentence;
    std::uint32_t rule;
  };
  // 4294967296 does not fit in 32 bits and gets the same key as text without a number; a plus sign
  // is accepted, a minus sign is not.
  const Case keys[] = {{"rule 36: x", 36},
                       {"rule +7: x", 7},
                       {"rule 12", 12},
                       {"rule 4294967296: x", 4294967295U},
                       {"rule -1: x", 4294967295U},
                       {"and 3 more", 4294967295U},
                       {"rule", 4294967295U}};
  for (const Case& k : keys) EXPECT_EQ(rule_of(k.sentence), k.rule) << k.sentence;
}

TEST(Wasmq2Problems, SentencesTheVersionOneAnswerDroppedAreCounted) {
  Sentences sentences;
  // Of 67 sentences 64 are kept and 3 cut; with the 10 dropped earlier the closing line says 13
  // and is the 65th entry.
  for (int i = 0; i < 67; ++i) sentences.push_back("rule 5: " + std::to_string(i));
  const Sentences answer = closed(sentences, 10);
  ASSERT_EQ(answer.size(), 65u);
  EXPECT_EQ(answer.back(), "and 13 more");
  EXPECT_EQ(closed({"rule 2: a"}, 4), (Sentences{"rule 2: a", "and 4 more"}));

  // Through the documents: a hundred outcomes that are not bits, of two
  // lengths, summing past the shots run, give 102 version 1 sentences, of
  // which 38 are dropped; the rule 12 sentence of version 2 sorts first and
  // pushes one more out.
  std::string counts = "{";
  for (int i = 0; i < 100; ++i) counts += (i ? ",\"x" : "\"x") + std::to_string(i) + "\": 1";
  // The first closing brace ends the counts, the second the patch. The joined string is a
  // temporary that lives until the call returns, and the helper has parsed it by then.
  const Sentences found = version_two_problems("{}", ("{\"qubits\": 27, \"counts\": " + counts + "}}").c_str());
  ASSERT_EQ(found.size(), 65u);
  EXPECT_EQ(found.front(), "rule 12: the result's qubits are 27, past the 26 the state vector holds");
  EXPECT_EQ(found.back(), "and 39 more");
}

}  // namespace
}  // namespace kiv_zuverur::engine::wasmq2
