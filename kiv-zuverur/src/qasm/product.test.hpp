// Test helper: the product of dense gates as one matrix over a few qubits,
// to compare a lowering with the matrix it stands for.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "numeric/gates.hpp"

namespace kiv_zuverur::testing_product {

using Cx = std::complex<double>;

// A dense matrix over n qubits, qubit 0 the most significant index bit.
struct Dense {
  std::uint32_t n;
  std::vector<Cx> m;
  explicit Dense(std::uint32_t qubits) : n(qubits), m(std::size_t{1} << (2 * qubits)) {
    for (std::size_t i = 0; i < (std::size_t{1} << n); ++i) m[i * (std::size_t{1} << n) + i] = 1;
  }
  std::size_t dim() const { return std::size_t{1} << n; }
  // this = gate · this
  void apply(const gates::Gate& g) {
    const std::size_t d = dim();
    const std::size_t k = g.qubits.size();
    std::vector<Cx> out(d * d);
    auto local = [&](std::size_t index) {
      std::size_t r = 0;
      for (std::size_t j = 0; j < k; ++j) r = (r << 1) | ((index >> (n - 1 - g.qubits[j])) & 1u);
      return r;
    };
    std::size_t mask = 0;
    for (auto q : g.qubits) mask |= std::size_t{1} << (n - 1 - q);
    for (std::size_t row = 0; row < d; ++row) {
      for (std::size_t mid = 0; mid < d; ++mid) {
        if ((row & ~mask) != (mid & ~mask)) continue;
        const auto e = g.matrix[local(row) * (std::size_t{1} << k) + local(mid)];
        const Cx ge(e.re, e.im);
        if (ge == Cx(0)) continue;
        for (std::size_t col = 0; col < d; ++col) out[row * d + col] += ge * m[mid * d + col];
      }
    }
    m = out;
  }
};

}  // namespace kiv_zuverur::testing_product
