#include "character_forms.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_qpu::redaction {
namespace {

std::optional<std::string> read(std::optional<View> view) {
  return view ? std::optional<std::string>(view->bytes()) : std::nullopt;
}

// Compatibility forms become the characters they stand for, letters past
// ASCII fold their case, and what shows nothing goes with the indentation
// after a line break; ASCII keeps its case.
TEST(CharacterForms, CompatibilityFormsAndWhatShowsNothing) {
  struct Case {
    std::string text;
    std::optional<std::string> read;
  };
  const std::vector<Case> cases = {
      {"Plain ASCII, kept as it is", std::nullopt},
      {"\xEF\xBC\xBA\xEF\xBD\x91\xEF\xBC\x97", "Zq7"},  // full-width
      {"\xEF\xAC\x81le", "file"},                       // the ligature fi
      {"caf\xC3\xA9 CAF\xC3\x89 \xC3\x85\xCE\xA9", "cafe\xCC\x81 CAFE\xCC\x81 A\xCC\x8A\xCF\x89"},
      {"ab\r\n    cd\te", "abcde"},
      {"a\xE2\x80\x8B"
       "b\xC2\xAD"
       "c\xEF\xBB\xBF"
       "d",
       "abcd"},
      {std::string("a\0b\0", 4), "ab"},
      // Bytes that are no UTF-8 stay as they are.
      {"a\xFF"
       "b\r\nc",
       "a\xFF"
       "bc"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(compatible(View::of(c.text))), c.read) << c.text;
  EXPECT_EQ(compatible_text("\xEF\xBC\xBA"
                            "q7"),
            "Zq7");
  // A character kept after ones dropped stands for them too.
  const auto view = compatible(View::of("ab\r\n  cd"));
  ASSERT_TRUE(view);
  std::vector<Span> spans;
  view->spell(1, 3, spans);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start, 1u);
  EXPECT_EQ(spans[0].end, 7u);
}

// UTF-8 read as Latin-1 or Windows-1252 and written again is read back;
// a text with accents that were never misread is left alone.
TEST(CharacterForms, Utf8ReadAsLatin1IsReadBack) {
  EXPECT_EQ(read(latin1_undone(View::of("cl\xC3\x83\xC2\xA9"))), "cl\xC3\xA9");
  EXPECT_EQ(read(latin1_undone(View::of("it\xC3\xA2\xE2\x82\xAC\xE2\x84\xA2s"))), "it\xE2\x80\x99s");
  EXPECT_EQ(read(latin1_undone(View::of("caf\xC3\xA9 na\xC3\xAFve"))), std::nullopt);
  EXPECT_EQ(latin1_read(View::of("cl\xE9")).bytes(), "cl\xC3\xA9");
  EXPECT_EQ(utf16_read(View::of(std::string("a\0\xE9\0", 4)), true).bytes(), "a\xC3\xA9");
  EXPECT_EQ(utf16_read(View::of(std::string("\0a\xD8\x3D\xDE\x00", 6)), false).bytes(), "a\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
