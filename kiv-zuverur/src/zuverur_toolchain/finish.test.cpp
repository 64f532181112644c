#include "zuverur_toolchain/finish.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuverur_toolchain/gate_reference.test.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {
namespace {

using testing::State;

const std::vector<PrimGate> kH0 = {Rz{0, kQuarterTurn}, Sx{0}, Rz{0, kQuarterTurn}};

// The gates as text, to show what came out when a comparison fails.
std::string listing(const std::vector<NativeGate>& gates) {
  NativeProgram program;
  program.gates = gates;
  return program.qasm3();
}

Coupling plain(Place n, const std::vector<PlacePair>& pairs) {
  auto map = Coupling::create(n, pairs);
  if (!map.ok()) ADD_FAILURE() << map.error().message();
  return map.value_or(Coupling{});
}

// Qubits 0 and 1 on either side of resonator 2, both able to move into it,
// and qubit 3 paired with it but unable to move.
Coupling star() {
  auto map = Coupling::with_resonators(4, {{0, 2}, {1, 2}, {3, 2}}, {2}, {{0, 2}, {1, 2}});
  if (!map.ok()) ADD_FAILURE() << map.error().message();
  return map.value_or(Coupling{});
}

TEST(ToBasis, OneHInEachFamily) {
  struct Case {
    std::uint8_t basis;
    std::vector<NativeGate> gates;
    std::vector<Owed> owed;
  };
  const std::vector<Case> cases = {
      {kRzSxXCz, {Rz{0, kQuarterTurn}, Sx{0}, Rz{0, kQuarterTurn}}, {}},
      {kPrxCz, {Prx{0, kQuarterTurn, kThreeQuarterTurns}}, {{0, kHalfTurn}}},
      {kGpiZz, {Gpi2{0, kThreeQuarterTurns}}, {{0, kHalfTurn}}},
      {kPrxRzXx, {Prx{0, kQuarterTurn, kThreeQuarterTurns}}, {{0, kHalfTurn}}},
  };
  for (const Case& c : cases) {
    const Converted got = to_basis(kH0, c.basis, 1);
    EXPECT_EQ(got.gates, c.gates) << "family " << int(c.basis) << "\n" << listing(got.gates);
    EXPECT_EQ(got.owed, c.owed) << "family " << int(c.basis);
  }
}

TEST(ToBasis, ZRotationsMergeAndVanish) {
  const Converted tt = to_basis(std::vector<PrimGate>{Rz{1, kEighthTurn}, Rz{1, kEighthTurn}}, kRzSxXCz, 2);
  EXPECT_EQ(tt.gates, (std::vector<NativeGate>{Rz{1, kQuarterTurn}}));
  EXPECT_TRUE(tt.owed.empty());
  const Converted undone = to_basis(std::vector<PrimGate>{Rz{1, kEighthTurn}, Rz{1, kSevenEighthTurns}}, kRzSxXCz, 2);
  EXPECT_TRUE(undone.gates.empty()) << listing(undone.gates);
  const Converted owed = to_basis(std::vector<PrimGate>{Rz{1, kEighthTurn}, Rz{0, kHalfTurn}, Rz{1, kSevenEighthTurns}}, kPrxCz, 2);
  EXPECT_TRUE(owed.gates.empty());
  EXPECT_EQ(owed.owed, (std::vector<Owed>{{0, kHalfTurn}}));
}

TEST(Finish, CzInPrxRzXxAndTheCancellationBetweenTwo) {
  const Coupling line = plain(2, {{0, 1}});
  const Converted one = finish(std::vector<PrimGate>{Cz{0, 1}}, kPrxRzXx, line, 2);
  EXPECT_EQ(one.gates, (std::vector<NativeGate>{Prx{0, kQuarterTurn, kQuarterTurn}, Prx{1, kQuarterTurn, kQuarterTurn},
                                                 Xx{0, 1, kQuarterTurn}, Prx{0, kQuarterTurn, kThreeQuarterTurns},
                                                 Prx{1, kQuarterTurn, kThreeQuarterTurns}}))
      << listing(one.gates);
  EXPECT_EQ(one.owed, (std::vector<Owed>{{0, kThreeQuarterTurns}, {1, kThreeQuarterTurns}}));

  const Converted two = finish(std::vector<PrimGate>{Cz{0, 1}, Cz{0, 1}}, kPrxRzXx, line, 2);
  EXPECT_EQ(two.gates, (std::vector<NativeGate>{Prx{0, kQuarterTurn, kQuarterTurn}, Prx{1, kQuarterTurn, kQuarterTurn},
                                                 Xx{0, 1, kQuarterTurn}, Xx{0, 1, kQuarterTurn},
                                                 Prx{0, kQuarterTurn, kThreeQuarterTurns}, Prx{1, kQuarterTurn, kThreeQuarterTurns}}))
      << listing(two.gates);
  EXPECT_EQ(two.owed, (std::vector<Owed>{{0, kHalfTurn}, {1, kHalfTurn}}));

  // An x on one qubit between the two stands between that qubit's pair; the
  // other qubit's pair still goes.
  const Converted apart = finish(std::vector<PrimGate>{Cz{0, 1}, X{0}, Cz{0, 1}}, kPrxRzXx, line, 2);
  EXPECT_EQ(apart.gates.size(), 9u) << listing(apart.gates);
  EXPECT_EQ(apart.gates[4], NativeGate(Prx{0, kHalfTurn, kQuarterTurn})) << listing(apart.gates);
}

// A mixed routed list on three places: angles of several exponents, both
// one-qubit gates and cz's in both orders, with runs that cancel in family 3.
std::vector<PrimGate> mixed() {
  return {Rz{0, kEighthTurn},  Sx{0},           Rz{1, {5, 4}},   X{1},           Cz{0, 1},       Cz{1, 0},
          Rz{2, kHalfTurn},    Sx{2},           Cz{2, 1},        Rz{1, {3, 3}},  Sx{1},          Cz{0, 2},
          X{0},            Rz{0, {13, 5}},  Sx{0},           Cz{1, 2},       Rz{2, kSevenEighthTurns}, Sx{2},
          Cz{0, 1},        Rz{1, kQuarterTurn}};
}

// The converted gates followed by the owed rotations, against the input.
void expect_same_program(unsigned n, const std::vector<PrimGate>& input, const Converted& out) {
  const auto want = testing::columns(n, [&](State& s) {
    for (const PrimGate& g : input) testing::apply_native(s, testing::as_native(g));
  });
  const auto got = testing::columns(n, [&](State& s) {
    for (const NativeGate& g : out.gates) testing::apply_native(s, g);
    for (const Owed& o : out.owed) testing::apply_native(s, Rz{o.place, o.theta});
  });
  testing::expect_equal_up_to_phase(want, got);
}

TEST(Finish, EveryFamilyKeepsTheProgramOnAPlainMap) {
  const Coupling triangle = plain(3, {{0, 1}, {1, 2}, {0, 2}});
  for (std::uint8_t basis = 0; basis < 4; ++basis) {
    SCOPED_TRACE("family " + std::to_string(basis));
    const Converted out = finish(mixed(), basis, triangle, 3);
    expect_same_program(3, mixed(), out);
    if (basis == kRzSxXCz) {
      EXPECT_TRUE(out.owed.empty());
    }
  }
}

TEST(Finish, ResonatorFamiliesKeepTheProgramThroughMoves) {
  // Qubits 0, 1, 3 meet only through resonator 2; the rotations of the mixed
  // list go to places 0, 1 and 3.
  std::vector<PrimGate> input;
  for (PrimGate g : mixed()) {
    std::visit([](auto& each) {
      if constexpr (requires { each.q; }) {
        if (each.q == 2) each.q = 3;
      }
      if constexpr (requires { each.a; }) {
        if (each.a == 2) each.a = 3;
        if (each.b == 2) each.b = 3;
      }
    }, g);
    input.push_back(g);
  }
  for (std::uint8_t basis : {kRzSxXCz, kPrxCz}) {
    SCOPED_TRACE("family " + std::to_string(basis));
    const Converted out = finish(input, basis, star(), 4);
    for (const NativeGate& g : out.gates) EXPECT_FALSE(std::holds_alternative<Cz>(g) && std::get<Cz>(g).b != 2);
    expect_same_program(4, input, out);
  }
}

TEST(Finish, ChoiceOfTheMoverThroughAResonator) {
  struct Case {
    const char* name;
    std::vector<PrimGate> routed;
    std::vector<NativeGate> want;
  };
  const std::vector<Case> cases = {
      {"the first cz moves its first qubit",
       {Cz{1, 0}},
       {Move{1, 2}, Cz{0, 2}, Move{1, 2}}},
      {"the qubit that moved last moves again, even named second; nothing between keeps it inside",
       {Cz{0, 1}, Cz{1, 0}},
       {Move{0, 2}, Cz{1, 2}, Cz{1, 2}, Move{0, 2}}},
      {"a qubit that cannot move stays",
       {Cz{3, 0}},
       {Move{0, 2}, Cz{3, 2}, Move{0, 2}}},
      {"a gate on the mover between two cz's keeps both pairs of moves",
       {Cz{0, 1}, X{0}, Cz{0, 1}},
       {Move{0, 2}, Cz{1, 2}, Move{0, 2}, X{0}, Move{0, 2}, Cz{1, 2}, Move{0, 2}}},
      {"a gate on the other qubit does not stand between the moves",
       {Cz{0, 3}, X{3}, Cz{3, 0}},
       {Move{0, 2}, Cz{3, 2}, X{3}, Cz{3, 2}, Move{0, 2}}},
      {"a cz the pairs join directly is kept",
       {Cz{2, 3}},
       {Cz{2, 3}}},
  };
  for (const Case& c : cases) {
    const Converted got = finish(c.routed, kRzSxXCz, star(), 4);
    EXPECT_EQ(got.gates, c.want) << c.name << "\n" << listing(got.gates);
  }
}

TEST(FamilyFits, OnlyRzSxXCzAndPrxCzPassThroughAResonator) {
  const std::string refusal =
      "coupling map: a computational resonator takes only move and cz, so only programs in rz sx x cz or prx cz "
      "are compiled through one; a zz or an xx on it would need rotations it does not take";
  for (std::uint8_t basis = 0; basis < 4; ++basis) {
    const auto fits = family_fits(basis, star());
    if (basis == kGpiZz || basis == kPrxRzXx) {
      ASSERT_FALSE(fits.ok()) << int(basis);
      EXPECT_EQ(fits.error().message(), refusal);
    } else {
      EXPECT_TRUE(fits.ok()) << int(basis);
    }
    EXPECT_TRUE(family_fits(basis, plain(2, {{0, 1}})).ok());
  }
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_toolchain::native
