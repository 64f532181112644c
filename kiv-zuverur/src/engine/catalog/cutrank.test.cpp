/*
 * Checks the method's form of a program against independent figures. Small random programs are
 * simulated as full state vectors and compared with a brute-force sum over the form, so the two
 * sides share no amplitude code. The remaining tests pin the qubit limit, the refusal of programs
 * of another shape, the work a plan reports and the bytes its table is priced at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/cutrank.test.hpp"
#include "engine/catalog/registry.hpp"
#include "splitmix.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"

namespace kiv_zuverur::engine::catalog {
namespace {

using K = qasm::Kind;
using Amplitude = std::complex<double>;
using cutrank_testing::clifford_then_layer;
using cutrank_testing::state_of_program;

// Sums over all 2^n vertex assignments x: the product of the weights picked by each pair of bits
// (y_i, x_i), negated when x sets both ends of an odd number of edges. The cost doubles with each
// qubit, so it suits only the few-qubit forms tested here.
Amplitude graph_amplitude(const zuverur_cutrank::ProductMeasured& r, std::uint64_t y) {
  Amplitude total = 0;
  for (std::uint64_t x = 0; x < (std::uint64_t{1} << r.n); ++x) {
    Amplitude term = 1;
    int edges = 0;
    for (std::uint32_t i = 0; i < r.n; ++i) {
      const int xi = (x >> i) & 1, yi = (y >> i) & 1;
      term *= Amplitude(r.weights[i][2 * yi + xi].re, r.weights[i][2 * yi + xi].im);
      // Starting j at i + 1 counts each edge once; counting both directions would make every sum
      // even and lose the sign. Only the first word of a row is read, which covers vertices 0 to
      // 63.
      for (std::uint32_t j = i + 1; j < r.n; ++j) edges += xi & ((x >> j) & 1) & ((r.rows[i][0] >> j) & 1);
    }
    total += edges % 2 ? -term : term;
  }
  return total;
}

// The graph form's amplitudes are the program's, up to one global phase.
TEST(CutRankForm, TheFormSumsToTheProgramsState) {
  splitmix::SplitMix64 g(21);
  for (std::uint32_t n : {1u, 2u, 3u, 5u, 7u}) {
    for (int trial = 0; trial < 6; ++trial) {
      const Request form = testing::form_of(n, clifford_then_layer(g, n));
      const std::vector<Amplitude> psi = state_of_program(form.program);
      for (bool search : {false, true}) {
        const auto r = product_measured(form, search);
        ASSERT_TRUE(r.ok()) << r.error().message;
        // The global phase is taken at the largest amplitude, which cannot be zero in a normalized
        // state, so the division keeps its precision.
        std::size_t peak = 0;
        for (std::size_t y = 0; y < psi.size(); ++y) {
          if (std::abs(psi[y]) > std::abs(psi[peak])) peak = y;
        }
        const Amplitude phase = graph_amplitude(*r, peak) / psi[peak];
        // A form that is off by a constant factor would pass the comparison below, so the modulus
        // of the ratio is checked by itself.
        EXPECT_NEAR(std::abs(phase), 1.0, 1e-9);
        for (std::size_t y = 0; y < psi.size(); ++y) {
          EXPECT_LT(std::abs(graph_amplitude(*r, y) - phase * psi[y]), 1e-9) << n << " " << trial << " " << y;
        }
      }
    }
  }
}

TEST(CutRankForm, QubitLimitAndProgramsOfAnotherShape) {
  const auto over = product_measured(testing::form_of(4097, {}), false);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "cutrank holds at most 4096 qubits");
  const auto most = product_measured(testing::form_of(4096, {qasm::Op{K::H, {4095}, {}}}), false);
  ASSERT_TRUE(most.ok()) << most.error().message;
  EXPECT_EQ(most->n, 4096u);
  EXPECT_EQ(most->widest_cut(), 0u);

  // The Rx by 0.3 is not a Clifford gate and a CX follows it, so it cannot belong to a last layer
  // of one-qubit gates.
  const Request late = testing::form_of(2, {qasm::Op{K::Rx, {0}, {0.3}}, qasm::Op{K::Cx, {0, 1}, {}}});
  const auto refused = product_measured(late, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, late.program.product_measured().error().message);
}

// A small table is quick to walk, but the run searches its order first, as
// long as its evaluations allow: the plan counts that search, the wider one
// the run makes, which the quick one the planning makes is a part of.
TEST(CutRankForm, ThePlanCountsTheOrderSearchItsRunMakes) {
  splitmix::SplitMix64 g(3);
  Request form = testing::form_of(9, clifford_then_layer(g, 9), 200);
  const auto wide = cutrank_search_work(form, true);
  const auto quick = cutrank_search_work(form, false);
  ASSERT_TRUE(wide.ok()) << wide.error().message;
  ASSERT_TRUE(quick.ok());
  EXPECT_GT(*quick, 0u);
  EXPECT_GT(*wide, *quick);
  const Json request = Json::object();
  const registry::Job job = registry::Job::create(registry::builtins(), request, testing::k16GiB, form, {});
  const auto plan = try_method("cutrank", job);
  ASSERT_TRUE(plan.ok()) << plan.error().message;
  // The plan's table entries follow the order found by the quick search, while the search it
  // charges for is the wide one; 200 is the number of shots.
  const auto record = product_measured(form, false);
  ASSERT_TRUE(record.ok());
  const auto entries = static_cast<std::uint64_t>(std::ceil(zuverur_cutrank::order_cost(record->ranks)));
  EXPECT_EQ(plan->work, entries * 3 * 200 + *wide);
  EXPECT_FALSE(
      cutrank_search_work(testing::form_of(2, {qasm::Op{K::Rx, {0}, {0.3}}, qasm::Op{K::Cx, {0, 1}, {}}}), true).ok());
}

// The widest cut is 10, so the table takes 16 · 1024 = 16384 bytes, a sixteenth more is 1024, and
// the rows add 32 · 40 · 1 = 1280; the rest is the fixed 268435456. Single precision halves the
// first two figures only.
TEST(CutRankForm, TableBytes) {
  zuverur_cutrank::ProductMeasured record;
  record.n = 40;
  record.ranks = std::vector<std::uint32_t>(40, 3);
  record.ranks[17] = 10;
  EXPECT_EQ(cutrank_bytes(record, false), 268454144u);
  EXPECT_EQ(cutrank_bytes(record, true), 268445440u);
  // A record without cuts holds a one-entry table.
  EXPECT_EQ(cutrank_bytes(zuverur_cutrank::ProductMeasured{}, false), 268435456u + 16 + 1);
}

}  // namespace
}  // namespace kiv_zuverur::engine::catalog
