#include "probability_counts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kiv_zuverur_qpu::probability_counts_test {

// The dense counts, zeros left out, as the sparse table must give them.
Counts dense_counts(const std::vector<double>& probabilities, std::uint64_t shots) {
  Counts counts;
  const auto dense = counts_from_probabilities(probabilities, shots);
  for (std::size_t i = 0; i < dense.size(); ++i) {
    if (dense[i] != 0) counts[i] = dense[i];
  }
  return counts;
}

TEST(ProbabilityTable, GivesTheCountsOfTheWholeTable) {
  struct Case {
    std::vector<double> probabilities;  // 2^bits entries
    std::uint64_t shots;
  };
  const std::vector<Case> cases = {
      {{0.5, 0.5}, 3},
      {{0.2, 0.3, 0.5, 0}, 10},
      {{1, 1, 1, 0}, 100},
      {{0, 0.25, 0, 0.75}, 7},
      {{0, 0, 0, 0}, 5},
      {{0, 1, 0, 0}, 0},
      // The whole part loses shots a double cannot hold: every outcome ties
      // at a fraction of 0, the ones never named among them, and takes one
      // more in ascending order.
      {{0, 1, 0, 0}, (std::uint64_t{1} << 60) + 1000},
      {{0, 0, 1.0 / 3, 0, 1.0 / 3, 0, 0, 1.0 / 3}, 10},
  };
  for (const Case& c : cases) {
    std::uint8_t bits = 0;
    while ((std::size_t{1} << bits) < c.probabilities.size()) ++bits;
    auto table = ProbabilityTable::over(bits);
    ASSERT_TRUE(table.ok());
    for (std::size_t i = 0; i < c.probabilities.size(); ++i) {
      if (c.probabilities[i] != 0) table->add(i, c.probabilities[i]);
    }
    auto counts = table->counts(c.shots);
    ASSERT_TRUE(counts.ok()) << counts.error().message();
    EXPECT_EQ(*counts, dense_counts(c.probabilities, c.shots)) << c.shots;
  }
}

TEST(ProbabilityTable, RefusesAWideRegisterAndAnOverflowingSum) {
  EXPECT_TRUE(ProbabilityTable::over(26).ok());
  EXPECT_EQ(ProbabilityTable::over(27).error().message(), "counts: 27 bits; counts over at most 26 are read");
  auto table = ProbabilityTable::over(1);
  table->add(0, 1e308);
  table->add(1, 1e308);
  EXPECT_EQ(table->counts(10).error().message(), "counts: the probabilities add up to more than a double holds");
}

}  // namespace kiv_zuverur_qpu::probability_counts_test
