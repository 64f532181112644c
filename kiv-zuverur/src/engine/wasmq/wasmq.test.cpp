#include "engine/wasmq/wasmq.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/wasmq/wasmq.test.hpp"

namespace kiv_zuverur::engine::wasmq {
namespace {

std::vector<std::string> numbered(std::size_t n) {
  std::vector<std::string> sentences;
  for (std::size_t i = 0; i < n; ++i) sentences.push_back("rule 1: sentence " + std::to_string(i));
  return sentences;
}

TEST(Listed, KeepsSixtyFourSentencesAndSaysHowManyWentOut) {
  EXPECT_EQ(listed(numbered(64)), numbered(64));
  const auto seventy = listed(numbered(70));
  ASSERT_EQ(seventy.size(), 65u);
  EXPECT_EQ(seventy[63], "rule 1: sentence 63");
  EXPECT_EQ(seventy[64], "and 6 more");
  EXPECT_EQ(listed(numbered(65)).back(), "and 1 more");
}

TEST(Listed, CutsLongSentencesWhereACharacterStarts) {
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(listed({std::string(300, 'a')}), std::vector<std::string>{std::string(256, 'a') + ellipsis});
  EXPECT_EQ(listed({std::string(256, 'a')}), std::vector<std::string>{std::string(256, 'a')});
  // A two-byte character over bytes 255 and 256 is left out whole.
  const std::string straddling = std::string(255, 'a') + "\xC3\xA9" + "bc";
  EXPECT_EQ(listed({straddling}), std::vector<std::string>{std::string(255, 'a') + ellipsis});
  // One that ends at byte 256 stays.
  const std::string ending = std::string(254, 'a') + "\xC3\xA9" + "bc";
  EXPECT_EQ(listed({ending}), std::vector<std::string>{std::string(254, 'a') + "\xC3\xA9" + ellipsis});
}

// The kept pair with each document changed by a JSON merge patch (a patch
// that is no object replaces the document).
std::vector<std::string> problems_of_patched(const char* request_patch, const char* result_patch) {
  Json request = testing::kept_request();
  Json result = testing::kept_result();
  request.merge_patch(Json::parse(request_patch));
  result.merge_patch(Json::parse(result_patch));
  return problems(request, result);
}

TEST(WasmqProblems, TheKeptPairBreaksNoRule) { EXPECT_EQ(problems_of_patched("{}", "{}"), std::vector<std::string>{}); }

TEST(WasmqProblems, RulesOnOneRequestAndOneResult) {
  struct Case {
    const char* what;
    const char* request;
    const char* result;
    std::vector<std::string> among;
    std::vector<std::string> not_among;
  };
  const Case cases[] = {
      {"no documents at all",
       "5",
       "[]",
       {"rule 2: the request is not an object", "rule 9: the result is not an object",
        "rule 3: the contract: it is not an object", "rule 6: the contract: it holds no module"},
       {}},
      {"a module no callout names",
       R"J({"wasmq": {"modules": [{"name": "m", "blake3": "D", "bytes": 1, "priors": []},
                                 {"name": "n", "blake3": "D", "bytes": 1, "priors": []}],
                      "callouts": [{"extern": "f", "module": 1, "export": "go"}]}})J",
       "{}",
       {"rule 7: the contract: module 0 is named by no callout",
        R"(rule 6: the contract: a module is {"name":"m","blake3":"D","bytes":1}, not a name, a digest and a length)"},
       {"rule 7: the contract: module 1 is named by no callout"}},
      {"no callouts",
       R"({"wasmq": {"callouts": null}})",
       "{}",
       {"rule 3: the contract: it has no `callouts`", "rule 7: the contract: it names no callout",
        "rule 7: the contract: module 0 is named by no callout"},
       {}},
      {"two callouts under one extern",
       R"J({"wasmq": {"callouts": [{"extern": "f\"", "module": 0, "export": "go"},
                                  {"extern": "f\"", "module": 0, "export": "go", "x": 1}]}})J",
       "{}",
       {R"(rule 7: the contract: two callouts for the extern "f\"")",
        "rule 7: the contract: a callout holds `x`, which the text does not define"},
       {}},
      {"budgets of a trillion",
       R"({"wasmq": {"run": {"fuel": {"per_call": 1000000000000, "per_job": 1000000000000}}}})",
       "{}",
       {"rule 8: the contract: its fuel per_call is 1000000000000, past what a run may be given"},
       {"rule 8: the contract: its fuel per_job is 1000000000000, past what a run may be given"}},
      {"a seed past the exact numbers",
       R"({"wasmq": {"run": {"seed": 9007199254740993}}})",
       "{}",
       {"rule 1: the request's `wasmq.run.seed` is past 2^53 - 1",
        "rule 8: the contract: its seed is 9007199254740993"},
       {}},
      {"modules past their bytes",
       R"({"wasmq": {"modules": [{"bytes": 600000}], "run": null}})",
       "{}",
       {"rule 6: the contract: its modules hold 600000 bytes, past 524288", "rule 3: the contract: it has no `run`"},
       {}},
      {"outcomes of two lengths",
       "{}",
       R"({"counts": {"00": 500, "1": 500}, "shots_run": 1000})",
       {"rule 19: outcomes of 2 and 1 bits"},
       {"rule 19: counts sum to Some(1000), not the 1000 shots run"}},
      {"counts that are not",
       "{}",
       R"({"counts": {"0x": 0, "01": 2.5}})",
       {R"(rule 19: an outcome that is not bits: "0x")", R"(rule 19: a count of 0 for "0x")",
        R"(rule 19: a count of 2.5 for "01")", "rule 19: counts sum to None, not the 3 shots run"},
       {}},
      {"instances' fuel that is no count",
       "{}",
       R"({"fuel": {"instances": "x"}})",
       {"rule 15: fuel used 118, where the instances and the calls add up to None",
        R"(rule 17: the instances' fuel, "x", is past what 3 of them could be given)"},
       {}},
      {"a callout's fuel past its budget and the contract",
       "{}",
       R"({"fuel": {"callouts": {"f": {"calls": 0, "fuel": 10, "max": 400}, "g": {"calls": 1, "fuel": 1, "max": 1}}}})",
       {"rule 14: callout f used 400 in one call, past the budget 100",
        "rule 14: callout f's largest call, 400, is past its fuel, 10", "rule 14: callout f has fuel for 0 calls",
        "rule 14: fuel for g, a callout the contract does not name",
        "rule 15: 3 callouts, where the fuel counts Some(1)"},
       {}},
      {"a version 1 result that repeats the contract wrongly",
       "{}",
       R"({"method": "exact", "seed": 7.0, "shots": 4, "qubits": 0, "receipt": {"canon": "first"}})",
       {R"(rule 11: the result's method is "exact", not "stabilizer")", "rule 11: the result's shots is 4, not 3",
        "rule 12: the result's qubits are 0", R"(rule 10: the receipt's canon is "first", not rfc8785)"},
       {"rule 11: the result's seed is 7.0, not 7"}},
      {"a fuel fault of the call budget while seeding",
       "{}",
       R"({"status": "fault", "shots_run": 1, "fault": {"reason": "fuel_exhausted", "shot": 1, "phase": "seed",
          "module": "m", "fuel": 5, "budget": "call"}})",
       {R"(rule 18: a fuel fault of the budget "call" in phase "seed")"},
       {}},
      {"a fault that names what the run does not hold",
       "{}",
       R"({"status": "fault", "shots_run": 3, "fault": {"reason": "trap", "shot": 2, "phase": "call",
          "module": "z", "fuel": 9, "callout": "g", "budget": "run"}})",
       {R"(rule 18: a fault the profile does not name: "trap")", "rule 18: a fault after 3 of 3 shots",
        "rule 18: a fault in shot 2, after 3 shots finished",
        R"(rule 18: a fault in "z", a module the contract does not name)",
        R"(rule 18: a fault that names the callout "g" in phase "call")",
        R"(rule 18: a budget, "run", on a fault of "trap")",
        R"(rule 18: a call of "g" that stopped, where the fuel counts no call of it)"},
       {}},
      {"a call's fault past its callout's max",
       "{}",
       R"({"status": "fault", "shots_run": 2, "fault": {"reason": "fuel_exhausted", "shot": 2, "phase": "call",
          "module": "m", "fuel": 9, "callout": "f"}})",
       {"rule 18: a fuel fault that names no budget",
        R"(rule 18: a call of "f" that stopped after 9 fuel, past the most one of its calls used, 4)"},
       {}},
      {"an ok result with a fault",
       "{}",
       R"({"fault": {}, "shots_run": 2, "status": "ok"})",
       {"rule 18: a result that is ok and names a fault", "rule 18: a result that is ok after 2 of 3 shots"},
       {"rule 9: the result holds `fault`, which the text does not define"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = problems_of_patched(c.request, c.result);
    for (const std::string& s : c.among) {
      EXPECT_NE(std::find(found.begin(), found.end(), s), found.end()) << s;
    }
    for (const std::string& s : c.not_among) {
      EXPECT_EQ(std::find(found.begin(), found.end(), s), found.end()) << s;
    }
  }
}

TEST(WasmqProblems, ARuleOneSentenceForEachDocumentLeavesTheReceiptOut) {
  Json result = testing::kept_result();
  result["receipt"]["sig"] = 1e300;
  EXPECT_EQ(problems(testing::kept_request(), result), std::vector<std::string>{});
  result["counts"] = Json::parse(R"({"00": 1e20, "11": 1e20})");
  const auto found = problems(testing::kept_request(), result);
  EXPECT_EQ(std::count(found.begin(), found.end(), "rule 1: the result's `counts.00` is past 2^53 - 1"), 1);
}

TEST(WasmqProblems, PastExactNamesTheFirstNumberPastTheBound) {
  struct Case {
    const char* value;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {R"({"modules": [{"bytes": 1}, {"bytes": 9007199254740992}]})", "modules[1].bytes"},
      {R"({"a": [[1, -1e300], 1e300]})", "a[0][1]"},
      {R"({"": {"x": 9007199254740993}})", "x"},
      {R"({"a": 9007199254740991, "b": -9007199254740991.0, "c": "9007199254740993"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(past_exact(Json::parse(c.value)), c.path);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::wasmq
