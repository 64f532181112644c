#include "zuverur_toolchain/verify.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuverur_toolchain/compile.hpp"
#include "zuverur_toolchain/compile.test.hpp"
#include "zuverur_toolchain/coupling.hpp"
#include "zuverur_toolchain/route.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {
namespace {

using quantum::BaseGate;
using testing::controlled;
using testing::line_map;

NativeProgram native_program(std::uint8_t basis, std::vector<Place> layout, std::vector<NativeGate> gates,
                             std::vector<Owed> owed = {}) {
  NativeProgram program;
  program.layout = layout;
  program.final_layout = std::move(layout);
  program.gates = std::move(gates);
  program.owed = std::move(owed);
  program.basis = basis;
  program.qubits = static_cast<std::uint8_t>(program.layout.size());
  return program;
}

std::string check_text(const NativeProgram& program, const std::vector<quantum::Gate>& source, const Coupling& map) {
  const auto checked = program.verify(source, map);
  return checked.ok() ? "passed" : checked.error().message();
}

// Qubits 0 and 1 both able to move into resonator 2; qubit 3 paired with it
// but unable to move.
Coupling resonator_star() {
  return Coupling::with_resonators(4, {{0, 2}, {1, 2}, {3, 2}}, {2}, {{0, 2}, {1, 2}}).value();
}

struct CheckCase {
  const char* name;
  NativeProgram program;
  std::vector<quantum::Gate> source;
  std::string want;
};

void expect_checks(const std::vector<CheckCase>& cases, const Coupling& map) {
  for (const CheckCase& c : cases) EXPECT_EQ(check_text(c.program, c.source, map), c.want) << c.name;
}

const Dyadic kThreeEighths{3, 3};

TEST(Verify, GatesMustBeTheFamilysOwnOnThePlacesTheMapAllows) {
  const std::vector<quantum::Gate> x0 = {controlled(BaseGate::X, {}, 0)};
  const std::vector<quantum::Gate> cz01 = {controlled(BaseGate::Z, {0}, 1)};
  const std::string not_native = "gate 1 is not native to the program's processor";
  const std::string angle =
      "gate 1 has an angle its basis does not take (in prx rz xx, xx takes 0 to ¼ turn and prx 0 to ½ turn)";
  const std::vector<CheckCase> cases = {
      {"prx of ¾ turn in prxrzxx", native_program(kPrxRzXx, {0}, {Rz{0, kQuarterTurn}, Prx{0, kThreeQuarterTurns, {}}}),
       x0, angle},
      {"prx of ½ turn in prxrzxx", native_program(kPrxRzXx, {0}, {Rz{0, kQuarterTurn}, Prx{0, kHalfTurn, {}}}), x0,
       "passed"},
      {"prx of ¾ turn twice in prxcz", native_program(kPrxCz, {0}, {Prx{0, kThreeQuarterTurns, {}}, Prx{0, kThreeQuarterTurns, {}}}),
       x0, "passed"},
      {"xx above a quarter turn", native_program(kPrxRzXx, {0, 1}, {Rz{0, {}}, Xx{0, 1, kThreeEighths}}), cz01, angle},
      {"cz in gpizz", native_program(kGpiZz, {0, 1}, {Gpi{0, {}}, Cz{0, 1}}), cz01, not_native},
      {"rz in prxcz", native_program(kPrxCz, {0}, {Prx{0, kHalfTurn, {}}, Rz{0, kQuarterTurn}}), x0, not_native},
      {"x off the map", native_program(kRzSxXCz, {0}, {X{0}, X{3}}), x0, not_native},
      {"cz on no pair", native_program(kRzSxXCz, {0, 2}, {X{0}, Cz{0, 2}}), cz01, not_native},
      {"family of no number", native_program(9, {0}, {X{0}}), x0, "gate 0 is not native to the program's processor"},
  };
  expect_checks(cases, line_map(3));
  // zz may not touch a resonator even where the pair exists.
  EXPECT_EQ(check_text(native_program(kGpiZz, {0, 1}, {Gpi{0, {}}, Zz{0, 2, kQuarterTurn}}), cz01, resonator_star()),
            not_native);
}

TEST(Verify, StatesMovedIntoAResonatorComeBack) {
  const std::vector<quantum::Gate> cz01 = {controlled(BaseGate::Z, {0}, 1)};
  const std::vector<CheckCase> cases = {
      {"cz through the resonator", native_program(kRzSxXCz, {0, 1}, {Move{0, 2}, Cz{1, 2}, Move{0, 2}}), cz01,
       "passed"},
      {"never back", native_program(kRzSxXCz, {0, 1}, {Move{0, 2}}), cz01,
       "gate 1: the program ends with qubit 0's state in resonator 2"},
      {"a gate while away", native_program(kRzSxXCz, {0, 1}, {Move{0, 2}, X{0}, Move{0, 2}}), cz01,
       "gate 1: a gate on qubit 0, whose state is in resonator 2"},
      {"a second state in", native_program(kRzSxXCz, {0, 1}, {Move{0, 2}, Move{1, 2}}), cz01,
       "gate 1: qubit 1 moves into resonator 2, which holds qubit 0's state"},
      {"a qubit ends on the resonator", native_program(kRzSxXCz, {0, 2}, {}), {},
       "gate 0: resonator 2 holds a logical qubit at the start or the end; only qubits are measured"},
      {"owed on the resonator", native_program(kPrxCz, {0}, {}, {{2, kQuarterTurn}}), {},
       "gate 0: a rotation is owed on resonator 2, which takes none"},
      {"a qubit that cannot move", native_program(kRzSxXCz, {0, 1}, {Move{3, 2}}), cz01,
       "gate 0 is not native to the program's processor"},
  };
  expect_checks(cases, resonator_star());
  // Two resonators: one state cannot be in both.
  const Coupling twin = Coupling::with_resonators(3, {{0, 1}, {0, 2}}, {1, 2}, {{0, 1}, {0, 2}}).value();
  EXPECT_EQ(check_text(native_program(kRzSxXCz, {0}, {Move{0, 1}, Move{0, 2}}), {}, twin),
            "gate 1: qubit 0's state is already in a resonator");
}

TEST(Verify, StatesCompareUpToAGlobalPhase) {
  const std::vector<quantum::Gate> h0 = {controlled(BaseGate::H, {}, 0)};
  const Coupling map = line_map(3);
  const std::vector<CheckCase> cases = {
      {"nothing on two places", native_program(kRzSxXCz, {0, 1}, {}), {}, "passed"},
      {"rz of half a turn is Z up to phase", native_program(kRzSxXCz, {1}, {Rz{1, kHalfTurn}}),
       {controlled(BaseGate::Z, {}, 0)}, "passed"},
      {"h with its owed rotation", native_program(kPrxCz, {2}, {Prx{2, kQuarterTurn, kThreeQuarterTurns}}, {{2, kHalfTurn}}),
       h0, "passed"},
      {"no qubit at all", native_program(kRzSxXCz, {}, {}), {}, "passed"},
      {"a source qubit the program does not place", native_program(kRzSxXCz, {0}, {}),
       {controlled(BaseGate::X, {}, 1)}, "invalid circuit: Invalid(\"gate 0 acts on qubit 1, which the program does not place\")"},
  };
  expect_checks(cases, map);
  // A wrong owed angle changes the compared state: |0⟩ + i|1⟩ against
  // |0⟩ + |1⟩ is a fidelity of exactly one half.
  const NativeProgram wrong_owed =
      native_program(kPrxCz, {0}, {Prx{0, kQuarterTurn, kThreeQuarterTurns}}, {{0, kThreeQuarterTurns}});
  const auto checked = wrong_owed.verify(h0, map);
  ASSERT_FALSE(checked.ok());
  const auto* mismatch = std::get_if<NativeError::Mismatch>(&checked.error().value);
  ASSERT_NE(mismatch, nullptr) << checked.error().message();
  EXPECT_NEAR(static_cast<double>(mismatch->fidelity), kFullFidelity / 2.0, 64.0);
  EXPECT_EQ(checked.error().message(), "the program's state differs from the circuit's (fidelity " +
                                           std::to_string(mismatch->fidelity) + " of 1073741824)");
}

TEST(Verify, RefusesMoreThan26PlacesBeforeSimulating) {
  std::vector<NativeGate> gates;
  for (Place p = 0; p < 27; ++p) gates.push_back(X{p});
  EXPECT_EQ(check_text(native_program(kRzSxXCz, {0}, gates), {}, line_map(27)),
            "the program touches 27 qubits; at most 26 are simulated");
}

TEST(Verify, MovesMustHoldWhetherOrNotTheDevicePhasesThem) {
  // h on qubit 0 and its state moved into resonator 1 for good: right when a
  // move is a plain swap, wrong when the resonator's |1⟩ takes −π/4.
  const NativeProgram moved = native_program(kRzSxXCz, {1}, {Rz{0, kQuarterTurn}, Sx{0}, Rz{0, kQuarterTurn}, Move{0, 1}});
  const std::vector<Place> used = used_places(moved);
  ASSERT_EQ(used, (std::vector<Place>{0, 1}));
  quantum::Circuit h1;
  h1.n_qubits = 2;
  h1.gates = {controlled(BaseGate::H, {}, 1)};
  const quantum::StateVector want = h1.simulate_from().value();
  const auto plain = state_of_text(standard_text(moved, used, MoveReading::Swap));
  ASSERT_TRUE(plain.ok()) << plain.error().message();
  EXPECT_TRUE(same_state(want, *plain).ok());
  const auto phased = state_of_text(standard_text(moved, used, MoveReading::PhasedSwap));
  ASSERT_TRUE(phased.ok()) << phased.error().message();
  const auto differs = same_state(want, *phased);
  ASSERT_FALSE(differs.ok());
  // |1 + e^(−iπ/4)|² / 4 = (2 + √2) / 4 of a whole.
  const std::int64_t f = std::get<NativeError::Mismatch>(differs.error().value).fidelity;
  EXPECT_NEAR(static_cast<double>(f), 0.8535533905932737 * kFullFidelity, 64.0);
  EXPECT_EQ(differs.error().message(),
            "the program's state differs from the circuit's (fidelity " + std::to_string(f) + " of 1073741824)");
}

TEST(Verify, FidelityIgnoresGlobalPhaseAndNormDrift) {
  using quantum::Amplitude;
  constexpr std::int64_t r = 759250125;  // 2^30/√2
  const std::vector<Amplitude> plus = {{r, 0}, {r, 0}};
  struct Case {
    const char* name;
    std::vector<Amplitude> program;
    std::int64_t want;
  };
  const std::vector<Case> cases = {
      {"equal", plus, kFullFidelity},
      {"times i", {{0, r}, {0, r}}, kFullFidelity},
      // Rounding over many gates grew the norm by 2^−13, eight times the
      // tolerance, but the state still points the same way.
      {"longer by rounding", {{r + r / 16384, 0}, {r + r / 16384, 0}}, kFullFidelity},
      {"orthogonal", {{r, 0}, {-r, 0}}, 0},
      {"half", {{kFullFidelity, 0}, {0, 0}}, kFullFidelity / 2},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(static_cast<double>(fidelity(plus, c.program)), static_cast<double>(c.want), 4.0) << c.name;
  }
  EXPECT_EQ(fidelity(plus, std::vector<Amplitude>{{0, 0}, {0, 0}}), 0);
  // Seventeen qubits of equal amplitudes, the two states pointing exactly the
  // same way: every product of the overlap has its fraction just below one
  // half and every square just above, so rounding each one on its own made a
  // fidelity of 1073872912, past the tolerance.
  const std::vector<Amplitude> wide_source(std::size_t{1} << 17, Amplitude{2965711, 0});
  const std::vector<Amplitude> wide_program(std::size_t{1} << 17, Amplitude{2965750, 0});
  EXPECT_NEAR(static_cast<double>(fidelity(wide_source, wide_program)), static_cast<double>(kFullFidelity), 4.0);
}

TEST(Verify, TextThatDoesNotReadBackIsRefused) {
  EXPECT_EQ(state_of_text("OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nc[0] = measure q[0];\nx q[0];\n").error().message(),
            "coupling map: re-reading the program: this program measures a qubit and then acts on it, resets a "
            "qubit after its first gate, or acts on measured bits; the exact state vector here takes programs whose "
            "measurements all come at the end [Q502]");
  const std::string finer = state_of_text("OPENQASM 3.0;\nqubit[1] q;\nrz(pi/4294967296) q[0];\n").error().message();
  EXPECT_EQ(finer.rfind("coupling map: re-reading the program: ", 0), 0u) << finer;
  EXPECT_NE(finer.find("[Q500]"), std::string::npos) << finer;
}

// What the compiler makes passes the check, in every family, on a plain line
// and through a resonator; the same program with one gate lost does not.
TEST(Verify, CompiledProgramsPassAndBrokenOnesFail) {
  const quantum::Circuit circuit = testing::random_circuit(4, 80, 7);
  struct Case {
    std::uint8_t basis;
    Coupling map;
  };
  const Coupling hub = Coupling::with_resonators(5, {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {0, 1}}, {4},
                                                  {{0, 4}, {1, 4}, {2, 4}, {3, 4}}).value();
  const std::vector<Case> cases = {{kRzSxXCz, line_map(5)}, {kPrxCz, line_map(5)},  {kGpiZz, line_map(5)},
                                   {kPrxRzXx, line_map(5)}, {kRzSxXCz, hub},        {kPrxCz, hub}};
  for (const Case& c : cases) {
    const auto compiled = compile(circuit, c.basis, c.map);
    ASSERT_TRUE(compiled.ok()) << compiled.error().message();
    const auto checked = compiled->verify(circuit.gates, c.map);
    EXPECT_TRUE(checked.ok()) << "family " << int(c.basis) << ": " << checked.error().message();
    NativeProgram broken = *compiled;
    ASSERT_GT(broken.gates.size(), 10u);
    broken.gates.erase(broken.gates.begin() + static_cast<std::ptrdiff_t>(broken.gates.size() / 2));
    EXPECT_FALSE(broken.verify(circuit.gates, c.map).ok()) << "family " << int(c.basis);
  }
  // The layout compile_at keeps checks as well.
  const Coupling line = line_map(5);
  const auto chosen = compile_at(circuit, kPrxRzXx, line, {{4, 2, 3, 1}}, breadth_first_paths(line.links),
                                 [](const NativeProgram&) { return 0.0; });
  ASSERT_TRUE(chosen.ok() && chosen->has_value());
  const auto checked = (*chosen)->program.verify(circuit.gates, line);
  EXPECT_TRUE(checked.ok()) << checked.error().message();
}

// Ten thousand random gates on a line of eight places become over a quarter
// of a million native gates, swaps included: the fixed-point rounding of the
// two simulations must not drift apart beyond the tolerance. (The same on
// twenty places is a case of the check's benchmark: 2^20 amplitudes per gate
// is too slow for a test.)
TEST(Verify, LongCircuitDoesNotDrift) {
  const quantum::Circuit circuit = testing::random_circuit(8, 10000, 2026);
  const Coupling line = line_map(8);
  const auto compiled = compile(circuit, kRzSxXCz, line);
  ASSERT_TRUE(compiled.ok()) << compiled.error().message();
  const auto checked = compiled->verify(circuit.gates, line);
  EXPECT_TRUE(checked.ok()) << checked.error().message();
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_toolchain::native
