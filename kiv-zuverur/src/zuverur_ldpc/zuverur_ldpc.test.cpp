#include "zuverur_ldpc/zuverur_ldpc.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "zuverur_distance.hpp"

namespace kiv_zuverur::zuverur_ldpc {
namespace {

using zuverur_qec::Family;
using zuverur_qec::Support;

struct Preset {
  std::uint32_t size;
  BbCode code;
  std::size_t k;
};

// The five published presets: A = x^a0 + y^a1 + y^a2, B = y^b0 + x^b1 + x^b2.
const Preset kPresets[] = {
    {72, {6, 6, 3, 1, 2, 3, 1, 2}, 12},   {90, {15, 3, 9, 1, 2, 0, 2, 7}, 8},  {108, {9, 6, 3, 1, 2, 3, 1, 2}, 8},
    {144, {12, 6, 3, 1, 2, 3, 1, 2}, 12}, {288, {12, 12, 3, 2, 7, 3, 1, 2}, 12},
};

std::set<Support> as_sorted_set(const Family& family) {
  std::set<Support> out;
  for (Support s : family) {
    std::sort(s.begin(), s.end());
    out.insert(s);
  }
  return out;
}

TEST(BbCode, SupportZeroOfTheSizeSeventyTwoPreset) {
  const BbCode& code = kPresets[0].code;
  EXPECT_EQ(code.hx()[0], (Support{18, 1, 2, 39, 42, 48}));
  EXPECT_EQ(code.hz()[0], (Support{3, 30, 24, 54, 41, 40}));
}

TEST(BbCode, PresetsCommuteAndHaveTheirK) {
  for (const Preset& p : kPresets) {
    const Family hx = p.code.hx(), hz = p.code.hz();
    ASSERT_EQ(hx.size(), p.size / 2);
    ASSERT_EQ(hz.size(), p.size / 2);
    for (const Family* family : {&hx, &hz}) {
      for (const Support& s : *family) {
        EXPECT_EQ(s.size(), 6U);
        EXPECT_EQ(std::set<std::size_t>(s.begin(), s.end()).size(), 6U) << p.size;
        for (std::size_t q : s) EXPECT_LT(q, p.size);
      }
    }
    bool commute = true;
    for (const Support& z : hz) {
      for (const Support& x : hx) {
        std::size_t shared = 0;
        for (std::size_t q : z) shared += static_cast<std::size_t>(std::count(x.begin(), x.end(), q));
        commute = commute && shared % 2 == 0;
      }
    }
    EXPECT_TRUE(commute) << p.size;
    EXPECT_EQ(p.code.k(), p.k) << p.size;
    // The same k through the code of the two families.
    EXPECT_EQ(zuverur_qec::CssCode::from_families("bb", p.size, hz, hx).k, p.k) << p.size;
  }
}

TEST(BbCode, ExponentsBeyondTheOrderWrap) {
  BbCode wrapped = kPresets[0].code;
  wrapped.a0 += 6;
  wrapped.a1 += 12;
  wrapped.b2 += 6;
  EXPECT_EQ(wrapped.hx(), kPresets[0].code.hx());
  EXPECT_EQ(wrapped.hz(), kPresets[0].code.hz());
}

TEST(BbCode, EmptyShiftGivesNoChecks) {
  const BbCode empty{0, 6, 3, 1, 2, 3, 1, 2};
  EXPECT_TRUE(empty.hx().empty());
  EXPECT_TRUE(empty.hz().empty());
  EXPECT_EQ(empty.k(), 0U);
}

TEST(Span, RanksAndIndependence) {
  Span ldpc;
  zuverur_distance::Span distance;
  const std::vector<std::vector<std::uint64_t>> vectors{{0b011, 0}, {0b110, 0}, {0b101, 0}, {0, 1}, {0, 0}};
  const bool independent[] = {true, true, false, true, false};
  for (std::size_t i = 0; i < vectors.size(); ++i) {
    ldpc.insert(vectors[i]);
    EXPECT_EQ(distance.insert(vectors[i]), independent[i]) << i;
  }
  EXPECT_EQ(ldpc.rows.size(), 3U);
  ASSERT_EQ(distance.rows.size(), 3U);
  EXPECT_EQ(distance.rows[0].pivot, 0U);
  EXPECT_EQ(distance.rows[0].vector, (std::vector<std::uint64_t>{0b101, 0}));
  EXPECT_EQ(distance.rows[2].pivot, 64U);
  zuverur_distance::Span empty;
  EXPECT_FALSE(empty.insert({}));
  EXPECT_TRUE(empty.rows.empty());
}

std::vector<std::size_t> apply(const std::vector<std::size_t>& permutation, const Support& support) {
  Support image;
  for (std::size_t q : support) image.push_back(permutation[q]);
  return image;
}

TEST(BbTranslations, PreserveTheFamiliesAndLeaveTwoOrbits) {
  for (const Preset& p : {kPresets[0], kPresets[1], kPresets[4]}) {
    const BbCode& code = p.code;
    const auto moves = zuverur_distance::bb_translations(code.l, code.m);
    ASSERT_EQ(moves.size(), 2U);
    const std::set<Support> hx = as_sorted_set(code.hx()), hz = as_sorted_set(code.hz());
    for (const auto& move : moves) {
      ASSERT_EQ(move.size(), p.size);
      EXPECT_EQ(std::set<std::size_t>(move.begin(), move.end()).size(), move.size());
      for (const Support& s : hx) {
        Support image = apply(move, s);
        std::sort(image.begin(), image.end());
        EXPECT_TRUE(hx.count(image)) << p.size;
      }
      for (const Support& s : hz) {
        Support image = apply(move, s);
        std::sort(image.begin(), image.end());
        EXPECT_TRUE(hz.count(image)) << p.size;
      }
    }
    // x applied l times and y applied m times are the identity.
    for (std::size_t which = 0; which < 2; ++which) {
      const std::uint32_t order = which == 0 ? code.l : code.m;
      std::vector<std::size_t> at(p.size);
      for (std::size_t q = 0; q < p.size; ++q) at[q] = q;
      for (std::uint32_t t = 0; t < order; ++t) {
        for (std::size_t& q : at) q = moves[which][q];
        if (t + 1 < order) {
          EXPECT_NE(at[1], 1U) << p.size << " " << which << " " << t;
        }
      }
      for (std::size_t q = 0; q < p.size; ++q) EXPECT_EQ(at[q], q);
    }
    // Orbits under both together: exactly the two blocks.
    std::vector<std::size_t> orbit(p.size, p.size);
    std::size_t orbits = 0;
    for (std::size_t start = 0; start < p.size; ++start) {
      if (orbit[start] != p.size) continue;
      std::vector<std::size_t> stack{start};
      orbit[start] = orbits;
      while (!stack.empty()) {
        const std::size_t q = stack.back();
        stack.pop_back();
        for (const auto& move : moves) {
          if (orbit[move[q]] == p.size) {
            orbit[move[q]] = orbits;
            stack.push_back(move[q]);
          }
        }
      }
      ++orbits;
    }
    EXPECT_EQ(orbits, 2U) << p.size;
    EXPECT_EQ(orbit[0], 0U);
    EXPECT_EQ(orbit[p.size - 1], 1U);
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_ldpc
