// Test helpers shared by the lowering tests: an op over the first qubits,
// and an op's dense matrix.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "numeric/gates.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::qasm::testing_ops {

// `kind` over qubits 0 .. qubits-1.
inline Op whole(Kind kind, std::uint32_t qubits, std::vector<double> params = {}) {
  Op op{kind, {}, std::move(params)};
  for (std::uint32_t q = 0; q < qubits; ++q) op.qubits.push_back(q);
  return op;
}

// The op's matrix; a failing test and an empty gate when it has none.
inline gates::Gate matrix_of(const Op& op) {
  auto g = op.matrix();
  EXPECT_TRUE(g.ok());
  return g.ok() ? *g : gates::Gate{};
}

}  // namespace kiv_zuverur::qasm::testing_ops
