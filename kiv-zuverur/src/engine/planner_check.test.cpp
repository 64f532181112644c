#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/planner.hpp"

namespace kiv_zuverur::engine::planner {
namespace {

using Codes = std::vector<std::string>;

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
