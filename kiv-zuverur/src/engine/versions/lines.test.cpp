/*
 * Pins down the line matcher from the outside: which changes two texts give, which pairs are
 * matched, where the search gives up, and what apply() and words() return. Most tests loop over a
 * table of inputs and wanted results, while the pass cap is approached from both sides with
 * generated texts. Line numbers in the wanted changes count from 1, the indexes in pairs and in
 * `accepted` from 0.
 */
#include "engine/versions/lines.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::versions {
namespace {

using Strings = std::vector<std::string>;

// Lines "{prefix}{from}" .. "{prefix}{from + count - 1}", each ended by a line feed.
std::string numbered(std::size_t count, std::size_t from = 0, const std::string& prefix = "l") {
  std::string text;
  for (std::size_t k = from; k < from + count; ++k) text += prefix + std::to_string(k) + "\n";
  return text;
}

TEST(VersionsLines, TheChangesBetweenTwoTexts) {
  // An addition has an empty `removed` and a removal an empty `added`. The lines carry no line
  // feed, so adding a final one shows up as one added empty line.
  const struct {
    const char* name;
    std::string base;
    std::string proposed;
    std::vector<Change> want;
  } cases[] = {
      {"equal texts", "a\nb\n", "a\nb\n", {}},
      {"a final line feed added", "a\nb", "a\nb\n", {{3, {}, {""}}}},
      {"a line put between", "a\nc", "a\nb\nc", {{2, {}, {"b"}}}},
      {"a line replaced is one change", "a\nb\nc", "a\nB\nc", {{2, {"b"}, {"B"}}}},
      {"a trailing carriage return differs", "a\r\nb", "a\nb", {{1, {"a\r"}, {"a"}}}},
      {"a trailing space differs", "a \nb", "a\nb", {{1, {"a "}, {"a"}}}},
      {"lines appended after the last", "a", "a\nb\nc", {{2, {}, {"b", "c"}}}},
      {"the first line removed", "a\nb\nc", "b\nc", {{1, {"a"}, {}}}},
      {"the empty text is one empty line", "", "x", {{1, {""}, {"x"}}}},
      {"two separate changes", "a\nb\nc\nd\ne", "a\nB\nc\nd\nE", {{2, {"b"}, {"B"}}, {5, {"e"}, {"E"}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(changes(c.base, c.proposed), c.want) << c.name;
  }
}

TEST(VersionsLines, AChangeWritesItsLineThenRemovedThenAdded) {
  // Compares the dumped text, so the order of the keys is tested along with their values.
  EXPECT_EQ(changes("a\nb", "a\nb\n").at(0).to_json().dump(), R"({"line":3,"removed":[],"added":[""]})");
  EXPECT_EQ(changes("a\nc", "a\nb\nc").at(0).to_json().dump(), R"({"line":2,"removed":[],"added":["b"]})");
}

TEST(VersionsLines, MatchedPairsIncreaseAndTakeTheShortestScript) {
  const std::vector<std::string_view> a = {"a", "b", "c", "a", "b", "b", "a"};
  const std::vector<std::string_view> b = {"c", "b", "a", "b", "a", "c"};
  const std::vector<Pair> pairs = matches(a, b);
  // The classic example has a shortest edit script of 5, so 4 lines match.
  ASSERT_EQ(pairs.size(), 4u);
  // Any valid matching passes this loop: paired lines are equal and both indexes rise strictly.
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    EXPECT_EQ(a[pairs[k].first], b[pairs[k].second]);
    if (k > 0) {
      EXPECT_LT(pairs[k - 1].first, pairs[k].first);
      EXPECT_LT(pairs[k - 1].second, pairs[k].second);
    }
  }
  // Other scripts of length 5 exist for these inputs; this fixes the one the search picks, so a
  // changed tie rule in the search fails here.
  EXPECT_EQ(pairs, (std::vector<Pair>{{2, 0}, {3, 2}, {4, 3}, {6, 4}}));
}

TEST(VersionsLines, EqualTextsMatchEveryLineAsPrefix) {
  const std::vector<std::string_view> lines = {"x", "y", "x"};
  // The common prefix takes all three lines, so the repeated x is never offered to the search.
  EXPECT_EQ(matches(lines, lines), (std::vector<Pair>{{0, 0}, {1, 1}, {2, 2}}));
}

TEST(VersionsLines, AMiddleBeyondThePassCapIsOneWholeChange) {
  // Middles of `half` distinct lines, one common line, and `half` more: the
  // shortest edit script takes 4 * half steps, so 500 a side is the most the
  // 2000 passes find; beyond it the common line is not matched either.
  const auto middles = [](std::size_t half) {
    return std::make_pair("top\n" + numbered(half, 0, "a") + "same\n" + numbered(half, half, "a") + "bottom",
                          "top\n" + numbered(half, 0, "b") + "same\n" + numbered(half, half, "b") + "bottom");
  };
  // Each middle has 1001 lines with one in common, so the script takes 2002 - 2 = 2000 steps, just
  // within the cap.
  const auto [found_base, found_proposed] = middles(500);
  const std::vector<Change> found = changes(found_base, found_proposed);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].line, 503u);

  // Now 1003 lines a side need 2006 - 2 = 2004 steps, and the search returns no pairs. Only top
  // and bottom still match, as common ends.
  const auto [beyond_base, beyond_proposed] = middles(501);
  const std::vector<Change> beyond = changes(beyond_base, beyond_proposed);
  ASSERT_EQ(beyond.size(), 1u);
  EXPECT_EQ(beyond[0].line, 2u);
  EXPECT_EQ(beyond[0].removed.size(), 1003u);
  EXPECT_EQ(beyond[0].added.size(), 1003u);
}

TEST(VersionsLines, ApplyMakesExactlyTheAcceptedChanges) {
  const std::string base = "a\nb\nc\nd\ne";
  // The second change replaces e by three lines: E, f and the empty one after the final line feed.
  const std::string proposed = "a\nB\nc\nd\nE\nf\n";
  const struct {
    std::vector<std::size_t> accepted;
    std::string want;
  } cases[] = {
      {{}, base},
      {{0, 1}, proposed},
      {{1, 0, 1}, proposed},
      {{0}, "a\nB\nc\nd\ne"},
      {{1}, "a\nb\nc\nd\nE\nf\n"},
  };
  for (const auto& c : cases) {
    const Result<std::string> got = apply(base, proposed, c.accepted);
    ASSERT_TRUE(got.ok()) << got.error().message;
    EXPECT_EQ(*got, c.want);
  }
}

TEST(VersionsLines, ApplyRefusesAChangeNumberPastTheLast) {
  // Change 0 exists, yet the one bad number refuses the whole call.
  const Result<std::string> two = apply("a\nb\nc", "A\nb\nC", {0, 3});
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error().message, "change 3: the proposal makes 2 changes");
  const Result<std::string> one = apply("a", "b", {1});
  ASSERT_FALSE(one.ok());
  EXPECT_EQ(one.error().message, "change 1: the proposal makes 1 change");
  // A count of zero takes the plural, like two and unlike one.
  EXPECT_EQ(apply("a", "a", {0}).error().message, "change 0: the proposal makes 0 changes");
}

TEST(VersionsLines, WordsAreDistinctAndInByteOrder) {
  // The literal with \xFF is written in two parts because a hex escape would otherwise swallow the
  // b as another digit.
  const struct {
    std::string line;
    Strings want;
  } cases[] = {
      {"rz(pi/2) q[0];", {"0", "2", "pi", "q", "rz"}},
      {"x = 3.25", {"3.25", "x"}},
      {"h q; h q;", {"h", "q"}},
      {"my_gate θ\xC2\xB2 // ok", {"my_gate", "ok", "θ\xC2\xB2"}},
      {"  ;; ", {}},
      {"a\xFF" "b", {"a", "b"}},
  };
  for (const auto& c : cases) {
    const std::set<std::string> got = words(c.line);
    EXPECT_EQ(Strings(got.begin(), got.end()), c.want) << c.line;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::versions
