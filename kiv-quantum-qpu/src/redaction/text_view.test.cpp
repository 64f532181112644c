#include "text_view.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kiv_zuverur_qpu::redaction {
namespace {

using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

Spans spelled(const View& view, std::size_t from, std::size_t to) {
  std::vector<Span> spans;
  view.spell(from, to, spans);
  Spans out;
  for (const Span& span : spans) out.emplace_back(span.start, span.end);
  return out;
}

// A layer built of copies and decoded units ties each of its bytes to the
// original through every layer between: copied bytes to themselves, a
// unit's bytes to all it was read from, bytes gathered out of order to each
// place apart.
TEST(TextView, EveryByteOfALayerSpellsItsOwnStretchOfTheOriginal) {
  const View original = View::of("0123456789");
  ViewBuilder first(original);
  first.copy(0, 2);        // "01"
  first.put(2, 5, "X");    // "X" for "234"
  first.copy(5, 7);        // "56"
  first.put(7, 10, "YZ");  // "YZ" for "789"
  const View one = first.finish();
  ASSERT_EQ(one.bytes(), "01X56YZ");
  EXPECT_EQ(spelled(one, 0, 2), (Spans{{0, 2}}));
  EXPECT_EQ(spelled(one, 2, 3), (Spans{{2, 5}}));
  EXPECT_EQ(spelled(one, 6, 7), (Spans{{7, 10}}));
  EXPECT_EQ(spelled(one, 1, 5), (Spans{{1, 7}}));

  // A second layer: one byte of a unit copied, the rest gathered out of
  // order, one unit standing for two places apart.
  ViewBuilder second(one);
  second.copy(5, 6);      // "Y", which stands for "789"
  second.copy(0, 1);      // "0"
  second.put(3, 5, "Q");  // "Q" for "56"
  second.put(2, 4, "R");  // "R" for "X5": "2345"
  const View two = second.finish();
  ASSERT_EQ(two.bytes(), "Y0QR");
  EXPECT_EQ(spelled(two, 0, 1), (Spans{{7, 10}}));
  EXPECT_EQ(spelled(two, 1, 2), (Spans{{0, 1}}));
  // Stretches that touch or overlap are given as one.
  EXPECT_EQ(spelled(two, 2, 4), (Spans{{2, 7}}));

  // Bytes put apart stand for nothing.
  ViewBuilder third(two);
  third.copy(0, 1);
  third.put_apart("|");
  third.copy(1, 2);
  const View three = third.finish();
  EXPECT_EQ(spelled(three, 0, 3), (Spans{{7, 10}, {0, 1}}));
  EXPECT_TRUE(spelled(three, 1, 2).empty());
}

}  // namespace
}  // namespace kiv_zuverur_qpu::redaction
