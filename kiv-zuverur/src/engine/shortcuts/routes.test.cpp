/*
 * Checks the list of routes as a whole and the pricing functions behind it. Programs are either
 * parsed from OpenQASM text by read_routes_form, which is how the mid-circuit measurement arises,
 * or assembled from operations by form_of. The expected costs are exact doubles worked out from
 * small qubit and gate counts, and the limits are probed at their boundary or one qubit past it.
 */
#include "engine/shortcuts/routes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/catalog/catalog.test.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/request/form.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

catalog::Request read_routes_form(const char* qasm) {
  nlohmann::ordered_json request = nlohmann::ordered_json::object();
  request["qasm"] = qasm;
  auto read = catalog::read_form(registry::builtins(), request, false);
  if (!read.ok()) ADD_FAILURE() << read.error().message;
  // After a failed read the failure is already recorded, and an empty request lets the calling
  // test carry on.
  return read.ok() ? std::move(read->first) : catalog::Request{};
}

// The reference points into the caller's vector, which must outlive it. A missing name records a
// failure and falls back to the first route, so the vector must not be empty.
const Route& route_named(const std::vector<Route>& routes, std::string_view name) {
  for (const Route& route : routes) {
    if (route.route == name) return route;
  }
  ADD_FAILURE() << "no route " << name;
  return routes.front();
}

TEST(ShortcutRoutes, SixRoutesInOrderWithTheirAnswers) {
  const auto routes = price_routes(read_routes_form("OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n"), false);
  const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> expected = {
      {"stabilizer", {"counts", "expectations"}},
      {"cutrank", {"counts", "amplitudes"}},
      {"mps", {"counts", "amplitudes", "expectations"}},
      {"light_cone", {"one_qubit_expectations"}},
      {"tensor_network", {"amplitudes"}},
      {"statevector", {"counts", "amplitudes", "expectations"}},
  };
  ASSERT_EQ(routes.size(), expected.size());
  for (std::size_t i = 0; i < routes.size(); ++i) {
    EXPECT_EQ(routes[i].route, expected[i].first);
    // std::span has no equality operator, so the answers are copied into a vector to be compared.
    EXPECT_EQ(std::vector<std::string_view>(routes[i].answers.begin(), routes[i].answers.end()), expected[i].second);
    // This circuit uses only Clifford gates and measures nothing midway, so none of the six has a
    // reason to refuse.
    EXPECT_TRUE(routes[i].applies) << routes[i].route << ": " << routes[i].why;
  }
  // Unsearched, the tensor network applies but carries no figures.
  const Route& network = routes[4];
  EXPECT_EQ(network.why, "not searched: a contraction search takes seconds to minutes; ask for a thorough check");
  EXPECT_FALSE(network.cost.has_value());
  EXPECT_TRUE(network.size.empty());

  // n = 2, w = 1, G = 2: 4n² tableau bits, 1.5n² bytes, lg(n²w + 2Gw).
  const Route& stabilizer = routes[0];
  EXPECT_EQ(stabilizer.why, "every gate is Clifford: the tableau of 2 qubits, in polynomial time");
  EXPECT_EQ(stabilizer.size.dump(), R"({"tableau_bits":16.0})");
  // With the figures above, 1.5 * 4 = 6 bytes, and 4 * 1 + 2 * 2 * 1 = 8 operations, whose
  // logarithm is 3.
  EXPECT_EQ(stabilizer.cost, (Cost{6.0, 3.0}));
  EXPECT_EQ(routes[5].why, "the dense state: 2^2 amplitudes");
  // Four amplitudes of 16 bytes make 64, and the work is 2 + lg(2) = 3.
  EXPECT_EQ(routes[5].cost, (Cost{64.0, 3.0}));
}

TEST(ShortcutRoutes, StabilizerLimitAndCliffordTest) {
  struct Case {
    std::uint32_t n;
    std::vector<Op> ops;
    bool applies;
    std::string why_start;
  };
  // The first two cases sit on either side of the width limit and touch the last qubit. The third
  // fails on its T gate; only the start of its reason is compared, because the rest is the message
  // of the lowering.
  const std::vector<Case> cases = {
      {32769, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 32768}, {}}}, false,
       "a Clifford circuit, but the tableau here holds at most 32768 qubits"},
      {32768, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 32767}, {}}}, true,
       "every gate is Clifford: the tableau of 32768 qubits, in polynomial time"},
      {2, {Op{Kind::H, {0}, {}}, Op{Kind::T, {1}, {}}}, false, "not a Clifford circuit: "},
  };
  for (const Case& c : cases) {
    const Route route = stabilizer_route(form_of(c.n, c.ops).program);
    EXPECT_EQ(route.applies, c.applies) << c.n;
    EXPECT_EQ(route.why.substr(0, c.why_start.size()), c.why_start) << route.why;
    EXPECT_EQ(route.cost.has_value(), c.applies);
    EXPECT_EQ(route.size.empty(), !c.applies);
  }
}

TEST(ShortcutRoutes, MidCircuitMeasurementRulesOutTheMiddleFour) {
  // The cx acts on q[0] after it was measured, which gives the program steps. The check is
  // thorough, yet the tensor network must be refused rather than searched.
  const auto routes = price_routes(
      read_routes_form("OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\ncx q[0], q[1];\n"
                       "c[1] = measure q[1];\n"),
      true);
  for (std::string_view name : {"cutrank", "mps", "light_cone", "tensor_network"}) {
    const Route& route = route_named(routes, name);
    EXPECT_FALSE(route.applies) << name;
    EXPECT_EQ(route.why, "the program measures in the middle, resets after a gate or acts on what it measured");
    EXPECT_FALSE(route.cost.has_value());
    EXPECT_TRUE(route.size.empty());
  }
  EXPECT_TRUE(route_named(routes, "stabilizer").applies);
  EXPECT_TRUE(route_named(routes, "statevector").applies);
}

TEST(ShortcutRoutes, StateVectorOverflowsToInfinityButItsWorkStaysFinite) {
  const Route route = statevector_route(form_of(1100, {Op{Kind::H, {0}, {}}, Op{Kind::H, {1099}, {}}}).program);
  ASSERT_TRUE(route.cost.has_value());
  // 2^1100 lies beyond the largest double, just under 2^1024, so the memory is infinite. The work
  // is a sum of logarithms, 1100 + lg(2) = 1101.
  EXPECT_EQ(route.cost->memory_bytes, std::numeric_limits<double>::infinity());
  EXPECT_EQ(route.cost->log2_work, 1101.0);
  EXPECT_EQ(route.size.dump(), R"({"log2_amplitudes":1100})");
}

TEST(ShortcutRoutes, CutRankThoroughChangesOnlyTheSearchPhrase) {
  // A GHZ state of four qubits, then one layer of T gates.
  std::vector<Op> ops = {Op{Kind::H, {0}, {}}};
  // The chain of CX gates copies the first qubit's superposition along, one neighbour at a time.
  for (std::uint32_t q = 1; q < 4; ++q) ops.push_back(Op{Kind::Cx, {q - 1, q}, {}});
  for (std::uint32_t q = 0; q < 4; ++q) ops.push_back(Op{Kind::T, {q}, {}});
  const catalog::Request form = form_of(4, ops);
  const Route quick = cutrank_route(form, false);
  const Route thorough = cutrank_route(form, true);
  ASSERT_TRUE(quick.applies) << quick.why;
  EXPECT_EQ(quick.why, "a Clifford circuit then one layer of one-qubit gates: along a quick order search, the widest "
                       "cut is 1 bits");
  EXPECT_EQ(thorough.why, "a Clifford circuit then one layer of one-qubit gates: along the best of several order "
                          "searches, the widest cut is 1 bits");
  EXPECT_EQ(quick.size.dump(), R"({"widest_cut":1})");
  EXPECT_EQ(quick.cost->memory_bytes, 32.0);
  // A GHZ state has one bit of rank across any split of its qubits, so no order beats another.
  // Both searches therefore reach the same cost: a table of 2^1 entries at 16 bytes, 32 in all.
  EXPECT_EQ(quick.cost, thorough.cost);

  const Route refused_route = cutrank_route(form_of(4097, {Op{Kind::H, {0}, {}}}), false);
  EXPECT_FALSE(refused_route.applies);
  // cutrank_route checks no width itself; this is the error of product_measured, passed on
  // unchanged.
  EXPECT_EQ(refused_route.why, "cutrank holds at most 4096 qubits");
}

TEST(ShortcutRoutes, FigureHelpers) {
  EXPECT_EQ(lg(0.5), 0.0);
  EXPECT_EQ(lg(std::nan("")), 0.0);
  EXPECT_EQ(lg(8.0), 3.0);
  EXPECT_EQ(d2(1.584962500721156), 1.58);
  // Both 0.125 and 12.5 are exact in binary, so this is a true half and not a rounding accident.
  EXPECT_EQ(d2(0.125), 0.13);  // halves away from zero
}

}  // namespace
}  // namespace kiv_zuverur::engine::shortcuts
