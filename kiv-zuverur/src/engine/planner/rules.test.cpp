#include "engine/planner/rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kiv_zuverur::engine::planner {
namespace {

Contract contract_for_rules(const char* text) {
  return *Contract::read(Json{{"contract", Json::parse(text)}}).value();
}

bool kept_stated(const char* contract, const char* statement_kept, const char* result) {
  Json statement = Json::object();
  statement["kept"] = Json::parse(statement_kept);
  return kept_holds(contract_for_rules(contract), statement, Json::parse(result));
}

TEST(KeptHolds, EachLimitStatesWhatTheRunUsed) {
  struct Case {
    const char* contract;
    const char* kept;
    const char* result;
    bool holds;
  };
  const char* deadline = R"({"deadline_seconds":1.5})";
  const char* joules = R"({"max_joules":1.5})";
  const char* cost = R"({"max_cost":{"amount":"0.1","currency":"USD"}})";
  const Case cases[] = {
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":1500,"kept":true}})", R"({"elapsed_ms":1500})", true},
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":1500,"kept":false}})", R"({"elapsed_ms":1500})", false},
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":1501,"kept":false}})", R"({"elapsed_ms":1501})", true},
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":1501,"kept":true}})", R"({"elapsed_ms":1501})", false},
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":null,"kept":null}})", "{}", true},
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":null}})", "{}", false},
      {deadline,
       R"({"deadline":{"seconds":1.5,"elapsed_ms":1,"kept":true},"cost":{"max_cost":{"amount":"1","currency":"USD"},"charged":null,"kept":true}})",
       R"({"elapsed_ms":1})", false},
      // A local run's own time must be the one stated; a provider's is its own.
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":1100,"kept":true}})", R"({"elapsed_ms":1200})", false},
      {deadline, R"({"deadline":{"seconds":1.5,"elapsed_ms":1100,"kept":true}})",
       R"({"elapsed_ms":1200,"method":"provider"})", true},
      // A stop at the ceiling did not keep it, whatever the meter said.
      {joules, R"({"energy":{"max_joules":1.5,"joules":2.0,"kept":false}})", R"({"stopped":{"joules":2}})", true},
      {joules, R"({"energy":{"max_joules":1.5,"joules":2.0,"kept":true}})", R"({"stopped":{"joules":2}})", false},
      {joules, R"({"energy":{"max_joules":1.5,"joules":1.5,"kept":true}})", R"({"energy":{"joules_micro":1500000}})",
       true},
      {joules, R"({"energy":{"max_joules":1.5,"joules":1.500001,"kept":false}})",
       R"({"energy":{"joules_micro":1500001}})", true},
      {joules, R"({"energy":{"max_joules":1.5,"joules":null,"kept":null}})", "{}", true},
      {joules, R"({"energy":{"max_joules":1.5,"joules":0,"kept":null}})", "{}", false},
      {cost, R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD"},"charged":null,"kept":true}})",
       R"({"cost":{"free":true}})", true},
      {cost, R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD"},"charged":null,"kept":true}})", "{}", true},
      {cost, R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD"},"charged":null,"kept":true}})",
       R"({"cost":{"free":false}})", false},
      {cost,
       R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD"},"charged":{"amount":"1e2","currency":"USD"},"kept":null}})",
       R"({"cost":{"charged":{"amount":"1e2","currency":"USD"}}})", true},
      {cost,
       R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD"},"charged":{"currency":"USD","amount":"0.10"},"kept":true}})",
       R"({"cost":{"charged":{"amount":"0.10","currency":"USD"}}})", true},
      {cost,
       R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD"},"charged":{"amount":"0.10","currency":"EUR"},"kept":null}})",
       R"({"cost":{"charged":{"amount":"0.10","currency":"EUR"}}})", true},
      {cost,
       R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD"},"charged":{"amount":"0.11","currency":"USD"},"kept":true}})",
       R"({"cost":{"charged":{"amount":"0.11","currency":"USD"}}})", false},
      {cost,
       R"({"cost":{"max_cost":{"amount":"0.1","currency":"USD","unit":"job"},"charged":null,"kept":true}})", "{}",
       false},
      {R"({"exactness":"exact"})", "{}", "{}", true},
  };
  for (const Case& c : cases) EXPECT_EQ(kept_stated(c.contract, c.kept, c.result), c.holds) << c.contract << " " << c.kept;
}

TEST(StoppedHolds, AStopNeedsTheCeilingReachedAndNothingBeyondIt) {
  const Contract contract = contract_for_rules(R"({"max_joules":1.5})");
  const Json stopped = Json::parse(R"({"method":"statevector","accuracy":{"class":"none"},"elapsed_ms":40,
      "energy":{"joules_micro":1600000},
      "stopped":{"at":"max_joules","joules":1.6,"max_joules":1.5,"elapsed_ms":40,"read":"rapl"}})");
  EXPECT_TRUE(stopped_holds(contract, stopped));
  EXPECT_FALSE(stopped_holds(contract_for_rules(R"({"deadline_seconds":1})"), stopped));
  struct Case {
    const char* pointer;
    const char* value;
  };
  const Case breaks[] = {
      {"/stopped/joules", "1.2"},            // stopped before the ceiling
      {"/counts", R"({"00":1})"},             // a stopped run gives no counts
      {"/accuracy/class", R"("exact")"},
      {"/method", R"("provider")"},
      {"/elapsed_ms", "41"},
      {"/energy/joules_micro", "1598999"},   // the meter read less than the stop says
      {"/stopped/extra", "1"},
  };
  for (const Case& c : breaks) {
    Json changed = stopped;
    changed[Json::json_pointer(c.pointer)] = Json::parse(c.value);
    EXPECT_FALSE(stopped_holds(contract, changed)) << c.pointer;
  }
}

TEST(OutcomesHold, BitStringsOfTheProvidersLength) {
  const Json provider_counts = Json::parse(R"({"00":3,"11":1})");
  struct Case {
    const char* shadow;
    bool holds;
  };
  const Case cases[] = {
      {R"({"counts":{"00":2,"11":2},"distinct_outcomes":2})", true},
      {R"({"counts":{"00":2,"11":2},"distinct_outcomes":3})", false},
      {R"({"counts":{"0a":4},"distinct_outcomes":1})", false},
      {R"({"counts":{"00":2,"1":2},"distinct_outcomes":2})", false},
      {R"({"counts":[],"distinct_outcomes":0})", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcomes_hold(Json::parse(c.shadow), Json(0), provider_counts), c.holds) << c.shadow;
  }
  // With shots left out, the distinct outcomes are not counted from the list.
  EXPECT_TRUE(outcomes_hold(Json::parse(R"({"counts":{"00":2},"distinct_outcomes":3})"), Json(5), provider_counts));
  // Without the provider's counts, the shadow's own first outcome sets the length.
  EXPECT_FALSE(outcomes_hold(Json::parse(R"({"counts":{"000":2,"11":1},"distinct_outcomes":2})"), Json(0),
                             Json::object()));
}

TEST(KeptIsAndHasExactly, TheSmallRules) {
  const Json t = true;
  const Json null_value;
  EXPECT_TRUE(kept_is(nullptr, std::nullopt));
  EXPECT_TRUE(kept_is(&null_value, std::nullopt));
  EXPECT_FALSE(kept_is(&t, std::nullopt));
  EXPECT_TRUE(kept_is(&t, true));
  EXPECT_FALSE(kept_is(&t, false));
  EXPECT_FALSE(kept_is(nullptr, false));
  EXPECT_TRUE(has_exactly(Json::parse(R"({"a":null,"b":1})"), {"b", "a"}));
  EXPECT_FALSE(has_exactly(Json::parse(R"({"a":1,"b":1,"c":1})"), {"a", "b"}));
  EXPECT_FALSE(has_exactly(Json::parse(R"({"a":1,"c":1})"), {"a", "b"}));
  EXPECT_FALSE(has_exactly(Json::parse(R"(["a","b"])"), {"a", "b"}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
