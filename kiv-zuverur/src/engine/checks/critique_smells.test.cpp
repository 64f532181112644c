#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks/critique.hpp"
#include "engine/checks/equiv.hpp"
#include "json.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::critique {
namespace {

// The header takes lines 1 to 3, so the body's first line is line 4.
const std::string kSmellHeader = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\n";

std::vector<Smell> smells_of(const std::string& body) {
  const std::string text = kSmellHeader + body;
  auto read = qasm::parse_lines_with(text, qasm::Inputs{});
  EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
  if (!read.ok()) return {};
  auto found = smells(text, read->first, read->second);
  EXPECT_TRUE(found.ok()) << (found.ok() ? "" : found.error().message);
  return found.ok() ? *found : std::vector<Smell>{};
}

std::vector<std::string> kinds_of(const std::vector<Smell>& found) {
  std::vector<std::string> kinds;
  for (const Smell& smell : found) kinds.push_back(smell.kind);
  return kinds;
}

using Edits = std::vector<Edit>;
using Kinds = std::vector<std::string>;

TEST(CritiqueSmells, GatesThatDoNothing) {
  const struct {
    const char* gate;
    bool nothing;
  } cases[] = {
      {"rz(0) q[0];", true},        {"rz(2*pi) q[0];", true},      {"rz(-2*pi) q[0];", true},
      {"rz(pi) q[0];", false},      {"p(4*pi) q[0];", true},       {"rx(0.5) q[0];", false},
      {"u(0, 0.3, -0.3) q[0];", true}, {"u(0, 0.3, 0.3) q[0];", false},
      // A controlled rotation by one turn is a relative phase.
      {"crz(4*pi) q[0], q[1];", true}, {"crz(2*pi) q[0], q[1];", false},
      {"cp(2*pi) q[0], q[1];", true},  {"rzz(0) q[0], q[1];", true},
  };
  for (const auto& c : cases) {
    const auto found = smells_of(std::string("qubit[2] q;\n") + c.gate + "\nh q[1];\n");
    if (!c.nothing) {
      EXPECT_EQ(kinds_of(found), Kinds{}) << c.gate;
      continue;
    }
    ASSERT_EQ(kinds_of(found), Kinds{"does_nothing"}) << c.gate;
    EXPECT_EQ(found[0].lines, (std::vector<std::size_t>{4})) << c.gate;
    EXPECT_EQ(found[0].fix, (Edits{{4, std::nullopt}})) << c.gate;
  }
  const auto rz = smells_of("qubit[1] q;\nrz(0) q[0];\n");
  ASSERT_EQ(rz.size(), 1u);
  EXPECT_EQ(rz[0].message, "rz on qubit 0 (line 4) does nothing, up to a global phase");
  EXPECT_EQ(rz[0].qubits, std::vector<std::uint32_t>{0});
}

TEST(CritiqueSmells, TwoHadamardsInARowCancelWithAFix) {
  const auto found = smells_of("qubit[1] q;\nh q[0];\nh q[0];\n");
  const Smell expected{"cancels",
                       "h on qubit 0 twice in a row (lines 4 and 5): together they do nothing",
                       {4, 5},
                       {0, 1},
                       {0},
                       Edits{{4, std::nullopt}, {5, std::nullopt}}};
  EXPECT_EQ(found, std::vector<Smell>{expected});
}

TEST(CritiqueSmells, WhichNeighboursPair) {
  struct Case {
    const char* name;
    const char* body;
    Kinds kinds;
    std::vector<std::size_t> lines;  // of the first smell
    const char* message;             // of the first smell; "" to skip
    bool fixable;
  };
  const Case cases[] = {
      {"three x: the first two", "qubit[1] q;\nx q[0];\nx q[0];\nx q[0];\n", {"cancels"}, {4, 5}, "", true},
      {"id stands between", "qubit[1] q;\nx q[0];\nid q[0];\nx q[0];\n", {"does_nothing"}, {5}, "", true},
      {"s then sdg", "qubit[1] q;\ns q[0];\nsdg q[0];\n", {"cancels"}, {4, 5},
       "s then sdg on qubit 0 (lines 4 and 5): together they do nothing", true},
      {"cx the other way round", "qubit[2] q;\ncx q[0], q[1];\ncx q[1], q[0];\n", {}, {}, "", false},
      {"cz either way round", "qubit[2] q;\ncz q[0], q[1];\ncz q[1], q[0];\n", {"cancels"}, {4, 5},
       "cz on qubits 0, 1 twice in a row (lines 4 and 5): together they do nothing", true},
      {"ccx on the same target", "qubit[3] q;\nccx q[0], q[1], q[2];\nccx q[1], q[0], q[2];\n", {"cancels"}, {4, 5}, "",
       true},
      {"ccx on another target", "qubit[3] q;\nccx q[0], q[1], q[2];\nccx q[0], q[2], q[1];\n", {}, {}, "", false},
      {"a gate between", "qubit[2] q;\nh q[0];\ncx q[0], q[1];\nh q[0];\n", {}, {}, "", false},
      {"two statements on one line", "qubit[1] q;\nh q[0]; h q[0];\n", {"cancels"}, {4, 4}, "", false},
      {"one gate call makes both", "gate hh a { h a; h a; }\nqubit[1] q;\nhh q[0];\n", {"cancels"}, {5, 5}, "",
       false},
      {"rz on two qubits", "qubit[2] q;\nrz(0.1) q[0];\nrz(0.2) q[1];\n", {}, {}, "", false},
      {"rz twice merges", "qubit[1] q;\nrz(0.1) q[0];\nrz(0.2) q[0];\n", {"merges"}, {4, 5},
       "rz on qubit 0 twice in a row (lines 4 and 5): one rz with the angles added", true},
      {"u does not merge", "qubit[1] q;\nu(0.1, 0.2, 0.3) q[0];\nu(0.1, 0.2, 0.3) q[0];\n", {}, {}, "", false},
      {"a paired gate pairs no further", "qubit[1] q;\nrz(0.1) q[0];\nrz(0.2) q[0];\nrz(0.3) q[0];\n", {"merges"},
       {4, 5}, "", true},
  };
  for (const Case& c : cases) {
    const auto found = smells_of(c.body);
    ASSERT_EQ(kinds_of(found), c.kinds) << c.name;
    if (found.empty()) continue;
    EXPECT_EQ(found[0].lines, c.lines) << c.name;
    if (*c.message != '\0') {
      EXPECT_EQ(found[0].message, c.message) << c.name;
    }
    EXPECT_EQ(found[0].fix.has_value(), c.fixable) << c.name;
  }
}

TEST(CritiqueSmells, AMergeFixAddsTheAnglesOnTheFirstLine) {
  const struct {
    const char* body;
    Edits fix;
  } cases[] = {
      {"qubit[1] q;\n  rz(0.1) q[0]; // turn\nrz(0.2) q[0];\n",
       {{4, "  rz(0.1 + 0.2) q[0]; // turn"}, {5, std::nullopt}}},
      {"qubit[1] q;\n\trz( 0.1 )   q[0] ;\nrz(0.2) q[0]; // gone\n", {{4, "\trz(0.1 + 0.2) q[0];"}, {5, std::nullopt}}},
      {"gate f(a) r { rz(a) r; }\nqubit[1] q;\nf(0.5) q[0];\nf(0.7) q[0];\n",
       {{5, "f(0.5 + 0.7) q[0];"}, {6, std::nullopt}}},
  };
  for (const auto& c : cases) {
    const auto found = smells_of(c.body);
    ASSERT_EQ(kinds_of(found), Kinds{"merges"}) << c.body;
    EXPECT_EQ(found[0].fix, std::optional<Edits>(c.fix)) << c.body;
  }
}

// A merge is offered as one call of the summed parameters only where that
// call is the rotation of the summed angle: a standard rotation or phase
// whose parameter is the angle, or a gate whose body is one such rotation of
// exactly its parameter. Every other pair is still found, without a fix.
TEST(CritiqueSmells, AMergeIsFixableOnlyWhereTheParametersAdd) {
  const struct {
    const char* name;
    const char* body;
    bool fixable;
  } cases[] = {
      {"rx", "qubit[1] q;\nrx(0.1) q[0];\nrx(0.2) q[0];\n", true},
      {"ry", "qubit[1] q;\nry(0.1) q[0];\nry(0.2) q[0];\n", true},
      {"p", "qubit[1] q;\np(0.1) q[0];\np(0.2) q[0];\n", true},
      {"phase", "qubit[1] q;\nphase(0.1) q[0];\nphase(0.2) q[0];\n", true},
      {"cp", "qubit[2] q;\ncp(0.1) q[0], q[1];\ncp(0.2) q[0], q[1];\n", true},
      {"crz", "qubit[2] q;\ncrz(0.1) q[0], q[1];\ncrz(0.2) q[0], q[1];\n", true},
      {"rzz either way round", "qubit[2] q;\nrzz(0.1) q[0], q[1];\nrzz(0.2) q[1], q[0];\n", true},
      {"a gate of one rotation of its parameter", "gate f(a) r { rz(a) r; }\nqubit[1] q;\nf(0.5) q[0];\nf(0.7) q[0];\n",
       true},
      {"a two-qubit gate of one rotation", "gate g(a) x, y { crz(a) y, x; }\nqubit[2] q;\ng(0.5) q[0], q[1];\n"
       "g(0.7) q[0], q[1];\n", true},
      {"a square of the parameter", "gate f(a) r { rz(a*a) r; }\nqubit[1] q;\nh q[0];\nf(0.5) q[0];\nf(0.7) q[0];\n",
       false},
      {"the parameter taken from pi", "gate g(a) r { rz(pi - a) r; }\nqubit[1] q;\ng(0.5) q[0];\ng(0.7) q[0];\n", false},
      // Two calls add the constant twice, one call of the sum once.
      {"the parameter and a constant", "gate g(a) r { rz(a + 0.3) r; }\nqubit[1] q;\ng(0.5) q[0];\ng(0.7) q[0];\n",
       false},
      {"a gate of two parameters", "gate g(a, b) r { rz(a) r; }\nqubit[1] q;\ng(0.5, 0.1) q[0];\ng(0.7, 0.2) q[0];\n",
       false},
      {"a standard name of the program's own", "gate rz(a) r { p(a*a) r; }\nqubit[1] q;\nrz(0.5) q[0];\nrz(0.7) q[0];\n",
       false},
      {"under pow", "qubit[1] q;\npow(2) @ rz(0.1) q[0];\npow(2) @ rz(0.2) q[0];\n", false},
      {"under inv", "qubit[1] q;\ninv @ rz(0.1) q[0];\ninv @ rz(0.2) q[0];\n", false},
      {"under ctrl", "qubit[2] q;\nctrl(1) @ rz(0.1) q[0], q[1];\nctrl(1) @ rz(0.2) q[0], q[1];\n", false},
      // "1 << 1 + 1" shifts by two.
      {"an operator binding less than +", "qubit[1] q;\nrz(1 << 1) q[0];\nrz(1) q[0];\n", false},
      {"brackets keep it apart", "qubit[1] q;\nrz((1 << 1)) q[0];\nrz(1) q[0];\n", true},
      // The later parameter would be read before the assignment.
      {"a name assigned between", "qubit[1] q;\nfloat x = 0.1;\nrz(x) q[0];\nx = 0.5;\nrz(x) q[0];\n", false},
      {"a name not assigned between", "qubit[2] q;\nfloat x = 0.1;\nrz(x) q[0];\nh q[1];\nrz(x) q[0];\n", true},
      {"a number after an assignment", "qubit[1] q;\nfloat x = 0.1;\nrz(x) q[0];\nx = 0.5;\nrz(0.2) q[0];\n", true},
      // Two angles of two bits add modulo a turn: pi + pi is 0, and a
      // controlled rotation by a turn is not the identity.
      {"angles of a width on crz", "qubit[2] q;\nangle[2] a = pi;\ncrz(a) q[0], q[1];\ncrz(a) q[0], q[1];\n", false},
      {"angles of a width on rz", "qubit[1] q;\nangle[2] a = pi;\nrz(a) q[0];\nrz(a) q[0];\n", true},
      {"a turn of crz in numbers", "qubit[2] q;\ncrz(pi) q[0], q[1];\ncrz(pi) q[0], q[1];\n", true},
  };
  for (const auto& c : cases) {
    const auto found = smells_of(c.body);
    ASSERT_EQ(kinds_of(found), Kinds{"merges"}) << c.name;
    EXPECT_EQ(found[0].fix.has_value(), c.fixable) << c.name;
    if (!found[0].fix) continue;
    // Every basis input of so few qubits is compared: a fix offered keeps the program.
    const std::string text = kSmellHeader + c.body;
    const json::Json same = equiv::equivalent(text, critique::apply(text, *found[0].fix));
    EXPECT_EQ(same["verdict"], "equivalent") << c.name << ": " << same.dump();
  }
}

TEST(CritiqueSmells, AMidCircuitStepKeepsNeighboursApart) {
  // q[1] is measured first, so the branch on its bit is a step of its own.
  const char* between[] = {"c[0] = measure q[0];", "reset q[0];", "if (c[1]) x q[1];"};
  for (const char* step : between) {
    const auto found = smells_of(std::string("qubit[2] q;\nbit[2] c;\nc[1] = measure q[1];\nh q[0];\n") + step +
                                 "\nh q[0];\nc = measure q;\n");
    EXPECT_EQ(kinds_of(found), Kinds{}) << step << " " << (found.empty() ? "" : found[0].message);
  }
  // Without the step between them, they cancel.
  EXPECT_EQ(kinds_of(smells_of("qubit[2] q;\nbit[2] c;\nh q[0];\nh q[0];\nc = measure q;\nreset q[0];\n")),
            Kinds{"cancels"});
}

TEST(CritiqueSmells, IdleAndUnmeasuredQubits) {
  const auto none = smells_of("qubit[3] q;\n");
  const Smell idle{"idle", "qubits 0, 1, 2 declared, and no gate or measurement uses them", {}, {}, {0, 1, 2},
                   std::nullopt};
  EXPECT_EQ(none, std::vector<Smell>{idle});
  // Once the text measures, a qubit only measured is not idle, and one only
  // acted on is unmeasured.
  const auto mixed = smells_of("qubit[4] q;\nbit[1] c;\nh q[2];\nc[0] = measure q[0];\n");
  ASSERT_EQ(kinds_of(mixed), (Kinds{"idle", "unmeasured"}));
  EXPECT_EQ(mixed[0].qubits, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(mixed[0].message, "qubits 1, 3 declared, and no gate or measurement uses them");
  EXPECT_EQ(mixed[1].qubits, std::vector<std::uint32_t>{2});
  EXPECT_EQ(mixed[1].message,
            "qubit 2 acted on but never measured: its gates change the counts only through gates shared with "
            "measured qubits");
  // A text that never mentions measuring prepares a state: nothing is unmeasured.
  EXPECT_EQ(kinds_of(smells_of("qubit[2] q;\nh q[0];\n")), Kinds{"idle"});
}

// Gates held whole under extra controls, as a reading that keeps them so
// gives them: controls first, the target last.
TEST(CritiqueSmells, GatesHeldWholePairOnlyOnTheSameTarget) {
  using qasm::Kind;
  using qasm::Op;
  const auto walked = [](std::vector<Op> ops) {
    qasm::Program program;
    program.ops = std::move(ops);
    for (const Op& op : program.ops) {
      for (const std::uint32_t q : op.qubits) program.qubit_count = std::max(program.qubit_count, q + 1);
    }
    std::vector<std::size_t> lines;
    for (std::size_t k = 0; k < program.ops.size(); ++k) lines.push_back(k + 1);
    return kinds_of(*smells("", program, lines));
  };
  const struct {
    const char* name;
    std::vector<Op> ops;
    Kinds kinds;
  } cases[] = {
      {"same target", {Op{Kind::X, {0, 1, 2}, {}}, Op{Kind::X, {1, 0, 2}, {}}}, {"cancels"}},
      {"other target", {Op{Kind::X, {0, 1, 2}, {}}, Op{Kind::X, {0, 2, 1}, {}}}, {}},
      {"rotations on other targets", {Op{Kind::Rz, {0, 1}, {0.1}}, Op{Kind::Rz, {1, 0}, {0.2}}}, {}},
      {"rotations on one target", {Op{Kind::Rz, {0, 1}, {0.1}}, Op{Kind::Rz, {0, 1}, {0.2}}}, {"merges"}},
      // One turn under a control flips the phase of that control's branch.
      {"a controlled turn", {Op{Kind::Rz, {0, 1}, {6.283185307179586}}}, {}},
      {"a controlled double turn", {Op{Kind::Rz, {0, 1}, {12.566370614359172}}}, {"does_nothing"}},
  };
  for (const auto& c : cases) EXPECT_EQ(walked(c.ops), c.kinds) << c.name;
}

TEST(CritiqueSmellsBound, AFixedPartAPartPerQubitAndAPartPerSmell) {
  const auto bound_of = [](const std::string& body) {
    auto read = qasm::parse(kSmellHeader + body);
    EXPECT_TRUE(read.ok());
    return read.ok() ? smells_bound(*read) : 0;
  };
  EXPECT_EQ(bound_of("qubit[3] q;\nh q[0];\n"), 512u + 24u * 3u);
  EXPECT_EQ(bound_of("qubit[3] q;\nh q[0];\nh q[0];\n"), 512u + 24u * 3u + 268u);
  // A pair of two-qubit gates weighs by its first op's qubits.
  EXPECT_EQ(bound_of("qubit[2] q;\ncz q[0], q[1];\ncz q[1], q[0];\n"), 512u + 24u * 2u + 256u + 24u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::critique
