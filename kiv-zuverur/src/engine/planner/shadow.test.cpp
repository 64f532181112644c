#include "engine/planner/shadow.hpp"

#include <gtest/gtest.h>

#include "engine/planner/distance.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner::shadow_tests {
namespace {

TEST(ShadowSeed, FromTheRequestsSeed) {
  const std::vector<std::pair<const char*, std::uint64_t>> cases = {
      {R"({"seed":7})", 4294967303u},
      {R"({})", 4294967297u},
      {R"({"seed":null})", 4294967297u},
      {R"({"seed":9007199254740991})", 4294967295u},
      {R"({"seed":0})", 4294967296u},
      {R"({"seed":18446744073709551615})", 4294967295u},
      {R"({"seed":7.0})", 4294967303u},  // 7, however written
      {R"({"seed":7.5})", 4294967297u},
      {R"({"seed":-1})", 4294967297u},
      {R"({"seed":"7"})", 4294967297u},
      {R"([7])", 4294967297u},
  };
  for (const auto& [request, seed] : cases) EXPECT_EQ(shadow_seed(Json::parse(request)), seed) << request;
}

TEST(ShadowRequest, OnlyOfAProviderJob) {
  const char* bell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
  Json request = Json::object();
  request["qasm"] = bell;
  request["seed"] = 7;
  request["contract"] = Json::parse(R"({"providers":"allowed"})");
  EXPECT_EQ(json::dump(*shadow_request(request)),
            R"({"qasm":")" + std::string(bell) + R"(","shots":1024,"seed":4294967303})");
  request["shots"] = 100;
  request["provider"] = "braket";
  EXPECT_EQ((*shadow_request(request))["shots"], 100);
  for (const char* refused : {R"({"seed":7.5})", R"({"seed":-1})", R"({"shots":0})", R"({"method":"statevector"})",
                              R"({"observables":[]})"}) {
    Json changed = request;
    changed.update(Json::parse(refused));
    EXPECT_FALSE(shadow_request(changed).has_value()) << refused;
  }
  EXPECT_FALSE(shadow_request(Json::parse(R"({"shots":10})")).has_value());
}

Json bell_request() {
  Json request = Json::object();
  request["qasm"] = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";
  request["provider"] = "braket";
  request["shots"] = 100;
  return request;
}

TEST(ShadowPlan, TheStrongestMethodWithinTheBudget) {
  constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 30;
  const Json plan = shadow_plan(registry::builtins(), bell_request(), kJobBytes, nullptr, std::nullopt, std::nullopt);
  ASSERT_TRUE(plan["route"].is_string()) << json::dump(plan);
  // The strongest class claimed by a method that plans the job is chosen.
  EXPECT_EQ(plan["class"], "bit-exact") << json::dump(plan);
  EXPECT_EQ(plan["route"], "method:" + plan["request"]["method"].get<std::string>());
  EXPECT_EQ(json::dump(plan["request"]).substr(0, 8), R"({"qasm":)");
  EXPECT_EQ(plan["request"]["shots"], 100);
  EXPECT_EQ(plan["request"]["seed"], 4294967297u);
  EXPECT_EQ(plan["budget_seconds"], 300.0);
  EXPECT_TRUE(plan["price"].is_object());

  // A 60 s deadline with a provider stating 90 s leaves nothing.
  const Json late = shadow_plan(registry::builtins(), bell_request(), kJobBytes, nullptr, 60.0, 90.0);
  EXPECT_TRUE(late["route"].is_null());
  EXPECT_EQ(late["code"], "budget");
  EXPECT_EQ(late["why"], "a classical method could reach these counts, but not in the 0 s the contract leaves a shadow");
  ASSERT_TRUE(late["tried"].is_array());
  bool some_budget = false;
  for (const Json& entry : late["tried"]) {
    EXPECT_EQ(entry["route"].get<std::string>().rfind("method:", 0), 0u);
    some_budget = some_budget || entry["code"] == "budget";
    EXPECT_NE(entry["route"], "method:pulse");
  }
  EXPECT_TRUE(some_budget);

  Json unreadable = bell_request();
  unreadable["seed"] = 7.5;
  EXPECT_EQ(json::dump(shadow_plan(registry::builtins(), unreadable, kJobBytes, nullptr, std::nullopt, std::nullopt)),
            R"({"route":null,"code":"none","why":"the job does not read as a provider job"})");
}

TEST(Shadow, TheRunAndItsDistance) {
  constexpr std::uint64_t kJobBytes = std::uint64_t{1} << 30;
  Json statement = Json::object();
  statement["host"] = Json{{"job_bytes", kJobBytes}, {"providers", Json::array({"braket"})}};
  statement["shadow"] = shadow_plan(registry::builtins(), bell_request(), kJobBytes, nullptr, std::nullopt, std::nullopt);
  const Json provider = Json::parse(R"({"method":"provider","shots":100,"counts":{"00":52,"11":48},"omitted_shots":0})");

  const Json ran = shadow(statement, provider);
  ASSERT_EQ(ran["ran"], true) << json::dump(ran);
  EXPECT_EQ(ran["route"], statement["shadow"]["route"]);
  EXPECT_EQ(ran["request"], statement["shadow"]["request"]);
  EXPECT_EQ(ran["shots"], 100u);
  std::uint64_t total = 0;
  for (const auto& [outcome, count] : ran["counts"].items()) total += count.get<std::uint64_t>();
  EXPECT_EQ(total + ran["omitted_shots"].get<std::uint64_t>(), 100u);
  EXPECT_EQ(ran["distance"], *distance(provider["counts"], ran["counts"], 100));
  std::vector<std::string> members;
  for (auto it = ran.begin(); it != ran.end(); ++it) members.push_back(it.key());
  EXPECT_EQ(std::vector<std::string>(members.begin(), members.begin() + 9),
            (std::vector<std::string>{"ran", "route", "accuracy", "request", "shots", "counts", "distinct_outcomes",
                                      "omitted_shots", "distance"}));

  Json leaving_out = provider;
  leaving_out["omitted_shots"] = 3;
  EXPECT_EQ(json::dump(shadow(statement, leaving_out)["distance"]),
            R"({"computed":false,"why":"a list of counts leaves out shots, so the distance is not known from them"})");
  Json no_shots = provider;
  no_shots.erase("shots");
  EXPECT_EQ(json::dump(shadow(statement, no_shots)["distance"]),
            R"({"computed":false,"why":"the counts give no distance: no shots, or a list that is not of its form"})");

  Json broken = statement;
  broken["shadow"]["request"]["qasm"] = "OPENQASM 3.0; qubit q; h r;";
  const Json failed = shadow(broken, provider);
  EXPECT_EQ(failed["ran"], false);
  EXPECT_EQ(failed["code"], "failed");
  EXPECT_TRUE(failed["why"].is_string());

  Json unplanned = statement;
  unplanned["shadow"] = Json::parse(R"({"route":null,"code":"budget","why":"not in time","tried":[]})");
  EXPECT_EQ(json::dump(shadow(unplanned, provider)), R"({"ran":false,"code":"budget","why":"not in time"})");
}

TEST(ShadowBudget, WhatTheDeadlineLeaves) {
  EXPECT_EQ(shadow_budget(std::nullopt, std::nullopt), 300.0);
  EXPECT_EQ(shadow_budget(std::nullopt, 90.0), 300.0);
  EXPECT_EQ(shadow_budget(60.0, 90.0), 0.0);
  EXPECT_EQ(shadow_budget(60.0, 20.0), 40.0);
  EXPECT_EQ(shadow_budget(60.0, 60.0), 0.0);
  EXPECT_EQ(shadow_budget(60.0, std::nullopt), 60.0);
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner::shadow_tests
