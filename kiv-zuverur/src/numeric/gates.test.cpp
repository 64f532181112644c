#include "gates.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::gates {
namespace {

using linalg::C;

TEST(Gates, OneQubitGateAndDeepCopy) {
  const M2 x = {C{0, 0}, C{1, 0}, C{1, 0}, C{0, 0}};
  std::vector<Gate> list = {one(9, x), Gate::swap()};
  EXPECT_EQ(list[0].qubits, std::vector<std::uint32_t>{9});
  EXPECT_EQ(list[0].matrix, std::vector<C>(x.begin(), x.end()));

  auto copy = copy_gates(list);
  copy[1].matrix[0] = C{2, 0};
  copy[1].qubits[0] = 5;
  EXPECT_EQ(list[1], Gate::swap());
  EXPECT_NE(copy[1], list[1]);
}

TEST(Gates, AngleRange) {
  EXPECT_TRUE(angle_within(1048576.0));
  EXPECT_TRUE(angle_within(-1048576.0));
  EXPECT_FALSE(angle_within(1048576.0000000002));
  EXPECT_FALSE(angle_within(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(angle_within(-std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace kiv_zuverur::gates
