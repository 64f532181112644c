/*
 * Runs pairs of small OpenQASM programs through the equivalence checks and compares the JSON
 * answers, many of them word for word, so the wording of an answer is pinned here as well as its
 * verdict. Each ladder test picks its programs so that the earlier rungs cannot answer: a T keeps
 * the tableaus out, a ninth qubit the basis inputs, and an iswap the rewriting proof. A change to
 * the order or the bounds of the rungs therefore shows up first as a wrong "how". Other tests call
 * the pieces below the ladder directly, with gate lists and programs built by hand where program
 * text could not express the case.
 */
#include "engine/checks/equiv.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::equiv {
namespace {

using json::Json;

// Puts the version line and the gate include in front of `body`, which declares its own register.
// A text that does not read is recorded as a failure but does not end the test, because the fatal
// assertions cannot be used in a function that returns a value; the caller goes on with a default
// program.
qasm::Program program(const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
  if (!read) ADD_FAILURE() << body << ": " << read.error().message;
  return read ? std::move(*read) : qasm::Program{};
}

// The gate line `text` once per qubit of n, with {q} standing for the qubit.
std::string each_qubit(std::uint32_t n, const std::string& text) {
  // `text` must hold {q}: without it find gives npos and replace throws. Just the first {q} of a
  // line is filled in, so this serves gates on one qubit.
  std::string out;
  for (std::uint32_t q = 0; q < n; ++q) {
    std::string line = text;
    line.replace(line.find("{q}"), 3, "q[" + std::to_string(q) + "]");
    out += line + "\n";
  }
  return out;
}

// Zero times gives an empty string, and every copy ends in a newline, so the result can be joined
// straight onto a register line.
std::string repeated(std::size_t times, const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += line + "\n";
  return out;
}

// A Clifford program that entangles every qubit of n with its neighbour.
std::string clifford_chain(std::uint32_t n) {
  // The text already holds its register declaration, so callers pass it to program() with nothing
  // in front.
  std::string out = "qubit[" + std::to_string(n) + "] q;\n" + each_qubit(n, "h {q};");
  // For n = 3 this writes cx on 0,1 and on 1,2. The test is q + 1 < n and not q < n - 1, which
  // would wrap round for n = 0 in unsigned arithmetic.
  for (std::uint32_t q = 0; q + 1 < n; ++q) {
    out += "cx q[" + std::to_string(q) + "], q[" + std::to_string(q + 1) + "];\n";
  }
  return out + each_qubit(n, "s {q};");
}

// Comparing the dumped text checks the order of the members along with their values.
std::string text_of(const Json& answer) { return json::dump(answer); }

// T is diag(1, e^(iπ/4)) and S is diag(1, i). On |0⟩ the outputs agree with phase 0; on |1⟩ the
// phase of T against S is π/4 − π/2 = −0.25π. A global phase would have to be the same on both
// inputs, so the verdict is "different" although each single output agrees up to a phase.
TEST(EquivalenceLadder, TAgainstSDiffersByAPhaseOnTheOneInput) {
  EXPECT_EQ(text_of(equivalent_programs(program("qubit q; t q;"), program("qubit q; s q;"))),
            R"({"verdict":"different","how":"exact","why":"on |1⟩ the outputs agree only up to a different phase )"
            R"((-0.2500π against 0.0000π): a relative phase the circuits do not share"})");
}

TEST(EquivalenceLadder, PhaseGatesAgainstRotationsCarryTheirGlobalPhase) {
  // T equals e^(iπ/8) times rz(π/4), and the phase is given in units of π, hence 0.125.
  const Json t = equivalent_programs(program("qubit q; t q;"), program("qubit q; rz(pi/4) q;"));
  EXPECT_EQ(t["verdict"], "equivalent");
  EXPECT_EQ(t["how"], "exact");
  EXPECT_NEAR(t["global_phase"].get<double>(), 0.125, 1e-12);

  // rz(θ) is e^(−iθ/2) times p(θ), so the phase here is −0.15 radians, or −0.3/(2π) in units of π.
  // The sign shows that the phase is that of the first program against the second.
  const Json rz = equivalent_programs(program("qubit q; rz(0.3) q;"), program("qubit q; p(0.3) q;"));
  EXPECT_EQ(rz["verdict"], "equivalent");
  EXPECT_EQ(rz["why"], "every one of the 2 basis states gives the same output up to one global phase");
  EXPECT_NEAR(rz["global_phase"].get<double>(), -0.3 / (2 * M_PI), 1e-12);
  // Member order is part of the answer.
  EXPECT_EQ(rz.begin().key(), "verdict");
  EXPECT_EQ((--rz.end()).key(), "global_phase");
}

// One row of a table test: two program bodies without header or include, and the three members
// expected in the answer. `name` only labels a failure. The ladder and the single-state tests
// share it.
struct LadderCase {
  const char* name;
  std::string first;
  std::string second;
  const char* verdict;
  const char* how;
  const char* why;
};

// None of these rows may reach a state vector, which is why 30 qubits can be among them. The
// swapped bits have the same Clifford gates in both programs, so equal tableaus would call them
// equivalent if the readouts were not compared first. The midway measurement is refused even
// against itself, because that test comes before any comparison.
TEST(EquivalenceLadder, ShapesAndTableausSettleBeforeAnyStateVector) {
  const std::string bell = "qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; ";
  const char* kSameTableau =
      "both are Clifford circuits with the same tableau: the same unitary up to a global phase, at any number of "
      "qubits";
  const char* kMidway =
      "a program measures in the middle, resets after a gate or acts on what it measured; this check compares the "
      "gates of programs whose measurements all come at the end";
  const LadderCase cases[] = {
      {"30-qubit copies", clifford_chain(30), clifford_chain(30), "equivalent", "tableau", kSameTableau},
      {"X against Y", "qubit q; x q;", "qubit q; y q;", "different", "tableau",
       "both are Clifford circuits, and their tableaus differ"},
      {"swapped bits", bell + "c[0] = measure q[0]; c[1] = measure q[1];",
       bell + "c[1] = measure q[0]; c[0] = measure q[1];", "different", "shape",
       "they write different qubits to the bits"},
      {"3 against 4 qubits", "qubit[3] q;", "qubit[4] q;", "different", "shape", "one has 3 qubits and the other 4"},
      {"midway measurement, against itself", "qubit q; bit c; c = measure q; x q;",
       "qubit q; bit c; c = measure q; x q;", "unchecked", "none", kMidway},
      {"no ops", "qubit[5] q;", "qubit[5] q;", "equivalent", "tableau", kSameTableau},
  };
  for (const LadderCase& c : cases) {
    const Json answer = equivalent_programs(program(c.first), program(c.second));
    EXPECT_EQ(answer["verdict"], c.verdict) << c.name;
    EXPECT_EQ(answer["how"], c.how) << c.name;
    EXPECT_EQ(answer["why"], c.why) << c.name;
    // The phase is measured on input states, and neither a shape nor a tableau answer uses any.
    EXPECT_FALSE(answer.contains("global_phase")) << c.name;
  }
}

TEST(EquivalenceLadder, TheExactRungHoldsUpTo3051GatesAt8Qubits) {
  // T is not Clifford, so the tableau rung passes these on. T^1526 and T^1525
  // differ by one T, which the exact rung shows on the first input with qubit
  // 0 set; at 3052 gates the next rung, rewriting, proves the two equal.
  const std::string head = "qubit[8] q;\n";
  // The programs hold 1526 + 1525 = 3051 gates. Basis inputs 0 to 127 leave qubit 0 clear and
  // agree with phase 0; input 128 is the first to set it, and there the extra T of the first
  // program adds 0.25π.
  const Json within = equivalent_programs(program(head + repeated(1526, "t q[0];")),
                                          program(head + repeated(1525, "t q[0];")));
  EXPECT_EQ(within["how"], "exact");
  EXPECT_EQ(within["verdict"], "different");
  EXPECT_EQ(within["why"],
            "on |10000000⟩ the outputs agree only up to a different phase (0.2500π against 0.0000π): a relative phase "
            "the circuits do not share");

  const Json beyond = equivalent_programs(program(head + repeated(1526, "t q[0];")),
                                          program(head + repeated(1526, "t q[0];")));
  EXPECT_EQ(beyond["how"], "rewrites");
  EXPECT_EQ(beyond["verdict"], "equivalent");
}

TEST(EquivalenceLadder, WiderThan22QubitsAndNotCliffordIsUnchecked) {
  // The iswap keeps the rewriting rung from proving the pair at any width.
  const std::string t = "qubit[23] q; t q[0]; iswap q[1], q[2];";
  // The second literal has the delimiter j because its text holds a closing parenthesis followed
  // by a quote, which would end a plain raw string too early.
  EXPECT_EQ(text_of(equivalent_programs(program(t), program(t))),
            R"({"verdict":"unchecked","how":"none","why":"23 qubits and not both Clifford: wider than this check )"
            R"j(runs (22 qubits)"})j");
}

TEST(EquivalenceLadder, RandomProductStatesTellNonCliffordCircuitsApart) {
  // Four iswap gates make nothing, but no rewrite takes them: the rewriting
  // rung cannot answer, and the random one does.
  const std::string head = "qubit[9] q;\n" + each_qubit(9, "h {q};") + "cx q[0], q[8];\niswap q[1], q[2];\n";
  // T twice is exactly S, with no phase left over, so the global phase expected below is 0. The
  // second program is all Clifford, but the tableau rung needs both to be.
  const Json same = equivalent_programs(program(head + "t q[4]; t q[4];"), program(head + "s q[4];"));
  EXPECT_EQ(same["verdict"], "equivalent");
  EXPECT_EQ(same["how"], "random");
  EXPECT_EQ(same["why"],
            "3 random product states give the same output up to one global phase: a check, not a proof; two different "
            "circuits pass it with probability zero");
  EXPECT_NEAR(same["global_phase"].get<double>(), 0.0, 1e-12);

  const Json other = equivalent_programs(program(head + "t q[4];"), program(head + "s q[4];"));
  EXPECT_EQ(other["verdict"], "different");
  EXPECT_EQ(other["how"], "random");
  // rfind with position 0 looks at the start of the string alone, so this is a prefix test. The
  // digits after "0." depend on the random states and are left open.
  EXPECT_EQ(other["why"].get<std::string>().rfind("on random product state 1 the outputs differ: their overlap is 0.", 0),
            0u)
      << other["why"];
}

TEST(EquivalenceLadder, TheRandomAnswerIsTheSameOnEveryRunAndThreadCount) {
  // 19 qubits: 2^19 amplitudes, enough for the kernels to split a pass.
  // The iswap keeps the rewriting rung from answering first.
  const std::string head = "qubit[19] q;\niswap q[1], q[2];\n";
  const std::string first = head + "t q[0]; cx q[0], q[18]; t q[18];";
  const std::string second = head + "rz(pi/4) q[0]; cx q[0], q[18]; rz(pi/4) q[18];";
  // The override must be a named object: it has to last until the comparison in the return
  // statement is done. Both programs are read afresh on every call.
  const auto answer = [&](std::size_t processors) {
    zuverur_sv::ProcessorOverride threads(processors);
    return text_of(equivalent_programs(program(first), program(second)));
  };
  const std::string one = answer(1);
  // Only the start of the answer is pinned; the rest, with its printed phase, is held to be the
  // same text for one processor and for four. The last run on one processor shows that the run on
  // four left nothing behind that changes the answer.
  EXPECT_NE(one.find(R"({"verdict":"equivalent","how":"random")"), std::string::npos) << one;
  EXPECT_EQ(answer(4), one);
  EXPECT_EQ(answer(1), one);
}

TEST(EquivalenceLadder, RandomInputsFollowTheirSeedAndAreUnitary) {
  const std::vector<Preparation> inputs = random_products(2);
  // Fatal, because the lines below index into the inputs.
  ASSERT_EQ(inputs.size(), 3u);
  // The first three draws of SplitMix64 from 0x2545F4914F6CDD1D give the
  // gate on qubit 0 of the first input (values from an independent
  // SplitMix64 and the platform's sine and cosine).
  const std::vector<linalg::C>& m = inputs[0][0].matrix;
  // Real and imaginary parts alternate, entry i at 2i and 2i + 1, and the matrix is stored row by
  // row. The first column is therefore entries 0 and 2: 0.3777² + 0.9032² + 0.2038² is 1 to the
  // digits shown.
  const double expected[8] = {0.3776862170482903,  0.0,
                              0.2789082749318635,  0.8829288168512135,
                              -0.9032248288798734, -0.20380880733342982,
                              0.03170385715971404, 0.37635321705738706};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(m[i].re, expected[2 * i], 1e-15) << i;
    EXPECT_NEAR(m[i].im, expected[2 * i + 1], 1e-15) << i;
  }
  for (const Preparation& input : inputs) {
    ASSERT_EQ(input.size(), 2u);
    for (std::uint32_t q = 0; q < 2; ++q) {
      const auto& g = input[q];
      // The gate at place q acts on qubit q alone, so the prepared state is a product state.
      EXPECT_EQ(g.qubits, std::vector<std::uint32_t>{q});
      // Columns of unit length that are orthogonal.
      const linalg::C a = g.matrix[0], b = g.matrix[1], c = g.matrix[2], d = g.matrix[3];
      EXPECT_NEAR(a.re * a.re + a.im * a.im + c.re * c.re + c.im * c.im, 1.0, 1e-15);
      EXPECT_NEAR(b.re * b.re + b.im * b.im + d.re * d.re + d.im * d.im, 1.0, 1e-15);
      // The inner product of the two columns. It is complex, so hypot takes both parts to zero at
      // once.
      const linalg::C inner = linalg::conj(a) * b + linalg::conj(c) * d;
      EXPECT_NEAR(std::hypot(inner.re, inner.im), 0.0, 1e-15);
    }
  }
  // Later inputs take later draws.
  EXPECT_NE(inputs[1][0].matrix, inputs[0][0].matrix);
  // The same place in an input gets another gate at another width, because the width decides how
  // many draws the first input has used up.
  EXPECT_NE(random_products(1)[1][0].matrix, inputs[1][0].matrix);
}

TEST(EquivalenceLadder, BasisInputsSetQubitZeroAsTheHighBit) {
  // The arguments are the width and then the index: 4 in three digits is 100, so qubit 0 is
  // written first.
  EXPECT_EQ(bits(3, 4), "100");
  EXPECT_EQ(bits(3, 3), "011");
  EXPECT_EQ(bits(0, 0), "");
  // 5 is 101, which sets qubits 0 and 2. Qubit 1 stays |0⟩ and gets no gate, so there are two
  // gates and not three, and each is an X.
  const Preparation five = basis(3, 5);
  ASSERT_EQ(five.size(), 2u);
  EXPECT_EQ(five[0].qubits, std::vector<std::uint32_t>{0});
  EXPECT_EQ(five[1].qubits, std::vector<std::uint32_t>{2});
  EXPECT_EQ(five[0].matrix, (std::vector<linalg::C>{{0, 0}, {1, 0}, {1, 0}, {0, 0}}));
}

TEST(EquivalenceLadder, ANaNMatrixIsNeverCalledEquivalent) {
  // A program built in memory may carry an angle the reader would refuse;
  // its matrix is never made, and a gate list that holds NaN is not compared.
  qasm::Program nan_angle;
  nan_angle.qubit_count = 1;
  nan_angle.ops.push_back(qasm::Op{qasm::Kind::Rz, {0}, {std::numeric_limits<double>::quiet_NaN()}});
  nan_angle.ops.push_back(qasm::Op{qasm::Kind::T, {0}, {}});
  // The program is compared with itself: even identical gate lists earn no "equivalent" when a
  // matrix cannot be made.
  const Json answer = equivalent_programs(nan_angle, nan_angle);
  EXPECT_EQ(answer["verdict"], "unchecked");
  EXPECT_EQ(answer["why"].get<std::string>().rfind("a gate does not apply to the state vector: ", 0), 0u) << answer;

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Calls the comparison directly with a matrix whose top left entry is NaN, the entry that |0⟩
  // picks out. Ordered comparisons with NaN are false, so a test such as "overlap below the bound"
  // would not notice it; it needs a check of its own.
  const std::vector<gates::Gate> bad = {gates::one(0, {linalg::C{nan, 0}, {}, {}, {1, 0}})};
  // An empty preparation is one input with no gates, that is |0⟩; the span below has length one,
  // not zero.
  const Preparation none;
  const Json compared = compare(1, std::span(&none, 1), bad, bad, "exact", [](std::size_t) { return "|0⟩"; }, "");
  EXPECT_EQ(text_of(compared),
            R"({"verdict":"unchecked","how":"none","why":"on |0⟩ the outputs are not numbers: a gate's parameter )"
            R"(is not finite"})");
}

TEST(EquivalenceLadder, AGateOutsideTheRegisterIsUnchecked) {
  qasm::Program outside;
  outside.qubit_count = 1;
  // Qubit 3 in a register of one qubit.
  outside.ops.push_back(qasm::Op{qasm::Kind::T, {3}, {}});
  EXPECT_EQ(equivalent_programs(outside, outside)["why"], "a gate does not apply to the state vector");
  EXPECT_FALSE(state(1, {}, std::vector<gates::Gate>{gates::one(3, {})}).has_value());
  // 33 qubits without any gate are refused for their width alone.
  EXPECT_FALSE(state(33, {}, {}).has_value());
}

TEST(SameState, ComparesWhatTwoProgramsPrepareFromZero) {
  const std::string bell = "qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; ";
  const char* kSame = "from |0…0⟩ both give the same state up to a global phase";
  // Several rows would come out otherwise on the ladder. Z on both qubits leaves the Bell state as
  // it is, since |11⟩ gets (−1)(−1) = 1, though the gates are not the identity. The 23-qubit
  // Clifford pair is unchecked because this check has no tableau rung. The row at index 3 is used
  // again after the loop, so a row put in before it would break that last check.
  const LadderCase cases[] = {
      {"Bell against Bell then Z Z", bell, bell + "z q[0]; z q[1];", "equivalent", "state", kSame},
      {"X against H Z H", "qubit q; x q;", "qubit q; h q; z q; h q;", "equivalent", "state", kSame},
      {"X against nothing", "qubit q; x q;", "qubit q;", "different", "state",
       "on |0…0⟩ the outputs differ: their overlap is 0.000000"},
      {"same state, other bits", bell + "c[0] = measure q[0]; c[1] = measure q[1];",
       bell + "c[1] = measure q[0]; c[0] = measure q[1];", "equivalent", "state", kSame},
      {"23-qubit Clifford", clifford_chain(23), clifford_chain(23), "unchecked", "none",
       "23 qubits: wider than this check runs (22 qubits)"},
      {"2 against 3 qubits", "qubit[2] q;", "qubit[3] q;", "different", "shape", "one has 2 qubits and the other 3"},
      {"midway measurement", "qubit q; bit c; c = measure q; x q;", "qubit q; x q;", "unchecked", "none",
       "a program measures in the middle, resets after a gate or acts on what it measured; this check compares the "
       "states of programs whose measurements all come at the end"},
  };
  for (const LadderCase& c : cases) {
    const Json answer = same_state(program(c.first), program(c.second));
    EXPECT_EQ(answer["verdict"], c.verdict) << c.name;
    EXPECT_EQ(answer["how"], c.how) << c.name;
    EXPECT_EQ(answer["why"], c.why) << c.name;
    if (answer["verdict"] == "equivalent") {
      EXPECT_EQ(answer["global_phase"], 0.0) << c.name;
      // −0.0 compares equal to 0.0, so the line above would let it pass, but it would be printed
      // with a minus sign.
      EXPECT_FALSE(std::signbit(answer["global_phase"].get<double>())) << c.name;
    } else {
      EXPECT_FALSE(answer.contains("global_phase")) << c.name;
    }
  }
  // The ladder tells the programs with other bits apart by their shape.
  EXPECT_EQ(equivalent_programs(program(cases[3].first), program(cases[3].second))["how"], "shape");
}

TEST(SameState, AGlobalPhaseIsReported) {
  // The ladder calls X and Y different; from |0⟩ alone they differ by a phase only.
  const Json answer = same_state(program("qubit q; x q;"), program("qubit q; y q;"));
  EXPECT_EQ(answer["verdict"], "equivalent");
  // X|0⟩ = |1⟩ and Y|0⟩ = i|1⟩: ⟨Y0|X0⟩ = −i.
  EXPECT_NEAR(answer["global_phase"].get<double>(), -0.5, 1e-12);
}

// A stop flag seen set between two gates leaves the comparison unsettled,
// for the caller that set it to read as ended.
TEST(SameState, AStopSeenSetLeavesItUnsettled) {
  // The flag is set before the call, so the result does not depend on timing. The same pair
  // without a flag is equivalent, which shows that the flag alone unsettles it.
  const std::atomic<bool> stop{true};
  const qasm::Program t = program("qubit[2] q; h q[0]; t q[1];");
  EXPECT_EQ(same_state(t, t)["verdict"], "equivalent");
  EXPECT_EQ(same_state(t, t, kUnbounded, &stop)["verdict"], "unchecked");
}

// False means "not proved", not "different": identical programs at 9 qubits give false because of
// their width. The last row is true although the bits are swapped, so this proof speaks for the
// gates and leaves the readout out of account.
TEST(ProvedEquality, ExactMethodsOnlyAndAtMost8Qubits) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    bool proved;
  };
  const std::string nine = "qubit[9] q; h q[0]; t q[3];";
  const Case cases[] = {
      {"CX twice against nothing", "qubit[2] q; cx q[0], q[1]; cx q[0], q[1];", "qubit[2] q;", true},
      {"T twice against S", "qubit q; t q; t q;", "qubit q; s q;", true},
      {"T against S", "qubit q; t q;", "qubit q; s q;", false},
      {"X against Y by the tableaus", "qubit q; x q;", "qubit q; y q;", false},
      {"identical at 9 qubits", nine, nine, false},
      {"2 against 3 qubits", "qubit[2] q;", "qubit[3] q;", false},
      {"other bits", "qubit[2] q; bit[2] c; t q[0]; c[0] = measure q[0]; c[1] = measure q[1];",
       "qubit[2] q; bit[2] c; t q[0]; c[1] = measure q[0]; c[0] = measure q[1];", true},
  };
  for (const Case& c : cases) EXPECT_EQ(proved_equal(program(c.first), program(c.second)), c.proved) << c.name;
}

TEST(ProvedEquality, HasNoBoundOnGates) {
  // 3056 gates (T^3056 is the identity) at 8 qubits are past the ladder's exact rung but not past
  // this proof.
  const std::string head = "qubit[8] q;\n";
  // T has order 8 and 3056 = 8 · 382, so the whole run is the identity. The second program has no
  // gates at all.
  EXPECT_TRUE(proved_equal(program(head + repeated(3056, "t q[7];")), program(head)));
}

TEST(ProvedEquality, AnglesMustAgreeToRoundingNotToTheLaddersTolerance) {
  struct Case {
    const char* name;
    std::string first;
    std::string second;
    bool proved;
  };
  // The false rows are near misses. Carrying rz(π) past ry(ε) turns the sign of ε, so keeping the
  // sign leaves a difference of ry(2ε); with ε = 1e-4 the overlap can drop by only about 5e-9, too
  // little to see at a bound of 0.99999999.
  const Case cases[] = {
      {"two rotations against their sum", "qubit q; rz(0.2) q; rz(0.3) q;", "qubit q; rz(0.5) q;", true},
      {"an angle off by 1e-7", "qubit q; rz(0.3) q;", "qubit q; rz(0.3000001) q;", false},
      {"a half turn carried past a small ry to the wrong side", "qubit q; rz(pi) q; ry(1e-4) q;",
       "qubit q; ry(1e-4) q; rz(pi) q;", false},
      {"a half turn carried past a small ry, the ry turned", "qubit q; rz(pi) q; ry(1e-4) q;",
       "qubit q; ry(-1e-4) q; rz(pi) q;", true},
      {"a small crx left out", "qubit[2] q; h q[0]; crx(2e-4) q[0], q[1];", "qubit[2] q; h q[0];", false},
  };
  for (const Case& c : cases) EXPECT_EQ(proved_equal(program(c.first), program(c.second)), c.proved) << c.name;
}

TEST(EquivalenceLadder, AnAnswerWithinTheToleranceOnlySaysSo) {
  // Every basis state: a crx(2e-4) more passes the overlap and phase
  // tolerance but not rounding; the answer names the tolerance.
  const Json small = equivalent_programs(program("qubit[3] q; h q[0]; crx(2e-4) q[0], q[1]; t q[2];"),
                                         program("qubit[3] q; h q[0]; t q[2];"));
  EXPECT_EQ(small["verdict"], "equivalent");
  EXPECT_EQ(small["how"], "exact");
  EXPECT_EQ(small["why"],
            "every one of the 8 basis states gives the same output up to one global phase; equal within this check's "
            "tolerance (overlap at least 0.99999999, one phase within 1e-6 radians), not to rounding: not a proof");
  // Equal to rounding keeps the plain sentence.
  EXPECT_EQ(equivalent_programs(program("qubit q; t q;"), program("qubit q; rz(pi/4) q;"))["why"],
            "every one of the 2 basis states gives the same output up to one global phase");

  // Ten qubits: rz angles 1e-7 apart are never proved by rewrites; the
  // random states pass them only within the tolerance, and say so.
  const std::string head = "qubit[10] q;\n" + each_qubit(10, "h {q};") + "cx q[0], q[9];\n";
  const Json near = equivalent_programs(program(head + "rz(0.3) q[4];"), program(head + "rz(0.3000001) q[4];"));
  EXPECT_EQ(near["how"], "random");
  EXPECT_EQ(near["verdict"], "equivalent");
  EXPECT_EQ(near["why"],
            "3 random product states give the same output up to one global phase: a check, not a proof; two "
            "different circuits pass it with probability zero; equal within this check's tolerance (overlap at least "
            "0.99999999, one phase within 1e-6 radians), not to rounding: not a proof");
  // With equal angles the same circuit is settled by rewriting, so it is the 1e-7 between the
  // angles that sent the pair above on to the random states.
  const Json same = equivalent_programs(program(head + "rz(0.3) q[4];"), program(head + "rz(0.3) q[4];"));
  EXPECT_EQ(same["how"], "rewrites");

  // One input: no phase is compared, and only the overlap is named.
  EXPECT_EQ(same_state(program("qubit q; ry(1e-4) q;"), program("qubit q;"))["why"],
            "from |0…0⟩ both give the same state up to a global phase; equal within this check's tolerance (overlap "
            "at least 0.99999999), not to rounding: not a proof");
}

TEST(EquivalenceRequest, ReadsBothTextsThenClimbsTheLadder) {
  const Json unread = equivalent("OPENQASM 3.0;\nqubit q;\nfoo q;\n", "OPENQASM 3.0;\nqubit q;\n");
  EXPECT_EQ(unread["verdict"], "unchecked");
  EXPECT_EQ(unread["how"], "none");
  EXPECT_EQ(unread["why"].get<std::string>().rfind("the first program does not read: line ", 0), 0u) << unread;

  // Neither text reads. The answer must name the first and say nothing of the second, whose
  // unknown gate is "bar".
  const Json both = equivalent("qubit q; foo q;", "OPENQASM 3.0;\nqubit q; bar q;");
  EXPECT_EQ(both["why"].get<std::string>().rfind("the first program does not read: ", 0), 0u) << both;
  EXPECT_EQ(both["why"].get<std::string>().find("bar"), std::string::npos) << both;

  const Json second = equivalent("qubit q;", "qubit q; bar q;");
  EXPECT_EQ(second["why"].get<std::string>().rfind("the second program does not read: ", 0), 0u) << second;

  // These texts do not go through program(), so they carry no gate include and the gates must be
  // known to the reader without it. Changing one gate to T moves the answer from the tableaus to
  // the basis inputs.
  const std::string clifford = "OPENQASM 3.0;\nqubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;\n";
  EXPECT_EQ(equivalent(clifford, clifford)["how"], "tableau");
  const std::string t = "OPENQASM 3.0;\nqubit[2] q; bit[2] c; h q[0]; t q[1]; c = measure q;\n";
  const Json exact = equivalent(t, t);
  EXPECT_EQ(exact["how"], "exact");
  EXPECT_EQ(exact["global_phase"], 0.0);
  const std::string midway = "OPENQASM 3.0;\nqubit q; bit c; c = measure q; reset q;\n";
  EXPECT_EQ(equivalent(midway, midway)["verdict"], "unchecked");
  // A stop flag reaches the ladder's rungs on states.
  const std::atomic<bool> stop{true};
  EXPECT_EQ(equivalent(t, t, &stop)["verdict"], "unchecked");
}

}  // namespace
}  // namespace kiv_zuverur::engine::equiv
