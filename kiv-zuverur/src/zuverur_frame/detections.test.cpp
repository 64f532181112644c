#include "zuverur_frame/detections.hpp"

#include <gtest/gtest.h>

#include "zuverur_frame/lowered.test.hpp"

#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_frame {
namespace {

using testing_circuits::lowered;
using testing_circuits::U32s;


// The Z reset leaves random Z words, which the H turns into the recorded X
// words: the detector shows the reset's draws themselves.
constexpr const char* kShowsDraws = "R 0\nH 0\nM 0\nDETECTOR rec[-1]";

TEST(Detections, NoShots) {
  const Detections d = sample(lowered("R 0\nX_ERROR(0.5) 0\nM 0\nDETECTOR rec[-1]\nOBSERVABLE_INCLUDE(3) rec[-1]"), 0, 7);
  EXPECT_EQ(d.words, 0u);
  EXPECT_TRUE(d.detection_bits.empty());
  EXPECT_TRUE(d.observable_bits.empty());
  EXPECT_EQ(d.detector_count, 1u);
  EXPECT_EQ(d.observable_count, 4u);
}

TEST(Detections, OneStreamFromTheSeedInChunksOf512Shots) {
  const Circuit c = lowered(kShowsDraws);
  const Detections two_words = sample(c, 128, 0);
  EXPECT_EQ(two_words.detection_bits, (std::vector<std::uint64_t>{0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL}));

  // 513 shots: a chunk of 8 words (8 reset draws, 8 measurement draws),
  // then one of a single word, whose reset takes the 17th draw.
  std::vector<std::uint64_t> draws;
  splitmix::SplitMix64 gen(42);
  for (int i = 0; i < 17; ++i) draws.push_back(gen.next());
  const Detections d = sample(c, 513, 42);
  ASSERT_EQ(d.words, 9u);
  for (std::size_t j = 0; j < 8; ++j) EXPECT_EQ(d.detection_bits[j], draws[j]) << j;
  EXPECT_EQ(d.detection_bits[8], draws[16]);
}

TEST(Detections, CertainErrorsFireInEveryShot) {
  const Circuit c = lowered(
      "R 0 1\nX_ERROR(1) 0\nM 0 1\nDETECTOR rec[-2]\nDETECTOR rec[-1]\nDETECTOR rec[-2] rec[-1]\n"
      "OBSERVABLE_INCLUDE(0) rec[-2]\nOBSERVABLE_INCLUDE(1) rec[-1]");
  const Detections d = sample(c, 700, 3);
  for (std::uint64_t shot = 0; shot < 700; ++shot) {
    ASSERT_EQ(d.fired(shot), (U32s{0, 2})) << shot;
    ASSERT_TRUE(d.flipped(0, shot));
    ASSERT_FALSE(d.flipped(1, shot));
  }
}

TEST(Detections, ProbabilitiesTooSmallToTellFromNothingNeverStrike) {
  // 1 - 1e-17 is 1: the logarithm of the chance of no error is 0.
  const Detections d = sample(lowered("R 0\nX_ERROR(1e-17) 0\nM(1e-17) 0\nDETECTOR rec[-1]"), 1000, 4);
  for (std::uint64_t shot = 0; shot < 1000; ++shot) ASSERT_TRUE(d.fired(shot).empty()) << shot;
}

TEST(Detections, MeasurementFlipsStopAtTheLastShot) {
  const Detections d = sample(lowered("R 0\nM(1) 0\nDETECTOR rec[-1]"), 70, 1);
  EXPECT_EQ(d.detection_bits, (std::vector<std::uint64_t>{~std::uint64_t{0}, 0x3f}));
}

TEST(Detections, ObservablePauliTerms) {
  // S·H·|0> has stabilizer Y; an error on it flips the Y term unless it is Y.
  struct Case {
    const char* error;
    bool flips;
  };
  const Case cases[] = {{"", false}, {"X_ERROR(1) 0", true}, {"Z_ERROR(1) 0", true}, {"Y_ERROR(1) 0", false}};
  for (const Case& k : cases) {
    const Detections d = sample(lowered(std::string("R 0\nH 0\nS 0\n") + k.error + "\nOBSERVABLE_INCLUDE(0) Y0"), 100, 5);
    for (std::uint64_t shot = 0; shot < 100; ++shot) ASSERT_EQ(d.flipped(0, shot), k.flips) << k.error << " " << shot;
  }
}

TEST(Detections, SameSeedSameShots) {
  const Circuit c = lowered(
      "R 0 1 2\nDEPOLARIZE1(0.1) 0 1 2\nCX 0 1\nDEPOLARIZE2(0.05) 1 2\nX_ERROR(0.02) 2\nM(0.01) 0 1 2\n"
      "DETECTOR rec[-1]\nDETECTOR rec[-2]\nDETECTOR rec[-3] rec[-2]\nOBSERVABLE_INCLUDE(0) rec[-1]");
  const Detections once = sample(c, 1000, 99);
  EXPECT_EQ(sample(c, 1000, 99), once);
  EXPECT_NE(sample(c, 1000, 100), once);
  // A shorter call shares the first full chunk of 512 shots.
  const Detections shorter = sample(c, 600, 99);
  for (std::uint32_t det = 0; det < 3; ++det) {
    for (std::uint64_t j = 0; j < 8; ++j) {
      EXPECT_EQ(shorter.detection_bits[det * shorter.words + j], once.detection_bits[det * once.words + j]);
    }
  }
  for (std::uint64_t j = 0; j < 8; ++j) EXPECT_EQ(shorter.observable_bits[j], once.observable_bits[j]);
}

// The lists read a word at a time are those read shot by shot. The first
// detector shows the reset's draws, so the last word holds set bits past
// the last shot, which belong to no shot.
TEST(Detections, FiredListsOfEveryShotAtOnce) {
  const Circuit c = lowered(
      "R 0 1 2 3\nH 0\nDEPOLARIZE1(0.2) 1 2 3\nCX 1 2\nM 0 1 2 3\n"
      "DETECTOR rec[-4]\nDETECTOR rec[-3]\nDETECTOR rec[-2]\nDETECTOR rec[-3] rec[-1]\n"
      "OBSERVABLE_INCLUDE(0) rec[-2]\nOBSERVABLE_INCLUDE(2) rec[-1]");
  FiredLists lists;
  for (const std::uint64_t shots : {std::uint64_t{0}, std::uint64_t{70}, std::uint64_t{512}}) {
    const Detections d = sample(c, shots, 8);
    if (shots == 70) {
      ASSERT_NE(d.detection_bits[1] >> 6, 0u);
    }
    fired_lists(d, lists);
    ASSERT_EQ(lists.first.size(), shots + 1);
    for (std::uint64_t shot = 0; shot < shots; ++shot) {
      const std::vector<std::uint32_t> listed(lists.of(shot).begin(), lists.of(shot).end());
      ASSERT_EQ(listed, d.fired(shot)) << shot;
      ASSERT_EQ(lists.count(shot), listed.size());
      const std::uint64_t flips = (d.flipped(0, shot) ? 1u : 0u) | (d.flipped(2, shot) ? 4u : 0u);
      ASSERT_EQ(lists.flips[shot], flips) << shot;
    }
  }
}

TEST(Detections, AStreamHandsOutTheSameShotsChunkByChunk) {
  const Circuit c = lowered(
      "R 0 1 2\nDEPOLARIZE1(0.1) 0 1 2\nCX 0 1\nDEPOLARIZE2(0.05) 1 2\nX_ERROR(0.02) 2\nM(0.01) 0 1 2\n"
      "DETECTOR rec[-1]\nDETECTOR rec[-2]\nDETECTOR rec[-3] rec[-2]\nOBSERVABLE_INCLUDE(0) rec[-1]");
  const Detections whole = sample(c, 1100, 21);
  ShotStream stream(c, 1100, 21);
  Detections chunk;
  std::vector<std::uint64_t> firsts;
  std::uint64_t seen = 0;
  while (stream.next(chunk)) {
    firsts.push_back(stream.first());
    for (std::uint64_t i = 0; i < chunk.shots; ++i) {
      ASSERT_EQ(chunk.fired(i), whole.fired(stream.first() + i)) << stream.first() + i;
      ASSERT_EQ(chunk.flipped(0, i), whole.flipped(0, stream.first() + i)) << stream.first() + i;
    }
    seen += chunk.shots;
  }
  EXPECT_EQ(firsts, (std::vector<std::uint64_t>{0, 512, 1024}));
  EXPECT_EQ(seen, 1100u);
  EXPECT_FALSE(stream.next(chunk));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_frame
