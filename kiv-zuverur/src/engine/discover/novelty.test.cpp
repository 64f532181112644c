/*
 * Checks the assessment of archived programs through a setting whose axes put all programs without
 * two-qubit gates into one cell, so that a cheaper program displaces the first entry. The counts
 * of programs compared then show which elites took part.
 */
#include "engine/discover/novelty.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/discover/discover.test.hpp"

namespace kiv_zuverur::engine::discover {
namespace {

using fixtures::evaluator_for;
using fixtures::program;

// One cell for every program of n qubits without two-qubit gates.
const fixtures::Setting kGrowing{
    program("h q[0];\nx q[0];\nx q[0];\n", true), {{"n", {3, 5, 4}}}, {{"axes", {"two_qubit", "qubits"}}}};

// Ids that differ by case or a leading space must miss, as must one not yet given out.
TEST(DiscoverNovelty, AnEntryIsNamedExactly) {
  const Evaluator evaluator = evaluator_for(kGrowing);
  const Archive archive = Archive::new_sealed(evaluator, nullptr).value();
  for (const char* id : {"E0", " e0", "e1", ""}) {
    const Result<Json> got = novelty(evaluator, archive, id);
    ASSERT_FALSE(got.ok()) << id;
    EXPECT_EQ(got.error().message, std::string(id) + ": no such entry");
  }
}

TEST(DiscoverNovelty, TheEntryIsAssessedAtTheLargestInstanceAgainstTheOtherElites) {
  const Evaluator evaluator = evaluator_for(kGrowing);
  Archive archive = Archive::new_sealed(evaluator, nullptr).value();
  const Result<Json> alone = novelty(evaluator, archive, "e0");
  ASSERT_TRUE(alone.ok()) << alone.error().message;
  EXPECT_EQ((*alone)["entry"], "e0");
  // The values are listed as 3, 5, 4, so 5 shows that the largest is used and not the last listed.
  EXPECT_EQ((*alone)["inputs"], (Json{{"n", 5}}));
  ASSERT_TRUE((*alone)["compared"].is_number()) << alone->dump();

  // e1 takes e0's cell: e0 is still assessed, now against e1.
  const Outcome cheaper =
      archive.submit_sealed(evaluator, program("h q[0];\n", true), "e0", "person", std::nullopt, nullptr);
  // The reference's two x cancel, so h alone is equivalent with fewer gates and takes the cell.
  // Now e0 has one other elite to meet, hence one more comparison, while e1 meets none but itself
  // and is back at the first count.
  ASSERT_EQ(cheaper.kept, "e1");
  const Json replaced = novelty(evaluator, archive, "e0").value();
  EXPECT_EQ(replaced["compared"], (*alone)["compared"].get<int>() + 1);
  // An elite is never compared with itself.
  EXPECT_EQ(novelty(evaluator, archive, "e1").value()["compared"], (*alone)["compared"]);
}

TEST(DiscoverNovelty, ASetStopFlagEndsTheAssessmentCancelled) {
  const Evaluator evaluator = evaluator_for(kGrowing);
  const Archive archive = Archive::new_sealed(evaluator, nullptr).value();
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  EXPECT_EQ(novelty(evaluator, archive, "e0", &set).error().message, "cancelled");
  // A flag that stays clear must give the same answer as passing none.
  EXPECT_EQ(novelty(evaluator, archive, "e0", &clear).value(), novelty(evaluator, archive, "e0").value());
}

}  // namespace
}  // namespace kiv_zuverur::engine::discover
