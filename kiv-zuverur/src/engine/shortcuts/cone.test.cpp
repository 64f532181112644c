/*
 * Builds small programs by hand through form_of and compares the widest cone and the route's
 * figures with exact expected values.
 */
#include "engine/shortcuts/cone.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/catalog/catalog.test.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

using catalog::testing::form_of;
using qasm::Kind;
using qasm::Op;

TEST(ShortcutCone, FirstOfTheWidestConesIsKept) {
  struct Case {
    std::uint32_t n;
    std::vector<Op> ops;
    Cone widest;
  };
  // In the first row qubit 0 misses the last Cx and stops at width 2. In the second, qubit 2 has
  // two gates to qubit 0's one, but gates do not break a tie in width.
  const std::vector<Case> cases = {
      // Cones of 2, 3 and 3 qubits: qubit 1's comes first.
      {3, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Cx, {1, 2}, {}}}, Cone{3, 1, 3}},
      {3, {Op{Kind::H, {0}, {}}, Op{Kind::H, {2}, {}}, Op{Kind::T, {2}, {}}}, Cone{1, 0, 1}},
      // A gate after the last one touching the cone does not widen it.
      {4, {Op{Kind::Cx, {2, 3}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Cx, {1, 2}, {}}}, Cone{4, 1, 3}},
      {0, {}, Cone{0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(widest_cone(form_of(c.n, c.ops).program), c.widest) << c.n;
}

TEST(ShortcutCone, RouteFigures) {
  const Route route =
      light_cone_route(form_of(3, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Cx, {1, 2}, {}}}).program);
  ASSERT_TRUE(route.applies);
  EXPECT_EQ(route.size.dump(), R"({"widest":3,"qubit":1})");
  EXPECT_EQ(route.why, "a one-qubit expectation value needs only its backward light cone: at most 3 qubits (that of "
                       "qubit 1)");
  // Three qubits give 16 * 2^3 = 128, and the three gates add log2(3) to the width.
  EXPECT_EQ(route.cost, (Cost{128.0, 3.0 + std::log2(3.0)}));
}

}  // namespace
}  // namespace kiv_zuverur::engine::shortcuts
