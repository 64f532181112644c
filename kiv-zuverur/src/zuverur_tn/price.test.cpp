#include "zuverur_tn/price.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "saturating.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/network.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

// The tensors and legs the price counts from the gates bound what the
// network of those gates holds, before its reduction and so after it: the
// search is priced from no smaller a network than it is given.
TEST(Price, TheGatesBoundTheNetworkTheyBuild) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    const std::uint32_t n = 2 + static_cast<std::uint32_t>(seed % 5);
    const auto list = fixtures::controlled_circuit(n, 40 * seed, seed);
    Extent bound = ends_extent(n);
    for (const gates::Gate& g : list) {
      const Extent more = gate_extent(g.qubits.size());
      bound.tensors += more.tensors;
      bound.legs += more.legs;
    }
    auto built = Network::build(n, list, std::vector<std::uint8_t>(n, 1));
    ASSERT_TRUE(built.ok());
    const Extent whole = extent_of(Network::shape(built->network.tensors));
    EXPECT_LE(whole.tensors, bound.tensors) << seed;
    EXPECT_LE(whole.legs, bound.legs) << seed;
    built->network.reduce();
    const Extent reduced = extent_of(Network::shape(built->network.tensors));
    EXPECT_LE(reduced.tensors, whole.tensors) << seed;
    EXPECT_LE(reduced.legs, whole.legs) << seed;
  }
}

TEST(Price, LargerNetworksCostMoreAndCountsSaturate) {
  const Extent small{100, 300};
  const Extent large{10000, 30000};
  for (auto price : {greedy_price, bisection_price, costing_price, anneal_price, placing_price}) {
    EXPECT_LT(price(small), price(large));
    EXPECT_EQ(price(Extent{kMostCount, kMostCount}), kMostCount);
  }
  EXPECT_EQ(gate_network_price(40), kMostCount);
  EXPECT_LT(subtree_price(3, 6), subtree_price(8, 6));
}

// Choosing the legs to slice reads every step's legs once a leg: a path
// whose tensors grow wide (a lattice taken in a shuffled order) reads far
// more legs than its shape holds, and the price bounds what it reads.
TEST(Price, SlicingIsPricedByTheWidthOfThePathNotOfTheShape) {
  const auto g = fixtures::grid(8, 8, 2);
  const SearchOptions options{};
  const PlanContext context{options, g.shape, g.dims, {}};
  const Plan plan = plan_of(context, fixtures::shuffled_path(g.shape.size(), 5));
  Shape nodes = g.shape;
  std::uint64_t read = extent_of(g.shape).legs;
  for (const Step& step : plan.path) {
    const std::vector<Leg> both = union_of(nodes[step.first], nodes[step.second]);
    nodes.push_back(sym_diff(nodes[step.first], nodes[step.second], {}));
    read += both.size() + nodes.back().size();
  }
  const Extent extent = extent_of(g.shape);
  ASSERT_GT(read, 4 * (extent.tensors + extent.legs));
  for (const std::uint64_t legs : {1, 8, 30}) {
    EXPECT_GE(slicing_price(extent, legs, plan.largest), costing_price(Extent{0, read}) * (legs + 2)) << legs;
  }
  EXPECT_EQ(slicing_price(Extent{kMostCount, kMostCount}, 4, 1e300), kMostCount);
}

TEST(Price, AContractionCostsItsFlopsAndEachStepAndSlice) {
  Plan plan;
  plan.flops = 1e6;
  plan.path.resize(9);
  const std::uint64_t one = contraction_price(plan);
  EXPECT_GT(one, 1000000U);
  plan.slices = 4.0;
  EXPECT_EQ(contraction_price(plan), 4 * one);
  plan.flops = 1e300;
  EXPECT_EQ(contraction_price(plan), kMostCount);
  EXPECT_EQ(contraction_price(1e6, 1.0, 9), one);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
