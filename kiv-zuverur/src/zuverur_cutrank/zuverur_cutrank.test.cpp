/*
 * Tests the cut-rank form by recomputing its results in slower, more direct ways. Records built
 * from gate lists or at random have their ranks compared with a fresh elimination of each cut, and
 * their plans replayed on a small dense table whose final entry must equal the directly summed
 * amplitude. The remaining tests fix error texts, the weight and local matrices entry by entry,
 * the cost function, and the order search, which is replayed by hand from its step budgets and
 * seeds. Random inputs come from fixed seeds, so a failure repeats.
 */
#include "zuverur_cutrank/zuverur_cutrank.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <complex>
#include <numeric>

#include "splitmix.hpp"
#include "zuverur_cutrank/graph_form.hpp"
#include "zuverur_cutrank/records.test.hpp"

namespace kiv_zuverur::zuverur_cutrank {
namespace {

using K = zuverur_tableau::Clifford::Kind;
using linalg::C;
using Rows = std::vector<std::vector<std::uint64_t>>;
using cd = std::complex<double>;

// Must be the same double as kHalfRoot, since the matrix tests compare with EXPECT_EQ and allow no
// rounding difference.
constexpr double kH = 0.7071067811865476;

using testing::bit;
using testing::form_of;
using testing::ghz;
using testing::identities;
using testing::random_record;
using testing::shuffled;
using testing::summed;

using testing::g1;
using testing::g2;

// The GF(2) rank of Γ[P, R] for every prefix, each from scratch.
std::vector<std::uint32_t> ranks_from_scratch(const Rows& rows, std::uint32_t n, const std::vector<std::uint32_t>& order) {
  std::vector<std::uint32_t> out;
  std::vector<bool> placed(n, false);
  for (std::size_t k = 0; k < order.size(); ++k) {
    // Marked before the matrix is built, so the columns are only the qubits still unplaced. After
    // the last qubit no columns remain and the rank is 0.
    placed[order[k]] = true;
    std::vector<std::vector<bool>> m;
    for (std::size_t p = 0; p <= k; ++p) {
      std::vector<bool> v;
      for (std::uint32_t c = 0; c < n; ++c) {
        if (!placed[c]) v.push_back(bit(rows[order[p]], c));
      }
      m.push_back(v);
    }
    std::uint32_t rank = 0;
    const std::size_t cols = m.empty() ? 0 : m[0].size();
    for (std::size_t c = 0; c < cols && rank < m.size(); ++c) {
      std::size_t r = rank;
      while (r < m.size() && !m[r][c]) ++r;
      // No row at or below `rank` has a 1 in this column, so it adds nothing to the rank and the
      // pivot row stays available for the next column.
      if (r == m.size()) continue;
      std::swap(m[r], m[rank]);
      for (std::size_t i = 0; i < m.size(); ++i) {
        if (i != rank && m[i][c]) {
          // On bools != is XOR, which is row addition over GF(2).
          for (std::size_t j = 0; j < cols; ++j) m[i][j] = m[i][j] != m[rank][j];
        }
      }
      ++rank;
    }
    out.push_back(rank);
  }
  return out;
}

// The walk along the record's plan with every outcome fixed: the table is
// indexed by coordinates of the boundary space, as the plan describes them.
cd walked(const ProductMeasured& r, std::uint64_t y) {
  // The empty prefix has a zero-dimensional boundary space, so the table starts with one entry,
  // the empty product 1.
  std::vector<cd> t{1.0};
  for (const WalkStep& s : r.plan) {
    // Takes an index as it stands after the swap but before the placed qubit changes the
    // coordinates, so every branch below must pass it the old index, not the destination.
    const auto sigma = [&](std::uint64_t i) { return std::popcount(i & s.sign) % 2 ? -1.0 : 1.0; };
    const int yq = (y >> s.qubit) & 1;
    const cd w0(r.weights[s.qubit][2 * yq].re, r.weights[s.qubit][2 * yq].im);
    const cd w1(r.weights[s.qubit][2 * yq + 1].re, r.weights[s.qubit][2 * yq + 1].im);
    const std::size_t size = t.size();
    if (s.swap) {
      const auto [a, b] = *s.swap;
      for (std::size_t i = 0; i < size; ++i) {
        // Visiting only indices with bit a set and bit b clear exchanges each pair once; without
        // that test a second visit would undo the swap. With a = 0 and b = 2, entry 1 trades
        // places with entry 4.
        if (((i >> a) & 1) && !((i >> b) & 1)) std::swap(t[i], t[i ^ (std::size_t{1} << a) ^ (std::size_t{1} << b)]);
      }
    }
    // The new boundary row is independent of the basis, so the qubit's own x becomes a new top
    // coordinate and the table doubles.
    if (!s.drop && !s.in_span) {
      t.resize(2 * size);
      for (std::size_t i = 0; i < size; ++i) {
        // The upper half has to be written first, because the next line overwrites t[i] with its x
        // = 0 term.
        t[i | size] = w1 * sigma(i) * t[i];
        t[i] *= w0;
      }
    } else if (!s.drop) {
      std::vector<cd> next(size);
      // Setting x = 1 adds the shift to the boundary vector, so the entry landing on i comes from
      // i ^ shift, and its sign is read there. A separate vector is needed because both entries of
      // a pair read each other's old value.
      for (std::size_t i = 0; i < size; ++i) next[i] = w0 * t[i] + w1 * sigma(i ^ s.shift) * t[i ^ s.shift];
      t = next;
    } else {
      const std::size_t h = size / 2;
      // When the row is also in the span, the weights wait for the fold below; applying them here
      // too would count them twice.
      const cd m0 = s.in_span ? 1.0 : w0, m1 = s.in_span ? 1.0 : w1;
      std::vector<cd> merged(size);
      for (std::size_t i = 0; i < h; ++i) {
        // The last basis vector now equals the sum of those in the mask, so i and j | h name the
        // same boundary vector and their entries are added. With four entries and mask 1, entry 0
        // pools with 3 and entry 1 with 2.
        const std::size_t j = i ^ *s.drop;
        merged[i] = m0 * (t[i] + t[j | h]);
        // The freed top bit now holds the placed qubit's x. The signs go on before the addition,
        // since the two old indices can differ in sign.
        merged[i | h] = m1 * (sigma(i) * t[i] + sigma(j | h) * t[j | h]);
      }
      t = merged;
      if (s.in_span) {
        std::vector<cd> folded(h);
        // Sums out x, which sat in the top bit: the x = 1 half is read at i ^ shift, and the table
        // ends at half its size.
        for (std::size_t i = 0; i < h; ++i) folded[i] = w0 * t[i] + w1 * t[(i ^ s.shift) | h];
        t = folded;
      }
    }
  }
  // The rank is 0 once all qubits are placed, so any other size means the plan's growing and
  // shrinking steps do not balance.
  EXPECT_EQ(t.size(), 1u);
  return t.empty() ? cd{} : t[0];
}

TEST(CutRank, RanksAlongAnyOrderAreTheRanksOfEachCut) {
  splitmix::SplitMix64 g(7);
  struct Case {
    std::uint32_t n;
    std::uint64_t density_of_8;
  };
  // Sparse and dense graphs, across a word boundary of the rows.
  for (const Case c : {Case{2, 4}, Case{9, 2}, Case{17, 6}, Case{70, 1}, Case{70, 7}}) {
    const ProductMeasured r = random_record(g, c.n, c.density_of_8);
    EXPECT_EQ(r.ranks, ranks_from_scratch(r.rows, c.n, r.order)) << c.n;
    for (int trial = 0; trial < 2; ++trial) {
      const auto order = shuffled(g, c.n);
      EXPECT_EQ(r.cut_ranks_of(order), ranks_from_scratch(r.rows, c.n, order)) << c.n;
    }
  }
}

TEST(CutRank, GhzHasRankOneAtEveryProperCut) {
  splitmix::SplitMix64 g(3);
  for (std::uint32_t n : {2u, 5u, 70u}) {
    const ProductMeasured r = ghz(n);
    std::vector<std::uint32_t> expected(n, 1);
    expected.back() = 0;
    EXPECT_EQ(r.ranks, expected) << n;
    EXPECT_EQ(r.cut_ranks_of(shuffled(g, n)), expected) << n;
    EXPECT_EQ(r.widest_cut(), 1u);
  }
}

TEST(CutRank, AProductStateHasNoCutsAndEveryStepInSpan) {
  const ProductMeasured r =
      form_of(4, {g1(K::H, 0), g1(K::S, 1), g1(K::X, 2), g1(K::Sx, 3), g1(K::H, 1), g1(K::Y, 0)});
  EXPECT_EQ(r.ranks, (std::vector<std::uint32_t>{0, 0, 0, 0}));
  ASSERT_EQ(r.plan.size(), 4u);
  for (const WalkStep& s : r.plan) {
    EXPECT_TRUE(s.in_span);
    // A product state leaves no edges, so each new boundary row is zero: it lies in the span as
    // the empty sum, hence the zero shift.
    EXPECT_EQ(s.shift, 0u);
    EXPECT_FALSE(s.drop);
    EXPECT_FALSE(s.swap);
    EXPECT_EQ(s.sign, 0u);
  }
}

TEST(CutRank, WalkingThePlanSumsTheAmplitude) {
  splitmix::SplitMix64 g(11);
  for (std::uint32_t n : {1u, 3u, 6u, 8u}) {
    for (std::uint64_t density : {2u, 5u, 8u}) {
      ProductMeasured r = random_record(g, n, density);
      for (int trial = 0; trial < 3; ++trial) {
        auto placed = ProductMeasured(r).with_order(shuffled(g, n));
        ASSERT_TRUE(placed.ok());
        for (std::uint64_t y = 0; y < (std::uint64_t{1} << n); ++y) {
          EXPECT_LT(std::abs(walked(*placed, y) - summed(*placed, y)), 1e-12) << n << " " << density << " " << y;
        }
      }
    }
  }
}

TEST(CutRank, APlanOfAWideRecordStillPlacesEveryQubit) {
  splitmix::SplitMix64 g(5);
  const ProductMeasured r = random_record(g, 200, 4);
  // Guarantees that the plan reaches the range where steps carry only their qubit, which is why
  // nothing else in the steps is checked.
  ASSERT_GT(r.widest_cut(), 64u);
  ASSERT_EQ(r.plan.size(), 200u);
  for (std::size_t k = 0; k < r.plan.size(); ++k) EXPECT_EQ(r.plan[k].qubit, r.order[k]);
}

TEST(CutRank, WithOrderTakesOnlyPermutations) {
  const ProductMeasured r = ghz(3);
  // In turn: a duplicate, an entry out of range, too short, too long with a repeat, and empty.
  for (const std::vector<std::uint32_t>& order : std::vector<std::vector<std::uint32_t>>{
           {0, 1, 1}, {0, 1, 3}, {0, 1}, {0, 1, 2, 0}, {}}) {
    auto placed = ProductMeasured(r).with_order(order);
    ASSERT_FALSE(placed.ok());
    EXPECT_EQ(placed.error().message(), "the order is not a permutation of the qubits");
  }
  auto placed = ProductMeasured(r).with_order({2, 0, 1});
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(placed->order, (std::vector<std::uint32_t>{2, 0, 1}));
  EXPECT_EQ(placed->ranks, (std::vector<std::uint32_t>{1, 1, 0}));
  EXPECT_EQ(placed->plan[0].qubit, 2u);
}

TEST(CutRank, ErrorTexts) {
  EXPECT_EQ((CutRankError{CutRankError::FinalGates{3, 2}}.message()), "2 final gates for 3 qubits");
  EXPECT_EQ((CutRankError{CutRankError::TooWide{40, 34}}.message()), "a cut of 40 bits along the order; at most 34");
  EXPECT_EQ((CutRankError{CutRankError::BitString{}}.message()), "a bit string is not one bit per qubit");
  const auto short_finals = graph_form(3, {}, identities(2));
  ASSERT_FALSE(short_finals.ok());
  EXPECT_EQ(short_finals.error().message, "2 final gates for 3 qubits");
  const auto bad_gate = graph_form(2, std::vector{g1(K::H, 5)}, identities(2));
  ASSERT_FALSE(bad_gate.ok());
}

// The local Clifford of each one-qubit stabilizer state: H·diag(1, p) with
// the Hadamard flag, diag(1, p) without.
TEST(CutRank, LocalsFromFlagsAndPhases) {
  // Example for |0>: the weights are H · 2^−½, about ½ in size, so summing over x gives amplitude
  // ½ + ½ = 1 for outcome 0 and ½ − ½ = 0 for outcome 1.
  const C one{1, 0}, i{0, 1}, h{kH, 0};
  struct Case {
    const char* state;
    std::vector<zuverur_tableau::Clifford> gates;
    gates::M2 local;
  };
  const Case cases[] = {
      {"|0>", {}, {h, h, h, C{-kH, 0}}},
      {"|1>", {g1(K::X, 0)}, {h, C{-kH, 0}, h, h}},
      {"|+>", {g1(K::H, 0)}, {one, C{}, C{}, one}},
      {"|->", {g1(K::H, 0), g1(K::Z, 0)}, {one, C{}, C{}, C{-1, 0}}},
      {"|+i>", {g1(K::H, 0), g1(K::S, 0)}, {one, C{}, C{}, i}},
      {"|-i>", {g1(K::H, 0), g1(K::Sdg, 0)}, {one, C{}, C{}, C{0, -1}}},
  };
  for (const Case& c : cases) {
    const ProductMeasured r = form_of(1, c.gates);
    ASSERT_EQ(r.locals.size(), 1u);
    EXPECT_EQ(r.locals[0], c.local) << c.state;
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(r.weights[0][k], (C{c.local[k].re * kH, c.local[k].im * kH})) << c.state;
    }
  }
}

TEST(CutRank, WeightsPutTheFinalGateLeftOfTheLocal) {
  const gates::M2 f{C{0, 0}, C{1, 0}, C{0, 1}, C{0, 0}};
  const gates::M2 l{C{1, 0}, C{2, 0}, C{3, 0}, C{4, 0}};
  // F · L is [3, 4; i, 2i], while L · F would be [2i, 1; 4i, 3], so a swapped product shows. Two
  // locals against one final also check that the shorter list sets the length.
  const auto w = weights(std::vector{l, l}, std::vector{f});
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], (gates::M2{C{3 * kH, 0}, C{4 * kH, 0}, C{0, kH}, C{0, 2 * kH}}));
}

TEST(CutRank, OneQubitAndNoQubitsKeepTheIdentityOrder) {
  const ProductMeasured none = form_of(0, {});
  EXPECT_TRUE(none.order.empty());
  EXPECT_TRUE(none.ranks.empty());
  EXPECT_TRUE(none.anneal_order(1000, 1).empty());
  const ProductMeasured one = form_of(1, {g1(K::H, 0)});
  EXPECT_EQ(one.ranks, std::vector<std::uint32_t>{0});
  EXPECT_EQ(one.anneal_order(1000, 1), std::vector<std::uint32_t>{0});
  for (const ProductMeasured* r : {&none, &one}) {
    for (bool wide : {false, true}) {
      const auto found = search_order(*r, wide);
      ASSERT_TRUE(found.ok());
      EXPECT_EQ(found->order, r->order);
    }
  }
}

// Pairs (i, i + m) entangled: the identity order cuts m pairs at its middle,
// an order that keeps each pair together cuts at most one.
ProductMeasured pairs(std::uint32_t m) {
  std::vector<zuverur_tableau::Clifford> gates;
  for (std::uint32_t i = 0; i < m; ++i) {
    gates.push_back(g1(K::H, i));
    gates.push_back(g2(K::Cx, i, i + m));
  }
  return form_of(2 * m, gates);
}

TEST(CutRank, AnnealingFindsABetterOrderAndIsAFunctionOfItsSeed) {
  const ProductMeasured r = pairs(8);
  ASSERT_EQ(r.widest_cut(), 8u);
  const auto order = r.anneal_order(20000, 1);
  auto sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint32_t> all(16);
  std::iota(all.begin(), all.end(), 0u);
  EXPECT_EQ(sorted, all);
  // The identity order has ranks 1 up to 8 and back down to 0, costing 765; keeping every pair
  // together gives 1, 0 repeated, costing 24.
  EXPECT_LT(order_cost(r.cut_ranks_of(order)), order_cost(r.ranks));
  EXPECT_EQ(r.anneal_order(20000, 1), order);
  EXPECT_EQ(r.anneal_order(0, 1), r.order);
}

TEST(CutRank, TheWideSearchReplacesTheFirstOrderOnlyWhenStrictlyCheaper) {
  const ProductMeasured r = pairs(3);
  const auto narrow = search_order(r, false);
  ASSERT_TRUE(narrow.ok());
  // The narrow search is the seed-1 annealing alone.
  const std::uint64_t words = 1;
  // Mirrors the search's estimate of one rank evaluation. Here the ranks are 1, 2, 3, 2, 1, 0, so
  // the work is 48 and the step caps of 100000 and 300000 apply rather than the quotients.
  std::uint64_t work = 0;
  for (std::size_t k = 0; k < r.ranks.size(); ++k) work += (k + 1) * (r.ranks[k] + 1);
  work *= words;
  const std::uint64_t steps = std::min<std::uint64_t>(100000, 8000000000 / work);
  EXPECT_EQ(narrow->order, r.anneal_order(steps, 1));

  const auto wide = search_order(r, true);
  ASSERT_TRUE(wide.ok());
  ProductMeasured expected = *narrow;
  const std::uint64_t wide_steps = std::min<std::uint64_t>(300000, 64000000000 / work);
  // Seeds that end on another order of the same cost keep the earlier one.
  bool tie = false;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    auto candidate = ProductMeasured(r).with_order(r.anneal_order(wide_steps, seed));
    ASSERT_TRUE(candidate.ok());
    tie = tie || (order_cost(candidate->ranks) == order_cost(expected.ranks) && candidate->order != expected.order);
    if (candidate->widest_cut() <= expected.widest_cut() && order_cost(candidate->ranks) < order_cost(expected.ranks)) {
      expected = *candidate;
    }
  }
  // Without a tie among the seeds, a search that replaced on equal cost would pass unnoticed.
  EXPECT_TRUE(tie);
  EXPECT_EQ(*wide, expected);
  EXPECT_LE(wide->widest_cut(), narrow->widest_cut());
}

TEST(CutRank, TheCostOfAnOrder) {
  // An empty sum keeps its −0.0 start, which EXPECT_EQ could not tell from 0.0.
  EXPECT_TRUE(std::signbit(order_cost({})));
  EXPECT_EQ(order_cost(std::vector<std::uint32_t>{0, 3, 1}), 11.0);
  // 2^1023 is the largest power of two a double holds, so this and the next line sit on either
  // side of the overflow limit.
  EXPECT_EQ(order_cost(std::vector<std::uint32_t>{1023}), std::ldexp(1.0, 1023));
  EXPECT_TRUE(std::isinf(order_cost(std::vector<std::uint32_t>{2, 1024})));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_cutrank
