#include "escapes.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_qpu::redaction {
namespace {

// The text with one level of escapes undone, or none when it holds none.
std::optional<std::string> undone(std::string_view text) {
  const auto read = unescaped(View::of(text));
  return read ? std::optional<std::string>(read->view.bytes()) : std::nullopt;
}

// One level of every kind of escape is undone, and no more: an escape
// written with escapes is left for the next level.
TEST(Escapes, OneLevelOfEveryKindIsUndone) {
  struct Case {
    std::string text;
    std::optional<std::string> undone;
  };
  const std::vector<Case> cases = {
      {"plain text", std::nullopt},
      {"a%2fb %2F", "a/b /"},
      {"a\\/b \\\" \\\\ \\n\\t", "a/b \" \\ \n\t"},
      {"\\u00E9 \\u00e9", "\xC3\xA9 \xC3\xA9"},
      {"\\ud83d\\uDE00", "\xF0\x9F\x98\x80"},
      {"\\u{1F600} \\U0001F600 \\x41", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80 A"},
      {"%u0041%uD83D%uDE00", "A\xF0\x9F\x98\x80"},
      {"&#x5a;&#90;&#90 &amp; &sol;&plus;", "ZZZ & /+"},
      // Written with escapes: one level each time.
      {"\\\\/", "\\/"},
      {"%5C%2F", "\\/"},
      {"\\u00252F", "%2F"},
      {"&amp;#47;", "&#47;"},
      // Halves of a pair, bad digits and unknown names stay as written.
      {"\\ud83dx \\uDE00 \\u00zz %G1 &#xZZ; &nosuch; \\q", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(undone(c.text), c.undone) << c.text;
}

// Each character undone stands for its whole escape, and each character
// copied for itself, so what is found in a layer is cut where it stands.
TEST(Escapes, EachCharacterStandsForItsWholeSpelling) {
  const View text = View::of("x%41\\u0042&#67;y");
  const auto read = unescaped(text);
  ASSERT_TRUE(read);
  const View& layer = read->view;
  ASSERT_EQ(layer.bytes(), "xABCy");
  const auto spelled = [&](std::size_t from, std::size_t to) {
    std::vector<Span> spans;
    layer.spell(from, to, spans);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const Span& span : spans) out.emplace_back(span.start, span.end);
    return out;
  };
  EXPECT_EQ(spelled(1, 2), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 4}}));
  EXPECT_EQ(spelled(1, 4), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 15}}));
  EXPECT_EQ(spelled(0, 5), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 16}}));
  // A second level ties back to the original through the first.
  const auto second = unescaped(unescaped(View::of("a%255A"))->view);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->view.bytes(), "aZ");
  std::vector<Span> spans;
  second->view.spell(1, 2, spans);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start, 1u);
  EXPECT_EQ(spans[0].end, 6u);
}

// A quote that an escape other than JSON's own stands for is news: the
// layer holds strings its text did not show.
TEST(Escapes, AQuoteMadeByAnotherEscapeIsTold) {
  EXPECT_FALSE(unescaped(View::of(R"({"a":"x \"b\" y"})"))->new_quotes);
  EXPECT_TRUE(unescaped(View::of("q=%7B%22a%22%3A1%7D"))->new_quotes);
  EXPECT_TRUE(unescaped(View::of("&quot;a&quot;"))->new_quotes);
  EXPECT_TRUE(unescaped(View::of(R"(\u0022a\u0022)"))->new_quotes);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
