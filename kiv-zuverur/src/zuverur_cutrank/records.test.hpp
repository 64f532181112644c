// Records of the cut-rank form for tests: built from Clifford gates or at
// random, and their amplitudes summed term by term.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <numeric>
#include <vector>

#include "splitmix.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"
#include "zuverur_cutrank/graph_form.hpp"

namespace kiv_zuverur::zuverur_cutrank::testing {

using K = zuverur_tableau::Clifford::Kind;
using linalg::C;
using cd = std::complex<double>;

inline zuverur_tableau::Clifford g1(K kind, std::uint32_t q) { return {kind, q, 0}; }
inline zuverur_tableau::Clifford g2(K kind, std::uint32_t a, std::uint32_t b) { return {kind, a, b}; }

inline std::vector<gates::M2> identities(std::uint32_t n) {
  return std::vector<gates::M2>(n, gates::M2{C{1, 0}, C{}, C{}, C{1, 0}});
}

inline ProductMeasured form_of(std::uint32_t n, const std::vector<zuverur_tableau::Clifford>& gates) {
  auto r = graph_form(n, gates, identities(n));
  if (!r.ok()) ADD_FAILURE() << r.error().message;
  return std::move(r).value();
}

inline ProductMeasured ghz(std::uint32_t n) {
  std::vector<zuverur_tableau::Clifford> gates{g1(K::H, 0)};
  for (std::uint32_t q = 1; q < n; ++q) gates.push_back(g2(K::Cx, q - 1, q));
  return form_of(n, gates);
}

inline bool bit(const std::vector<std::uint64_t>& v, std::size_t j) { return (v[j / 64] >> (j % 64)) & 1u; }

// A record over a random symmetric adjacency with a clear diagonal, random
// weights and the identity order.
inline ProductMeasured random_record(splitmix::SplitMix64& g, std::uint32_t n, std::uint64_t density_of_8) {
  ProductMeasured r;
  r.n = n;
  r.rows.assign(n, std::vector<std::uint64_t>((n + 63) / 64, 0));
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t j = i + 1; j < n; ++j) {
      if (g.next() % 8 < density_of_8) {
        r.rows[i][j / 64] |= std::uint64_t{1} << (j % 64);
        r.rows[j][i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    gates::M2 w;
    for (C& c : w) c = C{g.next_double() - 0.5, g.next_double() - 0.5};
    r.weights.push_back(w);
  }
  r.locals = r.weights;
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  auto placed = std::move(r).with_order(order);
  EXPECT_TRUE(placed.ok());
  return std::move(placed).value();
}

inline std::vector<std::uint32_t> shuffled(splitmix::SplitMix64& g, std::uint32_t n) {
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[g.next() % i]);
  return order;
}

// Σₓ Πᵢ Wᵢ[yᵢ][xᵢ] (−1)^(Σ_{i<j} Γᵢⱼ xᵢ xⱼ), term by term.
inline cd summed(const ProductMeasured& r, std::uint64_t y) {
  cd total = 0;
  for (std::uint64_t x = 0; x < (std::uint64_t{1} << r.n); ++x) {
    cd term = 1;
    int edges = 0;
    for (std::uint32_t i = 0; i < r.n; ++i) {
      const int xi = (x >> i) & 1, yi = (y >> i) & 1;
      const C w = r.weights[i][2 * yi + xi];
      term *= cd(w.re, w.im);
      for (std::uint32_t j = i + 1; j < r.n; ++j) edges += xi & ((x >> j) & 1) & bit(r.rows[i], j);
    }
    total += edges % 2 ? -term : term;
  }
  return total;
}

}  // namespace kiv_zuverur::zuverur_cutrank::testing
