/*
 * Checks the token helpers on small sources whose positions and token counts can be worked out by
 * hand.
 */
#include "qasm/pulse/pulse_tokens.hpp"

#include <gtest/gtest.h>

#include "qasm/read/ast.hpp"

namespace kiv_zuverur::qasm::pulse {
namespace {

TEST(PulseTokens, PhysicalQubitNames) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> qubit;
  };
  // The digit limit is tried from both sides, six digits read and seven refused, and leading zeros
  // do not change the number.
  const Case cases[] = {{"$0", 0u},          {"$12", 12u},          {"$007", 7u},         {"$999999", 999999u},
                        {"$", std::nullopt}, {"$1234567", std::nullopt}, {"$-1", std::nullopt},
                        {"$1a", std::nullopt}, {"q0", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(is_physical(c.text), c.qubit) << c.text;
}

TEST(PulseTokens, TokensKeepTheirPlaceInTheWholeSource) {
  const std::string source = "OPENQASM 3;\ncal    { x;\n\n\n  y; }";
  // The stretch starts at the brace, after one newline and seven characters of its line, so
  // first-line tokens move by one line and seven columns.
  const std::size_t from = source.find('{');
  auto tokens = tokens_at(source, from, source.size());
  ASSERT_TRUE(tokens.ok()) << tokens.error().to_string();
  ASSERT_GE(tokens->size(), 5u);
  EXPECT_EQ((*tokens)[0].line, 2u);
  EXPECT_EQ((*tokens)[0].column, 8u);
  EXPECT_EQ((*tokens)[0].start, from);
  EXPECT_EQ((*tokens)[1].column, 10u);  // `x` on the first line keeps its column
  EXPECT_EQ((*tokens)[3].line, 5u);     // `y` three lines further
  // Not on the stretch's first line, so the column stays 3 and is not moved by seven.
  EXPECT_EQ((*tokens)[3].column, 3u);
}

TEST(PulseTokens, FullStopIsRefusedAsFrameAttribute) {
  const std::string source = "cal {\n  float p = f.phase;\n}";
  auto tokens = tokens_at(source, 3, source.size());
  ASSERT_FALSE(tokens.ok());
  EXPECT_EQ(tokens.error().code(), "Q455");
  EXPECT_EQ(tokens.error().location(), (diag::Location{2, 14, 1}));
  EXPECT_NE(tokens.error().message().find("`f.phase`"), std::string::npos);
}

TEST(PulseTokens, BracketsAndCommas) {
  auto tokens = lex::lex("f(a, (b, c), [d,e],)");
  ASSERT_TRUE(tokens.ok());
  const TokenRun all(*tokens);
  EXPECT_EQ(bracketed(all), std::optional<std::size_t>(all.size() - 1));
  // Drops the name and the outer brackets, leaving the 14 tokens from `a` to the trailing comma.
  const auto runs = commas(all.subspan(2, all.size() - 3));
  ASSERT_EQ(runs.size(), 4u);  // a | (b, c) | [d,e] | empty
  // Five tokens: both brackets, b, c and the comma between them, which does not split the run.
  EXPECT_EQ(runs[1].size(), 5u);
  EXPECT_TRUE(runs[3].empty());
  EXPECT_TRUE(commas(TokenRun{}).empty());
  // The first four tokens, `f ( a ,`, never close the bracket.
  EXPECT_FALSE(bracketed(all.subspan(0, 4)).has_value());
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
