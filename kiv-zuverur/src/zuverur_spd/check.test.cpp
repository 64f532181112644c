#include "zuverur_spd/check.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kiv_zuverur::zuverur_spd {
namespace {

TEST(SpdCheck, RefusesTheFirstFaultWithItsMessage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    RotCircuit circuit;
    std::vector<ObservableTerm> observable;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{}, 1025}, {}, "1025 qubits; at most 1024"},
      {{{}, 0}, {}, "0 qubits; at most 1024"},
      {{{op::H{0}, op::Cx{1, 5}}, 5}, {}, "qubit 5 of a 5-qubit register"},
      {{{op::Swap{2, 2}}, 5}, {}, "qubit 2 named twice"},
      {{{op::Rotation{0.1, {{1, kLetterX}, {3, kLetterZ}, {1, kLetterY}}}}, 5}, {}, "qubit 1 named twice"},
      {{{op::Rotation{2e6, {{0, kLetterX}}}}, 5}, {}, "angle 2000000 is not finite or exceeds 1048576"},
      {{{op::Rotation{-1048576.5, {{0, kLetterX}}}}, 5}, {}, "angle -1048576.5 is not finite or exceeds 1048576"},
      {{{op::Rotation{nan, {{0, kLetterX}}}}, 5}, {}, "angle NaN is not finite or exceeds 1048576"},
      {{{op::PauliClifford{0, {{0, kLetterX}}}}, 5}, {}, "quarter turns 0; expected 1, 2 or 3"},
      {{{op::PauliClifford{4, {{0, kLetterX}}}}, 5}, {}, "quarter turns 4; expected 1, 2 or 3"},
      {{{op::Rotation{0.5, {}}}, 5}, {}, "a rotation about the identity"},
      {{{op::PauliClifford{1, {}}}, 5}, {}, "a rotation about the identity"},
      {{{op::Z{4}}, 5}, {{1.0, {{4, kLetterZ}, {7, kLetterX}}}}, "qubit 7 of a 5-qubit register"},
      {{{op::Z{4}}, 5}, {{1.0, {{4, kLetterZ}}}, {1.0, {{2, kLetterZ}, {2, kLetterX}}}}, "qubit 2 named twice"},
  };
  for (const Case& c : cases) {
    const Status status = check(c.circuit, c.observable);
    ASSERT_FALSE(status.ok()) << c.message;
    EXPECT_EQ(status.error().message, c.message);
  }
}

TEST(SpdCheck, AcceptsTheLimitsThemselves) {
  const RotCircuit circuit{{op::Rotation{1048576.0, {{1023, kLetterX}, {0, kLetterZ}}},
                            op::Rotation{-1048576.0, {{0, kLetterY}}}, op::Cx{0, 1023}, op::Cx{1023, 0},
                            op::PauliClifford{3, {{5, kLetterZ}}}, op::PauliClifford{1, {{5, kLetterZ}}}},
                           1024};
  // The identity term and a qubit named again by a later op or term are fine.
  const std::vector<ObservableTerm> observable = {{1.0, {}}, {2.0, {{0, kLetterZ}}}, {3.0, {{0, kLetterX}}}};
  EXPECT_TRUE(check(circuit, observable).ok());
  EXPECT_TRUE(check(RotCircuit{{}, 1}, {}).ok());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_spd
