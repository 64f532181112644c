/*
 * Checks the text pieces by exact output, mostly through tables of input and expected result.
 * Failures in the tables print the input, so a broken row can be told from its neighbours.
 */
#include "engine/svg/pieces.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::svg {
namespace {

TEST(SvgNum, TwoDecimalsHalvesAwayFromZeroNeverMinusZero) {
  // 0.125 is exact in binary, so it is a true tie and shows the rounding away from zero on both
  // signs. -0.001 and -0.0 reach zero by different ways, and 99.999 carries into a new digit.
  const std::vector<std::pair<double, std::string>> cases = {
      {1.1, "1.1"},     {25, "25"},        {-0.8, "-0.8"},  {-0.001, "0"},       {-0.004, "0"},
      {0.004, "0"},     {0.125, "0.13"},   {-0.125, "-0.13"}, {12.5, "12.5"},    {7.456, "7.46"},
      {0, "0"},         {-0.0, "0"},       {40, "40"},      {131.8, "131.8"},    {99.999, "100"},
      {-1.5, "-1.5"},   {123456789.125, "123456789.13"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(num(x), text) << x;
}

TEST(SvgEsc, EntitiesForQuoteAmpersandAndAnglesOnly) {
  EXPECT_EQ(esc(R"(a<b&"c")"), "a&lt;b&amp;&quot;c&quot;");
  // The apostrophe and the two-byte π pass through unchanged.
  EXPECT_EQ(esc("it's > π"), "it's &gt; π");
  EXPECT_EQ(esc(""), "");
}

TEST(SvgElements, LineAndTextAppendOneElementEach) {
  // Starting from a non-empty string shows that line appends and does not overwrite.
  std::string out = "<g>";
  line(out, "qc-join", 74, 25, 74.004, 65.125);
  EXPECT_EQ(out, R"(<g><line x1="74" y1="25" x2="74" y2="65.13" class="qc-join" stroke="currentColor"/>)");
  out.clear();
  text(out, "a<b", "qc-label", -0.001, 12.5);
  EXPECT_EQ(out,
            R"(<text x="0" y="12.5" class="qc-label" fill="currentColor" text-anchor="middle" )"
            R"(dominant-baseline="central">a&lt;b</text>)");
}

TEST(SvgCellOf, ConditionKindAndWidthInCharacters) {
  struct Case {
    std::string label;
    CellKind kind;
    std::string text;
    std::optional<std::string> condition;
    double width;
  };
  // Pairs that differ by one detail mark the borders: "X?" and "X?a" have no digits after the
  // mark, "M" and "Mx" none after the letter. "M12" stays 28 wide because a measure's box does not
  // grow with its number.
  const std::vector<Case> cases = {
      {"X?12", CellKind::Gate, "X", "12", 28},
      {"X?", CellKind::Gate, "X?", std::nullopt, 7.4 * 2 + 14},
      {"X?a", CellKind::Gate, "X?a", std::nullopt, 7.4 * 3 + 14},
      {"X?1?2", CellKind::Gate, "X?1", "2", 7.4 * 3 + 14},  // the last mark is the condition
      {"M3?1", CellKind::Measure, "M3", "1", 28},
      {"M12", CellKind::Measure, "M12", std::nullopt, 28},
      {"M", CellKind::Gate, "M", std::nullopt, 28},
      {"Mx", CellKind::Gate, "Mx", std::nullopt, 7.4 * 2 + 14},
      {"●", CellKind::Control, "●", std::nullopt, 28},
      {"⊕?3", CellKind::Target, "⊕", "3", 28},
      {"×", CellKind::Swap, "×", std::nullopt, 28},
      {"|0⟩", CellKind::Reset, "|0⟩", std::nullopt, 7.4 * 3 + 14},
      {"Rzz(π/2)", CellKind::Gate, "Rzz(π/2)", std::nullopt, 7.4 * 8 + 14},
      {"", CellKind::Gate, "", std::nullopt, 28},
  };
  for (const Case& c : cases) {
    const Cell cell = cell_of(c.label);
    EXPECT_EQ(cell.kind, c.kind) << c.label;
    EXPECT_EQ(cell.text, c.text) << c.label;
    EXPECT_EQ(cell.condition, c.condition) << c.label;
    // The width comes out of floating-point arithmetic, so it is compared within a few units in
    // the last place.
    EXPECT_DOUBLE_EQ(cell.width, c.width) << c.label;
  }
  EXPECT_EQ(num(cell_of("Rzz(π/2)").width), "73.2");
}

TEST(SvgTexts, OnlyTheStringsOfAnArray) {
  // The nested ["b"] is passed over whole; its string is not lifted out.
  const json::Json list = json::Json::parse(R"([1, "a", null, ["b"], "c"])");
  EXPECT_EQ(texts(&list), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(texts(nullptr).empty());
  const json::Json not_a_list = "a";
  EXPECT_TRUE(texts(&not_a_list).empty());
}

}  // namespace
}  // namespace kiv_zuverur::engine::svg
