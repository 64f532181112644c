#include "qasm/read/stream.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "splitmix.hpp"

namespace kiv_zuverur::qasm::stream {
namespace {

// Reads every token by number, letting go of those behind as a reader does.
std::vector<lex::Token> read_all(Tokens& tokens) {
  std::vector<lex::Token> out;
  for (std::size_t i = 0; const lex::Token* t = tokens.at(i); ++i) {
    out.push_back(*t);
    tokens.drop_before(i);
  }
  return out;
}

TEST(StreamTokens, AreTheTokensOfTheWholeText) {
  // Long enough for several blocks of tokens, with every kind of token and
  // the statements the lexer takes whole.
  std::string src = "OPENQASM 3.0;\n@kiv.note a b\npragma go on\ndefcal x $0 { play; }\n";
  for (int i = 0; i < 100; ++i) src += "rz(0x1F * 2.5e-1im + 3ns) q[" + std::to_string(i) + "]; // c\n/* d */ 'str';\n";
  const auto whole = lex::lex(src);
  ASSERT_TRUE(whole.ok());
  Tokens tokens(src);
  EXPECT_EQ(read_all(tokens), *whole);
  EXPECT_FALSE(tokens.fault().has_value());
  ASSERT_NE(tokens.last(), nullptr);
  EXPECT_EQ(*tokens.last(), whole->back());
}

TEST(StreamTokens, AFaultEndsTheTokensWhereItStands) {
  struct Case {
    const char* name;
    std::string src;
  };
  std::string long_head;
  for (int i = 0; i < 90; ++i) long_head += "x q;\n";
  const Case cases[] = {
      {"a character of no token", "qubit q;\nh q;\n."},
      {"one past the first block", long_head + "h q; `"},
      {"a string not closed", "x q; \"open\n"},
      {"a byte outside UTF-8", "x q;\n\xc3("},
  };
  for (const Case& c : cases) {
    const auto whole = lex::lex(c.src);
    ASSERT_FALSE(whole.ok()) << c.name;
    Tokens tokens(c.src);
    const std::vector<lex::Token> read = read_all(tokens);
    ASSERT_TRUE(tokens.fault().has_value()) << c.name;
    EXPECT_EQ(*tokens.fault(), whole.error()) << c.name;
    // The tokens before the fault are all read, nothing after it.
    auto before = lex::lex(std::string_view(c.src).substr(0, read.empty() ? 0 : read.back().end));
    ASSERT_TRUE(before.ok() || read.empty()) << c.name;
    if (before.ok()) {
      EXPECT_EQ(read, *before) << c.name;
    }
  }
}

// The streamed lexing takes the usual words and symbols on a short road of
// its own: on mixes of every kind of fragment it must still give what the
// whole-text lexer gives, token for token and fault for fault.
TEST(StreamTokens, MixesOfFragmentsGiveTheWholeTextsTokens) {
  const std::vector<std::string_view> fragments = {
      "0x", "0b", "1", "12", "_", ".", "e", "E+", "-", "9", "ns", "\u00b5s", "im", "/*", "*/", "//", "/", "*",
      "\"", "'", "\n", " ", "\t", "\r", "\v", "cal", "defcal", "pragma", "#pragma", "#", "@", "@kiv.x", "{", "}",
      ";", "(", ")", "[", "]", ",", "<<=", "**", "->", "$0", "$", "\u03b8", "q", "x1", "\u3000", "\xff", "?", "~=",
  };
  splitmix::SplitMix64 rng(11);
  for (int round = 0; round < 20000; ++round) {
    std::string src;
    const std::size_t n = rng.next() % 40;
    for (std::size_t i = 0; i < n; ++i) src += fragments[rng.next() % fragments.size()];
    const auto whole = lex::lex(src);
    Tokens tokens(src);
    const std::vector<lex::Token> read = read_all(tokens);
    if (whole.ok()) {
      EXPECT_FALSE(tokens.fault().has_value()) << src;
      EXPECT_EQ(read, *whole) << src;
    } else {
      ASSERT_TRUE(tokens.fault().has_value()) << src;
      EXPECT_EQ(*tokens.fault(), whole.error()) << src;
    }
  }
}

TEST(StreamTokens, FinishFindsAFaultPastThePointRead) {
  Tokens tokens("x q;\ny q;\n.");
  ASSERT_NE(tokens.at(0), nullptr);
  tokens.finish();
  ASSERT_TRUE(tokens.fault().has_value());
  EXPECT_EQ(tokens.fault()->to_string(), "line 3: unexpected character '.' [Q001]");
}

TEST(StreamTokens, WatchSeesEveryTokenOnce) {
  std::string src;
  for (int i = 0; i < 200; ++i) src += "$" + std::to_string(i) + " ";
  Tokens tokens(src);
  std::vector<std::string> seen;
  tokens.watch([&](const lex::Token& t) { seen.push_back(lex::text(t.kind)); });
  for (std::size_t i = 0; tokens.at(i); ++i) tokens.drop_before(i);
  ASSERT_EQ(seen.size(), 200u);
  EXPECT_EQ(seen.front(), "$0");
  EXPECT_EQ(seen.back(), "$199");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::stream
