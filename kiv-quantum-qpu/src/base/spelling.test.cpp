#include "spelling.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kiv_zuverur_qpu::spelling {
namespace {

// The characters a text spells at its start, as the bytes they stand for
// and the length of their spelling.
using Ways = std::set<std::pair<std::string, std::size_t>>;

Ways spelled(std::string_view text) {
  Spellings read;
  spellings_at(text, 0, read);
  Ways out;
  for (const Spelled& s : read) out.emplace(std::string(s.text()), s.end);
  return out;
}

TEST(Spelling, OneCharacterInEachWayItMayBeWritten) {
  EXPECT_EQ(spelled("ab"), (Ways{{"a", 1}}));
  EXPECT_EQ(spelled("%2f"), (Ways{{"%", 1}, {"/", 3}}));
  EXPECT_EQ(spelled("+x"), (Ways{{" ", 1}, {"+", 1}}));
  EXPECT_EQ(spelled("\\/"), (Ways{{"/", 2}, {"\\", 1}}));
  EXPECT_EQ(spelled("\\u00E9"), (Ways{{"\xC3\xA9", 6}, {"\xE9", 6}, {"\\", 1}}));
  EXPECT_EQ(spelled("\\ud83d\\uDE00"), (Ways{{"\xF0\x9F\x98\x80", 12}, {"\\", 1}}));
  // A lone half of a pair spells no character.
  EXPECT_EQ(spelled("\\ud83dx"), (Ways{{"\\", 1}}));
  // Two deep: a JSON escape inside a JSON text, percent-encoded, or
  // spelling the percent escape.
  EXPECT_EQ(spelled("\\\\/"), (Ways{{"/", 3}, {"\\", 1}, {"\\", 2}}));
  EXPECT_EQ(spelled("%5C%2F"), (Ways{{"%", 1}, {"/", 6}, {"\\", 3}}));
  EXPECT_EQ(spelled("\\u00252F"), (Ways{{"%", 6}, {"/", 8}, {"\\", 1}}));
  // Three deep is not read.
  EXPECT_EQ(spelled("%255C%252F").size(), 3u);
}

TEST(Spelling, BreaksEndPastTheirIndentationAndInvisibleCharacters) {
  struct Case {
    std::string text;
    std::size_t past;
  };
  const std::vector<Case> cases = {
      {"ab", 0},
      {" x", 0},
      {"\r\n    x", 6},
      {"\n\tx", 2},
      {"\\r\\n  x", 6},
      {"%0D%0A%20x", 9},
      {"\xE2\x80\x8Bx", 3},
      {"\\u200Bx", 6},
      {"\\u00adx", 6},
      {"%EF%BB%BFx", 9},
      {"\xC2\xAD\r\n \xE2\x81\xA0x", 8},
  };
  for (const Case& c : cases) EXPECT_EQ(past_breaks(c.text, 0), c.past) << c.text;
}

TEST(Spelling, AMatcherReadsThePatternAndTellsHowFarItAgreed) {
  Matcher matcher("Tok/en");
  EXPECT_EQ(matcher.from("xTok/en!", 1).whole, 7u);
  EXPECT_EQ(matcher.from("tOK\\u002Fen", 0).whole, 11u);
  EXPECT_EQ(matcher.from("To\r\n  k\\/en", 0).whole, 11u);
  // No break before the first character.
  EXPECT_EQ(matcher.from("\nTok/en", 0).whole, std::nullopt);
  const Reach partial = matcher.from("Tok/x", 0);
  EXPECT_EQ(partial.whole, std::nullopt);
  EXPECT_EQ(partial.agreed, 4u);
  EXPECT_EQ(partial.agreed_end, 4u);
  // A character past the first byte counts only whole.
  Matcher wide("a\xC3\xA9z");
  EXPECT_EQ(wide.from("a\xC3x", 0).agreed, 1u);
  EXPECT_EQ(wide.from("a\\u00e9z", 0).whole, 8u);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::spelling
