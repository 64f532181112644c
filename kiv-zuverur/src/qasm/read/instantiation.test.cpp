/*
 * Checks the exact text a template gives at its inputs, and the message of each kind of refusal,
 * with a line number where the fault has a place.
 */
#include "qasm/read/instantiation.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::qasm {
namespace {

std::string text_of(std::string_view src, const unroll::Inputs& inputs) {
  auto r = instantiate(src, inputs);
  return r.ok() ? *r : "refused: " + r.error().message;
}

TEST(Instantiation, WritesTheTemplateAtItsInputs) {
  const std::string src = "input int n;\nqubit[n] q;\nfor int i in [0:n-1] { h q[i]; }\n";
  // Ranges include both ends: n = 3 makes [0:n-1] run i = 0, 1, 2, and the input declaration
  // itself leaves no text.
  EXPECT_EQ(text_of(src, {{"n", 3}}), "qubit[3] q;\nh q[0];\nh q[1];\nh q[2];\n");
  EXPECT_EQ(text_of(src, {{"n", 3}}), text_of(src, {{"n", 3}}));
}

TEST(Instantiation, RefusalsAreDiagnosticTexts) {
  // [0:n] runs n + 1 times, one past the limit.
  EXPECT_EQ(text_of("input int n;\nfor int i in [0:n] { h q[i]; }", {{"n", 20'000'000}}),
            "refused: line 2: the loop runs 20000001 times, so the program unrolls past 20000000 statements "
            "[Q312]");
  EXPECT_EQ(text_of("h q;", {{"n", 1}}), "refused: the program declares no `input n` [Q114]");
  EXPECT_EQ(text_of("const int k = 1 / 0;", {}), "refused: line 1: division by zero [Q113]");
  // 2 ** 63 is one more than the largest signed 64-bit integer.
  EXPECT_EQ(text_of("const int k = 2 ** 63;", {}), "refused: line 1: an integer expression overflows [Q112]");
}

}  // namespace
}  // namespace kiv_zuverur::qasm
