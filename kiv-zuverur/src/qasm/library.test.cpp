#include "qasm/library.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "qasm/program.hpp"

namespace kiv_zuverur::qasm::library {
namespace {

using linalg::C;

std::vector<double> params_of(Kind kind) {
  const std::vector<double> all = {0.3, -1.1, 2.7, 0.45};
  return std::vector<double>(all.begin(), all.begin() + kind_param_count(kind));
}

// Every kind applied to fresh positions gives the op's own dense matrix,
// built independently by the program model.
TEST(LibraryLocal, EveryKindMatchesTheOpMatrix) {
  for (std::uint8_t value = 0; value < kKindCount; ++value) {
    const Kind kind = *kind_from_value(value);
    const std::uint32_t n = kind_arity(kind);
    std::vector<std::uint32_t> targets(n);
    std::iota(targets.begin(), targets.end(), 0u);
    const std::vector<double> params = params_of(kind);
    Local l = Local::identity(n);
    l.gate(kind, params, targets, {});
    const Op op{kind, targets, params};
    auto m = op.matrix();
    ASSERT_TRUE(m.ok()) << kind_name(kind);
    Local expected{m->matrix, n};
    EXPECT_TRUE(l.equals(expected)) << kind_name(kind);
  }
}

TEST(LibraryLocal, PositionsControlsAndTheOrderOfProducts) {
  // Cx with the second position controlling: |01> and |11> exchange.
  Local cx = Local::identity(2);
  const std::uint32_t reversed[] = {1, 0};
  cx.gate(Kind::Cx, {}, reversed, {});
  for (std::size_t r = 0; r < 4; ++r) {
    const std::size_t image = (r & 1u) ? r ^ 2u : r;
    for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(cx.entries[c * 4 + r].re, c == image ? 1.0 : 0.0) << r << c;
  }

  // X on position 1 where position 0 is 0 (a negated control).
  Local neg = Local::identity(2);
  const std::uint32_t second[] = {1};
  const Control off[] = {{0, false}};
  neg.gate(Kind::X, {}, second, off);
  EXPECT_EQ(neg.entries[0 * 4 + 1], (C{1.0, 0.0}));
  EXPECT_EQ(neg.entries[2 * 4 + 2], (C{1.0, 0.0}));

  // H then S is S·H: the second row of the product is i/√2 · (1, −1).
  Local hs = Local::identity(1);
  const std::uint32_t first[] = {0};
  hs.gate(Kind::H, {}, first, {});
  hs.gate(Kind::S, {}, first, {});
  EXPECT_NEAR(hs.entries[2].im, 0.7071067811865476, 1e-15);
  EXPECT_NEAR(hs.entries[3].im, -0.7071067811865476, 1e-15);
  EXPECT_EQ(hs.entries[2].re, 0.0);

  // A phase on the rows where position 0 is 1 is S on that qubit.
  Local ph = Local::identity(1);
  const Control on[] = {{0, true}};
  ph.phase(on, 1.5707963267948966);
  Local s = Local::identity(1);
  s.gate(Kind::S, {}, first, {});
  EXPECT_TRUE(ph.equals(s));
}

TEST(LibraryLocal, EqualityWithinTolerance) {
  const Local a = Local::identity(1);
  Local b = a;
  b.entries[1].im = 1e-12;
  EXPECT_TRUE(a.equals(b));
  b.entries[1].im = 2e-12;
  EXPECT_FALSE(a.equals(b));
  b.entries[1].im = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(a.equals(b));
  EXPECT_FALSE(b.equals(b));
  EXPECT_FALSE(a.equals(Local::identity(2)));
}

TEST(LibraryLocal, EqualityUpToAFactor) {
  const Local a = Local::identity(2);
  Local minus = a;
  for (C& e : minus.entries) e = -e;
  EXPECT_FALSE(a.equals(minus));
  EXPECT_TRUE(a.equals_up_to_phase(minus));
  EXPECT_TRUE(minus.equals_up_to_phase(a));

  // Any fixed multiple passes, modulus included.
  Local scaled = a;
  for (C& e : scaled.entries) e = C{0.0, 3.0} * e;
  EXPECT_TRUE(scaled.equals_up_to_phase(a));

  // Not a multiple: S and Z differ by more than a factor.
  Local s = Local::identity(1), z = Local::identity(1);
  const std::uint32_t first[] = {0};
  s.gate(Kind::S, {}, first, {});
  z.gate(Kind::Z, {}, first, {});
  EXPECT_FALSE(s.equals_up_to_phase(z));
  EXPECT_FALSE(a.equals_up_to_phase(s));

  // Against a zero matrix the comparison is plain equality; against no
  // entries at all it holds.
  Local zero = Local::identity(1);
  for (C& e : zero.entries) e = C{};
  EXPECT_FALSE(s.equals_up_to_phase(zero));
  EXPECT_TRUE(zero.equals_up_to_phase(zero));
  EXPECT_TRUE((Local{}).equals_up_to_phase(Local{}));
}

TEST(LibraryLocal, AnAngleOutOfRangeNeverCompares) {
  const double far[] = {3e6};
  const gates::M2 m = one(Kind::Rz, far);
  EXPECT_TRUE(std::isnan(m[0].re));
  Local l = Local::identity(1);
  const std::uint32_t first[] = {0};
  l.gate(Kind::Rz, far, first, {});
  EXPECT_FALSE(l.equals(l));
  EXPECT_FALSE(l.equals_up_to_phase(l));
}

}  // namespace
}  // namespace kiv_zuverur::qasm::library
