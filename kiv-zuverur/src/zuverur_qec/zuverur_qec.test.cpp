#include "zuverur_qec/zuverur_qec.hpp"

#include <gtest/gtest.h>

#include <random>

#include "hash.hpp"

namespace kiv_zuverur::zuverur_qec {
namespace {

// Whether every support of one family shares an even number of qubits with
// every support of the other.
bool commute(const Family& a, const Family& b) {
  for (const Support& x : a) {
    for (const Support& y : b) {
      std::size_t shared = 0;
      for (std::size_t q : x) shared += static_cast<std::size_t>(std::count(y.begin(), y.end(), q));
      if (shared % 2 != 0) return false;
    }
  }
  return true;
}

TEST(CssCode, ToricSizes) {
  struct Case {
    std::size_t size, n, supports, weight, k;
  };
  for (const Case& c : {Case{1, 2, 1, 2, 0}, Case{2, 8, 4, 4, 2}, Case{4, 32, 16, 4, 2}, Case{12, 288, 144, 4, 2}}) {
    const CssCode code = CssCode::toric(c.size);
    EXPECT_EQ(code.name, "toric:L" + std::to_string(c.size));
    EXPECT_EQ(code.n, c.n) << c.size;
    EXPECT_EQ(code.k, c.k) << c.size;
    ASSERT_EQ(code.checks.size(), c.supports);
    ASSERT_EQ(code.stabs.size(), c.supports);
    for (const Family* family : {&code.checks, &code.stabs}) {
      for (const Support& s : *family) {
        EXPECT_EQ(s.size(), c.weight) << c.size;
        EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
      }
    }
    EXPECT_TRUE(commute(code.checks, code.stabs)) << c.size;
  }
  const CssCode one = CssCode::toric(1);
  EXPECT_EQ(one.checks, (Family{{0, 1}}));
  EXPECT_EQ(one.stabs, (Family{{0, 1}}));
}

TEST(CssCode, SurfaceDistanceThree) {
  const CssCode code = CssCode::surface(3);
  EXPECT_EQ(code.name, "surface:d3");
  EXPECT_EQ(code.n, 9U);
  EXPECT_EQ(code.k, 1U);
  EXPECT_EQ(code.checks, (Family{{0, 1, 3, 4}, {4, 5, 7, 8}, {3, 6}, {2, 5}}));
  EXPECT_EQ(code.stabs, (Family{{1, 2, 4, 5}, {3, 4, 6, 7}, {0, 1}, {7, 8}}));
}

TEST(CssCode, SurfaceLargerDistances) {
  for (std::size_t d : {5U, 7U, 15U}) {
    const CssCode code = CssCode::surface(d);
    EXPECT_EQ(code.n, d * d);
    EXPECT_EQ(code.checks.size(), (d * d - 1) / 2);
    EXPECT_EQ(code.stabs.size(), (d * d - 1) / 2);
    EXPECT_EQ(code.k, 1U) << d;
    EXPECT_TRUE(commute(code.checks, code.stabs)) << d;
  }
  EXPECT_EQ(CssCode::surface(5).name, "surface:d5");
}

TEST(CssCodeDeathTest, SurfaceNeedsAnOddDistanceOfAtLeastThree) {
  for (std::size_t d : {0U, 1U, 2U, 4U, 16U}) {
    EXPECT_DEATH((void)CssCode::surface(d), "rotated surface code needs an odd distance >= 3") << d;
  }
}

TEST(CssCode, FromFamiliesSortsAndDropsRepeatsWhileCreateKeepsSupports) {
  const CssCode sorted = CssCode::from_families("c", 6, {{5, 3, 5}}, {{2, 1}});
  EXPECT_EQ(sorted.checks, (Family{{3, 5}}));
  EXPECT_EQ(sorted.stabs, (Family{{1, 2}}));
  const CssCode kept = CssCode::create("c", 6, {{5, 3, 5}}, {{2, 1}});
  EXPECT_EQ(kept.checks, (Family{{5, 3, 5}}));
  EXPECT_EQ(kept.stabs, (Family{{2, 1}}));
  // A repeated member counts once in the basis: {5, 3, 5} has rank 1.
  EXPECT_EQ(kept.k, 4U);
}

TEST(CssCode, KSaturatesAtZero) {
  // Three independent checks and three independent stabs on three qubits.
  const CssCode code = CssCode::create("over", 3, {{0}, {1}, {2}}, {{0}, {1}, {2}});
  EXPECT_EQ(code.k, 0U);
}

TEST(CssCode, CheckMatrixBytesOfSurfaceThree) {
  const std::vector<std::uint8_t> bytes = CssCode::surface(3).check_matrix_bytes();
  ASSERT_EQ(bytes.size(), 87U);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 15), std::string("kiv.zuverur.cm\x01", 15));
  // n = 9 little-endian, then the first check's length 4 and member 0.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 15, bytes.begin() + 31),
            (std::vector<std::uint8_t>{9, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(hash::hex(hash::blake3(bytes)), "b980f9ee798c58334da93f14c0826d0c8e412b033264878781bf6e83f63eb22a");
}

TEST(CssCode, CheckMatrixBytesWriteNInEightBytes) {
  const CssCode code = CssCode::create("wide", (std::size_t{1} << 33) + 5, {}, {});
  const std::vector<std::uint8_t> bytes = code.check_matrix_bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 15, bytes.end()),
            (std::vector<std::uint8_t>{5, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(Gf2Basis, DependentRowsAndMembership) {
  const Gf2Basis basis = Gf2Basis::from_rows({{0, 1}, {1, 2}, {0, 2}}, 3);
  EXPECT_EQ(basis.rows.size(), 2U);
  EXPECT_EQ(basis.words, 1U);
  EXPECT_EQ(basis.pivots, (std::vector<std::size_t>{0, 1}));
  // Fully reduced: row 0 is {0, 2} once row 1 ({1, 2}) has cleared bit 1.
  EXPECT_EQ(basis.rows[0], (std::vector<std::uint64_t>{0b101}));
  EXPECT_EQ(basis.rows[1], (std::vector<std::uint64_t>{0b110}));
  const std::vector<std::size_t> both{0, 2}, alone{0}, none{};
  EXPECT_TRUE(basis.contains(both));
  EXPECT_FALSE(basis.contains(alone));
  EXPECT_TRUE(basis.contains(none));
}

TEST(Gf2Basis, WordsPerRow) {
  EXPECT_EQ(Gf2Basis::from_rows({}, 0).words, 1U);
  EXPECT_EQ(Gf2Basis::from_rows({{}}, 0).rows.size(), 0U);
  EXPECT_EQ(Gf2Basis::from_rows({{63}}, 64).words, 1U);
  const Gf2Basis wide = Gf2Basis::from_rows({{64, 3}, {130}}, 131);
  EXPECT_EQ(wide.words, 3U);
  EXPECT_EQ(wide.pivots, (std::vector<std::size_t>{3, 130}));
  EXPECT_EQ(wide.rows[0], (std::vector<std::uint64_t>{8, 1, 0}));
}

// The basis against a plain elimination on random families: same rank, rows
// in fully reduced form, and membership exactly for the sums of rows.
TEST(Gf2Basis, AgreesWithThePlainSpanOnRandomFamilies) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 40; ++round) {
    const std::size_t n = 1 + random() % 150;
    Family rows(random() % 12);
    for (Support& s : rows) {
      s.resize(random() % 6);
      for (std::size_t& q : s) q = random() % n;
    }
    const Gf2Basis basis = Gf2Basis::from_rows(rows, n);
    for (std::size_t i = 0; i < basis.rows.size(); ++i) {
      for (std::size_t j = 0; j < basis.rows.size(); ++j) {
        const bool set = (basis.rows[j][basis.pivots[i] / 64] >> (basis.pivots[i] % 64)) & 1U;
        EXPECT_EQ(set, i == j);
      }
    }
    // Any subset sum of the input rows (as sets, repeats once) is contained.
    std::vector<bool> sum(n, false);
    for (const Support& s : rows) {
      if (random() % 2 == 0) continue;
      std::vector<bool> once(n, false);
      for (std::size_t q : s) once[q] = true;
      for (std::size_t q = 0; q < n; ++q) sum[q] = sum[q] != once[q];
    }
    std::vector<std::size_t> ids;
    for (std::size_t q = 0; q < n; ++q) {
      if (sum[q]) ids.push_back(q);
    }
    EXPECT_TRUE(basis.contains(ids));
    // Adding a vector outside the span raises the rank by one.
    Family more = rows;
    more.push_back({});
    for (std::size_t q = 0; q < n; ++q) {
      if (!basis.contains(std::vector<std::size_t>{q})) {
        more.back() = {q};
        break;
      }
    }
    if (!more.back().empty()) {
      EXPECT_FALSE(basis.contains(more.back()));
      EXPECT_EQ(Gf2Basis::from_rows(more, n).rows.size(), basis.rows.size() + 1);
    }
  }
}

TEST(Gf2BasisDeathTest, MemberBeyondThePackedWidthStops) {
  EXPECT_DEATH((void)Gf2Basis::from_rows({{64}}, 64), "internal: ");
}

TEST(Syndrome, ParitiesPerSupport) {
  const std::vector<std::uint8_t> flips{1, 0, 1, 1, 0};
  EXPECT_EQ(syndrome_of({{0, 1}, {0, 2}, {2, 3, 0}, {}, {3, 3}}, flips),
            (std::vector<std::uint8_t>{1, 0, 1, 0, 0}));
  // The lowest bit of the exclusive or: a byte 3 counts as a flip.
  const std::vector<std::uint8_t> odd{3, 2};
  EXPECT_EQ(syndrome_of({{0}, {1}, {0, 1}}, odd), (std::vector<std::uint8_t>{1, 0, 1}));
  const CssCode code = CssCode::surface(3);
  std::vector<std::uint8_t> x4(9, 0);
  x4[4] = 1;
  EXPECT_EQ(syndrome_of(code.checks, x4), (std::vector<std::uint8_t>{1, 1, 0, 0}));
}

TEST(SyndromeDeathTest, SupportPastTheFlipsStops) {
  const std::vector<std::uint8_t> flips{1, 0};
  EXPECT_DEATH((void)syndrome_of({{2}}, flips), "internal: ");
}

TEST(Syndrome, BitsToIdsTakesExactlyOnes) {
  const std::vector<std::uint8_t> bits{0, 1, 2, 1, 255, 0, 1};
  EXPECT_EQ(bits_to_ids(bits), (std::vector<std::uint32_t>{1, 3, 6}));
  EXPECT_TRUE(bits_to_ids({}).empty());
}

// A correction that completes an error to a stabilizer leaves the logical
// state alone; one that completes it to a logical operator does not.
TEST(Syndrome, ResidualsJudgedAgainstTheStabBasis) {
  const CssCode code = CssCode::surface(3);
  std::vector<std::uint8_t> residual(9, 0);
  residual[0] = residual[1] = 1;  // a boundary stab
  EXPECT_TRUE(code.stab_basis.contains(std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(syndrome_of(code.checks, residual), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  // Column 0 of X flips commutes with every check but is no stabilizer.
  const std::vector<std::size_t> logical{0, 3, 6};
  std::vector<std::uint8_t> flips(9, 0);
  for (std::size_t q : logical) flips[q] = 1;
  EXPECT_EQ(syndrome_of(code.checks, flips), (std::vector<std::uint8_t>{0, 0, 0, 0}));
  EXPECT_FALSE(code.stab_basis.contains(logical));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_qec
