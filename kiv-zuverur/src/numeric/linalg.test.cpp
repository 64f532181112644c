#include "linalg.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "splitmix.hpp"

namespace kiv_zuverur::linalg {
namespace {

// Component j of eigenvector i.
C component(const Eigh& r, std::size_t i, std::size_t j) {
  C sum{};
  for (std::size_t k = 0; k < r.n; ++k) {
    const C f = r.q[j * r.n + k];
    const double s = r.z[i * r.n + k];
    sum = sum + C{f.re * s, f.im * s};
  }
  return sum;
}

double frobenius(const std::vector<C>& a) {
  double s = 0.0;
  for (const C& x : a) s += x.re * x.re + x.im * x.im;
  return std::sqrt(s);
}

std::vector<C> random_hermitian(std::size_t n, std::uint64_t seed) {
  splitmix::SplitMix64 rng(seed);
  std::vector<C> a(n * n);
  for (std::size_t r = 0; r < n; ++r) {
    a[r * n + r] = C{2.0 * rng.next_double() - 1.0, 0.0};
    for (std::size_t c = 0; c < r; ++c) {
      const C x{2.0 * rng.next_double() - 1.0, 2.0 * rng.next_double() - 1.0};
      a[r * n + c] = x;
      a[c * n + r] = conj(x);
    }
  }
  return a;
}

// Σ λ_i v_i v_i† equals the input and the eigenvectors are orthonormal.
void expect_decomposes(const std::vector<C>& a, std::size_t n) {
  const Eigh r = hermitian_eigh(a, n);
  ASSERT_EQ(r.n, n);
  ASSERT_EQ(r.values.size(), n);
  ASSERT_EQ(r.q.size(), n * n);
  ASSERT_EQ(r.z.size(), n * n);
  const double tol = 1e-12 * frobenius(a);
  std::vector<std::vector<C>> vecs(n, std::vector<C>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) vecs[i][j] = component(r, i, j);
  for (std::size_t row = 0; row < n; ++row) {
    for (std::size_t col = 0; col < n; ++col) {
      C sum{};
      for (std::size_t i = 0; i < n; ++i) {
        const C outer = vecs[i][row] * conj(vecs[i][col]);
        sum = sum + C{outer.re * r.values[i], outer.im * r.values[i]};
      }
      EXPECT_NEAR(sum.re, a[row * n + col].re, tol) << "entry " << row << "," << col;
      EXPECT_NEAR(sum.im, a[row * n + col].im, tol) << "entry " << row << "," << col;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < n; ++k) {
      C dot{};
      for (std::size_t j = 0; j < n; ++j) dot = dot + conj(vecs[i][j]) * vecs[k][j];
      EXPECT_NEAR(dot.re, i == k ? 1.0 : 0.0, 1e-12) << i << "·" << k;
      EXPECT_NEAR(dot.im, 0.0, 1e-12) << i << "·" << k;
    }
  }
}

TEST(HermitianEigh, RandomHermitianMatricesAreReconstructed) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    expect_decomposes(random_hermitian(8, seed), 8);
  }
  for (std::size_t n = 2; n <= 7; ++n) {
    SCOPED_TRACE(n);
    expect_decomposes(random_hermitian(n, 100 + n), n);
  }
}

TEST(HermitianEigh, StructuredMatricesAreReconstructed) {
  // A rank-one projector: four equal eigenvalues 0 and one 1.
  {
    const std::vector<C> u = {{0.5, 0}, {0, 0.5}, {-0.5, 0}, {0, -0.5}, {0, 0}};
    std::vector<C> a(25);
    for (std::size_t r = 0; r < 5; ++r)
      for (std::size_t c = 0; c < 5; ++c) a[r * 5 + c] = u[r] * conj(u[c]);
    expect_decomposes(a, 5);
  }
  // The first entry below the diagonal is 0 while the column is not: the
  // reflection takes the phase 1.
  {
    std::vector<C> a(9);
    a[0] = {1, 0};
    a[4] = {2, 0};
    a[8] = {3, 0};
    a[2 * 3 + 0] = {0.25, -0.75};
    a[0 * 3 + 2] = conj(a[6]);
    a[2 * 3 + 1] = {0, 1};
    a[1 * 3 + 2] = conj(a[7]);
    expect_decomposes(a, 3);
  }
  // Two blocks that do not talk to each other: a zero in the middle of the
  // tridiagonal.
  {
    std::vector<C> a(16);
    a[0] = {1, 0};
    a[5] = {-1, 0};
    a[10] = {4, 0};
    a[15] = {0.5, 0};
    a[1 * 4 + 0] = {0, 2};
    a[0 * 4 + 1] = {0, -2};
    a[3 * 4 + 2] = {1, 1};
    a[2 * 4 + 3] = {1, -1};
    expect_decomposes(a, 4);
  }
  // Large and tiny scales.
  {
    auto big = random_hermitian(6, 7);
    for (C& x : big) x = C{x.re * 1e150, x.im * 1e150};
    expect_decomposes(big, 6);
    auto tiny = random_hermitian(6, 8);
    for (C& x : tiny) x = C{x.re * 1e-150, x.im * 1e-150};
    expect_decomposes(tiny, 6);
  }
}

TEST(HermitianEigh, EmptyAndOneByOne) {
  const Eigh empty = hermitian_eigh({}, 0);
  EXPECT_EQ(empty.n, 0u);
  EXPECT_TRUE(empty.values.empty());
  EXPECT_TRUE(empty.q.empty());
  EXPECT_TRUE(empty.z.empty());

  const Eigh one = hermitian_eigh({C{-2.5, 0.75}}, 1);
  EXPECT_EQ(one.n, 1u);
  EXPECT_EQ(one.values, std::vector<double>{-2.5});
  EXPECT_EQ(one.q, (std::vector<C>{C{1, 0}}));
  EXPECT_EQ(one.z, std::vector<double>{1.0});
}

TEST(HermitianEigh, DiagonalNeedsNoReflectionAndNoSweep) {
  std::vector<C> a(16);
  const double diag[] = {3, -1, 7, 0.5};
  for (std::size_t i = 0; i < 4; ++i) a[i * 4 + i] = C{diag[i], 0.125};
  const Eigh r = hermitian_eigh(a, 4);
  EXPECT_EQ(r.values, (std::vector<double>{3, -1, 7, 0.5}));
  std::vector<C> id(16);
  std::vector<double> idr(16);
  for (std::size_t i = 0; i < 4; ++i) {
    id[i * 4 + i] = C{1, 0};
    idr[i * 4 + i] = 1.0;
  }
  EXPECT_EQ(r.q, id);
  EXPECT_EQ(r.z, idr);
}

TEST(HermitianEigh, TwoByTwoTakesThePhaseOfTheLowerEntry) {
  // Entry (1, 0) = 3 + 4i: the second column of q turns by (3 + 4i)/5.
  const Eigh r = hermitian_eigh({C{1, 0}, C{3, -4}, C{3, 4}, C{1, 0}}, 2);
  ASSERT_EQ(r.q.size(), 4u);
  EXPECT_EQ(r.q[0], (C{1, 0}));
  EXPECT_EQ(r.q[1], (C{0, 0}));
  EXPECT_EQ(r.q[2], (C{0, 0}));
  EXPECT_EQ(r.q[3], (C{0.6, 0.8}));
  // The real tridiagonal [[1, 5], [5, 1]] has eigenvalues 6 and −4.
  std::vector<double> values = r.values;
  std::sort(values.begin(), values.end());
  EXPECT_NEAR(values[0], -4.0, 1e-14);
  EXPECT_NEAR(values[1], 6.0, 1e-14);

  const Eigh zero = hermitian_eigh({C{2, 0}, C{0, 0}, C{0, 0}, C{1, 0}}, 2);
  EXPECT_EQ(zero.q, (std::vector<C>{{1, 0}, {0, 0}, {0, 0}, {1, 0}}));
  // Not sorted: the order the iterations leave.
  EXPECT_EQ(zero.values, (std::vector<double>{2, 1}));
}

TEST(HermitianEigh, ANaNEntryStillEnds) {
  std::vector<C> a = random_hermitian(4, 3);
  a[2 * 4 + 1] = C{std::nan(""), 0};
  const Eigh r = hermitian_eigh(a, 4);
  EXPECT_EQ(r.values.size(), 4u);
  EXPECT_EQ(r.z.size(), 16u);
}

TEST(HermitianEigh, ReadsOnlyTheLowerPartOfEachReducedColumn) {
  std::vector<C> a = random_hermitian(5, 42);
  const Eigh clean = hermitian_eigh(a, 5);
  // Row 0 right of the diagonal is never read, nor the imaginary part of
  // the first diagonal entry.
  for (std::size_t c = 1; c < 5; ++c) a[c] = C{99, -99};
  a[0].im = 5;
  const Eigh dirty = hermitian_eigh(a, 5);
  EXPECT_EQ(clean.values, dirty.values);
  EXPECT_EQ(clean.z, dirty.z);
}

}  // namespace
}  // namespace kiv_zuverur::linalg
