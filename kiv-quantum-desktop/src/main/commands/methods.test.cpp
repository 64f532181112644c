#include "main/commands/methods.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/catalog/registry.hpp"
#include "json.hpp"
#include "main/commands/call.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;
namespace registry = kiv_zuverur::engine::registry;

TEST(Methods, ListsEveryRegisteredMethodInOrderUnderTheStatesBudget) {
  const Velmora state = testing::test_state();
  const auto answer = testing::answer_of(state, "methods", "{}");
  ASSERT_TRUE(answer);
  const Json listed = kiv_zuverur::json::parse(*answer).value();
  ASSERT_EQ(listed.size(), 1u);
  const auto& entries = registry::builtins().methods;
  ASSERT_EQ(listed["methods"].size(), entries.size());
  bool unavailable_listed = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(listed["methods"][i], entries[i].method()->describe(state.job_bytes)) << i;
    unavailable_listed |= listed["methods"][i].value("available", true) == false;
  }
  EXPECT_TRUE(unavailable_listed) << "the methods that are not available are listed too";
}

TEST(Methods, TheBudgetDecidesHowFarAMethodReaches) {
  const auto reach = [](std::uint64_t bytes) {
    const Json listed = kiv_zuverur::json::parse(methods(bytes)).value();
    for (const Json& method : listed["methods"]) {
      if (method["method"] == "statevector") return method["max_qubits"].get<std::int64_t>();
    }
    return std::int64_t{-1};
  };
  EXPECT_GT(reach(64ull << 30), reach(1ull << 30));
  EXPECT_GE(reach(1ull << 30), 0);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
