#include "unicode.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::unicode {
namespace {

TEST(Unicode, DecodesOnlyWellFormedUtf8) {
  struct Case {
    std::string_view bytes;
    char32_t c;  // 0 with length 0: not well-formed
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"A", 'A', 1},
      {"\xc2\xb5", 0xB5, 2},
      {"\xe2\x80\xa8", 0x2028, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"\xc0\x80", 0, 0},          // overlong NUL
      {"\xe0\x80\xaf", 0, 0},      // overlong slash
      {"\xed\xa0\x80", 0, 0},      // surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xe2\x80", 0, 0},          // cut short
      {"\x80", 0, 0},              // lone continuation
      {"\xc3\x28", 0, 0},          // continuation missing
      {"\xff", 0, 0},
  };
  for (const Case& c : cases) {
    const auto d = decode(c.bytes, 0);
    if (c.length == 0) {
      EXPECT_FALSE(d.has_value()) << c.bytes;
    } else {
      ASSERT_TRUE(d.has_value()) << c.bytes;
      EXPECT_EQ(d->c, c.c);
      EXPECT_EQ(d->length, c.length);
    }
  }
  EXPECT_EQ(first_invalid("ab\xce\xb8\xce"), 4u);
  EXPECT_FALSE(first_invalid("ab\xce\xb8").has_value());
  EXPECT_EQ(characters("\xe2\x88\x9aX\xe2\x80\xa0"), 3u);  // √X†
  EXPECT_EQ(characters("\xf0\x9f\x98\x80"), 1u);
}

TEST(Unicode, CharacterClasses) {
  EXPECT_TRUE(is_alphabetic(U'\u03b8'));
  EXPECT_TRUE(is_alphabetic(U'\u00b5'));
  EXPECT_TRUE(is_alphabetic(U'\u0345'));   // a combining mark that is Other_Alphabetic
  EXPECT_TRUE(is_alphabetic(U'\u2160'));   // ROMAN NUMERAL ONE, a letter number
  EXPECT_FALSE(is_alphabetic(U'\u0661'));  // ARABIC-INDIC DIGIT ONE
  EXPECT_TRUE(is_numeric(U'\u0661'));
  EXPECT_TRUE(is_numeric(U'\u00bd'));      // VULGAR FRACTION ONE HALF
  EXPECT_FALSE(is_alphanumeric(U'_'));
  EXPECT_FALSE(is_alphanumeric(U'\u00a7'));
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F,
                     0x205F, 0x3000}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  EXPECT_FALSE(is_white_space(0xFEFF));
  EXPECT_FALSE(is_white_space(0x200B));
  // Hidden: controls, format characters (bidirectional embeddings, overrides,
  // isolates and marks, zero-width ones, the byte order mark, tags) and the
  // line and paragraph separators; not a visible letter, a combining mark or
  // a space.
  for (char32_t c : {0x00, 0x1B, 0x7F, 0x85, 0xAD, 0x61C, 0x200B, 0x200E, 0x202A, 0x202E, 0x2028, 0x2029, 0x2066,
                     0x2069, 0xFEFF, 0xE0041}) {
    EXPECT_TRUE(is_hidden(c)) << static_cast<unsigned>(c);
  }
  for (char32_t c : {0x20, 0x41, 0xE9, 0x301, 0x3000, 0x4E2D, 0x1F600}) {
    EXPECT_FALSE(is_hidden(c)) << static_cast<unsigned>(c);
  }
}

TEST(Unicode, QuotedCharacters) {
  EXPECT_EQ(quoted_char('.'), "'.'");
  EXPECT_EQ(quoted_char('\''), "'\\''");
  EXPECT_EQ(quoted_char('\\'), "'\\\\'");
  EXPECT_EQ(quoted_char(0), "'\\u{0}'");
  EXPECT_EQ(quoted_char(0x7F), "'\\u{7f}'");
  EXPECT_EQ(quoted_char(0xFEFF), "'\\u{feff}'");
  EXPECT_EQ(quoted_char(0x301), "'\\u{301}'");  // would combine with the quote
  EXPECT_EQ(quoted_char(0x20AC), "'\u20ac'");
  EXPECT_EQ(quoted_char(0x1F600), "'\U0001F600'");
}

}  // namespace
}  // namespace kiv_zuverur::unicode
