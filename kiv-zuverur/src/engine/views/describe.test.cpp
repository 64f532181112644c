/*
 * Checks the exact English produced for small programs. Most are built by hand from ops and
 * measured pairs, one is parsed from source, and single gate phrases are tested directly through
 * `gate`. Programs one item past each limit show where telling stops and counting begins.
 */
#include "engine/views/describe.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::describe {
namespace {

using qasm::Kind;
using qasm::Op;

// Leaves `steps` unset, so `describe` tells the result by columns unless a test sets them
// afterwards. Each pair is a qubit and the bit it is measured into.
qasm::Program described_program(std::uint32_t qubits, std::uint32_t bits, std::vector<Op> ops,
                                std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = {}) {
  qasm::Program program;
  program.qubit_count = qubits;
  program.bit_count = bits;
  program.ops = std::move(ops);
  for (const auto& [q, b] : pairs) program.pairs.push_back({q, b});
  return program;
}

TEST(Describe, OneHadamard) {
  EXPECT_EQ(describe(described_program(1, 0, {Op{Kind::H, {0}, {}}})),
            "A circuit on 1 qubit, 1 gate, drawn in 1 column, read left to right. Column 1: Hadamard on qubit 0.");
}

// The CNOT shares qubit 0 with the Hadamard and so needs a second column, while the two
// measurements touch different qubits and bits and share the third. A program with measurements
// alone still fills a column.
TEST(Describe, ABellPairMeasured) {
  EXPECT_EQ(describe(described_program(2, 2, {Op{Kind::H, {0}, {}}, Op{Kind::Cx, {0, 1}, {}}}, {{0, 0}, {1, 1}})),
            "A circuit on 2 qubits and 2 classical bits, 2 gates, drawn in 3 columns, read left to right. "
            "Column 1: Hadamard on qubit 0. Column 2: CNOT, control qubit 0, target qubit 1. "
            "Column 3: measure qubit 0 into bit 0; measure qubit 1 into bit 1.");
  EXPECT_EQ(describe(described_program(1, 1, {}, {{0, 0}})),
            "A circuit on 1 qubit and 1 classical bit, 0 gates, drawn in 1 column, read left to right. "
            "Column 1: measure qubit 0 into bit 0.");
}

TEST(Describe, ColumnsPastFourHundredAreCounted) {
  // All 401 gates act on the same qubit, so none can share a column, and the layout has one more
  // than the limit.
  const std::string told = describe(described_program(1, 0, std::vector<Op>(401, Op{Kind::X, {0}, {}})));
  EXPECT_TRUE(told.ends_with(" Column 400: X on qubit 0. And 1 more columns.")) << told.substr(told.size() - 80);
}

TEST(Describe, GatePhrases) {
  // The control comes first and is not the lower number, which shows that qubits are told in the
  // gate's order and not sorted.
  const std::vector<std::uint32_t> q20{2, 0};
  const std::vector<std::uint32_t> q012{0, 1, 2};
  const double pi = 3.141592653589793;
  EXPECT_EQ(gate(Kind::Rx, std::vector<std::uint32_t>{0}, std::vector<double>{pi / 2}), "X rotation by π/2 on qubit 0");
  EXPECT_EQ(gate(Kind::Crz, q20, std::vector<double>{pi / 4}), "controlled Z rotation by π/4, control qubit 2, target qubit 0");
  EXPECT_EQ(gate(Kind::U, std::vector<std::uint32_t>{1}, std::vector<double>{pi / 2, 0, pi}), "U by π/2, 0, π on qubit 1");
  EXPECT_EQ(gate(Kind::Ccz, q012, {}), "controlled-controlled Z on qubits 0, 1 and 2");
  EXPECT_EQ(gate(Kind::Cswap, q012, {}), "controlled swap, control qubit 0, swapping qubits 1 and 2");
  EXPECT_EQ(gate(Kind::Sxdg, std::vector<std::uint32_t>{3}, {}), "square root of X, dagger on qubit 3");
  EXPECT_EQ(qubits({}), "");
  EXPECT_EQ(qubits(std::vector<std::uint32_t>{4, 5}), "qubits 4 and 5");
}

// The conditional gates must carry their condition in words, with the else branch told as the
// opposite, and the reset after both must carry none.
TEST(Describe, StepsAreToldInTheOrderTheyRunWithTheirConditions) {
  const auto read = qasm::parse(
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[1] c;\nc[0] = measure q[0];\n"
      "if (c[0] == 1) { x q[1]; } else { h q[1]; }\nreset q[0];\n");
  ASSERT_TRUE(read.ok()) << read.error().message;
  const std::string told = describe(*read);
  // Searches for the passage instead of comparing the whole text, so the sentence about size and
  // columns is left open here.
  EXPECT_NE(told.find(" It measures in the middle, so it is read in the order it runs: measure qubit 0 into bit 0; "
                      "if bit 0 = 1, X on qubit 1; if bit 0 ≠ 1, Hadamard on qubit 1; reset qubit 0 to 0"),
            std::string::npos)
      << told;
}

TEST(Describe, StepsPastSixteenHundredAreCounted) {
  qasm::Program program = described_program(1, 1, std::vector<Op>(1601, Op{Kind::X, {0}, {}}));
  std::vector<qasm::Instr> steps;
  // Step i runs op i, so each of the 1601 ops is told or counted once.
  for (std::size_t i = 0; i < 1601; ++i) steps.emplace_back(qasm::instr::Gate{i});
  // Setting the steps is what moves `describe` from columns to running order. The 1600th phrase is
  // the last one told, and one step is left to count.
  program.steps = std::move(steps);
  const std::string told = describe(program);
  EXPECT_TRUE(told.ends_with("; X on qubit 0. And 1 more steps.")) << told.substr(told.size() - 80);
}

}  // namespace
}  // namespace kiv_zuverur::engine::describe
