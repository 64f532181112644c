#include "engine/planner_shadow.hpp"

#include <gtest/gtest.h>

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
      {R"({"seed":7.0})", 4294967297u},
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
  for (const char* refused : {R"({"seed":7.0})", R"({"seed":-1})", R"({"shots":0})", R"({"method":"statevector"})",
                              R"({"observables":[]})"}) {
    Json changed = request;
    changed.update(Json::parse(refused));
    EXPECT_FALSE(shadow_request(changed).has_value()) << refused;
  }
  EXPECT_FALSE(shadow_request(Json::parse(R"({"shots":10})")).has_value());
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
