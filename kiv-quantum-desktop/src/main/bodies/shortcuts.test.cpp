/*
 * Checks the two shapes of the shortcuts answer: a short refusal and a full report.
 */
#include "main/bodies/shortcuts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/sets/sealed.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

TEST(ShortcutsCommand, AProgramThatDoesNotReadIsAnsweredOkFalseWithTheMessage) {
  // The final `h q` has no semicolon, so the program does not read.
  const auto answer = kiv_zuverur::engine::testing::doc(shortcuts("OPENQASM 3.0; qubit q; h q", false));
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer.begin().key(), "ok");
  EXPECT_EQ(answer["ok"], false);
  ASSERT_TRUE(answer["error"].is_string());
  EXPECT_FALSE(answer["error"].get<std::string>().empty());
}

TEST(ShortcutsCommand, AProgramThatReadsIsAnsweredWithTheWholeReport) {
  const auto answer =
      kiv_zuverur::engine::testing::doc(shortcuts("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n", true));
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["thorough"], true);
  EXPECT_EQ(answer["routes"].size(), 6u);
  // The program holds just h and cx, both Clifford gates, which a stabilizer simulation handles
  // cheaply.
  EXPECT_EQ(answer["cheapest"]["counts"]["route"], "stabilizer");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
