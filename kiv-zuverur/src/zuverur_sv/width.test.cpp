#include "zuverur_sv/width.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "numeric/random_gates.test.hpp"

namespace kiv_zuverur::zuverur_sv {
namespace {

using gates::Gate;

Gate width_test_gate(std::vector<std::uint32_t> qubits, std::mt19937_64& rng) {
  Gate g;
  g.qubits = std::move(qubits);
  g.matrix = random_gates::random_unitary(std::size_t{1} << g.qubits.size(), rng);
  return g;
}

TEST(FusionWidth, BrickCircuitsKeepNarrowGates) {
  // Neighbouring pairs in alternating layers: width 3 finds nothing to merge
  // and width 4 doubles the products per amplitude, so 2 (the narrowest of
  // the cheapest) is chosen; its list is the one width 3 runs.
  const auto list = random_gates::random_circuit(24, 20);
  EXPECT_EQ(choose_width(24, list, 5, 4), 2u);
  const WidthCost three = width_cost(24, list, 3, 4), four = width_cost(24, list, 4, 4);
  EXPECT_EQ(three.gates, 230u);
  EXPECT_EQ(four.gates, 115u);
  EXPECT_LT(three.seconds_per_amplitude, four.seconds_per_amplitude);
  EXPECT_EQ(width_cost(24, list, 2, 4).seconds_per_amplitude, three.seconds_per_amplitude);
}

TEST(FusionWidth, DenseRunsOnFewQubitsTakeTheWidestBlock) {
  // Many two-qubit gates among five qubits: one five-qubit gate replaces
  // them all.
  std::mt19937_64 rng(3);
  std::vector<Gate> list;
  for (int i = 0; i < 40; ++i) {
    const std::uint32_t a = static_cast<std::uint32_t>(rng() % 5) + 10;
    const std::uint32_t b = (a - 10 + 1 + static_cast<std::uint32_t>(rng() % 4)) % 5 + 10;
    list.push_back(width_test_gate({a, b}, rng));
  }
  EXPECT_EQ(choose_width(24, list, 5, 4), 5u);
  EXPECT_EQ(width_cost(24, list, 5, 4).gates, 1u);
  // Never wider than allowed; 0 allows no fusion at all.
  EXPECT_EQ(choose_width(24, list, 3, 4), 3u);
  EXPECT_EQ(choose_width(24, list, 0, 4), 1u);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_sv
