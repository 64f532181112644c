/*
 * Checks the rules that tie a result's members together by comparing the exact sentences they
 * give. The table of cases starts from one contract and one result that break nothing, patches a
 * few members and compares the complete list, so an extra sentence fails as surely as a missing
 * one. Separate tests hold the transcript digest against values worked out with another tool, then
 * use that same function to build the sentence expected of rule 35. The last test passes documents
 * that are absent or of the wrong shape.
 */
#include "engine/wasmq/across.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::wasmq {
namespace {

using Sentences = std::vector<std::string>;

// A run of three shots with one module whose two priors cost 13 and 23 fuel,
// and one callout; it keeps every rule that ties members together.
const Json kAcrossContract = Json::parse(R"J({
  "profile": "kiv.zuverur.wasmq/1",
  "program": {"blake3": "p", "bytes": 100, "inputs": {}},
  "modules": [{"name": "m", "blake3": "b", "bytes": 1000,
               "priors": [{"name": "p", "blake3": "c", "bytes": 10}, {"name": "q", "blake3": "c", "bytes": 20}]}],
  "callouts": [{"extern": "f", "module": 0, "export": "go"}],
  "run": {"shots": 3, "seed": 7, "method": "stabilizer", "state": "shot",
          "fuel": {"per_call": 100, "per_job": 100000, "per_instance": 50}}})J");
// The numbers depend on each other: 108 is three sets of 13 + 23, one for each shot, and 118 adds
// the callouts' 10. Three calls with a max of 4 may use from 4 + 1 + 1 = 6 to 3 * 4 = 12, so 10
// leaves room on both sides. The transcript can be a mere "t" because calls returned, and then
// rule 35 does not compare it.
const Json kAcrossResult = Json::parse(R"J({
  "status": "ok", "qubits": 2, "shots_run": 3, "counts": {"00": 3}, "callouts": 3,
  "fuel": {"used": 118, "instances": 108, "callouts": {"f": {"calls": 3, "fuel": 10, "max": 4}}},
  "transcript_blake3": "t"})J");

// The base pair with each document changed by a JSON merge patch.
Sentences across_problems(const char* contract_patch, const char* result_patch) {
  // Copies, so one case cannot leak into the next. A merge patch merges objects member by member
  // but replaces arrays whole, which is why a case that changes the modules spells out their
  // priors again. An empty object changes nothing: `"callouts": {}` under "fuel" leaves f's entry
  // with its 3 calls in place.
  Json contract = kAcrossContract;
  Json result = kAcrossResult;
  contract.merge_patch(Json::parse(contract_patch));
  result.merge_patch(Json::parse(result_patch));
  Sentences problems;
  across(contract, true, result, problems);
  return problems;
}

// The BLAKE3 of the 21 bytes of the transcript tag alone, from b3sum.
constexpr const char* kEmptyTranscript = "c4b6adad8518b736ae77b8ab09d0d80de4b28c4511da7b54999f7cae0f7a788b";

// Several rows sit just past a limit. 6291457 callouts are 3 * 2097152 + 1. The prior of 20 bytes
// costs 23, one more than the 22 allowed, while the one of 10 bytes costs 13 and fits. The payload
// of 134218758 is 134217728 for the program, 1000 for the module and 10 + 20 for its priors. For
// rule 29 the longest outcome sets the width: 60000000 * 5 is 300000000 bits.
TEST(WasmqAcross, RulesTwentyToThirtyFive) {
  // A row often changes more than the member it is about, to keep the other rules satisfied. A
  // fault stopped in a call of f is one of f's 3 calls, so two returned; with a max of 4 they can
  // have used 8 at most, and the row whose fault has 0 fuel therefore lowers f's fuel from 10 to
  // 8.
  struct Case {
    const char* what;
    const char* contract;
    const char* result;
    // The complete list, in rule order; empty when the pair must break nothing.
    Sentences want;
  };
  // Callouts made before any shot finished are past every shot's steps too.
  const std::string kNoShotCallouts = "rule 32: 3 callouts in 0 shots of at most 2097152 steps";
  // The tail shared by the rows that go past the upper end or give a value that is not a count.
  // Such a value is shown as JSON, so a string keeps its quotes. Falling below the lower end, as 5
  // does against 6, has a sentence of its own.
  const std::string rule_20b = ", where each uses 1 to its max, 4";
  // Two things are asked of a fault of the run's budget: that the budget is used up, and that the
  // stretch had not reached its own limit. With 118 of 118 used, a call stopped after 8 of its 100
  // passes and one stopped after 100 does not. Without a phase the stretch has no limit, shown as
  // "none", and 500 of 100000 used breaks the rule.
  const std::string rule_28_run =
      "rule 28: a fuel fault of the run's budget, after 5 fuel in a stretch whose own limit is ";
  // The rows on making instances turn on what was already spent. With state "job" one set of 36 is
  // enough, where "shot" needs 108 for three shots. For the fault while seeding in shot 2, the
  // calls before it account for 74, two whole sets of 36 and 2 more, so 74 leaves nothing for the
  // fault's own 1 fuel and 75 leaves just enough.
  const Case cases[] = {
      {"the base pair", "{}", "{}", {}},
      {"instances below three sets of 36",
       "{}",
       R"({"fuel": {"instances": 99}})",
       {"rule 21: the instances' fuel, 99, is less than the 108 making 3 whole sets of instances, and the part a "
        "fault stopped, took at least"}},
      {"instances not a count",
       "{}",
       R"({"fuel": {"instances": "x"}})",
       {"rule 21: the instances' fuel, \"x\", is less than the 108 making 3 whole sets of instances, and the part a "
        "fault stopped, took at least"}},
      {"a job's one set", R"({"run": {"state": "job"}})", R"({"fuel": {"instances": 36}})", {}},
      {"returned calls under their max",
       "{}",
       R"({"fuel": {"callouts": {"f": {"fuel": 5}}}})",
       {"rule 20: callout f's 3 calls that returned used 5, less than its max, 4, used by one of them, and 1 for each "
        "other"}},
      {"returned calls past their max",
       "{}",
       R"({"fuel": {"callouts": {"f": {"fuel": 13}}}})",
       {"rule 20: callout f's 3 calls that returned used 13" + rule_20b}},
      {"calls written as a string",
       "{}",
       R"({"fuel": {"callouts": {"f": {"calls": "3"}}}})",
       {"rule 20: callout f's \"3\" calls that returned used 10" + rule_20b}},
      {"fuel written as a string",
       "{}",
       R"({"fuel": {"callouts": {"f": {"fuel": "x"}}}})",
       {"rule 20: callout f's 3 calls that returned used \"x\" less the stopped call's" + rule_20b}},
      {"the stopped call used the max",
       "{}",
       R"({"status": "fault", "shots_run": 2,
           "fault": {"reason": "unreachable", "shot": 2, "phase": "call", "callout": "f", "module": "m", "fuel": 4}})",
       {}},
      {"making the instances of shot 2",
       "{}",
       R"({"status": "fault", "shots_run": 2, "fuel": {"instances": 74},
           "fault": {"reason": "unreachable", "shot": 2, "phase": "seed", "module": "m", "fuel": 1}})",
       {"rule 25: a fault after 1 fuel outside a call, past the instances' 74 less the 74 the calls before it took"}},
      {"making the instances of shot 2, with fuel enough",
       "{}",
       R"({"status": "fault", "shots_run": 2, "fuel": {"instances": 75},
           "fault": {"reason": "unreachable", "shot": 2, "phase": "seed", "module": "m", "fuel": 1}})",
       {}},
      {"a status of ok with a fault object has no fault",
       "{}",
       R"({"fuel": {"instances": 74},
           "fault": {"reason": "unreachable", "shot": 2, "phase": "seed", "module": "m", "fuel": 1}})",
       {"rule 21: the instances' fuel, 74, is less than the 108 making 3 whole sets of instances, and the part a "
        "fault stopped, took at least"}},
      {"a call of an extern no callout has",
       "{}",
       R"({"status": "fault", "shots_run": 2,
           "fault": {"reason": "unreachable", "shot": 2, "phase": "call", "callout": "g", "module": "m", "fuel": 1}})",
       {"rule 22: a call's fault in \"m\", not the module of the callout \"g\""}},
      {"an extern named for two modules",
       R"({"modules": [{"name": "m", "bytes": 1000, "priors": [{"bytes": 10}, {"bytes": 20}]},
                       {"name": "n", "bytes": 1, "priors": []}],
           "callouts": [{"extern": "f", "module": 0}, {"extern": "f", "module": 1}]})",
       R"({"status": "fault", "shots_run": 2,
           "fault": {"reason": "unreachable", "shot": 2, "phase": "call", "callout": "f", "module": "m", "fuel": 4}})",
       {"rule 22: a call's fault in \"m\", not the module of the callout \"f\""}},
      {"a prior of a module the contract does not hold",
       "{}",
       R"({"status": "fault", "shots_run": 2,
           "fault": {"reason": "unreachable", "shot": 2, "phase": "prior", "module": "x", "fuel": 1}})",
       {"rule 23: a fault while a prior is passed, in \"x\", which has none"}},
      {"a bad result while seeding",
       "{}",
       R"({"status": "fault", "shots_run": 2,
           "fault": {"reason": "bad_result", "shot": 2, "phase": "seed", "module": "m", "fuel": 2}})",
       {"rule 24: a bad_result in phase \"seed\", which passes and returns nothing"}},
      {"a job's one instance made in shot 1",
       R"({"run": {"state": "job"}})",
       R"({"status": "fault", "shots_run": 1,
           "fault": {"reason": "unreachable", "shot": 1, "phase": "init", "module": "m", "fuel": 1}})",
       {"rule 26: a fault making the run's one instance in shot 1, where it is made in shot 0"}},
      {"making the first shot after callouts",
       "{}",
       R"({"status": "fault", "shots_run": 0,
           "fault": {"reason": "unreachable", "shot": 0, "phase": "init", "module": "m", "fuel": 1}})",
       {"rule 27: a fault making the first shot's instances, after 3 callouts", kNoShotCallouts}},
      {"a phase that is a number is outside a call",
       "{}",
       R"({"status": "fault", "shots_run": 0, "fuel": {"instances": 0},
           "fault": {"reason": "unreachable", "shot": 0, "phase": 2, "module": "m", "fuel": 1}})",
       {"rule 25: a fault after 1 fuel outside a call, past the instances' 0 less the 0 the calls before it took",
        "rule 27: a fault making the first shot's instances, after 3 callouts", kNoShotCallouts}},
      {"a call's budget short of its limit",
       "{}",
       R"({"status": "fault", "shots_run": 2, "fuel": {"instances": 200},
           "fault": {"reason": "fuel_exhausted", "budget": "call", "shot": 2, "phase": "seed", "module": "m",
                     "fuel": 5}})",
       {"rule 28: a fuel fault after 5 fuel, where the call's limit is 100"}},
      {"an instance's budget used to its limit",
       "{}",
       R"({"status": "fault", "shots_run": 2, "fuel": {"instances": 200},
           "fault": {"reason": "fuel_exhausted", "budget": "instance", "shot": 2, "phase": "seed", "module": "m",
                     "fuel": 50}})",
       {}},
      {"the run's budget not used up, with no phase",
       "{}",
       R"({"status": "fault", "shots_run": 2, "fuel": {"used": 500},
           "fault": {"reason": "fuel_exhausted", "budget": "run", "shot": 2, "module": "m", "fuel": 5}})",
       {rule_28_run + "none, with 500 of 100000 used"}},
      {"the run's budget used up in a call past its limit",
       R"({"run": {"fuel": {"per_job": 118}}})",
       R"({"status": "fault", "shots_run": 2, "fuel": {"callouts": {"f": {"fuel": 110, "max": 100}}},
           "fault": {"reason": "fuel_exhausted", "budget": "run", "shot": 2, "phase": "call", "callout": "f",
                     "module": "m", "fuel": 100}})",
       {"rule 28: a fuel fault of the run's budget, after 100 fuel in a stretch whose own limit is 100, with 118 of "
        "118 used"}},
      {"the run's budget used up in a call",
       R"({"run": {"fuel": {"per_job": 118}}})",
       R"({"status": "fault", "shots_run": 2, "fuel": {"callouts": {"f": {"fuel": 20, "max": 8}}},
           "fault": {"reason": "fuel_exhausted", "budget": "run", "shot": 2, "phase": "call", "callout": "f",
                     "module": "m", "fuel": 8}})",
       {}},
      {"outcomes of many bits over many shots",
       R"({"run": {"shots": 60000000}})",
       R"({"counts": {"000": 1, "00000": 2}})",
       {"rule 29: 60000000 shots of 5 bits, past the 268435456 bits a run's results hold"}},
      {"a host's work past 2^42",
       R"({"run": {"fuel": {"per_job": 1125899906842624}}})",
       "{}",
       {"rule 30: at least 9007199385889735 operations of a host's work, past the 4398046511104 a run asks"}},
      {"an envelope past 2^27",
       R"({"program": {"bytes": 134217728}})",
       "{}",
       {"rule 31: an envelope of 134219373 bytes (134218758 of program, modules and priors), past the 134217728 an "
        "envelope holds"}},
      {"callouts past their steps",
       "{}",
       R"({"callouts": 6291457})",
       {"rule 32: 6291457 callouts in 3 shots of at most 2097152 steps"}},
      {"a prior past an instance's budget",
       R"({"run": {"fuel": {"per_instance": 22}}})",
       "{}",
       {"rule 33: a prior of 20 bytes passed whole, past the 22 a lifecycle call is given"}},
      {"no set of instances looks at no prior",
       R"({"run": {"fuel": {"per_instance": 5}}})",
       R"({"shots_run": 0, "callouts": 0, "fuel": {"instances": 0, "callouts": {}},
           "transcript_blake3": "c4b6adad8518b736ae77b8ab09d0d80de4b28c4511da7b54999f7cae0f7a788b"})",
       {}},
      {"a stack fault charged less than it costs",
       R"({"run": {"fuel": {"per_call": 1000}}})",
       R"({"status": "fault", "shots_run": 2, "fuel": {"callouts": {"f": {"fuel": 1000, "max": 787}}},
           "fault": {"reason": "stack_exhausted", "shot": 2, "phase": "call", "callout": "f", "module": "m",
                     "fuel": 787}})",
       {"rule 34: a fault of \"stack_exhausted\" after 787 fuel, where it is charged 788 at least"}},
      {"a stack fault charged enough",
       R"({"run": {"fuel": {"per_call": 1000}}})",
       R"({"status": "fault", "shots_run": 2, "fuel": {"callouts": {"f": {"fuel": 1000, "max": 787}}},
           "fault": {"reason": "stack_exhausted", "shot": 2, "phase": "call", "callout": "f", "module": "m",
                     "fuel": 788}})",
       {}},
      {"a fault with no reason is charged nothing",
       "{}",
       R"({"status": "fault", "shots_run": 2, "fuel": {"callouts": {"f": {"fuel": 8}}},
           "fault": {"shot": 2, "phase": "call", "callout": "f", "module": "m", "fuel": 0}})",
       {}},
      {"no call and the empty transcript",
       "{}",
       R"({"callouts": 0, "fuel": {"callouts": {}}, "transcript_blake3": "c4b6adad8518b736ae77b8ab09d0d80de4b28c4511da7b54999f7cae0f7a788b"})",
       {}},
      {"no call and another transcript",
       "{}",
       R"({"callouts": 0, "fuel": {"callouts": {}}})",
       {std::string("rule 35: a transcript of no returned call is ") + kEmptyTranscript + ", not \"t\""}},
      {"one call and no fault: the transcript is not known", "{}", R"({"callouts": 1})", {}},
  };
  // A mismatch does not end the loop, so one run shows each row that fails, told apart by `what`.
  for (const Case& c : cases) EXPECT_EQ(across_problems(c.contract, c.result), c.want) << c.what;
}

TEST(WasmqAcross, InstanceBoundOfAFaultMakingTheSecondModule) {
  // Prior costs 5, 7 and 11; the fault stops making the second module before
  // any shot finished, so the first two modules' priors were passed.
  const Json contract = Json::parse(R"J({
    "modules": [{"name": "a", "priors": [{"bytes": 2}]}, {"name": "b", "priors": [{"bytes": 4}]},
                {"name": "c", "priors": [{"bytes": 8}]}],
    "run": {"state": "shot", "fuel": {"per_instance": 6}}})J");
  // The 12 is exactly 5 + 7, so rule 21 holds with nothing to spare, while rule 25 finds 12 - 12 =
  // 0 left for the fault's 1 fuel. With a budget of 6, the prior costing 5 fits and the one
  // costing 7 breaks rule 33. As there are no callouts, rule 35 applies, and the transcript has to
  // be the true digest of this fault.
  Json result = Json::parse(R"J({
    "status": "fault", "shots_run": 0, "callouts": 0, "fuel": {"instances": 12},
    "fault": {"reason": "unreachable", "shot": 0, "phase": "init", "module": "b", "fuel": 1},
    "transcript_blake3": "042dcef062fa8924e72ff232162629c29c6fecc1ea15fef7f090677f34d3bbf6"})J");
  Sentences problems;
  across(contract, true, result, problems);
  EXPECT_EQ(problems, (Sentences{
                          "rule 25: a fault after 1 fuel outside a call, past the instances' 12 less the 12 the calls "
                          "before it took",
                          "rule 33: a prior of 4 bytes passed whole, past the 6 a lifecycle call is given",
                      }));
  // One less than the 5 + 7 already spent, which now breaks rule 21 too. The list is cleared first
  // because `across` only appends.
  result["fuel"]["instances"] = 11;
  problems.clear();
  across(contract, true, result, problems);
  // Sentences come in rule order, so looking at the first is enough to find the one of rule 21.
  EXPECT_EQ(problems.front(),
            "rule 21: the instances' fuel, 11, is less than the 12 making 0 whole sets of instances, and the part a "
            "fault stopped, took at least");
}

TEST(WasmqAcross, TranscriptDigestHashesTheFaultLittleEndian) {
  // Expected digests from b3sum over the tag, then "fault", the shot as 8
  // little-endian bytes, the reason and the fuel as 8 little-endian bytes.
  EXPECT_EQ(transcript_digest(Json::object()), kEmptyTranscript);
  // The shot is written 2.0 to show that a whole number held as a double gives the same 8 bytes as
  // 2. The fuel 787 is 3 * 256 + 19, so its bytes are 19, 3 and six zeros. The phase is present
  // but takes no part in the digest.
  const Json stopped = Json::parse(
      R"({"status": "fault", "fault": {"reason": "stack_exhausted", "shot": 2.0, "fuel": 787, "phase": "call"}})");
  EXPECT_EQ(transcript_digest(stopped), "67a1c3fa2884f873bd20a1333c7903c9d0ba0d9ab53b45dfad8fd2e296af9590");
  // A fault object under another status is no fault.
  Json ok = stopped;
  ok["status"] = "ok";
  EXPECT_EQ(transcript_digest(ok), kEmptyTranscript);
}

TEST(WasmqAcross, AFaultInTheOnlyCallIsAllTheTranscriptHolds) {
  const std::string stopped = R"({"status": "fault", "shots_run": 2, "callouts": 1,
      "fuel": {"callouts": {"f": {"calls": 1, "fuel": 787, "max": 787}}},
      "fault": {"reason": "unreachable", "shot": 2, "phase": "call", "callout": "f", "module": "m", "fuel": 787}})";
  // The stopped call used 787 fuel, more than the base's limit of 100 for a call, so the limit is
  // raised.
  const char* budget = R"({"run": {"fuel": {"per_call": 1000}}})";
  Json result = kAcrossResult;
  result.merge_patch(Json::parse(stopped));
  // Taken from the same patched result that `across_problems` builds below, so both hash the same
  // fault. The expected sentence uses the function under test; this case shows when rule 35
  // applies, and the fixed digests above show that the value is right.
  const std::string digest = transcript_digest(result);
  EXPECT_NE(digest, kEmptyTranscript);
  EXPECT_EQ(across_problems(budget, stopped.c_str()),
            Sentences{"rule 35: a transcript of no returned call is " + digest + ", not \"t\""});
  // A second callout means a call returned: the transcript is not known.
  Json two_calls = Json::parse(stopped);
  // Only the result's own "callouts" changes; f's entry still says 1 call. That is enough to
  // silence rule 35, so the top-level number decides whether a call returned.
  two_calls["callouts"] = 2;
  const std::string two = two_calls.dump();
  EXPECT_EQ(across_problems(budget, two.c_str()), Sentences{});
}

TEST(WasmqAcross, WithoutAContractOnlyTheResultIsMeasured) {
  Sentences problems;
  // The missing instances' fuel is shown as null and breaks rule 21 although the least is 0,
  // because it is not a count. One callout is past the 0 * 2097152 steps of no shots. Rule 35
  // stays silent, since there was a callout and no fault.
  across(Json(), false, Json::parse(R"({"callouts": 1})"), problems);
  EXPECT_EQ(problems, (Sentences{
                          "rule 21: the instances' fuel, null, is less than the 0 making 0 whole sets of instances, "
                          "and the part a fault stopped, took at least",
                          "rule 32: 1 callouts in 0 shots of at most 2097152 steps",
                      }));
  problems.clear();
  // Nothing of any shape makes it fail.
  across(Json(5), true, Json::array(), problems);
  // Asks only that something is reported, which leaves the sentences for such shapes open.
  EXPECT_FALSE(problems.empty());
}

}  // namespace
}  // namespace kiv_zuverur::engine::wasmq
