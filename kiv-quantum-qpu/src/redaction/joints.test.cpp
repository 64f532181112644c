#include "joints.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::redaction {
namespace {

std::vector<std::string> layers(std::string_view text) {
  std::vector<std::string> out;
  for (const View& view : joined_strings(View::of(text))) out.emplace_back(view.bytes());
  return out;
}

// Strings are joined as their reader joins them: side by side (member names
// left out, escapes undone), and again with the names among them in the
// order they stand (a credential cut between a name and its value); one
// member's values over many events, and a stream's plain data; a text with
// nothing to join gives no layer.
TEST(Joints, StringsJoinAsTheirReaderJoinsThem) {
  EXPECT_EQ(layers(R"({"a":"x-\/1","b":["y2","z\u0033"]})"), (std::vector<std::string>{"x-/1y2z3", "ax-/1by2z3"}));
  const std::string events =
      "data: {\"id\":\"c1\",\"choices\":[{\"delta\":{\"content\":\"ab\"}}]}\n\n"
      "data: {\"id\":\"c2\",\"choices\":[{\"delta\":{\"content\":\"cd\"}}]}\n\n";
  // Grouped by place, each place's values kept apart from the next place's.
  EXPECT_EQ(layers(events), (std::vector<std::string>{"c1abc2cd", "idc1choicesdeltacontentabidc2choicesdeltacontentcd",
                                                      "c1c2|abcd"}));
  EXPECT_EQ(layers("data: ab\r\n\r\ndata: cd\n\n"), (std::vector<std::string>{"abcd"}));
  // JSON text inside one string gives its content to be read again.
  EXPECT_EQ(layers(R"({"body":"{\"k\":\"v\"}"})"), (std::vector<std::string>{R"({"k":"v"})", R"(body{"k":"v"})"}));
  // A name and its value are two strings to join.
  EXPECT_EQ(layers(R"({"Zq7-SEC":"RET"})"), (std::vector<std::string>{"Zq7-SECRET"}));
  EXPECT_TRUE(layers(R"(["one"])").empty());
  EXPECT_TRUE(layers("no strings at all, \"nor a closed one").empty());
  // A quote that no quote closes on its line is no string.
  EXPECT_EQ(layers("say \"a\nb and \"c\" \"d\""), (std::vector<std::string>{"cd"}));
}

// Each byte of a joined layer stands for its own place: the strings stay
// apart in the original.
TEST(Joints, PiecesStandWhereEachWas) {
  const auto joined = joined_strings(View::of(R"(["ab","cd"])"));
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
