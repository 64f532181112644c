/*
 * Checks the grading of arrangements, the text of refusals and grouped numbers, and the byte limit
 * of the reader. Grading is tested twice: once against fixed sentences for chosen cells, and once
 * by running through every arrangement of four cells to see that `passes` and `grade` agree. The
 * limit is tested from both sides, with a text of exactly the allowed length and one a byte
 * longer.
 */
#include "zuverur_landscape/program.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "zuverur_landscape/price.hpp"

namespace kiv_zuverur::zuverur_landscape::program {
namespace {

TEST(LandscapeProgram, ArrangementsAreGradedAgainstEachKindOfCheck) {
  // Shared by the cases with two minuses. The case with a single minus spells out its own singular
  // wording.
  const std::string minus_tail = ", and 2 cells hold a minus, which an assignment has no meaning for";
  // Some cases sit on an edge. The grid 1, -1, -1, 1 has one +1 in every line and fails for its
  // minuses alone. The grid 1, 1, -1, -1 has rows with two and no +1 but sound columns. The two
  // smallest 64-bit numbers on one pile give 2^64, which needs the decimal text to be split.
  const struct {
    Check check;
    energy::State cells;
    Graded want;
  } cases[] = {
      {Different{{{0, 1}, {1, 2}}}, {1, -1, -1}, {"1 of 2 pairs that must differ are the same.", "different", false}},
      {Different{{{0, 1}, {1, 2}}}, {0, -1, 1}, {"All 2 pairs that must differ do differ.", "different", true}},
      {Different{{{0, 1}}}, {0, 0}, {"1 of 1 pairs that must differ are the same.", "different", false}},
      {Permutation{2}, {1, 0, 0, 1},
       {"Every row and column of the 2\u00d72 grid has exactly one choice.", "permutation", true}},
      {Permutation{2}, {1, -1, -1, 1},
       {"This is not a valid assignment on the 2\u00d72 grid: 0 rows and 0 columns do not have exactly one choice" +
            minus_tail + ".",
        "permutation", false}},
      {Permutation{2}, {1, 1, -1, -1},
       {"This is not a valid assignment on the 2\u00d72 grid: 2 rows and 0 columns do not have exactly one choice" +
            minus_tail + ".",
        "permutation", false}},
      {Permutation{2}, {0, -1, 1, 0},
       {"This is not a valid assignment on the 2\u00d72 grid: 1 rows and 1 columns do not have exactly one choice, "
        "and 1 cell holds a minus, which an assignment has no meaning for.",
        "permutation", false}},
      {Permutation{2}, {0, 0, 0, 0},
       {"This is not a valid assignment on the 2\u00d72 grid: 2 rows and 2 columns do not have exactly one choice.",
        "permutation", false}},
      {Balance{{3, 1, 2}}, {1, -1, -1}, {"The two piles are equal, and every number is used.", "balance", true}},
      {Balance{{3, 1, 2}}, {1, 1, 0}, {"The two piles differ by 4, and 1 numbers were left out.", "balance", false}},
      // The difference is exact beyond 64 bits.
      {Balance{{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()}}, {1, 1},
       {"The two piles differ by 18446744073709551616, and 0 numbers were left out.", "balance", false}},
      {Matches{{1, -1, 0}}, {1, -1, 0}, {"This matches the planted answer.", "matches", true}},
      {Matches{{1, -1, 0}}, {-1, 1, 0}, {"This matches the planted answer.", "matches", true}},
      {Matches{{1, -1, 0}}, {1, 1, 0}, {"This differs from the planted answer in 1 places.", "matches", false}},
  };
  for (const auto& c : cases) EXPECT_EQ(grade(c.check, c.cells), c.want) << c.want.detail;
}

TEST(LandscapeProgram, PassingWithoutASentenceAgreesWithTheGrade) {
  // Each check is made for four cells, so all of them can share the loop below. The numbers add up
  // to 8 and split as 3 + 1 against 2 + 2.
  const Check checks[] = {Different{{{0, 1}, {2, 3}, {1, 2}}}, Permutation{2}, Balance{{3, 1, 2, 2}},
                          Matches{{1, -1, 0, 1}}};
  for (const Check& check : checks) {
    // The cells count like an odometer from all -1 to all +1, the first cell turning fastest, for
    // 3^4 = 81 arrangements.
    energy::State cells(4, -1);
    std::size_t passing = 0;
    for (;;) {
      EXPECT_EQ(passes(check, cells), grade(check, cells).passed) << grade(check, cells).detail;
      // Agreement alone would also hold if both functions refused everything, so the passes are
      // counted too.
      passing += passes(check, cells) ? 1 : 0;
      std::size_t i = 0;
      while (i < cells.size() && cells[i] == 1) cells[i++] = -1;
      // Every cell was +1 and has rolled over, so all arrangements have been seen.
      if (i == cells.size()) break;
      ++cells[i];
    }
    EXPECT_GT(passing, 0u) << "each check passes some of the 81 arrangements";
  }
}

TEST(LandscapeProgram, RefusalsAndNumbersAsText) {
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((Refusal{7, "`vars` must be at least 1."}.plain()), "Line 7: `vars` must be at least 1.");
  EXPECT_EQ((Refusal{std::nullopt, "No program."}.plain()), "No program.");
  // The values sit around the places where a comma appears, and end with the largest 64-bit
  // number.
  const struct {
    std::uint64_t n;
    const char* want;
  } numbers[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1,000"},
                 {1234567, "1,234,567"},
                 {4194305, "4,194,305"},
                 {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}};
  for (const auto& c : numbers) EXPECT_EQ(price::group(c.n), c.want);
}

TEST(LandscapeProgram, TheLongestTextReadsAndOneByteMoreIsRefused) {
  // The head ends by opening a comment, so the padding adds length without adding a statement.
  const std::string head = "vars 1\nsolve\n#";
  const std::string longest = head + std::string(kMostBytes - head.size(), 'x');
  EXPECT_TRUE(read(longest).ok());
  // The message has no line prefix, because the length concerns the whole text.
  EXPECT_EQ(read(longest + "x").error().plain(),
            "The program is 4,194,305 bytes long, and the most this takes is 4,194,304.");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::program
