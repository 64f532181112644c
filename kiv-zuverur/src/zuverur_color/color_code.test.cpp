#include "zuverur_color/color_code.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "splitmix.hpp"

namespace kiv_zuverur::zuverur_color {
namespace {

using Edges = std::vector<LatticeEdge>;

std::vector<std::uint8_t> flips_at(std::size_t n, std::initializer_list<std::size_t> qubits) {
  std::vector<std::uint8_t> flips(n, 0);
  for (std::size_t q : qubits) flips[q] = 1;
  return flips;
}

std::vector<std::uint8_t> syndrome_of(const ColorCode& code, const std::vector<std::uint8_t>& error) {
  return zuverur_qec::syndrome_of(code.css.checks, error);
}

std::size_t weight_of(const std::vector<std::uint8_t>& flips) {
  return static_cast<std::size_t>(std::count(flips.begin(), flips.end(), std::uint8_t{1}));
}

// The correction reproduces the error's syndrome and differs from it by
// plaquettes only.
void expect_corrects(const ColorCode& code, const std::vector<std::uint8_t>& error,
                     const std::vector<std::uint8_t>& correction) {
  ASSERT_EQ(correction.size(), code.css.n);
  std::vector<std::size_t> residual;
  for (std::size_t q = 0; q < code.css.n; ++q) {
    if ((error[q] ^ correction[q]) != 0) residual.push_back(q);
  }
  EXPECT_EQ(syndrome_of(code, correction), syndrome_of(code, error));
  EXPECT_TRUE(code.css.stab_basis.contains(residual));
}

TEST(ColorCode, DistanceThreeIsTheSevenQubitCode) {
  const ColorCode code = ColorCode::triangular(3);
  EXPECT_EQ(code.css.name, "color:666:d3");
  EXPECT_EQ(code.css.n, 7U);
  EXPECT_EQ(code.css.k, 1U);
  EXPECT_EQ(code.distance, 3U);
  EXPECT_TRUE(code.fallback_search);
  EXPECT_EQ(code.qubit_sites, (std::vector<Site>{{0, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 3}}));
  EXPECT_EQ(code.plaquette_by_color, (std::vector<std::array<std::uint64_t, 3>>{
                                         {3, 0, 5}, {3, 0, 1}, {3, 4, 1}, {2, 0, 5}, {2, 0, 1}, {2, 4, 1}, {2, 4, 5}}));
  EXPECT_EQ(code.plaquette_sites, (std::vector<Site>{{1, 0}, {2, 1}, {0, 2}}));
  EXPECT_EQ(code.colors, (std::vector<std::uint8_t>{1, 2, 0}));
  const zuverur_qec::Family supports{{0, 1, 3, 4}, {1, 2, 4, 5}, {3, 4, 5, 6}};
  EXPECT_EQ(code.css.checks, supports);
  EXPECT_EQ(code.css.stabs, supports);
}

TEST(ColorCode, SizesAndSupportWeights) {
  struct Case {
    std::uint64_t d;
    std::size_t n, plaquettes, hexagons, half_hexagons;
  };
  for (const Case& c : {Case{3, 7, 3, 0, 3}, Case{5, 19, 9, 3, 6}, Case{7, 37, 18, 9, 9}, Case{15, 169, 84, 63, 21}}) {
    const ColorCode code = ColorCode::triangular(c.d);
    EXPECT_EQ(code.css.name, "color:666:d" + std::to_string(c.d));
    EXPECT_EQ(code.css.n, c.n) << c.d;
    EXPECT_EQ(code.qubit_sites.size(), c.n) << c.d;
    EXPECT_EQ(code.plaquettes(), c.plaquettes) << c.d;
    EXPECT_EQ(code.plaquette_sites.size(), c.plaquettes) << c.d;
    EXPECT_EQ(code.css.k, 1U) << c.d;
    std::array<std::size_t, 3> per_color{};
    for (std::uint8_t color : code.colors) ++per_color.at(color);
    EXPECT_EQ(per_color, (std::array<std::size_t, 3>{c.plaquettes / 3, c.plaquettes / 3, c.plaquettes / 3})) << c.d;
    std::size_t hexagons = 0, half_hexagons = 0;
    for (const zuverur_qec::Support& support : code.css.checks) {
      hexagons += support.size() == 6 ? 1 : 0;
      half_hexagons += support.size() == 4 ? 1 : 0;
    }
    EXPECT_EQ(hexagons, c.hexagons) << c.d;
    EXPECT_EQ(half_hexagons, c.half_hexagons) << c.d;
  }
}

// Each side is the boundary of one colour and carries d qubits; a corner
// sits on two sides. Every plaquette a qubit names lists it in its support.
TEST(ColorCode, SidesCornersAndNeighbouringPlaquettesAgree) {
  for (std::uint64_t d : {3, 5, 7, 9, 15}) {
    const ColorCode code = ColorCode::triangular(d);
    const std::uint64_t plaquettes = code.plaquettes();
    const std::uint32_t h = static_cast<std::uint32_t>(3 * (d - 1) / 2);
    std::array<std::size_t, 3> on_side{};
    for (std::size_t q = 0; q < code.css.n; ++q) {
      const auto [x, y] = code.qubit_sites[q];
      const std::array<std::uint64_t, 3>& entries = code.plaquette_by_color[q];
      const std::array<bool, 3> side{y == 0, x + y == h, x == 0};
      std::size_t inside = 0;
      for (std::uint8_t c = 0; c < 3; ++c) {
        if (entries[c] >= plaquettes) {
          EXPECT_EQ(entries[c], plaquettes + c) << d << " qubit " << q;
          EXPECT_TRUE(side[c]) << d << " qubit " << q << " lacks colour " << int{c};
          ++on_side[c];
          continue;
        }
        ++inside;
        EXPECT_EQ(code.colors[entries[c]], c);
        const zuverur_qec::Support& support = code.css.checks[entries[c]];
        EXPECT_TRUE(std::binary_search(support.begin(), support.end(), q)) << d << " qubit " << q;
      }
      EXPECT_GE(inside, 1U) << d << " qubit " << q;
    }
    EXPECT_EQ(on_side, (std::array<std::size_t, 3>{d, d, d})) << d;
    std::size_t memberships = 0;
    for (const zuverur_qec::Support& support : code.css.checks) memberships += support.size();
    std::size_t named = 0;
    for (const auto& entries : code.plaquette_by_color) {
      named += static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(),
                                                      [&](std::uint64_t e) { return e < plaquettes; }));
    }
    EXPECT_EQ(named, memberships) << d;
    const auto entries_at = [&](Site site) {
      const auto it = std::find(code.qubit_sites.begin(), code.qubit_sites.end(), site);
      return code.plaquette_by_color[static_cast<std::size_t>(it - code.qubit_sites.begin())];
    };
    const std::array<std::uint64_t, 3> low_left = entries_at({0, 0}), low_right = entries_at({h, 0}),
                                       top = entries_at({0, h});
    EXPECT_EQ(low_left[0], plaquettes + 0);
    EXPECT_EQ(low_left[2], plaquettes + 2);
    EXPECT_EQ(low_right[0], plaquettes + 0);
    EXPECT_EQ(low_right[1], plaquettes + 1);
    EXPECT_EQ(top[1], plaquettes + 1);
    EXPECT_EQ(top[2], plaquettes + 2);
  }
}

TEST(ColorCodeDeathTest, EvenOrTooSmallDistanceStops) {
  for (std::uint64_t d : {0, 1, 2, 4, 6}) {
    EXPECT_DEATH((void)ColorCode::triangular(d), "a triangular colour code needs an odd distance >= 3") << d;
  }
}

TEST(ColorMatch, Cases) {
  struct Case {
    std::uint64_t d;
    std::uint8_t c1, c2;
    std::vector<std::uint8_t> fired;
    Edges expected;
  };
  const Case cases[] = {
      {3, 0, 1, {0, 0, 0}, {}},
      // Only a plaquette of the third colour fired.
      {3, 0, 1, {0, 1, 0}, {}},
      // Boundary node 5 is one edge away, node 4 two.
      {3, 1, 2, {1, 0, 0}, {{0, 5}}},
      // Plaquettes 0 and 2 are one edge apart; plaquette 1 is left out.
      {3, 0, 1, {1, 1, 1}, {{0, 2}}},
      // A path of two edges to the nearer boundary.
      {5, 1, 2, {0, 1, 0, 0, 0, 0, 0, 0, 0}, {{1, 3}, {3, 10}}},
      // Far apart, each nearer its own boundary: both end there at once.
      {5, 0, 1, {1, 0, 0, 0, 0, 0, 0, 0, 1}, {{0, 9}, {8, 10}}},
      // Entries past the plaquettes are ignored.
      {3, 1, 2, {1, 0, 0, 1, 1}, {{0, 5}}},
  };
  for (const Case& c : cases) {
    const ColorCode code = ColorCode::triangular(c.d);
    EXPECT_EQ(code.match_restricted(c.c1, c.c2, c.fired), std::optional<Edges>(c.expected))
        << c.d << " pair " << int{c.c1} << int{c.c2};
  }
}

TEST(ColorMatchDeathTest, ColourBeyondTwoOrShortSyndromeStops) {
  const ColorCode code = ColorCode::triangular(3);
  const std::vector<std::uint8_t> fired{1, 0, 0};
  const std::vector<std::uint8_t> short_syndrome{1, 0};
  EXPECT_DEATH((void)code.match_restricted(0, 3, fired), "internal: ");
  EXPECT_DEATH((void)code.match_restricted(0, 1, short_syndrome), "internal: ");
  EXPECT_DEATH((void)code.decode_lifting(short_syndrome), "internal: ");
}

TEST(ColorDecode, DistanceThreeCases) {
  struct Case {
    std::vector<std::uint8_t> error;
    std::array<Edges, 3> matched;
  };
  const Case cases[] = {
      {flips_at(7, {}), {}},
      // In all three plaquettes.
      {flips_at(7, {4}), {Edges{{0, 2}}, Edges{{1, 2}}, Edges{{0, 1}}}},
      // A corner, in plaquette 0 alone.
      {flips_at(7, {0}), {Edges{{0, 3}}, Edges{}, Edges{{0, 5}}}},
  };
  const ColorCode code = ColorCode::triangular(3);
  for (const Case& c : cases) {
    const std::optional<ColorDecode> decode = code.decode_lifting(syndrome_of(code, c.error));
    ASSERT_TRUE(decode);
    EXPECT_EQ(decode->matched, c.matched);
    EXPECT_EQ(decode->correction, c.error);
    EXPECT_EQ(decode->lift, 0);
    EXPECT_FALSE(decode->searched);
  }
}

TEST(ColorDecode, EverySingleQubitErrorIsLiftedExactly) {
  for (std::uint64_t d : {3, 5, 7}) {
    const ColorCode code = ColorCode::triangular(d);
    for (std::size_t q = 0; q < code.css.n; ++q) {
      const std::vector<std::uint8_t> error = flips_at(code.css.n, {q});
      const std::optional<ColorDecode> decode = code.decode_lifting(syndrome_of(code, error));
      ASSERT_TRUE(decode) << d << " qubit " << q;
      EXPECT_EQ(decode->correction, error) << d << " qubit " << q;
      EXPECT_FALSE(decode->searched) << d << " qubit " << q;
    }
  }
}

TEST(ColorDecode, EveryTwoQubitErrorOnDistanceThreeGetsOneQubit) {
  const ColorCode code = ColorCode::triangular(3);
  for (std::size_t a = 0; a < 7; ++a) {
    for (std::size_t b = a + 1; b < 7; ++b) {
      const std::vector<std::uint8_t> syndrome = syndrome_of(code, flips_at(7, {a, b}));
      const std::optional<ColorDecode> decode = code.decode_lifting(syndrome);
      ASSERT_TRUE(decode) << a << "," << b;
      EXPECT_EQ(weight_of(decode->correction), 1U) << a << "," << b;
      EXPECT_EQ(syndrome_of(code, decode->correction), syndrome) << a << "," << b;
    }
  }
}

// Three flips on the distance-7 code whose colour-0 lift weighs four: the
// search finds the three.
TEST(ColorDecode, HeavyLiftIsReplacedByTheSearch) {
  ColorCode code = ColorCode::triangular(7);
  const std::vector<std::uint8_t> error = flips_at(code.css.n, {1, 4, 12});
  const std::vector<std::uint8_t> syndrome = syndrome_of(code, error);

  code.fallback_search = false;
  const std::optional<ColorDecode> lifted = code.decode_lifting(syndrome);
  ASSERT_TRUE(lifted);
  EXPECT_EQ(weight_of(lifted->correction), 4U);
  EXPECT_EQ(lifted->lift, 0);
  EXPECT_FALSE(lifted->searched);
  EXPECT_EQ(syndrome_of(code, lifted->correction), syndrome);

  code.fallback_search = true;
  const std::optional<ColorDecode> searched = code.decode_lifting(syndrome);
  ASSERT_TRUE(searched);
  EXPECT_TRUE(searched->searched);
  EXPECT_EQ(searched->lift, 0);
  EXPECT_EQ(searched->matched, lifted->matched);
  EXPECT_EQ(weight_of(searched->correction), 3U);
  expect_corrects(code, error, searched->correction);
}

TEST(ColorDecode, EveryErrorWithinHalfTheDistanceIsCorrected) {
  const ColorCode five = ColorCode::triangular(5);
  for (std::size_t a = 0; a < five.css.n; ++a) {
    for (std::size_t b = a + 1; b < five.css.n; ++b) {
      const std::vector<std::uint8_t> error = flips_at(five.css.n, {a, b});
      const std::optional<ColorDecode> decode = five.decode_lifting(syndrome_of(five, error));
      ASSERT_TRUE(decode) << a << "," << b;
      expect_corrects(five, error, decode->correction);
    }
  }
  const ColorCode seven = ColorCode::triangular(7);
  splitmix::SplitMix64 rng(7);
  for (int shot = 0; shot < 150; ++shot) {
    std::vector<std::uint8_t> error(seven.css.n, 0);
    while (weight_of(error) < 3) error[rng.next() % seven.css.n] = 1;
    const std::optional<ColorDecode> decode = seven.decode_lifting(syndrome_of(seven, error));
    ASSERT_TRUE(decode) << shot;
    expect_corrects(seven, error, decode->correction);
  }
}

// Heavy errors may defeat the decoder, but it still finds a correction, and
// that correction explains the syndrome.
TEST(ColorDecode, LiftsOfHeavyErrorsReproduceTheirSyndrome) {
  ColorCode code = ColorCode::triangular(9);
  code.fallback_search = false;
  splitmix::SplitMix64 rng(9);
  for (int shot = 0; shot < 60; ++shot) {
    std::vector<std::uint8_t> error(code.css.n, 0);
    for (auto& bit : error) bit = rng.next() % 6 == 0 ? 1 : 0;
    const std::vector<std::uint8_t> syndrome = syndrome_of(code, error);
    const std::optional<ColorDecode> decode = code.decode_lifting(syndrome);
    ASSERT_TRUE(decode) << shot;
    EXPECT_EQ(syndrome_of(code, decode->correction), syndrome) << shot;
    for (const Edges& edges : decode->matched) EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end())) << shot;
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_color
