/*
 * Checks the matrix product state pricing from the inside out: the bond bounds of small gate
 * lists, the rank of a gate that factorises, then whole routes with their exact text and figures.
 * Programs come from form_of, and dense_gates_of turns them into the matrices bond_bounds takes.
 * The doubles are compared exactly, which works because the ranks involved are powers of two with
 * whole logarithms.
 */
#include "engine/shortcuts/mps.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/catalog/catalog.test.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

std::vector<gates::Gate> dense_gates_of(std::vector<Op> ops, std::uint32_t n) {
  auto gates = form_of(n, std::move(ops)).program.matrices();
  // A fatal ASSERT needs a void function, so a failure is recorded here and an empty list
  // returned.
  if (!gates.ok()) ADD_FAILURE() << gates.error().message;
  return gates.ok() ? std::move(*gates) : std::vector<gates::Gate>{};
}

TEST(ShortcutMps, BondBoundsFromTheGatesAcrossEachCut) {
  struct Case {
    std::string name;
    std::uint32_t n;
    std::vector<Op> ops;
    std::vector<double> bond;
  };
  std::vector<Op> swaps;  // a chain of SWAPs through the middle, four times over
  for (int round = 0; round < 4; ++round) {
    // A SWAP has rank 4 and adds 2 to its cut, so four rounds add 8 to each inner cut. That is
    // above the cap of 3 in the middle, so the expected bonds show the cap alone.
    for (std::uint32_t q = 0; q + 1 < 6; ++q) swaps.push_back(Op{Kind::Swap, {q, q + 1}, {}});
  }
  const std::vector<Case> cases = {
      {"swap between neighbours", 4, {Op{Kind::Swap, {1, 2}, {}}}, {0, 0, 2, 0, 0}},
      {"cz between distant qubits", 6, {Op{Kind::Cz, {0, 5}, {}}}, {0, 1, 1, 1, 1, 1, 0}},
      {"reversed control", 3, {Op{Kind::Cx, {2, 0}, {}}}, {0, 1, 1, 0}},
      {"ccx", 3, {Op{Kind::Ccx, {0, 1, 2}, {}}}, {0, 1, 1, 0}},
      {"rzz", 2, {Op{Kind::Rzz, {0, 1}, {0.3}}}, {0, 1, 0}},
      {"one-qubit gates only", 3, {Op{Kind::H, {0}, {}}, Op{Kind::T, {2}, {}}}, {0, 0, 0, 0}},
      {"capped by the qubits on each side", 6, swaps, {0, 1, 2, 3, 2, 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(bond_bounds(c.n, dense_gates_of(c.ops, c.n)), c.bond) << c.name;
}

TEST(ShortcutMps, ProductFactorsHaveSchmidtRankOne) {
  // X on the first qubit times H on the second, as one two-qubit gate.
  const double h = 0.7071067811865476;
  gates::Gate product{{0, 1}, {}};
  const linalg::C zero{0, 0};
  const linalg::C hh{h, 0};
  const linalg::C mh{-h, 0};
  // Row by row, the H block sits off the diagonal, where X has its ones. Realigned, the rows are
  // multiples of one another, hence rank 1 although the gate spans the cut.
  product.matrix = {zero, zero, hh, hh, zero, zero, hh, mh, hh, hh, zero, zero, hh, mh, zero, zero};
  EXPECT_EQ(schmidt_rank(product, {true, false}), 1U);
  EXPECT_EQ(bond_bounds(2, {product}), (std::vector<double>{0, 0, 0}));
}

TEST(ShortcutMps, OneCnotOnTwoQubits) {
  const Route route = mps_route(form_of(2, {Op{Kind::Cx, {0, 1}, {}}}).program);
  ASSERT_TRUE(route.applies);
  EXPECT_EQ(route.size.dump(), R"({"log2_bond":1.0,"at_cut":1})");
  EXPECT_EQ(route.why, "along the qubits' own order, the bond is at most 2^1 (between qubits 0 and 1), by the gates "
                       "crossing each cut");
  // Two sites of 2 * 1 * 2 entries at 16 bytes make 128; the work is 3 * 1 + lg(1) = 3.
  EXPECT_EQ(route.cost, (Cost{128.0, 3.0}));
}

TEST(ShortcutMps, ProductStateAndQubitLimit) {
  const Route product = mps_route(form_of(3, {Op{Kind::H, {0}, {}}, Op{Kind::Rx, {1}, {0.5}}}).program);
  EXPECT_TRUE(product.applies);
  EXPECT_EQ(product.why, "no gate entangles across any cut: a product state");
  EXPECT_EQ(product.size.dump(), R"({"log2_bond":0.0,"at_cut":0})");
  // Three sites of one by two by one complex doubles; two ops of span 1.
  EXPECT_EQ(product.cost, (Cost{96.0, 1.0}));

  // One qubit over the limit is enough for the refusal, which comes before any matrices are asked
  // for.
  const Route wide = mps_route(form_of(4097, {Op{Kind::H, {0}, {}}}).program);
  EXPECT_FALSE(wide.applies);
  EXPECT_EQ(wide.why, "the matrix product state here holds at most 4096 qubits");
}

}  // namespace
}  // namespace kiv_zuverur::engine::shortcuts
