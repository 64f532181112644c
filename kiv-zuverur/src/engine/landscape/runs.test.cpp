#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "engine/landscape/landscape.test.hpp"
#include "engine/landscape/rules.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::landscape {
namespace {

using testing::Case;
using testing::Messages;

const std::string kSeedRule = "rule 10: the seed is not the request's";
const std::string kModeRule = "rule 10: the mode is not one of the three, or not the one the kernel runs";
const std::string kTemperatureRule =
    "rule 10: the temperature is not 0 for a deterministic run and above 0 for a sampling run";
const std::string kRequestTemperatureRule = "rule 10: the temperature is not the request's";
const std::string kRestartsRule = "rule 10: the restarts are not from 1 to 100,000, and 1 for a settle";
const std::string kStateRule = "rule 10: the state is not 1 to 4096 cells of +, - and 0, as many as the variables";
const std::string kEnergyRule = "rule 10: the energy is not a whole number of 64 bits";
const std::string kHashRule = "rule 10: the state's hash is not its state's";
const std::string kReplayRule =
    "rule 10: the replay digest is not the one the program, the plan, the state and the energy give";
const std::string kReachedRule =
    "rule 10: whether the lowest was reached, and the verdict, are not what the truth and the energy give";

std::function<void(Json&, Json&)> answer_with(const char* member, Json value) {
  return [member, value](Json&, Json& result) { result[member] = value; };
}

std::function<Json()> asking(const std::string& program, Json temperature = nullptr) {
  return [program, temperature] {
    Json request = Json{{"program", program}};
    if (!temperature.is_null()) request["temperature"] = temperature;
    return request;
  };
}

Json first_seed(const Json& request) { return testing::run_answer(request, 1, "+++"); }

TEST(LandscapeRunRule, ASettledRunAgainstItsRequest) {
  const std::vector<Case> cases = {
      {"untouched", answer_with("seed", "1"), {}},
      {"the seed as the number 1", answer_with("seed", 1), {kSeedRule, kReplayRule}},
      {"another seed", answer_with("seed", "2"), {kSeedRule, kReplayRule}},
      {"seven", [](Json& request, Json&) { request["seed"] = 7; }, {kSeedRule}},
      {"a program of another text", answer_with("program_digest", std::string(64, '0')),
       {"rule 10: the program's digest is not the request's program's"}},
      {"a settle at 0.25", answer_with("temperature", 0.25), {kTemperatureRule}},
      {"a settle at minus zero", answer_with("temperature", -0.0), {}},
      {"a settle of three restarts", answer_with("restarts", 3), {kRestartsRule, kReplayRule}},
      {"no sweeps", answer_with("sweeps", 0), {"rule 10: the sweeps are not from 1 to 1,000,000", kReplayRule}},
      {"a mode of none", answer_with("mode", "Settle"), {kModeRule, kTemperatureRule, kReplayRule}},
      {"three cells of four variables", answer_with("variables", 4), {kStateRule}},
      {"a hash in capitals", [](Json&, Json& r) { r["state_hash"] = r["state_hash"].get<std::string>() + "X"; },
       {kHashRule}},
      {"the energy as a double", answer_with("energy", -2.0), {}},
      {"the largest energy", answer_with("energy", std::numeric_limits<std::int64_t>::max()),
       {kEnergyRule, kReplayRule, kReachedRule}},
      {"the smallest energy", answer_with("energy", std::numeric_limits<std::int64_t>::min()),
       {kReplayRule, kReachedRule}},
      {"half an energy", answer_with("energy", -2.5), {kEnergyRule, kReplayRule, kReachedRule}},
      {"no energy", [](Json&, Json& r) { r.erase("energy"); }, {kEnergyRule, kReplayRule, kReachedRule}},
      {"one energy changed", answer_with("energy", -1), {kReplayRule, kReachedRule}},
      {"joules read by a meter", answer_with("joules", json::parse(R"({"kind":"priced","metered":
          {"joules_micro":5,"window_us":9,"class":null}})").value()), {}},
      {"joules without a meter's member", answer_with("joules", Json{{"kind", "priced"}}),
       {"rule 10: the joules are not priced, with a meter's reading or null beside them"}},
      {"a fifth verdict", answer_with("verdict", "passed"),
       {"rule 10: the verdict is not one of the four", kReachedRule}},
      {"no truth", [](Json&, Json& r) { r.erase("truth"); },
       {"rule 10: the truth is not null or an object with the lowest energy", kReachedRule}},
      {"an unchecked verdict beside a truth", answer_with("verdict", "unchecked"), {kReachedRule}},
      {"a missed verdict that reached", answer_with("verdict", "missed"), {kReachedRule}},
      {"a failed verdict that reached", answer_with("verdict", "failed"), {}},
      {"reached and not said", answer_with("reached", false), {kReachedRule}},
      {"no truth, solved by the checks",
       [](Json&, Json& r) {
         r["truth"] = nullptr;
         r["reached"] = nullptr;
       },
       {}},
      {"no truth, missed",
       [](Json&, Json& r) {
         r["truth"] = nullptr;
         r["reached"] = nullptr;
         r["verdict"] = "missed";
       },
       {kReachedRule}},
      {"no truth, reached false",
       [](Json&, Json& r) {
         r["truth"] = nullptr;
         r["reached"] = false;
       },
       {kReachedRule}},
  };
  testing::expect_cases(cases, asking(testing::kSettling), first_seed);
}

TEST(LandscapeRunRule, TheSeedAsTheRequestGivesIt) {
  const auto seven = [](const Json& request) { return testing::run_answer(request, 7, "+++"); };
  const std::vector<Case> cases = {
      {"leading zeros", [](Json& request, Json&) { request["seed"] = "007"; }, {}},
      {"a number", [](Json& request, Json&) { request["seed"] = 7.0; }, {}},
      {"no seed", [](Json& request, Json&) { request.erase("seed"); }, {kSeedRule}},
      {"a seed of no form", [](Json& request, Json&) { request["seed"] = "7a"; },
       {"rule 3: the request's seed is of no form", kSeedRule}},
  };
  testing::expect_cases(cases, asking(testing::kSettling), seven);
  const auto largest = [](const Json& request) { return testing::run_answer(request, UINT64_MAX, "+++"); };
  const std::vector<Case> largest_cases = {
      {"the largest seed", [](Json& request, Json&) { request["seed"] = "18446744073709551615"; }, {}},
  };
  testing::expect_cases(largest_cases, asking(testing::kSettling), largest);
}

TEST(LandscapeRunRule, QuenchAndSampleRuns) {
  const std::vector<Case> quench = {
      {"untouched", answer_with("mode", "quench"), {}},
      {"on the settle kernel", [](Json&, Json& r) { r["member"]["kernel"] = "kiv.zuverur.landscape/settle"; },
       {kModeRule}},
      {"three restarts", answer_with("restarts", 3), {kReplayRule}},
      {"no restarts", answer_with("restarts", 0), {kRestartsRule, kReplayRule}},
  };
  testing::expect_cases(quench, asking(testing::kSampling, 0), first_seed);

  const double half = 0.5;
  const std::vector<Case> sample = {
      {"untouched", answer_with("temperature", half), {}},
      {"at 0", answer_with("temperature", 0.0), {kTemperatureRule, kRequestTemperatureRule, kReplayRule}},
      {"a bit above the request's", answer_with("temperature", std::nextafter(half, 1.0)),
       {kRequestTemperatureRule, kReplayRule}},
      {"asked as a number", [](Json& request, Json&) { request["temperature"] = 0.5; }, {}},
      {"asked as another", [](Json& request, Json&) { request["temperature"] = 2; }, {kRequestTemperatureRule}},
  };
  testing::expect_cases(sample, asking(testing::kSampling, "0.5"), first_seed);
}

TEST(LandscapeRunRule, TheStateHashOfOneCell) {
  const std::string one = "vars 1\nminimize\n";
  for (const auto& [state, hash] : {std::pair{"+", "af63bf4c8601bb45"}, std::pair{"-", "af63bd4c8601b7df"}}) {
    const Json request = Json{{"program", one}};
    Json answer = testing::run_answer(request, 1, state);
    answer["state_hash"] = hash;
    EXPECT_EQ(answer_problems(request, answer), Messages{}) << state;
  }
  const Json request = Json{{"program", testing::kSettling}};
  Json answer = testing::run_answer(request, 1, "+-0");
  answer["state_hash"] = "eaa0071875df2b5a";
  EXPECT_EQ(answer_problems(request, answer), Messages{});
}

const std::string kSeedsRule = "rule 11: the seeds are not the request's";
const std::string kLinesRule = "rule 11: the lines are not one a seed, each of its seven fields";
const std::string kLineDigestRule =
    "rule 11: a line's replay digest is not the one the program, the plan, its state and its energy give";

std::vector<std::string> states_of(std::size_t count) {
  const char* const cycle[] = {"+++", "---", "+0+", "0-0"};
  std::vector<std::string> states;
  for (std::size_t i = 0; i < count; ++i) states.push_back(cycle[i % 4]);
  return states;
}

std::function<void(Json&, Json&)> lines_to(std::function<std::string(std::string)> change) {
  return [change](Json&, Json& result) { result["lines"] = change(result["lines"].get<std::string>()); };
}

TEST(LandscapeReplayRule, TwentyLinesOneASeedWhenTheRequestGivesNone) {
  const auto twenty = [](const Json& request) { return testing::replay_answer(request, 1, states_of(20)); };
  const std::vector<Case> cases = {
      {"untouched", [](Json&, Json&) {}, {}},
      {"twenty asked", [](Json& request, Json&) { request["seeds"] = 20; }, {}},
      {"no final line feed", lines_to([](std::string l) { return l.substr(0, l.size() - 1); }), {kLinesRule}},
      {"an empty last line", lines_to([](std::string l) { return l + "\n"; }), {kLinesRule}},
      {"two blanks between fields", lines_to([](std::string l) { return l.replace(l.find(" "), 1, "  "); }), {kLinesRule}},
      {"a digest in capitals", lines_to([](std::string l) {
         l[l.find(' ') + 1] = 'A';
         return l;
       }),
       {kLinesRule}},
      {"a fifth verdict", lines_to([](std::string l) {
         const std::size_t at = l.find(" solved ");
         return l.replace(at + 1, 6, "passed");
       }),
       {kLinesRule}},
      {"a state of another length", lines_to([](std::string l) { return l.replace(l.find("+++"), 3, "++"); }),
       {kLinesRule}},
      {"a line short",
       [](Json&, Json& result) {
         std::string l = result["lines"];
         l.erase(l.rfind('\n', l.size() - 2) + 1);
         result["lines"] = l;
         result["seeds"] = 19;
       },
       {kSeedsRule, kLinesRule}},
      {"seeds as text", [](Json& request, Json&) { request["seeds"] = "20"; },
       {"rule 3: the request's seeds are not from 1 to 100,000", kSeedsRule, kLinesRule}},
      {"another first seed", [](Json& request, Json&) { request["seed"] = 2; }, {kLinesRule}},
  };
  testing::expect_cases(cases, asking(testing::kSampling), twenty);
}

TEST(LandscapeReplayRule, SeedsWrapPastTheLargest) {
  const Json request = Json{{"program", testing::kSampling}, {"seed", "18446744073709551615"}, {"seeds", 2}};
  const Json answer = testing::replay_answer(request, UINT64_MAX, states_of(2));
  ASSERT_EQ(answer["lines"].get<std::string>().find("\n0 "), answer["lines"].get<std::string>().find('\n'));
  EXPECT_EQ(answer_problems(request, answer), Messages{});
}

TEST(LandscapeReplayRule, EachLinesDigestIsOverItsStateAndEnergy) {
  const auto twenty = [](const Json& request) { return testing::replay_answer(request, 1, states_of(20)); };
  const std::vector<Case> cases = {
      {"one energy changed", lines_to([](std::string l) {
         const std::size_t second = l.find("\n") + 1;
         return l.replace(l.find(" -2 ", second) + 2, 1, "3");
       }),
       {kLineDigestRule}},
      {"a state changed with its energy", lines_to([](std::string l) { return l.replace(l.find("+++ -2"), 6, "--- -2"); }),
       {kLineDigestRule}},
      {"a digest of another seed", lines_to([](std::string l) { return "2" + l.substr(1); }), {kLinesRule}},
      {"run at another temperature", [](Json& request, Json&) { request["temperature"] = 1; }, {kLineDigestRule}},
  };
  testing::expect_cases(cases, asking(testing::kSampling), twenty);
}

const std::string kNotObjectsRule = "rule 12: the rows are not a non-empty list of objects";
const std::string kRowRule = "rule 12: a row names a kernel, a parity or a mode the member does not state";
const std::string kPlansRule = "rule 12: the rows are not the ones the request's plans give, in their order";

std::function<void(Json&, Json&)> rows_to(std::function<void(Json&)> change) {
  return [change](Json&, Json& result) { change(result["rows"]); };
}

TEST(LandscapeRowRule, ASweepsRowsAreItsPlansInOrder) {
  const std::vector<Case> cases = {
      {"untouched", [](Json&, Json&) {}, {}},
      {"a row removed", rows_to([](Json& rows) { rows.erase(1); }), {kPlansRule}},
      {"rows reordered", rows_to([](Json& rows) { std::swap(rows[0], rows[1]); }), {kPlansRule}},
      {"runs changed", rows_to([](Json& rows) { rows[1]["runs"] = 2; }), {kPlansRule}},
      {"a temperature changed", rows_to([](Json& rows) { rows[1]["temperature"] = 0.25; }), {kPlansRule}},
      {"a quench on the settle kernel", rows_to([](Json& rows) { rows[0]["mode"] = "quench"; }),
       {kRowRule, kPlansRule}},
      {"a parity the member does not state", rows_to([](Json& rows) { rows[1]["parity"] = "bit-exact"; }),
       {kRowRule}},
      {"no rows", rows_to([](Json& rows) { rows = Json::array(); }), {kNotObjectsRule, kRowRule}},
      {"a row that is no object", rows_to([](Json& rows) { rows[1] = 1; }), {kNotObjectsRule, kRowRule}},
      {"the temperatures the program gives", [](Json& request, Json&) { request.erase("temperatures"); },
       {kPlansRule}},
      {"more seeds", [](Json& request, Json&) { request["seeds"] = 4; }, {kPlansRule}},
  };
  testing::expect_cases(cases, testing::sweep_request, [](const Json&) { return testing::sweep_answer(); });
}

TEST(LandscapeRowRule, AComparisonsRowsAndTarget) {
  const std::vector<Case> cases = {
      {"untouched", [](Json&, Json&) {}, {}},
      {"a negative target", answer_with("target", -3), {}},
      {"half a target", answer_with("target", 2.5), {"rule 12: the comparison's target is not a whole number"}},
      {"a classical row with a parity", rows_to([](Json& rows) { rows[3]["parity"] = "reference"; }), {kRowRule}},
      {"an emulator row without one", rows_to([](Json& rows) { rows[1]["parity"] = nullptr; }), {kRowRule}},
      {"solvers reordered", rows_to([](Json& rows) { std::swap(rows[2], rows[3]); }), {kPlansRule}},
      {"a row removed", rows_to([](Json& rows) { rows.erase(4); }), {kPlansRule}},
      {"fewer runs", rows_to([](Json& rows) { rows[4]["runs"] = 2; }), {kPlansRule}},
      {"asked at 0.5", [](Json& request, Json&) { request["temperature"] = "0.5"; }, {kPlansRule}},
      {"asked at 0", [](Json& request, Json&) { request["temperature"] = 0; }, {}},
  };
  testing::expect_cases(cases, testing::compare_request, [](const Json&) { return testing::compare_answer(); });
}

}  // namespace
}  // namespace kiv_zuverur::engine::landscape
