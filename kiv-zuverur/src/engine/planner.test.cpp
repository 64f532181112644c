#include "engine/planner.hpp"

#include <gtest/gtest.h>

#include "engine/registry/mod.hpp"

namespace kiv_zuverur::engine::planner {
namespace {

std::string read_of(const char* contract) {
  Json request = Json::object();
  request["contract"] = Json::parse(contract);
  const auto read = Contract::read(request);
  if (!read.ok()) return read.error().message;
  return read->has_value() ? "contract" : "none";
}

TEST(ContractRead, WhatReadsAndWhatIsRefused) {
  EXPECT_EQ(Contract::read(Json::object())->has_value(), false);
  EXPECT_EQ(Contract::read(Json::parse("[]"))->has_value(), false);
  const std::string exactness_words =
      "contract: exactness is one of bit-exact, exact, single, bounded, estimate, heuristic, measured, simulated, any, "
      "not ";
  const std::string cost = "contract: max_cost is {\"amount\": \"0.50\", \"currency\": \"USD\"}, the amount in decimals "
                           "as a string, not ";
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"null", "none"},
      {"{}", "contract"},
      {"[]",
       "\"contract\" is an object: exactness, max_cost, deadline_seconds, max_joules and providers, each optional "
       "[J070]"},
      {R"({"budget":1})",
       "contract: \"budget\" is no member of a contract: it takes exactness, max_cost, deadline_seconds, max_joules "
       "and providers [J070]"},
      {R"({"exactness":"Exact"})", exactness_words + "\"Exact\" [J070]"},
      {R"({"exactness":"any"})", "contract"},
      {R"({"exactness":"measured"})", "contract"},
      {R"({"exactness":"simulated"})", "contract"},
      {R"({"exactness":null})", "contract"},
      {R"({"max_cost":{"amount":"0.50","currency":"USD"}})", "contract"},
      {R"({"max_cost":{"amount":"12","currency":"x"}})", "contract"},
      {R"({"max_cost":{"amount":0.5,"currency":"USD"}})", cost + R"({"amount":0.5,"currency":"USD"} [J070])"},
      {R"({"max_cost":{"amount":"1"}})", cost + R"({"amount":"1"} [J070])"},
      {R"({"max_cost":{"amount":"1","currency":""}})", cost + R"({"amount":"1","currency":""} [J070])"},
      {R"({"max_cost":{"amount":"1","currency":"U","x":1}})", cost + R"({"amount":"1","currency":"U","x":1} [J070])"},
      {R"({"max_cost":{"amount":".5","currency":"U"}})", cost + R"({"amount":".5","currency":"U"} [J070])"},
      {R"({"max_cost":{"amount":"5.","currency":"U"}})", cost + R"({"amount":"5.","currency":"U"} [J070])"},
      {R"({"max_cost":{"amount":"1.2.3","currency":"U"}})", cost + R"({"amount":"1.2.3","currency":"U"} [J070])"},
      {R"({"max_cost":{"amount":"1e3","currency":"U"}})", cost + R"({"amount":"1e3","currency":"U"} [J070])"},
      {R"({"deadline_seconds":0})", "contract: deadline_seconds is a number above zero, not 0 [J070]"},
      {R"({"deadline_seconds":-1})", "contract: deadline_seconds is a number above zero, not -1 [J070]"},
      {R"({"deadline_seconds":"5"})", "contract: deadline_seconds is a number above zero, not \"5\" [J070]"},
      {R"({"deadline_seconds":1e-300})", "contract"},
      {R"({"max_joules":0.001})", "contract"},
      {R"({"max_joules":0})", "contract: max_joules is a number above zero, not 0 [J070]"},
      {R"({"providers":"Allowed"})", "contract: providers is never or allowed, not \"Allowed\" [J070]"},
      {R"({"providers":null})", "contract"},
  };
  for (const auto& [contract, answer] : cases) EXPECT_EQ(read_of(contract), answer) << contract;
  const std::string digits64(64, '7');
  EXPECT_EQ(read_of((R"({"max_cost":{"amount":")" + digits64 + R"(","currency":"U"}})").c_str()), "contract");
  EXPECT_NE(read_of((R"({"max_cost":{"amount":")" + digits64 + R"(7","currency":"U"}})").c_str()), "contract");

  Json request = Json::parse(R"({"contract":{"exactness":"bounded","max_cost":{"amount":"0.50","currency":"USD"},
      "deadline_seconds":2,"providers":"allowed"}})");
  const auto read = Contract::read(request);
  ASSERT_TRUE(read.ok() && read->has_value());
  const Contract& c = **read;
  EXPECT_EQ(c.exactness, "bounded");
  EXPECT_EQ(c.max_cost, (Contract::Cost{"0.50", "USD"}));
  EXPECT_EQ(c.deadline_seconds, 2.0);
  EXPECT_FALSE(c.max_joules.has_value());
  EXPECT_EQ(c.providers, Contract::Providers::Allowed);
}

TEST(ContractRead, MeetsStrengthAndDeadline) {
  EXPECT_FALSE(meets("bounded", "single"));
  EXPECT_FALSE(meets("estimate", "single"));
  EXPECT_TRUE(meets("heuristic", "single"));
  EXPECT_TRUE(meets("any", "measured"));
  EXPECT_TRUE(meets("any", "whatever"));
  EXPECT_TRUE(meets("estimate", "bounded"));
  EXPECT_FALSE(meets("exact", "single"));
  EXPECT_FALSE(meets("measured", "exact"));
  EXPECT_TRUE(meets("simulated", "simulated"));
  EXPECT_FALSE(meets("nonsense", "bit-exact"));
  EXPECT_EQ(strength("bit-exact"), 0u);
  EXPECT_EQ(strength("heuristic"), 5u);
  EXPECT_EQ(strength("measured"), 6u);
  EXPECT_EQ(deadline_ms(Json::parse(R"({"contract":{"deadline_seconds":0.5}})")), 500.0);
  EXPECT_FALSE(deadline_ms(Json::parse(R"({"contract":{"deadline_seconds":-1}})")).has_value());
  EXPECT_FALSE(deadline_ms(Json::parse(R"({"contract":{}})")).has_value());
}

TEST(Decide, ReadsTheContractThenRefusesWithoutAPlanner) {
  const registry::Registry& r = registry::builtins();
  EXPECT_EQ(decide(r, Json::parse(R"({"contract":7})"), PlanningHost{}).error().message.substr(0, 22),
            "\"contract\" is an objec");
  EXPECT_EQ(decide(r, Json::object(), PlanningHost{}).error().message,
            "internal: a job with no contract was brought to the planner");
  const std::string refused = decide(r, Json::parse(R"({"contract":{}})"), PlanningHost{}).error().message;
  EXPECT_EQ(refused.substr(refused.size() - 6), "[J073]");
}

}  // namespace
}  // namespace kiv_zuverur::engine::planner
