#include "zuverur_tn/greedy.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "numeric/repro.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/rescan.test.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

using Legs = std::vector<Leg>;
using splitmix::SplitMix64;

// Runs greedy_steps over every tensor of the shape; returns the path.
std::vector<Step> greedy_path(const Shape& shape, const std::vector<std::uint64_t>& dims, double alpha,
                              double temperature, SplitMix64& random, const Legs& output = {}) {
  Entries entries = entries_of(shape);
  const std::vector<std::size_t> ids = fixtures::all_ids(shape.size());
  std::vector<Step> path;
  const std::size_t last = greedy_steps(alpha, temperature, ids, entries, path, dims, output, random);
  EXPECT_EQ(last, shape.size() + path.size() - 1);
  return path;
}


TEST(PairScore, SignedLogarithmOfTheSizeHeuristic) {
  struct Case {
    Legs x, y;
    std::vector<std::uint64_t> dims;
    double alpha;
    double expected;
  };
  const Case cases[] = {
      // Inputs of 4 and 4 entries, result of 4: v = −4.
      {{0, 1}, {1, 2}, {2, 2, 2}, 1.0, -repro::ln(5.0)},
      // Inputs of 4 and 4 entries, result of 16: v = 8.
      {{0}, {1}, {4, 4}, 1.0, repro::ln(9.0)},
      // alpha 2: v = 16 / 2 − 8 · 2 = −8.
      {{0}, {1}, {4, 4}, 2.0, -repro::ln(9.0)},
      // v = 0 exactly gives 0.
      {{0}, {1}, {2, 2}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SplitMix64 random(7);
    const Scoring scoring{c.alpha, 0.0, c.dims, {}, random};
    EXPECT_EQ(pair_score(scoring, c.x, c.y), c.expected);
    EXPECT_EQ(random.state(), 7u);  // no draw at temperature 0
  }
}

TEST(PairScore, PositiveTemperatureAddsOneGumbelDraw) {
  const std::vector<std::uint64_t> dims = {4, 4};
  SplitMix64 random(11);
  SplitMix64 copy(11);
  const Scoring scoring{1.0, 0.25, dims, {}, random};
  const double u = copy.next_open();
  EXPECT_EQ(pair_score(scoring, Legs{0}, Legs{1}), repro::ln(9.0) + 0.25 * repro::ln(-repro::ln(u)));
  EXPECT_EQ(random.state(), fixtures::state_after(11, 1));
}

TEST(GreedySteps, TemperatureZeroRepeatsItselfAndDrawsNothing) {
  const auto g = fixtures::grid(4, 4, 2);
  SplitMix64 random(3);
  const std::vector<Step> first = greedy_path(g.shape, g.dims, 1.0, 0.0, random);
  EXPECT_TRUE(fixtures::is_complete_path(16, first));
  EXPECT_EQ(greedy_path(g.shape, g.dims, 1.0, 0.0, random), first);
  EXPECT_EQ(random.state(), 3u);
}

TEST(GreedySteps, SameSeedSamePathAtPositiveTemperature) {
  const auto g = fixtures::grid(4, 5, 3);
  SplitMix64 a(42), b(42);
  const std::vector<Step> path = greedy_path(g.shape, g.dims, 0.7, 0.5, a);
  EXPECT_TRUE(fixtures::is_complete_path(20, path));
  EXPECT_EQ(greedy_path(g.shape, g.dims, 0.7, 0.5, b), path);
  EXPECT_EQ(a.state(), b.state());
  EXPECT_NE(a.state(), 42u);
}

TEST(GreedySteps, KnownPaths) {
  struct Case {
    const char* name;
    Shape shape;
    std::vector<std::uint64_t> dims;
    std::vector<Step> expected;
  };
  const Case cases[] = {
      // Nothing shared: sizes 3, 2, 5, 2 are joined smallest two first, the
      // result going behind the rest: (1, 3) → 4 of size 4, then (0, 4) → 5,
      // then (2, 5).
      {"no shared legs", {{0}, {1}, {2}, {3}}, {3, 2, 5, 2}, {{1, 3}, {0, 4}, {2, 5}}},
      // Group {0, 1, 2} along legs 0 and 1, group {3, 4} on leg 2: the pairs
      // (0, 1) and (1, 2) score −ln 5, (3, 4) scores −ln 4; after (0, 1) the
      // new tensor 5 meets 2 at −ln 4 and wins the tie with (3, 4) by its
      // lower id. The two scalars are then joined by the fallback.
      {"two groups", {{0}, {0, 1}, {1}, {2}, {2}}, {2, 2, 2}, {{0, 1}, {2, 5}, {3, 4}, {6, 7}}},
      {"one tensor", {{0, 1}}, {2, 2}, {}},
  };
  for (const Case& c : cases) {
    SplitMix64 random(5);
    EXPECT_EQ(greedy_path(c.shape, c.dims, 1.0, 0.0, random), c.expected) << c.name;
  }
}

TEST(GreedySteps, FirstCandidatesOncePerPairLaterOncePerSharedLeg) {
  // Tensors 1 and 2 share legs 1 and 2: one first candidate for them, and
  // one for (0, 1): two draws. Leg 0 is wide enough that (0, 1) always wins;
  // its result {1, 2} then shares both legs with tensor 2: two more draws.
  const Shape shape = {{0}, {0, 1, 2}, {1, 2}};
  const std::vector<std::uint64_t> dims = {16, 2, 2};
  SplitMix64 random(9);
  EXPECT_EQ(greedy_path(shape, dims, 1.0, 0.001, random), (std::vector<Step>{{0, 1}, {2, 3}}));
  EXPECT_EQ(random.state(), fixtures::state_after(9, 4));
}

TEST(GreedySteps, OutputLegsStayOpenAndContractSubsetsOnly) {
  // Only tensors 1 and 2 of the three take part; the shared output leg 0
  // stays on the result, once.
  const Shape shape = {{5}, {0, 1}, {1, 0}};
  Entries entries = entries_of(shape);
  std::vector<Step> path;
  SplitMix64 random(1);
  const std::vector<std::size_t> ids = {1, 2};
  const std::vector<std::uint64_t> dims = {2, 2, 2, 2, 2, 2};
  const std::size_t last = greedy_steps(1.0, 0.0, ids, entries, path, dims, Legs{0}, random);
  EXPECT_EQ(last, 3u);
  EXPECT_EQ(path, (std::vector<Step>{{1, 2}}));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], Legs{5});
  EXPECT_FALSE(entries[1] || entries[2]);
  EXPECT_EQ(entries[3], Legs{0});
}

// Taking the cheapest candidate from a queue takes the pairs a scan of all
// candidates after every step takes, draws and ties included: on grids, on
// networks of disconnected pieces, on networks of wide tensors and on a
// circuit's, at temperature 0 and above.
TEST(GreedySteps, TheQueueTakesThePairsAScanTakes) {
  struct Case {
    Shape shape;
    std::vector<std::uint64_t> dims;
  };
  std::vector<Case> cases;
  for (const auto& [rows, cols, bond] : {std::tuple{3, 4, 2}, std::tuple{5, 5, 3}, std::tuple{8, 6, 2}}) {
    const auto g = fixtures::grid(rows, cols, bond);
    cases.push_back({g.shape, g.dims});
  }
  // Two grids side by side share nothing: the pieces are joined by size.
  Case pieces{fixtures::grid(3, 3, 2).shape, fixtures::grid(3, 3, 2).dims};
  for (auto legs : fixtures::grid(2, 4, 2).shape) {
    for (Leg& l : legs) l += static_cast<Leg>(pieces.dims.size());
    pieces.shape.push_back(legs);
  }
  pieces.dims.resize(pieces.dims.size() + fixtures::grid(2, 4, 2).dims.size(), 2);
  cases.push_back(pieces);
  // Tensors of tens of legs each, every leg joining two of them: from the
  // first step on the new tensor is wide, and its legs are read through
  // marks. Dimensions of 2 and 4, and of 2 and 3 (a 3 is read the plain way).
  for (const std::uint64_t odd : {4, 3}) {
    SplitMix64 draw(odd);
    Case wide;
    wide.shape.resize(12);
    for (Leg leg = 0; leg < 240; ++leg) {
      const std::size_t a = draw.next() % wide.shape.size();
      const std::size_t b = (a + 1 + draw.next() % (wide.shape.size() - 1)) % wide.shape.size();
      wide.shape[a].push_back(leg);
      wide.shape[b].push_back(leg);
      wide.dims.push_back(leg % 7 == 0 ? odd : 2);
    }
    cases.push_back(wide);
  }
  // A circuit's network: the tensors that grow along a qubit's line absorb
  // their neighbours one by one, each step offering the same neighbours
  // again, while neighbours elsewhere are contracted away.
  {
    const auto circuit = fixtures::random_h_t_cx(12, 240, 31);
    auto built = Network::build(12, circuit, std::vector<std::uint8_t>(12, 0));
    ASSERT_TRUE(built.ok());
    Network net = std::move(built).value().network;
    net.reduce();
    cases.push_back({Network::shape(net.tensors), net.dims});
  }
  for (const Case& c : cases) {
    for (const double temperature : {0.0, 0.05, 0.7}) {
      SplitMix64 one(11);
      SplitMix64 two(11);
      Entries fast_entries = entries_of(c.shape);
      Entries plain_entries = entries_of(c.shape);
      std::vector<Step> fast;
      std::vector<Step> plain;
      const auto ids = fixtures::all_ids(c.shape.size());
      // On the wide networks every fifth leg stays open: a shared leg kept
      // in the result counts once.
      Legs output;
      for (Leg leg = 1; c.dims.size() > 200 && leg < c.dims.size(); leg += 5) output.push_back(leg);
      greedy_steps(1.3, temperature, ids, fast_entries, fast, c.dims, output, one);
      rescan::greedy(1.3, temperature, ids, plain_entries, plain, c.dims, output, two);
      EXPECT_EQ(fast, plain) << c.shape.size() << " tensors at " << temperature;
      EXPECT_EQ(one.next(), two.next());
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
