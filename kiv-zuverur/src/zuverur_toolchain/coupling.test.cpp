#include "zuverur_toolchain/coupling.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numeric/repro.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {
namespace {

using Rows = std::vector<std::vector<Place>>;

Coupling built(Result<Coupling, NativeError> r) {
  if (!r.ok()) ADD_FAILURE() << r.error().message();
  return r.ok() ? r.value() : Coupling{};
}

std::string refusal(const Result<Coupling, NativeError>& r) { return r.ok() ? "built" : r.error().message(); }

TEST(Coupling, PairsCountOnceInEitherOrder) {
  const Coupling map = built(Coupling::create(3, {{0, 1}, {1, 0}, {1, 2}, {0, 1}}));
  EXPECT_EQ(map.neighbours, (Rows{{1}, {0, 2}, {1}}));
  EXPECT_EQ(map.links, map.neighbours);
  EXPECT_TRUE(map.resonators.empty());
  EXPECT_EQ(map.places(), 3u);
  EXPECT_TRUE(map.joined(2, 1));
  EXPECT_FALSE(map.joined(0, 2));
  EXPECT_FALSE(map.joined(7, 0));

  const Coupling empty = built(Coupling::create(0, {}));
  EXPECT_EQ(empty.places(), 0u);
  EXPECT_TRUE(empty.links.empty());
}

TEST(Coupling, ResonatorLinksReachThroughMovers) {
  const std::vector<PlacePair> star = {{0, 3}, {1, 3}, {2, 3}};
  const Coupling one = built(Coupling::with_resonators(4, star, {3}, {{0, 3}}));
  EXPECT_EQ(one.neighbours, (Rows{{3}, {3}, {3}, {0, 1, 2}}));
  // 0 moves into the resonator and reaches 1 and 2; they cannot move, so
  // they do not reach each other.
  EXPECT_EQ(one.links, (Rows{{1, 2}, {0}, {0}, {}}));
  EXPECT_EQ(one.resonators, (std::vector<ResonatorLinks>{{3, {0}}}));
  EXPECT_TRUE(one.is_resonator(3));
  EXPECT_FALSE(one.is_resonator(0));
  EXPECT_TRUE(one.can_move(0, 3));
  EXPECT_FALSE(one.can_move(1, 3));
  EXPECT_TRUE(one.linked(1, 0));
  EXPECT_FALSE(one.linked(1, 2));

  const Coupling two = built(Coupling::with_resonators(4, star, {3, 3}, {{1, 3}, {0, 3}, {1, 3}}));
  EXPECT_EQ(two.links, (Rows{{1, 2}, {0, 2}, {0, 1}, {}}));
  EXPECT_EQ(two.resonators, (std::vector<ResonatorLinks>{{3, {0, 1}}}));
}

TEST(Coupling, AMoverNeedNotBePairedWithItsResonator) {
  // Qubit 0 is paired with qubit 1 only, yet moves into resonator 2, which
  // is paired with 3; the direct pair with the resonator is left out of the
  // links but kept among the neighbours.
  const Coupling map = built(Coupling::with_resonators(4, {{0, 1}, {2, 3}, {1, 2}}, {2}, {{0, 2}}));
  EXPECT_EQ(map.neighbours, (Rows{{1}, {0, 2}, {1, 3}, {2}}));
  EXPECT_EQ(map.links, (Rows{{1, 3}, {0}, {}, {0}}));
}

TEST(Coupling, Refusals) {
  struct Case {
    Result<Coupling, NativeError> result;
    std::string text;
  };
  const std::vector<PlacePair> star = {{0, 3}, {1, 3}, {2, 3}};
  const Case cases[] = {
      {Coupling::create(2, {{1, 1}}), "coupling map: pair (1, 1) on 2 qubits"},
      {Coupling::create(2, {{0, 1}, {0, 2}}), "coupling map: pair (0, 2) on 2 qubits"},
      {Coupling::with_resonators(2, {{2, 0}}, {9}, {}), "coupling map: pair (2, 0) on 2 qubits"},
      {Coupling::with_resonators(5, {}, {7}, {}), "coupling map: resonator 7 on 5 places"},
      {Coupling::with_resonators(5, {}, {9, 7, 1}, {}), "coupling map: resonator 7 on 5 places"},
      {Coupling::with_resonators(5, {{0, 1}, {4, 3}, {3, 4}}, {3, 4}, {}),
       "coupling map: pair (4, 3) joins two resonators"},
      {Coupling::with_resonators(4, star, {3}, {{2, 1}}), "coupling map: move (2, 1): 1 is not a resonator"},
      {Coupling::with_resonators(4, star, {3}, {{0, 3}, {9, 9}}), "coupling map: move (9, 9): 9 is not a resonator"},
      {Coupling::with_resonators(4, star, {3}, {{3, 3}}), "coupling map: move (3, 3): 3 is not a qubit of the map"},
      {Coupling::with_resonators(5, star, {3}, {{9, 3}}), "coupling map: move (9, 3): 9 is not a qubit of the map"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.result), c.text);
  EXPECT_EQ(Coupling::create(2, {{1, 1}}).error(), (NativeError{NativeError::Coupling{"pair (1, 1) on 2 qubits"}}));
}

constexpr Place kNo = Paths::kUnreached;

// A reach error per link, the same both ways; unlisted links fail never.
ReachError errors(std::vector<std::pair<PlacePair, double>> table) {
  return [table](Place a, Place b) {
    for (const auto& [pair, error] : table) {
      if (pair == PlacePair{a, b} || pair == PlacePair{b, a}) return error;
    }
    return 0.0;
  };
}

TEST(Coupling, Ln1mEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ln1m(0.0), 0.0);
  EXPECT_FALSE(std::signbit(ln1m(-0.0)));
  EXPECT_EQ(ln1m(-0.5), 0.0);
  EXPECT_EQ(ln1m(1.0), -inf);
  EXPECT_EQ(ln1m(2.0), -inf);
  EXPECT_TRUE(std::isnan(ln1m(std::nan(""))));
  EXPECT_EQ(ln1m(0.75), repro::ln(0.25));
}

TEST(Coupling, LinkWeights) {
  const struct {
    double error;
    double weight;
  } cases[] = {
      {0.0, 0.000001},
      {-0.25, 0.000001},
      {0.01, -3.0 * repro::ln(0.99) + 0.000001},
      {1.0, Coupling::kCertainFailureWeight},
      {2.0, Coupling::kCertainFailureWeight},
      {std::nan(""), Coupling::kCertainFailureWeight},
  };
  for (const auto& c : cases) EXPECT_EQ(Coupling::link_weight(c.error), c.weight) << c.error;
}

TEST(Coupling, WeightedPathsOnALine) {
  const Coupling line = built(Coupling::create(3, {{0, 1}, {1, 2}}));
  const Paths paths = line.weighted_paths(errors({}));
  EXPECT_EQ(paths.previous, (Rows{{0, 0, 1}, {1, 1, 1}, {1, 2, 2}}));

  EXPECT_TRUE(built(Coupling::create(0, {})).weighted_paths(errors({})).previous.empty());
}

TEST(Coupling, WeightedPathsPreferFewerHopsAndLowerErrors) {
  // A ring 0-1-2-3-0 and a chord 0-2: the chord costs one hop against two.
  const Coupling ring = built(Coupling::create(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}));
  EXPECT_EQ(ring.weighted_paths(errors({})).previous[0], (std::vector<Place>{0, 0, 0, 0}));
  // A poor chord loses to two good links, and they to two fair ones.
  const Paths poor =
      ring.weighted_paths(errors({{{0, 2}, 0.1}, {{0, 1}, 0.01}, {{1, 2}, 0.01}, {{2, 3}, 0.02}, {{3, 0}, 0.02}}));
  EXPECT_EQ(poor.previous[0][2], 1);
  EXPECT_EQ(poor.previous[2][0], 1);
}

TEST(Coupling, WeightedPathsKeepTheFirstOfEqualPaths) {
  // 0 reaches 3 through 1 or through 2 at the same cost; 1 is settled first.
  const Coupling square = built(Coupling::create(4, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}));
  const Paths paths = square.weighted_paths(errors({{{0, 1}, 0.02}, {{0, 2}, 0.02}, {{1, 3}, 0.03}, {{2, 3}, 0.03}}));
  EXPECT_EQ(paths.previous[0][3], 1);
  EXPECT_EQ(paths.previous[3][0], 1);
}

TEST(Coupling, WeightedPathsTakeACertainFailureOnlyWhenNothingElseReaches) {
  const Coupling ring = built(Coupling::create(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}));
  for (double failing : {1.0, std::nan("")}) {
    const Paths around = ring.weighted_paths(errors({{{0, 1}, failing}, {{1, 2}, 0.2}, {{2, 3}, 0.2}, {{3, 0}, 0.2}}));
    EXPECT_EQ(around.previous[0], (std::vector<Place>{0, 2, 3, 0})) << failing;
  }
  // Cut the ring into a line: the failing link is the only way and is taken.
  const Coupling line = built(Coupling::create(3, {{0, 1}, {1, 2}}));
  const Paths only = line.weighted_paths(errors({{{0, 1}, 1.0}}));
  EXPECT_EQ(only.previous, (Rows{{0, 0, 1}, {1, 1, 1}, {1, 2, 2}}));
}

TEST(Coupling, WeightedPathsLeaveUnlinkedPlacesUnreached) {
  // Place 2 has no links; the resonator 3 of the star is never reached nor
  // relays, though 0 reaches 1 and 2 through it.
  const Coupling apart = built(Coupling::create(3, {{0, 1}}));
  EXPECT_EQ(apart.weighted_paths(errors({})).previous, (Rows{{0, 0, kNo}, {1, 1, kNo}, {kNo, kNo, 2}}));

  const Coupling star = built(Coupling::with_resonators(4, {{0, 3}, {1, 3}, {2, 3}}, {3}, {{0, 3}}));
  EXPECT_EQ(star.weighted_paths(errors({})).previous,
            (Rows{{0, 0, 0, kNo}, {1, 1, 0, kNo}, {2, 0, 2, kNo}, {kNo, kNo, kNo, 3}}));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_toolchain::native
