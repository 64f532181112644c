#include "cloud_tasks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::cloud_tasks::results_test {

std::string failure_of(const Json& results, std::vector<std::uint64_t> wanted, std::uint8_t bits, std::uint64_t shots = 10) {
  auto read = read_counts(results, wanted, bits, shots);
  return read.ok() ? "(read)" : read.error().message();
}

TEST(ReadCounts, ShotRowsPickTheWantedQubitsColumns) {
  // Bit 0 ended on device qubit 7, the row's second column.
  auto read = read_counts(Json{{"measuredQubits", {9, 7}}, {"measurements", {{1, 0}, {1, 0}, {0, 1}}}}, {7, 9}, 2, 3);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->counts, (Counts{{1, 1}, {2, 2}}));
  EXPECT_EQ(read->source, CountsSource{CountsSource::Value::Shots});
}

TEST(ReadCounts, ProbabilitiesGoToTheWantedBitsAndAreScaledToTheShots) {
  const Json probabilities = {{"10", 0.5}, {"01", 0.5}};
  auto read = read_counts(Json{{"measuredQubits", {3, 5}}, {"measurementProbabilities", probabilities}}, {5, 3}, 2, 3);
  ASSERT_TRUE(read.ok()) << read.error().message();
  // "10" is index 2 and "01" index 1; the odd shot goes to the lower index.
  EXPECT_EQ(read->counts, (Counts{{1, 2}, {2, 1}}));
  EXPECT_EQ(read->source, CountsSource{CountsSource::Value::Probabilities});

  // Empty shot rows beside probabilities: the probabilities are read.
  read = read_counts(Json{{"measuredQubits", {3}}, {"measurements", Json::array()},
                          {"measurementProbabilities", {{"1", 1}, {"0", -0.0}}}},
                     {3}, 1, 4);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->counts, (Counts{{1, 4}}));
}

TEST(ReadCounts, RefusesWhatDoesNotReadAsCounts) {
  const Json two = {9, 7};
  struct Case {
    Json results;
    std::vector<std::uint64_t> wanted;
    std::uint8_t bits;
    std::string failure;
  };
  const std::vector<Case> cases = {
      {{{"measuredQubits", two}, {"measurements", {{1, 2}}}}, {7, 9}, 2, "counts: a shot's row holds something other than bits"},
      {{{"measuredQubits", two}, {"measurements", {{1.0, 0}}}}, {7, 9}, 2, "counts: a shot's row holds something other than bits"},
      {{{"measuredQubits", two}, {"measurements", {{true, 0}}}}, {7, 9}, 2, "counts: a shot's row holds something other than bits"},
      {{{"measuredQubits", two}, {"measurements", {{1, 0, 1}}}}, {7, 9}, 2,
       "counts: a shot's row is not one bit per measured qubit"},
      {{{"measuredQubits", two}, {"measurements", Json::array()}}, {7, 9}, 2,
       "counts: neither measurements nor measurementProbabilities"},
      {{{"measuredQubits", two}, {"measurementProbabilities", {{"10", -0.1}}}}, {7, 9}, 2,
       "counts: probability of \"10\""},
      {{{"measuredQubits", two}, {"measurementProbabilities", {{"1\n", nullptr}}}}, {7, 9}, 2,
       "counts: probability of \"1\\n\""},
      {{{"measuredQubits", two}, {"measurementProbabilities", {{"100", 0.5}}}}, {7, 9}, 2,
       "counts: outcome \"100\" is not one bit per measured qubit"},
      {{{"measuredQubits", two}, {"measurements", {{1, 0}}}}, {7}, 2, "counts: 1 qubits ended on, of a program of 2"},
      {{{"measuredQubits", two}, {"measurements", {{1, 0}}}}, {7, 8}, 2,
       "counts: qubit 8, which the program ended on, is not among those measured"},
      {{{"measuredQubits", {9, -7}}}, {9}, 1, "unexpected answer: measuredQubits"},
      {{{"measuredQubits", "9"}}, {9}, 1, "unexpected answer: measuredQubits"},
      {{{"measurements", {{1}}}}, {9}, 1, "unexpected answer: no `measuredQubits`"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of(c.results, c.wanted, c.bits), c.failure) << c.results;
}

TEST(ReadCounts, AWideRegisterIsRefusedBeforeItsProbabilityTable) {
  Json qubits = Json::array();
  std::vector<std::uint64_t> wanted;
  for (std::uint64_t q = 0; q < 27; ++q) {
    qubits.push_back(q);
    wanted.push_back(q);
  }
  const Json probabilities = {{std::string(27, '0'), 1}};
  EXPECT_EQ(failure_of({{"measuredQubits", qubits}, {"measurementProbabilities", probabilities}}, wanted, 27),
            "counts: 27 bits; counts over at most 26 are read");
  // Shot rows need no table: a 27-bit outcome is counted where it falls.
  Json row = Json::array();
  for (int i = 0; i < 27; ++i) row.push_back(i == 26 ? 1 : 0);
  auto read = read_counts({{"measuredQubits", qubits}, {"measurements", {row}}}, wanted, 27, 1);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read->counts, (Counts{{std::uint64_t{1} << 26, 1}}));
}

}  // namespace kiv_zuverur_qpu::cloud_tasks::results_test
