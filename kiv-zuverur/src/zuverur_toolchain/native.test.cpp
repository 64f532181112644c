#include "zuverur_toolchain/native.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kiv_zuverur::zuverur_toolchain::native {
namespace {

constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();

TEST(Dyadic, SumsAreExactAndReduced) {
  struct Case {
    Dyadic a, b, sum;
  };
  const Case cases[] = {
      {{1, 2}, {1, 2}, {1, 1}},                     // a quarter and a quarter: half a turn
      {{1, 1}, {1, 1}, {0, 0}},                     // a whole turn is nothing
      {{3, 2}, {1, 3}, {7, 3}},                     // exponents differ
      {{1, 3}, {7, 3}, {0, 0}},
      {{0, 0}, {5, 4}, {5, 4}},
      {{1, 32}, {1, 32}, {1, 31}},
      {{1, 64}, {1, 64}, {1, 63}},                  // the finest turn the type holds
      {{kAllOnes, 64}, {1, 64}, {0, 0}},            // the sum wraps past 2^64
      {{kAllOnes, 64}, {1, 1}, {kAllOnes >> 1, 64}},  // (2^64 − 1 + 2^63) mod 2^64
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a + c.b, c.sum) << c.a.m << "/2^" << int(c.a.k) << " + " << c.b.m << "/2^" << int(c.b.k);
    EXPECT_EQ(c.b + c.a, c.sum);
  }
}

TEST(Dyadic, NegationIsTheRestOfTheTurn) {
  EXPECT_EQ((-Dyadic{1, 3}), (Dyadic{7, 3}));
  EXPECT_EQ((-Dyadic{1, 1}), (Dyadic{1, 1}));
  EXPECT_EQ(-Dyadic{}, (Dyadic{0, 0}));
  EXPECT_EQ((-Dyadic{1, 64}), (Dyadic{kAllOnes, 64}));
  const Dyadic a{12345, 20};
  EXPECT_EQ(a + -a, Dyadic{});
}

TEST(Dyadic, OfReducesModuloAWholeTurn) {
  EXPECT_EQ(Dyadic::of(6, 3), (Dyadic{3, 2}));
  EXPECT_EQ(Dyadic::of(9, 3), (Dyadic{1, 3}));
  EXPECT_EQ(Dyadic::of(8, 3), Dyadic{});
  EXPECT_EQ(Dyadic::of(0, 17), Dyadic{});
  EXPECT_EQ(Dyadic::of(kAllOnes, 64), (Dyadic{kAllOnes, 64}));
}

TEST(Dyadic, AnglesAsMultiplesOfPiAndAsTurns) {
  struct Case {
    Dyadic angle;
    const char* radians;
    const char* turns;
  };
  const Case cases[] = {
      {{0, 0}, "0", "0"},
      {{1, 1}, "pi", "0.5"},
      {{1, 2}, "pi/2", "0.25"},
      {{3, 2}, "-pi/2", "0.75"},
      {{1, 3}, "pi/4", "0.125"},
      {{7, 3}, "-pi/4", "0.875"},
      {{3, 3}, "3*pi/4", "0.375"},
      {{5, 4}, "5*pi/8", "0.3125"},
      {{9, 4}, "-7*pi/8", "0.5625"},
      {{1, 5}, "pi/16", "0.03125"},
      {{1, 32}, "pi/2147483648", "0.00000000023283064365386962890625"},
      {{(std::uint64_t{1} << 32) - 1, 32}, "-pi/2147483648", "0.99999999976716935634613037109375"},
      {{(std::uint64_t{1} << 31) + 1, 32}, "-2147483647*pi/2147483648", "0.50000000023283064365386962890625"},
      // The finest turn the type holds still comes out exact.
      {{kAllOnes, 64}, "-pi/9223372036854775808", "0.9999999999999999999457898913757247782996273599565029144287109375"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.angle.qasm(), c.radians) << c.angle.m << "/2^" << int(c.angle.k);
    EXPECT_EQ(turns(c.angle), c.turns) << c.angle.m << "/2^" << int(c.angle.k);
  }
}

TEST(NativeProgram, Qasm3OfOneSxWritesFiveLines) {
  NativeProgram program;
  program.gates = {Sx{3}};
  program.layout = {3};
  program.final_layout = {3};
  program.owed = {{3, {1, 2}}};  // never written
  program.qubits = 1;
  EXPECT_EQ(program.qasm3(),
            "OPENQASM 3.0;\n"
            "include \"stdgates.inc\";\n"
            "bit[1] c;\n"
            "sx $3;\n"
            "c[0] = measure $3;\n");
}

TEST(NativeProgram, Qasm3DefinesEachFamilysGatesAndWritesEveryGate) {
  const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";
  const std::string prx = "gate prx(theta, phi) a { rz(-phi) a; rx(theta) a; rz(phi) a; }\n";
  const std::string move = "gate move a, r { swap a, r; }\n";
  struct Case {
    std::uint8_t basis;
    std::vector<NativeGate> gates;
    std::string text;
  };
  const std::vector<Case> cases = {
      {kRzSxXCz,
       {Rz{0, {7, 3}}, X{1}, Move{0, 2}, Cz{1, 2}, Move{0, 2}},
       head + move + "bit[2] c;\nrz(-pi/4) $0;\nx $1;\nmove $0, $2;\ncz $1, $2;\nmove $0, $2;\n"},
      {kPrxCz,
       {Prx{0, {1, 1}, {3, 2}}, Cz{0, 1}},
       head + prx + "bit[2] c;\nprx(pi, -pi/2) $0;\ncz $0, $1;\n"},
      {kGpiZz,
       {Gpi2{0, {3, 2}}, Gpi{1, {1, 3}}, Zz{0, 1, {1, 2}}},
       head + "gate gpi(phi) a { rz(-2*pi*phi) a; x a; rz(2*pi*phi) a; }\n"
              "gate gpi2(phi) a { rz(-2*pi*phi) a; rx(pi/2) a; rz(2*pi*phi) a; }\n"
              "gate zz(theta) a, b { cx a, b; rz(2*pi*theta) b; cx a, b; }\n"
              "bit[2] c;\ngpi2(0.75) $0;\ngpi(0.125) $1;\nzz(0.25) $0, $1;\n"},
      {kPrxRzXx,
       {Prx{0, {1, 2}, {3, 2}}, Xx{0, 1, {1, 2}}},
       head + prx + "gate xx(theta) a, b { h a; h b; cx a, b; rz(theta) b; cx a, b; h a; h b; }\n" +
           "bit[2] c;\nprx(pi/2, -pi/2) $0;\nxx(pi/2) $0, $1;\n"},
  };
  for (const Case& c : cases) {
    NativeProgram program;
    program.basis = c.basis;
    program.gates = c.gates;
    program.qubits = 2;
    program.final_layout = {1, 0};
    EXPECT_EQ(program.qasm3(), c.text + "c[0] = measure $1;\nc[1] = measure $0;\n") << "family " << int(c.basis);
  }
  // No gates at all: the bits are still declared and every qubit measured.
  NativeProgram empty;
  empty.basis = kPrxCz;
  empty.qubits = 3;
  empty.final_layout = {4, 0, 2};
  EXPECT_EQ(empty.qasm3(), head + prx + "bit[3] c;\nc[0] = measure $4;\nc[1] = measure $0;\nc[2] = measure $2;\n");
}

TEST(Families, NumbersAndNames) {
  const std::pair<std::uint8_t, std::string_view> families[] = {
      {kRzSxXCz, "rzsxxcz"}, {kPrxCz, "prxcz"}, {kGpiZz, "gpizz"}, {kPrxRzXx, "prxrzxx"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(families[i].first, i);
    EXPECT_EQ(family_name(families[i].first), families[i].second);
    EXPECT_EQ(family_of(families[i].second), families[i].first);
  }
  EXPECT_EQ(family_name(4), std::nullopt);
  EXPECT_EQ(family_of("PRXCZ"), std::nullopt);
  EXPECT_TRUE(family_uses_resonators(kRzSxXCz));
  EXPECT_TRUE(family_uses_resonators(kPrxCz));
  EXPECT_FALSE(family_uses_resonators(kGpiZz));
  EXPECT_FALSE(family_uses_resonators(kPrxRzXx));
  EXPECT_FALSE(family_owes_z(kRzSxXCz));
  EXPECT_TRUE(family_owes_z(kPrxRzXx));
  EXPECT_FALSE(family_owes_z(9));
}

TEST(NativeError, Texts) {
  const std::pair<NativeError, std::string> cases[] = {
      {{NativeError::Device{{device::DeviceError::TooFine{3}}}},
       "op 3 would need a turn finer than 2π/2^32 to lower exactly"},
      {{NativeError::Coupling{"pair (1, 1) on 2 qubits"}}, "coupling map: pair (1, 1) on 2 qubits"},
      {{NativeError::TooFewQubits{5, 3}}, "the circuit needs 5 connected qubits; the largest connected part has 3"},
      {{NativeError::TooFine{}}, "a controlled phase would need a turn finer than 2π/2^32"},
      {{NativeError::NotNative{7}}, "gate 7 is not native to the program's processor"},
      {{NativeError::TooWideToVerify{30}}, "the program touches 30 qubits; at most 26 are simulated"},
      {{NativeError::Mismatch{-12}},
       "the program's state differs from the circuit's (fidelity -12 of 1073741824)"},
      {{NativeError::Resonator{2, "the resonator is busy"}}, "gate 2: the resonator is busy"},
      {{NativeError::Angle{4}},
       "gate 4 has an angle its basis does not take (in prx rz xx, xx takes 0 to ¼ turn and prx 0 to ½ turn)"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.message(), text);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_toolchain::native
