/*
 * Checks the tensor-network pricing with and without the search. A ring of entangling gates gives
 * the search real work, and its result must agree exactly whatever the number of cores. The
 * remaining tests cover the program without qubits, which bypasses the search, and the fixed bit
 * string whose amplitude is priced.
 */
#include "engine/shortcuts/network.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/catalog/catalog.test.hpp"
#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

// Three layers of H, T and a ring of CZ on six qubits: too entangled for the
// reduction to fold away.
qasm::Program ring_program() {
  std::vector<Op> ops;
  for (int layer = 0; layer < 3; ++layer) {
    for (std::uint32_t q = 0; q < 6; ++q) {
      ops.push_back(Op{Kind::H, {q}, {}});
      ops.push_back(Op{Kind::T, {q}, {}});
    }
    // The remainder closes the ring with a CZ between qubits 5 and 0. Each layer adds 12 one-qubit
    // gates and 6 CZ, 54 operations over the three layers.
    for (std::uint32_t q = 0; q < 6; ++q) ops.push_back(Op{Kind::Cz, {q, (q + 1) % 6}, {}});
  }
  return form_of(6, ops).program;
}

TEST(ShortcutNetwork, UnsearchedWithoutThorough) {
  const Route route = network_route(ring_program(), false);
  EXPECT_TRUE(route.applies);
  EXPECT_EQ(route.why, "not searched: a contraction search takes seconds to minutes; ask for a thorough check");
  EXPECT_FALSE(route.cost.has_value());
  EXPECT_TRUE(route.size.empty());
}

TEST(ShortcutNetwork, SearchedFigureIsTheSameOnOneAndManyCores) {
  const qasm::Program program = ring_program();
  Route one_core;
  {
    // The surrounding braces end this override before the next one is created, so the two searches
    // run under separate settings.
    const zuverur_tn::ParallelismOverride cores(1);
    one_core = network_route(program, true);
  }
  Route many_cores;
  {
    const zuverur_tn::ParallelismOverride cores(64);
    many_cores = network_route(program, true);
  }
  ASSERT_TRUE(one_core.applies) << one_core.why;
  ASSERT_TRUE(one_core.cost.has_value());
  // Cost compares its doubles exactly, so a difference in the last bit between the two runs fails
  // the test.
  EXPECT_EQ(one_core.cost, many_cores.cost);
  EXPECT_EQ(one_core.size, many_cores.size);
  EXPECT_EQ(one_core.why, many_cores.why);

  const double log2_largest = one_core.size["log2_largest_tensor"].get<double>();
  EXPECT_GE(log2_largest, 1.0);
  EXPECT_LE(log2_largest, 6.0);  // never more than the qubits' legs of one slice
  EXPECT_GT(one_core.size["log10_multiply_adds"].get<double>(), 0.0);
  EXPECT_EQ(one_core.why.rfind("one amplitude by the contraction tree the search finds: its largest intermediate 2^",
                               0),
            0U);
  EXPECT_GT(one_core.cost->log2_work, 0.0);
}

TEST(ShortcutNetwork, ProgramWithoutQubitsIsOneScalar) {
  const Route route = network_route(form_of(0, {}).program, true);
  ASSERT_TRUE(route.applies) << route.why;
  EXPECT_EQ(route.size.dump(), R"({"log2_largest_tensor":0.0,"log10_multiply_adds":0.0})");
  // One entry of 16 bytes, and work whose logarithm is held at 0.
  EXPECT_EQ(route.cost, (Cost{16.0, 0.0}));
}

TEST(ShortcutNetwork, PricedOutputIsSeededFromZero) {
  // The lowest bits of SplitMix64(0)'s first outputs 0xe220a8397b1dcdaf,
  // 0x6e789e6aa1b965f4, 0x06c45d188009454f, 0xf88bb8a8724c81ec.
  EXPECT_EQ(priced_output(4), (std::vector<std::uint8_t>{1, 0, 1, 0}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::shortcuts
