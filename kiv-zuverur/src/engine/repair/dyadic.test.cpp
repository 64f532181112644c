#include "engine/repair/dyadic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

namespace kiv_zuverur::engine::repair {
namespace {

const std::string kDyadicHeader = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";

TEST(RepairDyadic, AnAngleRoundedOntoTheGrid) {
  const struct {
    const char* name;
    std::string line;
    std::uint32_t bits;
    std::string rewritten;
  } cases[] = {
      {"0.1 to 8 bits", "rz(0.1) q[0];", 8,
       "rz(tau * 1 / 64) q[0]; // Q500: 0.1 rounded to 1/2^6 of a turn, 1.825e-3 radians from it"},
      {"a negative angle", "rz(-0.1) q[0];", 8,
       "rz(-tau * 1 / 64) q[0]; // Q500: -0.1 rounded to -1/2^6 of a turn, 1.825e-3 radians from it"},
      {"an angle that rounds to zero", "rx(0.001) q[1]; // small", 4,
       "rx(0) q[1]; // small // Q500: 0.001 rounded to 0/2^4 of a turn, 1.000e-3 radians from it"},
      {"a gate over a whole register", "  rz(0.3) q;", 6,
       "  rz(tau * 3 / 64) q; // Q500: 0.3 rounded to 3/2^6 of a turn, 5.476e-3 radians from it"},
  };
  for (const auto& c : cases) {
    const auto rounded = dyadic(kDyadicHeader + c.line + "\nh q[0];\n", c.bits);
    ASSERT_TRUE(std::holds_alternative<Rule>(rounded)) << c.name;
    const Rule& rule = std::get<Rule>(rounded);
    EXPECT_EQ(rule.text, kDyadicHeader + c.rewritten + "\nh q[0];\n") << c.name;
    EXPECT_EQ(rule.lines, std::set<std::size_t>{4}) << c.name;
  }
  const Rule rule = std::get<Rule>(dyadic(kDyadicHeader + "rz(0.1) q[0];\n", 8));
  EXPECT_EQ(rule.description,
            "each angle the bit-exact method refuses written as the nearest multiple of 2π/2^8, its rounding stated on "
            "its line");
  ASSERT_EQ(rule.note->at("rounded").size(), 1u);
  const auto& entry = rule.note->at("rounded")[0];
  EXPECT_EQ(entry["line"], 4);
  EXPECT_EQ(entry["angle"], 0.1);
  EXPECT_EQ(entry["rounded"], 6.283185307179586 / 64);
  EXPECT_EQ(entry["radians_off"], std::fabs(0.1 - 6.283185307179586 / 64));
}

TEST(RepairDyadic, SeveralLinesAreRewrittenAndNotedInOrder) {
  const std::string text = kDyadicHeader + "rz(0.1) q[0];\nh q[1];\nrx(0.2) q[1];\n";
  const Rule rule = std::get<Rule>(dyadic(text, 8));
  EXPECT_EQ(rule.lines, (std::set<std::size_t>{4, 6}));
  EXPECT_EQ(rule.note->at("rounded")[0]["line"], 4);
  EXPECT_EQ(rule.note->at("rounded")[1]["line"], 6);
  EXPECT_NE(rule.text.find("rx(tau * 1 / 32) q[1]; // Q500: 0.2 rounded to 1/2^5 of a turn"), std::string::npos)
      << rule.text;
}

TEST(RepairDyadic, WhatIsLeftToAPerson) {
  const struct {
    const char* name;
    std::string text;
    std::optional<std::uint32_t> bits;
    std::string reason;
  } cases[] = {
      {"no bits chosen", kDyadicHeader + "h q[0];\n\nrz(0.1) q[0];\nh q[0];\n\n\nrx(0.3) q[1];\n", std::nullopt,
       "the angles on line 6, 10 are not dyadic multiples of 2π, which the bit-exact method takes alone: run on a "
       "double-precision method (statevector), or choose dyadic_bits K to round each to the nearest multiple of "
       "2π/2^K, its rounding stated on its line"},
      {"two gates on one line", kDyadicHeader + "rz(0.1) q[0]; rz(0.2) q[1];\n", 8,
       "line 4's angle is not one parameter of one gate written on its line: round it by hand, or run on a "
       "double-precision method"},
      {"a gate of three parameters", kDyadicHeader + "u(0.1, 0.2, 0.3) q[0];\n", 8,
       "line 4's angle is not one parameter of one gate written on its line: round it by hand, or run on a "
       "double-precision method"},
      {"a half angle off the grid", kDyadicHeader + "crz(0.1000000015) q[0], q[1];\n", 32,
       "rounded to 32 bits, a gate on line 4 still halves its angle off the grid: choose dyadic_bits 31 or fewer"},
  };
  for (const auto& c : cases) {
    const auto rounded = dyadic(c.text, c.bits);
    ASSERT_TRUE(std::holds_alternative<PersonCase>(rounded))
        << c.name << " " << (rounded.index() == 2 ? std::get<Rule>(rounded).text : "");
    EXPECT_EQ(std::get<PersonCase>(rounded).reason, c.reason) << c.name;
  }
}

TEST(RepairDyadic, NothingToRound) {
  const std::string cases[] = {
      kDyadicHeader + "rz(pi/4) q[0];\n",
      "not a program",
      // Measured mid-way: the bit-exact method does not take it at all.
      kDyadicHeader + "bit[1] c;\nrz(0.1) q[0];\nc[0] = measure q[0];\nh q[0];\n",
  };
  for (const auto& text : cases) EXPECT_TRUE(std::holds_alternative<NothingToRound>(dyadic(text, 8))) << text;
}

}  // namespace
}  // namespace kiv_zuverur::engine::repair
