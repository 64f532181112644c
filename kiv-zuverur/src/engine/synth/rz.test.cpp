#include "engine/synth/rz.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/synth/mat.hpp"

namespace kiv_zuverur::engine::synth::rz {
namespace {

using qasm::Kind;
using Word = std::vector<Kind>;

constexpr double kPi = 3.141592653589793;

// The word's distance from rz(θ) in doubles, from the dense matrices alone.
double dense_distance(const Word& word, double theta) {
  std::vector<qasm::Op> ops;
  for (Kind k : word) ops.push_back(qasm::Op{k, {0}, {}});
  const std::vector<qasm::Op> rotation = {qasm::Op{Kind::Rz, {0}, {theta}}};
  return mat::distance(mat::Dense::of(1, ops), mat::Dense::of(1, rotation));
}

TEST(RzBy, AnswersQuarterTurnsExactlyWithoutSearching) {
  struct Case {
    double theta;
    Word word;
  };
  const std::vector<Case> cases = {
      {kPi / 4, {Kind::T}},
      {0.0, {}},
      {-kPi / 2, {Kind::Sdg}},
      {3 * kPi / 4, {Kind::S, Kind::T}},
      {-kPi / 4, {Kind::Tdg}},
      // The test is on the quotient by π/4: about 6.4e-13 from 1, and the
      // turn lies about 2.5e-13 away, within each ε below but the smallest.
      {kPi / 4 + 5e-13, {Kind::T}},
  };
  for (const Case& c : cases) {
    for (const double epsilon : {1e-15, 1e-6, 0.5}) {
      if (word_distance(c.word, c.theta) > epsilon) continue;
      const auto r = rz_by(c.theta, epsilon);
      ASSERT_TRUE(r.ok()) << r.error().message;
      EXPECT_EQ(r->word, c.word) << c.theta;
      EXPECT_TRUE(r->exact);
      EXPECT_EQ(r->t_count, static_cast<std::size_t>(std::count(c.word.begin(), c.word.end(), Kind::T) +
                                                     std::count(c.word.begin(), c.word.end(), Kind::Tdg)));
      EXPECT_EQ(r->exponent, 0u);
      EXPECT_EQ(r->candidates, 0u);
      EXPECT_EQ(r->equations, 0u);
      EXPECT_EQ(r->epsilon, epsilon);
      EXPECT_EQ(r->distance, word_distance(c.word, c.theta));
    }
  }
  // About 1.27e-12 from 1: searched.
  const auto searched = rz_by(kPi / 4 + 1e-12, 1e-6);
  ASSERT_TRUE(searched.ok()) << searched.error().message;
  EXPECT_FALSE(searched->exact);
  EXPECT_LE(searched->distance, 1e-6);
}

TEST(RzBy, NeverAnswersAQuarterTurnFartherThanEpsilon) {
  // Each angle takes the quarter-turn test, and its turn lies farther than
  // the tiny ε: refused, the turn at exponent 0 being the word looked at.
  struct Case {
    double theta;
    double epsilon;
    std::string message;
  };
  const std::vector<Case> cases = {
      {1e-13, 1e-15, "no Clifford+T word within ε = 1e-15 of rz(0.0000000000001) up to denominator exponent 0"},
      {-3e-13, 1e-14, "no Clifford+T word within ε = 1e-14 of rz(-0.0000000000003) up to denominator exponent 0"},
      {kPi / 4 + 5e-13, 1e-15,
       "no Clifford+T word within ε = 1e-15 of rz(0.7853981633979483) up to denominator exponent 0"},
      {-kPi / 2 - 2e-13, 4e-14,
       "no Clifford+T word within ε = 4e-14 of rz(-1.5707963267950966) up to denominator exponent 0"},
      {kPi + 4e-13, 1e-13, "no Clifford+T word within ε = 1e-13 of rz(3.1415926535901932) up to denominator exponent 0"},
  };
  for (const Case& c : cases) {
    const auto turn = rz_by(c.theta, 0.5);
    ASSERT_TRUE(turn.ok() && turn->exact) << c.theta;
    ASSERT_GT(turn->distance, c.epsilon) << c.theta;
    const auto r = rz_by(c.theta, c.epsilon);
    ASSERT_FALSE(r.ok()) << c.theta << " answered at distance " << r->distance;
    EXPECT_EQ(r.error().message, c.message);
  }
}

TEST(RzBy, RefusesAnglesThatAreNotNumbersAndEpsilonsOutOfRange) {
  struct Case {
    double theta;
    double epsilon;
    std::string message;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::string range = ": a rotation is approximated to an ε between 1e-15 and 0.5";
  const std::vector<Case> cases = {
      {0.3, 0.6, "ε = 6e-1" + range},
      {0.3, 9.99e-16, "ε = 9.99e-16" + range},
      {0.3, 0.5000001, "ε = 5.000001e-1" + range},
      {0.3, nan, "ε = NaN" + range},
      {nan, 1e-6, "the angle NaN is not a number"},
      {-inf, 1e-6, "the angle -inf is not a number"},
      // The angle comes first.
      {inf, 0.6, "the angle inf is not a number"},
      // Every double this large is a whole number of quarter turns, and the
      // nearest of them is no answer within ε.
      {1e16, 1e-6,
       "rz(10000000000000000) is approximated only by its nearest quarter turn from 2^52·π/4 on, and that turn "
       "lies 4.433694610060896e-1 away, more than ε = 1e-6"},
  };
  for (const Case& c : cases) {
    const auto r = rz_by(c.theta, c.epsilon);
    ASSERT_FALSE(r.ok()) << c.theta << " " << c.epsilon;
    EXPECT_EQ(r.error().message, c.message);
  }
  for (const double epsilon : {1e-15, 0.5}) EXPECT_TRUE(rz_by(0.3, epsilon).ok()) << epsilon;
}

TEST(RzBy, AnswersAnglesAFewEpsilonFromZeroFromTheFirstCandidatesAlongTheLattice) {
  // A few ε from zero the region is a needle along one of the lattice's own
  // lines, and the boxes around it hold millions of values before any word is
  // found: these were refused with "a one-dimensional grid problem with …
  // candidates". Only the stretch of each line where a point can pass the
  // tests is looked at, and only the candidates the search tries are listed,
  // so each exponent lists no more candidates than it tries.
  struct Case {
    double theta;
    double epsilon;
    std::uint32_t exponent;
    std::size_t t_count;
  };
  const std::vector<Case> cases = {{2.349e-8, 8.7e-9, 50, 99}};
  for (const Case& c : cases) {
    const auto r = rz_by(c.theta, c.epsilon);
    ASSERT_TRUE(r.ok()) << c.theta << ": " << r.error().message;
    EXPECT_LE(r->distance, c.epsilon);
    EXPECT_GE(r->distance, dense_distance(r->word, c.theta) - 1e-9);
    EXPECT_EQ(r->exponent, c.exponent);
    EXPECT_EQ(r->t_count, c.t_count);
    EXPECT_EQ(r->candidates, r->equations) << c.theta;
  }
}

TEST(RzBy, GivesNearZeroAnglesTheWordsTheWholeBoxesGave) {
  // Angles whose boxes fit the limit: the list is the one the walk over the
  // whole boxes gave, candidate for candidate, so word, counters and distance
  // stay as they were.
  struct Case {
    double theta;
    double epsilon;
    std::uint32_t exponent;
    std::size_t t_count;
    std::uint64_t candidates;
    std::uint64_t equations;
    double distance;
  };
  const std::vector<Case> cases = {
      {3.3e-4, 1e-4, 24, 47, 168, 64, 5.1261003936515999e-05},
      {0.3, 8.7e-9, 40, 78, 2, 2, 8.3446713629609424e-09},
  };
  for (const Case& c : cases) {
    const auto r = rz_by(c.theta, c.epsilon);
    ASSERT_TRUE(r.ok()) << c.theta << ": " << r.error().message;
    EXPECT_EQ(r->exponent, c.exponent) << c.theta;
    EXPECT_EQ(r->t_count, c.t_count) << c.theta;
    EXPECT_EQ(r->candidates, c.candidates) << c.theta;
    EXPECT_EQ(r->equations, c.equations) << c.theta;
    EXPECT_EQ(r->distance, c.distance) << c.theta;
  }
}

TEST(RzBy, SearchesAWordWithinEpsilonAndGivesTheSameBitsEveryTime) {
  struct Case {
    double theta;
    double epsilon;
    std::uint32_t max_exponent;
  };
  const std::vector<Case> cases = {{0.3, 0.1, 50}, {-2.5, 1e-6, 82}, {1.234, 1e-10, 122}};
  for (const Case& c : cases) {
    const auto r = rz_by(c.theta, c.epsilon);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_FALSE(r->exact);
    EXPECT_LE(r->distance, c.epsilon);
    EXPECT_LE(r->exponent, c.max_exponent);
    EXPECT_GE(r->candidates, 1u);
    EXPECT_GE(r->equations, 1u);
    EXPECT_EQ(r->t_count, static_cast<std::size_t>(std::count(r->word.begin(), r->word.end(), Kind::T) +
                                                   std::count(r->word.begin(), r->word.end(), Kind::Tdg)));
    // The rounded-up distance holds against the dense matrices.
    EXPECT_GE(r->distance, dense_distance(r->word, c.theta) - 1e-9);
    EXPECT_EQ(r->distance, word_distance(r->word, c.theta));

    const auto again = rz_by(c.theta, c.epsilon);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->word, r->word);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(again->distance), std::bit_cast<std::uint64_t>(r->distance));
    EXPECT_EQ(*again, *r);
  }
}

TEST(WordDistance, BoundsTheTrueDistanceFromAbove) {
  // The empty word: 2·|sin(θ/4)| for |θ| ≤ π, never below.
  for (const double theta : {0.3, -2.0, kPi, 1e-3}) {
    const double d = word_distance({}, theta);
    const double truth = 2 * std::fabs(std::sin(theta / 4));
    EXPECT_GE(d, truth) << theta;
    EXPECT_LE(d, truth * (1 + 1e-14)) << theta;
  }
  // Only the margins are left of a zero distance: about √(2^−272).
  const double zero = word_distance({}, 0.0);
  EXPECT_GT(zero, 0.0);
  EXPECT_LT(zero, 1e-40);
  // A word against an angle far from its own: the same as the dense check.
  const Word word = {Kind::H, Kind::T, Kind::H, Kind::S, Kind::T};
  EXPECT_NEAR(word_distance(word, 0.7), dense_distance(word, 0.7), 1e-12);
  EXPECT_GE(word_distance(word, 0.7), dense_distance(word, 0.7));
}

}  // namespace
}  // namespace kiv_zuverur::engine::synth::rz
