/*
 * Checks the thread bound, the pairwise steps, cancellation and path validation on small networks
 * whose answers can be worked out by hand. A random circuit then ties the whole chain of building,
 * reducing, planning, slicing and contracting to a state vector. Values are compared as bits where
 * the order of additions is the same, and within a tolerance where it differs.
 */
#include "zuverur_tn/contract_plan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "zuverur_sv/zuverur_sv.hpp"
#include "zuverur_tn/fixtures.test.hpp"
#include "zuverur_tn/threads.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

using fixtures::bits;
using fixtures::random_entries;
using linalg::C;

// No leg is sliced in such a plan, so contract_plan runs exactly one slice.
Plan path_plan(std::vector<Step> path) {
  Plan plan;
  plan.path = std::move(path);
  return plan;
}

TEST(SliceThreads, BoundedBySlicesProcessorsAndMemory) {
  const std::uint64_t many = std::uint64_t{1} << 40;
  EXPECT_EQ(slice_threads(many, 1048576.0, 1000), 85U);  // 2^20 entries
  // 2^33 / (2^27 · 96) is about 0.67, which rounds down to 0 and is raised to 1.
  EXPECT_EQ(slice_threads(many, 134217728.0, 1000), 1U);  // 2^27 entries
  EXPECT_EQ(slice_threads(many, 1e12, 1000), 1U);         // the bound is at least 1
  EXPECT_EQ(slice_threads(many, std::nan(""), 1000), 1U);
  EXPECT_EQ(slice_threads(many, 0.0, 16), 16U);  // no memory bound at all
  EXPECT_EQ(slice_threads(3, 4.0, 16), 3U);
  // Zero passes through here; contract_plan raises it to 1 before dividing by it.
  EXPECT_EQ(slice_threads(0, 4.0, 16), 0U);
}

TEST(ContractPlan, OneStepContractsBothSharedLegs) {
  // a over (0, 1) and b over (1, 0): dimensions 2 and 9.
  const Tensor a{{0, 1}, random_entries(18, 1)};
  // The legs are listed in the opposite order to those of a, so the contraction has to match them
  // by label and not by position.
  const Tensor b{{1, 0}, random_entries(18, 2)};
  const Network net{{a, b}, {2, 9}, {}};
  const auto got = contract_plan(net, path_plan({{0, 1}}));
  ASSERT_TRUE(got.ok());
  EXPECT_TRUE(got->legs.empty());
  EXPECT_EQ(bits(got->data), bits(contract(a, b, net.dims, {}).data));
  C sum{};
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 9; ++j) {
      // The first leg listed varies slowest: for i = 1 and j = 4 the entries are a[13] and b[9].
      const C p = a.data[i * 9 + j] * b.data[j * 2 + i];
      sum = sum + p;
    }
  // Equal bits need equal order of addition, so the loops above must keep i outside and j inside.
  EXPECT_EQ(bits(got->data), bits({sum}));
}

// One tensor and no steps satisfy the length rule, 1 = 0 + 1, and the tensor comes back through
// the final permutation.
TEST(ContractPlan, SingleScalarWithAnEmptyPathIsItself) {
  const Network net{{Tensor{{}, {C{0.25, -3}}}}, {}, {}};
  const auto got = contract_plan(net, Plan{});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, (Tensor{{}, {C{0.25, -3}}}));
}

TEST(ContractPlan, ASetFlagCancelsBeforeAPairwiseContraction) {
  const Network net{{Tensor{{0}, random_entries(2, 1)}, Tensor{{0, 1}, random_entries(4, 2)}, Tensor{{1}, random_entries(2, 3)}},
                    {2, 2},
                    {}};
  // Tensors 0 to 2 are the network's own and the first step's result becomes 3, which the second
  // step joins with 2.
  const Plan plan = path_plan({{0, 1}, {3, 2}});
  std::atomic<bool> stop{false};
  EXPECT_TRUE(contract_plan(net, plan, &stop).ok());
  stop = true;
  const auto stopped = contract_plan(net, plan, &stop);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), TnError::cancelled());
  EXPECT_EQ(stopped.error().text(), "cancelled");
}

TEST(ContractPlan, PathsThatDoNotFitTheNetworkMismatch) {
  const Tensor v{{0}, random_entries(2, 3)};
  const Tensor m{{0, 1}, random_entries(4, 4)};
  const Tensor w{{1}, random_entries(2, 5)};
  const Network three{{v, m, w}, {2, 2}, {}};
  // The cases reach different checks. The empty network fails only when no tensor is left, wrong
  // lengths fail before any contraction, 5 is out of range while the list holds four entries, and
  // reused tensors are found as empty slots.
  const std::vector<std::pair<Network, std::vector<Step>>> cases = {
      {Network{}, {}},                          // nothing remains
      {three, {{0, 1}}},                        // one step too few
      {three, {{0, 1}, {3, 2}, {4, 4}}},        // one step too many
      {three, {{0, 1}, {0, 2}}},                // a tensor used twice
      {three, {{0, 1}, {3, 5}}},                // a tensor not yet made
      {three, {{1, 1}, {3, 2}}},                // one tensor as both operands
  };
  for (const auto& [net, path] : cases) {
    const auto got = contract_plan(net, path_plan(path));
    ASSERT_FALSE(got.ok()) << path.size();
    EXPECT_EQ(got.error().text(), "PlanMismatch");
  }
  // The same network with a fitting path succeeds, so the mismatches above come from the paths.
  EXPECT_TRUE(contract_plan(three, path_plan({{0, 1}, {3, 2}})).ok());
}

// The amplitude ⟨x|U|0…0⟩ from the state vector; qubit 0 is its index's
// most significant bit.
C sv_amplitude(const zuverur_sv::StateVector& state, const std::vector<std::uint8_t>& output) {
  // Output bits 1, 0, 1 give index 5.
  std::uint64_t index = 0;
  for (const std::uint8_t bit : output) index = index << 1 | bit;
  return C{state.re[index], state.im[index]};
}

TEST(ContractPlan, RandomCircuitMatchesTheStateVectorForAnyThreadCount) {
  constexpr std::uint32_t n = 10;
  const auto circuit = fixtures::random_h_t_cx(n, 120, 77);
  auto state = zuverur_sv::StateVector::zero(n);
  ASSERT_TRUE(state.ok());
  for (const auto& g : circuit) ASSERT_TRUE(state->apply(g).ok());

  std::mt19937_64 rng(5);
  for (int draw = 0; draw < 8; ++draw) {
    std::vector<std::uint8_t> output(n);
    for (auto& bit : output) bit = static_cast<std::uint8_t>(rng() & 1);
    auto built = Network::build(n, circuit, output);
    ASSERT_TRUE(built.ok());
    Network net = std::move(built).value().network;
    // Reduction comes before the shape is taken, because the steps of the path refer to positions
    // in the tensor list that contract_plan will be given.
    net.reduce();
    const Shape shape = Network::shape(net.tensors);
    const auto path = fixtures::sweep_path(shape.size());
    const SearchOptions whole;
    const Plan plan = plan_of(PlanContext{whole, shape, net.dims, net.open}, path);
    SearchOptions cut;
    cut.size_target = plan.largest / 4.0;  // forces slices onto threads
    const Plan sliced = plan_of(PlanContext{cut, shape, net.dims, net.open}, path);
    ASSERT_GE(sliced.slices, 4.0);

    const C expected = sv_amplitude(*state, output);
    std::vector<std::vector<std::uint64_t>> seen;
    for (const std::size_t processors : {1, 2, 32}) {
      const ParallelismOverride as(processors);
      for (const Plan* p : {&plan, &sliced}) {
        const auto got = contract_plan(net, *p);
        ASSERT_TRUE(got.ok());
        ASSERT_EQ(got->data.size(), 1U);
        EXPECT_NEAR(got->data[0].re, expected.re, 1e-12) << draw;
        EXPECT_NEAR(got->data[0].im, expected.im, 1e-12) << draw;
        // Each processor count appends two results, the whole plan at an even index and the sliced
        // one at an odd index.
        seen.push_back(bits(got->data));
      }
    }
    // i % 2 picks the one-processor result of the same plan, so entry 5 is compared with entry 1.
    // Whole and sliced results are never compared bit for bit, since slicing changes the order of
    // the additions.
    for (std::size_t i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]) << draw << " " << i;
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
