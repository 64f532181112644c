#include "zuverur_toolchain/decompose.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuverur_toolchain/gate_reference.test.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {
namespace {

using device::StdGate;
using Kind = device::StdGate::Kind;
using testing::State;

std::vector<PrimGate> decomposed(const std::vector<StdGate>& gates) {
  auto r = decompose(gates);
  if (!r.ok()) ADD_FAILURE() << r.error().message();
  return r.ok() ? r.value() : std::vector<PrimGate>{};
}

TEST(Decompose, EveryStandardGateKeepsItsUnitaryUpToPhase) {
  // Qubits out of order, so that a sequence that swaps control and target,
  // or the two controls, shows.
  const std::vector<StdGate> cases = {
      StdGate::one(Kind::X, 1),       StdGate::one(Kind::Y, 1),         StdGate::one(Kind::Z, 1),
      StdGate::one(Kind::H, 1),       StdGate::one(Kind::S, 1),         StdGate::one(Kind::Sdg, 1),
      StdGate::one(Kind::T, 1),       StdGate::one(Kind::Tdg, 1),       StdGate::p(false, 3, 1),
      StdGate::p(true, 3, 1),         StdGate::p(false, 0, 1),          StdGate::ry(false, 3, 1),
      StdGate::ry(true, 2, 1),        StdGate::ry(false, 1, 1),         StdGate::two(Kind::Cx, 2, 0),
      StdGate::two(Kind::Cy, 2, 0),   StdGate::two(Kind::Cz, 2, 0),     StdGate::two(Kind::Ch, 2, 0),
      StdGate::cp(false, 3, 2, 0),    StdGate::cp(true, 3, 2, 0),       StdGate::cp(false, 1, 0, 2),
      StdGate::cp(true, 2, 0, 2),     StdGate::cp(false, 0, 2, 0),      StdGate::ccx(2, 0, 1),
      StdGate::ccx(0, 1, 2),
  };
  for (const StdGate& g : cases) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(g.kind)) + (g.neg ? " -" : " +") + std::to_string(g.k));
    const std::vector<PrimGate> prims = decomposed({g});
    const auto want = testing::columns(3, [&](State& s) { testing::apply_std(s, g); });
    const auto got = testing::columns(3, [&](State& s) {
      for (const PrimGate& p : prims) testing::apply_native(s, testing::as_native(p));
    });
    testing::expect_equal_up_to_phase(want, got);
  }
}

TEST(Decompose, SequencesOfTheSmallGates) {
  struct Case {
    const char* name;
    StdGate gate;
    std::vector<PrimGate> want;
  };
  const std::vector<Case> cases = {
      {"h", StdGate::one(Kind::H, 4), {Rz{4, {1, 2}}, Sx{4}, Rz{4, {1, 2}}}},
      {"y", StdGate::one(Kind::Y, 0), {Rz{0, {1, 1}}, X{0}}},
      {"tdg", StdGate::one(Kind::Tdg, 1), {Rz{1, {7, 3}}}},
      {"negative p", StdGate::p(true, 5, 2), {Rz{2, {31, 5}}}},
      {"p of a whole turn", StdGate::p(true, 0, 2), {Rz{2, {}}}},
      {"cx", StdGate::two(Kind::Cx, 3, 1), {Rz{1, {1, 2}}, Sx{1}, Rz{1, {1, 2}}, Cz{3, 1}, Rz{1, {1, 2}}, Sx{1},
                                            Rz{1, {1, 2}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(decomposed({c.gate}), c.want) << c.name;
}

TEST(Decompose, ControlledPhaseHalvesReachTheFinestTurnAndNoFurther) {
  // k = 31 compiles, its halves at exponent 32: the control's quarter of the
  // turn first, the target's complement between the cx's, its half last.
  const std::vector<PrimGate> fine = decomposed({StdGate::cp(false, 31, 0, 1)});
  ASSERT_EQ(fine.size(), 17u);
  EXPECT_EQ(fine.front(), PrimGate(Rz{0, {1, 32}}));
  EXPECT_EQ(fine[8], PrimGate(Rz{1, {(std::uint64_t{1} << 32) - 1, 32}}));
  EXPECT_EQ(fine.back(), PrimGate(Rz{1, {1, 32}}));
  const std::vector<PrimGate> negative = decomposed({StdGate::cp(true, 31, 0, 1)});
  ASSERT_EQ(negative.size(), 17u);
  EXPECT_EQ(negative.front(), PrimGate(Rz{0, {(std::uint64_t{1} << 31) - 1, 32}}));

  // The first refusal ends the call, whatever comes before or after it.
  const std::vector<StdGate> too_fine = {StdGate::one(Kind::H, 0), StdGate::cp(false, 32, 0, 1),
                                         StdGate::cp(false, 40, 0, 1)};
  auto refused = decompose(too_fine);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), NativeError{NativeError::TooFine{}});
  EXPECT_EQ(refused.error().message(), "a controlled phase would need a turn finer than 2π/2^32");
  // Uncontrolled angles may use exponent 32 itself, never more.
  EXPECT_EQ(decomposed({StdGate::p(false, 32, 0)}), (std::vector<PrimGate>{Rz{0, {1, 32}}}));
  EXPECT_FALSE(decompose(std::vector<StdGate>{StdGate::p(false, 33, 0)}).ok());
  EXPECT_FALSE(decompose(std::vector<StdGate>{StdGate::ry(true, 200, 0)}).ok());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_toolchain::native
