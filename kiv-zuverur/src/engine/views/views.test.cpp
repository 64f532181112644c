/*
 * Checks both shapes of the drawing answer: a program exactly at the limits is drawn, and each way
 * of not drawing one gives a null layout with its reason. Programs are generated with chosen qubit
 * and gate counts, and member names are compared in order.
 */
#include "engine/views/views.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace kiv_zuverur::engine::views {
namespace {

using json::Json;

// Gates go round the wires by g % qubits, so with 64 qubits gate 64 is on q[0] again; qubits must
// not be zero.
std::string views_program(std::uint32_t qubits, std::size_t gates) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::size_t g = 0; g < gates; ++g) text += "x q[" + std::to_string(g % qubits) + "];\n";
  return text;
}

std::vector<std::string> views_members(const Json& answer) {
  std::vector<std::string> names;
  for (const auto& [name, value] : answer.items()) names.push_back(name);
  return names;
}

TEST(ViewsDrawing, DrawsUpToTheLimits) {
  const Json drawn = drawing(views_program(64, 4000));
  EXPECT_EQ(views_members(drawn), (std::vector<std::string>{"layout", "description"}));
  EXPECT_EQ(drawn["layout"]["qubits"], 64);
  EXPECT_TRUE(drawn["description"].get<std::string>().starts_with("A circuit on 64 qubits and 64 classical bits, 4000 gates"))
      << drawn["description"].get<std::string>().substr(0, 80);
}

// The two oversized programs each pass one limit by one, which shows that either alone is enough.
TEST(ViewsDrawing, RefusalsSayWhyWithANullLayout) {
  const std::string past = "past what a view draws (64 qubits, 4000 operations); draw_circuit gives it as text.";
  const std::vector<std::pair<std::optional<std::string>, std::string>> cases = {
      {std::nullopt, "the answer names no program to draw"},
      {views_program(65, 1), "Not drawn: 65 qubits and 1 operations, " + past},
      {views_program(1, 4001), "Not drawn: 1 qubits and 4001 operations, " + past},
  };
  for (const auto& [text, why] : cases) {
    const Json answer = drawing(text);
    EXPECT_EQ(views_members(answer), (std::vector<std::string>{"layout", "why"}));
    EXPECT_TRUE(answer["layout"].is_null());
    EXPECT_EQ(answer["why"], why);
  }
  // The missing semicolon makes the reader fail; its message must end in a six-character tag, "[Q"
  // then three characters and "]".
  const Json broken = drawing(std::string("OPENQASM 3.0;\nqubit q;\nh q\n"));
  EXPECT_EQ(views_members(broken), (std::vector<std::string>{"layout", "why"}));
  const std::string why = broken["why"].get<std::string>();
  EXPECT_TRUE(why.starts_with("Not drawn: line ")) << why;
  EXPECT_EQ(why.find('[', why.size() - 7), why.size() - 6) << why;
  EXPECT_TRUE(why.ends_with("]") && why[why.size() - 5] == 'Q') << why;
}

}  // namespace
}  // namespace kiv_zuverur::engine::views
