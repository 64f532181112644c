#include "joints.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::redaction {
namespace {

std::vector<std::string> layers(std::string_view text) {
  std::vector<std::string> out;
  for (const View& view : joined_strings(View::of(text)).layers) out.emplace_back(view.bytes());
  return out;
}

std::string with_names(std::string_view text) {
  const auto joined = joined_strings(View::of(text)).with_names;
  return joined ? std::string(joined->bytes()) : "(none)";
}

// Strings are joined as their reader joins them: side by side (member names
// left out, escapes undone), one member's values over many events, and a
// stream's plain data; a text with nothing to join gives no layer. Apart,
// every string with the names among them, in the order they stand (a
// credential cut between a name and its value).
TEST(Joints, StringsJoinAsTheirReaderJoinsThem) {
  EXPECT_EQ(layers(R"({"a":"x-\/1","b":["y2","z\u0033"]})"), (std::vector<std::string>{"x-/1y2z3"}));
  // Each name with the strings on either side of it; what stands apart
  // from those is left out, a character that stands for nothing in its place.
  EXPECT_EQ(with_names(R"({"a":"x-\/1","b":["y2","z\u0033"]})"), "ax-/1by2");
  EXPECT_EQ(with_names(R"([{"a":"1"},"x","y",{"b":"2"}])"), "a1|yb2");
  const std::string events =
      "data: {\"id\":\"c1\",\"choices\":[{\"delta\":{\"content\":\"ab\"}}]}\n\n"
      "data: {\"id\":\"c2\",\"choices\":[{\"delta\":{\"content\":\"cd\"}}]}\n\n";
  // Grouped by place, each place's values kept apart from the next place's.
  EXPECT_EQ(layers(events), (std::vector<std::string>{"c1abc2cd", "c1c2|abcd"}));
  EXPECT_EQ(layers("data: ab\r\n\r\ndata: cd\n\n"), (std::vector<std::string>{"abcd"}));
  // JSON text inside one string gives its content to be read again.
  EXPECT_EQ(layers(R"({"body":"{\"k\":\"v\"}"})"), (std::vector<std::string>{R"({"k":"v"})"}));
  EXPECT_TRUE(layers(R"({"only":"one"})").empty());
  EXPECT_EQ(with_names(R"({"Zq7-SEC":"RET"})"), "Zq7-SECRET");
  EXPECT_EQ(with_names(R"(["one","two"])"), "(none)");
  EXPECT_TRUE(layers("no strings at all, \"nor a closed one").empty());
  // A quote that no quote closes on its line is no string.
  EXPECT_EQ(layers("say \"a\nb and \"c\" \"d\""), (std::vector<std::string>{"cd"}));
}

// Each byte of a joined layer stands for its own place: the strings stay
// apart in the original.
TEST(Joints, PiecesStandWhereEachWas) {
  const auto joined = joined_strings(View::of(R"(["ab","cd"])")).layers;
  ASSERT_EQ(joined.size(), 1u);
  std::vector<Span> spans;
  joined[0].spell(1, 3, spans);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].start, 3u);
  EXPECT_EQ(spans[0].end, 4u);
  EXPECT_EQ(spans[1].start, 7u);
  EXPECT_EQ(spans[1].end, 8u);
}

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
