/*
 * Runs the seeded search on small programs and checks its counters, its refusals and its
 * repeatability. Each test builds an evaluator, starts an archive from it and lets `search` change
 * that archive in place, then reads the statistics and entries back. The started archive already
 * counts one evaluation, so the expected totals are one above what the search itself was asked
 * for.
 */
#include "engine/discover/search.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>

#include "engine/discover/discover.test.hpp"
#include "engine/sets/sealed.test.hpp"

namespace kiv_zuverur::engine::discover {
namespace {

using fixtures::evaluator_for;
using fixtures::program;
using fixtures::started;

// The closing pair of `x` gates on one qubit cancels out, so a shorter equivalent program exists
// for the search to find.
const fixtures::Setting kGhz{program("h q[0];\ncx q[0], q[1];\ncx q[1], q[2];\nx q[2];\nx q[2];\n")};

// 50 × 20 = 1000 just meets the floor and 51 × 20 = 1020 is the first to pass it; a tenth of the
// 64-bit maximum times 20 overflows, so the limit saturates.
TEST(DiscoverSearch, TheAttemptLimitIsTwentyPerEvaluationAndAtLeastAThousand) {
  const struct {
    std::uint64_t evaluations;
    std::uint64_t limit;
  } cases[] = {{0, 1000},
               {1, 1000},
               {50, 1000},
               {51, 1020},
               {1'000'000, 20'000'000},
               {std::numeric_limits<std::uint64_t>::max() / 10, std::numeric_limits<std::uint64_t>::max()}};
  for (const auto& c : cases) EXPECT_EQ(attempt_limit(c.evaluations), c.limit) << c.evaluations;
}

TEST(DiscoverSearch, NothingIsAttemptedForNoEvaluations) {
  const Evaluator evaluator = evaluator_for(kGhz);
  Archive archive = started(evaluator);
  const Json before = archive.to_json();
  const Result<std::vector<std::string>> kept = search(evaluator, archive, 5, 0, nullptr);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_TRUE(kept->empty());
  Json after = archive.to_json();
  // The seconds come from the clock and may differ, so they are levelled before the documents are
  // compared.
  after["stats"]["seconds"] = before["stats"]["seconds"];
  EXPECT_EQ(after, before);
}

TEST(DiscoverSearch, AProgramWithNoMutableLineEndsAfterTheAttemptLimitInDuplicates) {
  const Evaluator evaluator = evaluator_for({program("", false, "1")});
  Archive archive = started(evaluator);
  const Result<std::vector<std::string>> kept = search(evaluator, archive, 9, 1, nullptr);
  ASSERT_TRUE(kept.ok()) << kept.error().message;
  EXPECT_TRUE(kept->empty());
  // The limit for one evaluation is max(1000, 20) = 1000, and the expected count is one more than
  // that.
  EXPECT_EQ(archive.stats.duplicates, 1001u);
  EXPECT_EQ(archive.stats.evaluations, 1u);
}

TEST(DiscoverSearch, TheSameSeedKeepsTheSameEntries) {
  const Evaluator evaluator = evaluator_for(kGhz);
  const sig::SigningKey key = testing::key_of(4);
  // Each run starts a fresh archive, so nothing carries over from one run to the next and equal
  // seeds are compared on equal terms.
  const auto run = [&](std::uint64_t seed) {
    Archive archive = started(evaluator);
    const Result<std::vector<std::string>> kept = search(evaluator, archive, seed, 40, &key);
    EXPECT_TRUE(kept.ok());
    EXPECT_EQ(archive.stats.evaluations, 41u);
    Json document = archive.to_json();
    document["stats"].erase("seconds");
    return std::make_pair(kept.value_or({}), document);
  };
  const auto first = run(11);
  EXPECT_FALSE(first.first.empty());
  EXPECT_EQ(run(11), first);
  for (const Json& entry : first.second["entries"]) {
    // `e0` is exempt because it was not proposed by the search's edits.
    if (entry["id"] != "e0") {
      EXPECT_EQ(entry["proposer"], "mutate");
    }
  }
}

TEST(DiscoverSearch, RefusalsComeBeforeAnyAttemptAndACancelStopsBetweenCandidates) {
  const Evaluator evaluator = evaluator_for(kGhz);
  Archive archive = started(evaluator);
  EXPECT_EQ(search(evaluator, archive, 1, 1'000'001, nullptr).error().message,
            "a search makes at most 1000000 evaluations, and this one asks for 1000001");
  // The refusal is provoked on a copy, which leaves `archive` usable for the cancel case below.
  Archive empty = archive;
  empty.cells.clear();
  EXPECT_EQ(search(evaluator, empty, 1, 10, nullptr).error().message,
            "the archive has no elite to start the search from");
  const std::atomic<bool> cancelled{true};
  const Result<std::vector<std::string>> kept = search(evaluator, archive, 1, 10, nullptr, &cancelled);
  ASSERT_TRUE(kept.ok());
  EXPECT_TRUE(kept->empty());
  // The flag was set before the call, so the one evaluation made at the start is still the whole
  // count.
  EXPECT_EQ(archive.stats.evaluations + archive.stats.duplicates, 1u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::discover
