#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/planner/planner.hpp"
#include "engine/planner/planner.test.hpp"
#include "engine/planner/decide.hpp"
#include "engine/planner/shadow.hpp"
#include "engine/catalog/registry.hpp"

namespace kiv_zuverur::engine::planner {
namespace {

using Codes = std::vector<std::string>;

constexpr std::uint64_t kHostBytes = std::uint64_t{16} << 30;
using testing::with_changed;

// A result of the route the planner chose for `request`, as the runner and
// the application leave it: the chosen method ran and gave its route's
// class, and the statement is completed and finished.
Json local_result(const Json& request) {
  const Choice choice = decide(registry::builtins(), request, PlanningHost{{}, kHostBytes}).value();
  const std::string route = choice.statement["choice"].get<std::string>();
  Json result = Json::object();
  result["method"] = route.substr(std::string_view("method:").size());
  result["accuracy"] = Json{{"class", named_class(choice.statement["routes"], route).value()}};
  result["elapsed_ms"] = 3;
  EXPECT_TRUE(complete(result, choice.statement).ok());
  finish(request, result, false, 0);
  return result;
}

// A provider's Bell pair counts with the shadow run made on this computer,
// as the provider job's sealing leaves them.
Json provider_result(const Json& request) {
  const Choice choice = decide(registry::builtins(), request, PlanningHost{{testing::simulator_quote("braket")}, kHostBytes}).value();
  Json result = Json::parse(R"({"schema":"kiv.zuverur.job-result/1","method":"provider",
      "provider":{"name":"braket","device":"sv1","provenance":"simulator:sv1"},"accuracy":{"class":"simulated"},
      "shots":100,"counts":{"00":52,"11":48},"omitted_shots":0,"cost":{"free":true},
      "counts_source":"provider","execution":{}})");
  result["shadow"] = shadow(choice.statement, result);
  EXPECT_TRUE(complete(result, choice.statement).ok());
  finish(request, result, false, 0);
  return result;
}

// The index of a route in the statement of `result`.
std::size_t route_index(const Json& result, std::string_view route) {
  const Json& routes = result["planner"]["routes"];
  for (std::size_t i = 0; i < routes.size(); ++i) {
    if (routes[i]["route"] == route) return i;
  }
  ADD_FAILURE() << "no route " << route;
  return 0;
}

TEST(PlannerCheck, WithoutAContractNothingMayClaimAPlan) {
  const Json request = Json::parse(R"({"qasm":"h q;"})");
  struct Case {
    const char* result;
    Codes codes;
  };
  const Case cases[] = {
      {R"({"method":"exact"})", {}},
      {R"({"planner":null})", {"planner_form"}},
      {R"({"stopped":1,"shadow":{},"planner":{}})", {"planner_form", "shadow", "stopped"}},
  };
  for (const Case& c : cases) EXPECT_EQ(check(request, Json::parse(c.result)), c.codes) << c.result;
}

TEST(PlannerCheck, UnderAContract) {
  // A contract that does not read says so alone.
  EXPECT_EQ(check(Json::parse(R"({"contract":{"exactness":"perfect"}})"), Json::parse(R"({"planner":{}})")),
            Codes{"contract_form"});
  EXPECT_EQ(check(Json::parse(R"({"contract":{}})"), Json::parse(R"({"stopped":1,"shadow":{}})")),
            Codes{"planner_form"});
}

TEST(PlannerCheck, WhatThePlannerWritesHolds) {
  for (const char* members : {
           R"({"contract":{"exactness":"exact"}})",
           R"({"contract":{"exactness":"single","deadline_seconds":60}})",
           R"({"contract":{"max_cost":{"amount":"1","currency":"USD"}}})",
           R"({"contract":{}})",
           R"({"method":"statevector","contract":{}})",
           R"({"fabric":"cpu","contract":{"exactness":"estimate"}})",
           R"({"shots":0,"observables":["Z0 Z1"],"contract":{}})",
           R"({"noise":{"depolarizing_1q":0.01},"contract":{}})",
           R"({"target":"synthetic-line-5","contract":{}})",
       }) {
    const Json request = testing::bell_counts_with(members);
    EXPECT_EQ(check(request, local_result(request)), Codes{}) << members;
  }
  const Json request = testing::bell_counts_with(R"({"provider":"braket","contract":{"providers":"allowed"}})");
  const Json result = provider_result(request);
  ASSERT_EQ(result["shadow"]["ran"], true) << result["shadow"].dump();
  EXPECT_EQ(check(request, result), Codes{});
  // A provider job whose shadow request does not read here: no form tells
  // the local routes their class, and each claims the one its request
  // decides (the stabilizer methods' "exact", not their declared range).
  for (const char* members : {
           R"({"provider":"braket","contract":{"providers":"allowed"},"qasm":"OPENQASM 3.0; qubit q; frob q;"})",
           R"({"provider":"braket","contract":{"providers":"allowed"},"shots":2000000})",
       }) {
    const Json unread = testing::bell_counts_with(members);
    const Json answered = provider_result(unread);
    ASSERT_EQ(answered["shadow"]["ran"], false) << members;
    EXPECT_EQ(check(unread, answered), Codes{}) << members;
  }
}

TEST(PlannerCheck, EachFaultHasItsCode) {
  const Json request = testing::bell_counts_with(R"({"contract":{"exactness":"exact","deadline_seconds":1.5}})");
  const Json result = local_result(request);
  const std::string single = "/planner/routes/" + std::to_string(route_index(result, "method:statevector_single"));
  const std::string plain = "/planner/routes/" + std::to_string(route_index(result, "method:statevector"));
  struct Case {
    std::string pointer, value;
    Codes codes;
  };
  const Case cases[] = {
      {"/planner/format", R"("kiv.zuverur.planner/2")", {"planner_form"}},
      {"/planner/question", R"("Counts")", {"planner_form"}},
      {"/planner/question", R"("amplitudes")", {"planner_form"}},
      {plain + "/rejected", "null", {"planner_form"}},
      // A route that says it depends on nothing of its host also changes
      // what the stability record rests on.
      {single + "/host_dependent", "false", {"planner_route", "planner_stable"}},
      {plain + "/host_dependent", "true", {"planner_route", "planner_stable"}},
      {plain + "/outcome", R"("chosen")", {"planner_route"}},
      {plain + "/class", R"("heuristic")", {"planner_route", "planner_stable"}},
      {"/planner/stable/digest", R"("00")", {"planner_stable"}},
      // Another method ran, and its class is not the one it declares.
      {"/method", R"("exact")", {"planner_choice", "contract_class"}},
      {"/accuracy/class", R"("single")", {"contract_class"}},
      {"/elapsed_ms", "1501", {"planner_kept"}},
      {"/planner/kept/deadline/kept", "false", {"planner_kept"}},
      {"/shadow", "{}", {"shadow"}},
      // A stopped result is held to the stop's rules, not its class.
      {"/stopped", R"({"at":"max_joules","joules":1,"max_joules":1,"elapsed_ms":3,"read":"x"})", {"stopped"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(request, with_changed(result, c.pointer, c.value)), c.codes) << c.pointer << " = " << c.value;
  }
  // A deadline of 1.5 s kept at 1500 ms, and not at 1501.
  Json on_time = with_changed(result, "/elapsed_ms", "1500");
  finish(request, on_time, false, 0);
  EXPECT_EQ(on_time["planner"]["kept"]["deadline"]["kept"], true);
  EXPECT_EQ(check(request, on_time), Codes{});
  Json late = with_changed(result, "/elapsed_ms", "1501");
  finish(request, late, false, 0);
  EXPECT_EQ(late["planner"]["kept"]["deadline"]["kept"], false);
  EXPECT_EQ(check(request, late), Codes{});
}

TEST(PlannerCheck, EarlyAnswersStopTheSteps) {
  const Json request = testing::bell_counts_with(R"({"contract":{}})");
  const Json result = local_result(request);
  // A named provider the contract does not allow, and a host listing a
  // provider no route names.
  Json asked = request;
  asked["provider"] = "braket";
  EXPECT_EQ(check(asked, with_changed(result, "/planner/host/providers", R"(["ghost"])")),
            (Codes{"contract_provider", "planner_form"}));
  // A statement without "planner", even with a stop and a shadow.
  EXPECT_EQ(check(request, with_changed(with_changed(result, "/planner", ""), "/shadow", "{}")), Codes{"planner_form"});
}

TEST(PlannerCheck, AProviderChoiceAndItsShadow) {
  const Json request = testing::bell_counts_with(R"({"provider":"braket","contract":{"providers":"allowed"}})");
  const Json result = provider_result(request);
  struct Case {
    std::string pointer, value;
    Codes codes;
  };
  const Case cases[] = {
      {"/shadow", "", {"shadow"}},
      {"/planner/shadow", "", {"shadow"}},
      {"/execution", "", {"contract_form"}},
      {"/counts_source", "", {"contract_form"}},
      {"/provider/device", R"("sv2")", {"planner_choice"}},
      {"/cost/estimate", R"({"amount":"1"})", {"planner_choice"}},
      {"/shadow/counts", R"({"0a":52,"11":48})", {"shadow"}},
      {"/shadow/counts", R"({"00":100,"11":0})", {"shadow"}},
      {"/shadow/distance/total_variation", "0.5", {"shadow"}},
      {"/shadow/request/seed", "7", {"shadow"}},
      {"/planner/shadow/budget_seconds", "60", {"shadow"}},
      {"/shadow/ran", "false", {"shadow"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check(request, with_changed(result, c.pointer, c.value)), c.codes) << c.pointer << " = " << c.value;
  }
  // A run that did not go after a planned route says it failed.
  const Json failed = with_changed(result, "/shadow", R"({"ran":false,"code":"failed","why":"out of memory"})");
  EXPECT_EQ(check(request, failed), Codes{});
}

TEST(PlannerStatement, SummarisesTheStatementAndTheResult) {
  EXPECT_FALSE(statement(Json::parse(R"({"method":"exact"})")).has_value());
  EXPECT_FALSE(statement(Json::parse("[]")).has_value());
  const auto with_shadow = statement(Json::parse(
      R"({"accuracy":{"class":"measured"},"shadow":{"ran":true,"distance":{"total_variation":0.25}},
          "planner":{"choice":"provider:x","wanted":"measured","stable":{"choice":"provider:x"},"kept":[]}})"));
  EXPECT_EQ(*with_shadow, Json::parse(R"({"choice":"provider:x","wanted":"measured","class":"measured",
      "stable_choice":"provider:x","kept":[],"shadow_ran":true,"shadow_total_variation":0.25})"));
  EXPECT_EQ(*statement(Json::parse(R"({"planner":5})")),
            Json::parse(R"({"choice":null,"wanted":null,"class":null,"stable_choice":null,"kept":null,
                            "shadow_ran":null,"shadow_total_variation":null})"));
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
