#include "engine/draw/layout.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::draw {
namespace {

using qasm::Kind;
using qasm::Op;
using Cells = std::vector<std::pair<std::uint32_t, std::string>>;

constexpr double kPiForLayoutTests = 3.141592653589793;

qasm::Program layout_program(std::uint32_t qubits, std::vector<Op> ops) {
  qasm::Program program;
  program.qubit_count = qubits;
  program.bit_count = qubits;
  program.ops = std::move(ops);
  return program;
}

// Where each op ended up: its column, by op index.
std::vector<std::size_t> layout_op_columns(const Columns& laid, std::size_t ops) {
  std::vector<std::size_t> where(ops, static_cast<std::size_t>(-1));
  for (std::size_t c = 0; c < laid.columns.size(); ++c)
    for (const Item& item : laid.columns[c])
      if (item.op) where.at(*item.op) = c;
  return where;
}

// The program of an OpenQASM 3 text that includes the standard gates.
qasm::Program layout_read(const std::string& body) {
  auto reading = qasm::read("OPENQASM 3.0;\ninclude \"stdgates.inc\";\n" + body);
  if (!reading.ok()) ADD_FAILURE() << reading.error().message();
  return reading.ok() ? std::move(reading->program) : qasm::Program{};
}

std::vector<std::string> layout_texts(const Columns& laid) {
  std::vector<std::string> texts;
  for (const Column& column : laid.columns)
    for (const Item& item : column)
      for (const auto& cell : item.cells) texts.push_back(cell.second);
  return texts;
}

TEST(DrawLayout, NothingToDraw) {
  EXPECT_EQ(layout(layout_program(2, {})).dump(), R"({"qubits":2,"columns":[],"legend":[]})");
  // A step list that is present but empty draws nothing, whatever the ops.
  qasm::Program stepped = layout_program(1, {Op{Kind::H, {0}, {}}});
  stepped.steps.emplace();
  EXPECT_EQ(layout(stepped).dump(), R"({"qubits":1,"columns":[],"legend":[]})");
}

TEST(DrawLayout, PacksIntoTheLeftmostFreeColumn) {
  const Columns apart = columns(layout_program(2, {Op{Kind::H, {0}, {}}, Op{Kind::H, {1}, {}}}));
  EXPECT_EQ(layout_op_columns(apart, 2), (std::vector<std::size_t>{0, 0}));
  ASSERT_EQ(apart.columns.size(), 1u);

  // The Cx's span covers q1, which it does not act on.
  const Columns spanned = columns(layout_program(3, {Op{Kind::Cx, {0, 2}, {}}, Op{Kind::H, {1}, {}}}));
  EXPECT_EQ(layout_op_columns(spanned, 2), (std::vector<std::size_t>{0, 1}));

  // A later gate goes left of an earlier one's column when its wires allow,
  // and keeps its program order within the column.
  const Columns mixed = columns(layout_program(
      3, {Op{Kind::H, {0}, {}}, Op{Kind::X, {0}, {}}, Op{Kind::Z, {2}, {}}, Op{Kind::Cz, {1, 2}, {}}}));
  EXPECT_EQ(layout_op_columns(mixed, 4), (std::vector<std::size_t>{0, 1, 0, 1}));
  ASSERT_EQ(mixed.columns.size(), 2u);
  EXPECT_EQ(*mixed.columns[0][0].op, 0u);
  EXPECT_EQ(*mixed.columns[0][1].op, 2u);
}

TEST(DrawLayout, CellsOfEachGate) {
  const double pi = kPiForLayoutTests;
  struct GateCase {
    Op op;
    Cells cells;
    bool joined;
  };
  const std::vector<GateCase> cases = {
      {Op{Kind::Id, {4}, {}}, {{4, "I"}}, false},
      {Op{Kind::Sdg, {0}, {}}, {{0, "S†"}}, false},
      {Op{Kind::Tdg, {0}, {}}, {{0, "T†"}}, false},
      {Op{Kind::Sx, {0}, {}}, {{0, "√X"}}, false},
      {Op{Kind::Sxdg, {0}, {}}, {{0, "√X†"}}, false},
      {Op{Kind::Rx, {1}, {pi / 2}}, {{1, "Rx(π/2)"}}, false},
      {Op{Kind::U, {0}, {pi / 2, 0, pi}}, {{0, "U(π/2,0,π)"}}, false},
      // Controls before targets, in the op's own order, never sorted.
      {Op{Kind::Cx, {3, 1}, {}}, {{3, "●"}, {1, "⊕"}}, true},
      {Op{Kind::Cz, {0, 1}, {}}, {{0, "●"}, {1, "●"}}, true},
      {Op{Kind::Crz, {0, 1}, {0.3}}, {{0, "●"}, {1, "Rz(0.3)"}}, true},
      {Op{Kind::Cu, {0, 1}, {pi, 0, pi / 4, -pi / 2}}, {{0, "●"}, {1, "U(π,0,π/4,-π/2)"}}, true},
      {Op{Kind::Swap, {0, 1}, {}}, {{0, "×"}, {1, "×"}}, true},
      {Op{Kind::Iswap, {0, 1}, {}}, {{0, "iSWAP"}, {1, "iSWAP"}}, true},
      {Op{Kind::Ryy, {0, 1}, {pi / 5}}, {{0, "Ryy(0.6283)"}, {1, "Ryy(0.6283)"}}, true},
      {Op{Kind::Ccx, {2, 0, 1}, {}}, {{2, "●"}, {0, "●"}, {1, "⊕"}}, true},
      {Op{Kind::Ccz, {0, 1, 2}, {}}, {{0, "●"}, {1, "●"}, {2, "●"}}, true},
      {Op{Kind::Cswap, {0, 1, 2}, {}}, {{0, "●"}, {1, "×"}, {2, "×"}}, true},
      // A gate held whole: a control on each extra qubit, then its own cell.
      {Op{Kind::P, {0, 2, 1}, {pi / 8}}, {{0, "●"}, {2, "●"}, {1, "P(π/8)"}}, true},
  };
  for (const GateCase& c : cases) {
    const Item item = gate(c.op);
    EXPECT_EQ(item.cells, c.cells) << qasm::kind_name(c.op.kind);
    EXPECT_EQ(item.joined, c.joined) << qasm::kind_name(c.op.kind);
    EXPECT_FALSE(item.op.has_value());
  }
}

TEST(DrawLayout, MeasurementsFollowTheGatesWithoutSteps) {
  qasm::Program program = layout_program(2, {Op{Kind::H, {0}, {}}, Op{Kind::H, {0}, {}}, Op{Kind::X, {1}, {}}});
  program.pairs = {{0, 1}, {1, 0}};
  const Columns laid = columns(program);
  ASSERT_EQ(laid.columns.size(), 3u);
  // M0 on q1 takes the first column free on q1, next to the X.
  ASSERT_EQ(laid.columns[1].size(), 2u);
  EXPECT_EQ(laid.columns[1][1], (Item{std::nullopt, {{1, "M0"}}, false}));
  EXPECT_EQ(laid.columns[2], (Column{Item{std::nullopt, {{0, "M1"}}, false}}));
  EXPECT_TRUE(laid.legend.empty());
}

TEST(DrawLayout, ConditionTexts) {
  struct ConditionCase {
    std::vector<std::uint32_t> bits;
    std::uint64_t value;
    std::uint8_t flag;
    std::string text;
  };
  const std::vector<ConditionCase> cases = {
      {{0, 1}, 3, 1, "if bits (1 0) = 3"},
      {{0, 1}, 3, 0, "if bits (1 0) ≠ 3"},
      {{2}, 0, 1, "if bit 2 = 0"},
      {{4, 0, 7}, 18446744073709551615u, 0, "if bits (7 0 4) ≠ 18446744073709551615"},
  };
  for (const ConditionCase& c : cases) {
    qasm::Program program = layout_program(1, {Op{Kind::X, {0}, {}}});
    program.steps = std::vector<qasm::Instr>{qasm::instr::Branch{c.bits, c.value, c.flag, 2}, qasm::instr::Gate{0}};
    const Columns laid = columns(program);
    EXPECT_EQ(laid.legend, (std::vector<std::string>{c.text}));
    EXPECT_EQ(layout_texts(laid), (std::vector<std::string>{"X?1"}));
  }
}

TEST(DrawLayout, IfElseFromTheReader) {
  const json::Json laid = layout(layout_read(
      "qubit[2] q;\nbit[1] c;\nc[0] = measure q[0];\nif (c[0] == 1) { x q[1]; } else { h q[1]; }\n"));
  EXPECT_EQ(laid["legend"], json::Json::parse(R"(["if bit 0 = 1", "else of ?1"])"));
  // The jump that closes the if-body draws nothing.
  EXPECT_EQ(laid["columns"].dump(),
            R"([[{"cells":[[0,"M0"]],"joined":false,"op":null},{"cells":[[1,"X?1"]],"joined":false,"op":0}],)"
            R"([{"cells":[[1,"H?2"]],"joined":false,"op":1}]])");
}

TEST(DrawLayout, MarksOfResetsAndNestedConditions) {
  using namespace qasm::instr;
  qasm::Program program = layout_program(2, {Op{Kind::X, {1}, {}}, Op{Kind::Z, {1}, {}}, Op{Kind::H, {0}, {}}});
  // 0 measure; 1 if bit 0 = 1 { 2 reset q0; 3 if bit 1 = 1 { 4 x q1 } 5 jump 7 } else { 6 z q1 } 7 h q0
  program.steps = std::vector<qasm::Instr>{
      Measure{0, 0}, Branch{{0}, 1, 1, 6}, Reset{0}, Branch{{1}, 1, 1, 5}, Gate{0}, Jump{7}, Gate{1}, Gate{2},
  };
  const Columns laid = columns(program);
  // Each mark holds the whole condition of its step, written when first
  // needed: the X inside both conditions has both, the else of the outer
  // condition is its opposite, and the last H runs whatever the bits.
  EXPECT_EQ(laid.legend,
            (std::vector<std::string>{"if bit 0 = 1", "if bit 0 = 1 and bit 1 = 1", "else of ?1"}));
  EXPECT_EQ(layout_texts(laid), (std::vector<std::string>{"M0", "X?2", "|0⟩?1", "Z?3", "H"}));
}

TEST(DrawLayout, PlainConditionsKeepAnEntryEach) {
  // Two conditions alike are two entries; an if with an empty body still
  // writes its entry, and its else part points at it.
  const Columns laid = columns(layout_read(
      "qubit[2] q;\nbit[1] c;\nc[0] = measure q[0];\n"
      "if (c[0] == 1) { x q[1]; }\nif (c[0] == 1) { z q[1]; }\nif (c[0] != 0) { } else { h q[1]; }\n"));
  EXPECT_EQ(laid.legend,
            (std::vector<std::string>{"if bit 0 = 1", "if bit 0 = 1", "if bit 0 ≠ 0", "else of ?3"}));
  EXPECT_EQ(layout_texts(laid), (std::vector<std::string>{"M0", "X?1", "Z?2", "H?4"}));
}

TEST(DrawLayout, CompoundConditionsPointAtOneWholeEntry) {
  // The reader makes two branches of `||`: the X carries one mark whose
  // entry holds both, and no entry is left for either part alone.
  const json::Json laid =
      layout(layout_read("qubit[2] q;\nbit[2] c;\nh q;\nc = measure q;\nif (c[0] || c[1]) x q[0];\n"));
  EXPECT_EQ(laid["legend"], json::Json::parse(R"(["if bit 0 = 1 or bit 1 = 1"])"));
  EXPECT_EQ(laid["columns"].back().dump(), R"([{"cells":[[0,"X?1"]],"joined":false,"op":2}])");
}

TEST(DrawLayout, ItemJsonForm) {
  qasm::Program program = layout_program(
      2, {Op{Kind::H, {0}, {}}, Op{Kind::H, {0}, {}}, Op{Kind::H, {1}, {}}, Op{Kind::Cx, {0, 1}, {}}});
  const json::Json laid = layout(program);
  EXPECT_EQ(laid["columns"][2][0].dump(), R"({"cells":[[0,"●"],[1,"⊕"]],"joined":true,"op":3})");
  EXPECT_EQ(laid.begin().key(), "qubits");
}

// The first columns alone are the whole drawing's first columns, with the
// whole drawing's counts; a stop seen set gives none.
TEST(DrawLayout, TheFirstColumnsAloneAndTheWholeDrawingsCounts) {
  std::string gates;
  for (int k = 0; k < 900; ++k) gates += k % 4 == 3 ? "cx q[0], q[2];\n" : "h q[" + std::to_string(k % 3) + "];\n";
  const qasm::Program program = layout_read("qubit[3] q;\nbit[3] c;\n" + gates + "c = measure q;\n");
  const Columns whole = columns(program);
  std::size_t items = 0;
  for (const Column& column : whole.columns) items += column.size();
  for (const std::size_t most : {std::size_t{1}, std::size_t{40}, whole.columns.size(), whole.columns.size() + 5}) {
    SCOPED_TRACE(most);
    const std::optional<FirstColumns> first = first_columns(program, most);
    ASSERT_TRUE(first.has_value());
    const std::size_t kept = std::min(most, whole.columns.size());
    EXPECT_EQ(first->drawn.columns, std::vector<Column>(whole.columns.begin(), whole.columns.begin() + kept));
    EXPECT_EQ(first->drawn.legend, whole.legend);
    EXPECT_EQ(first->column_count, whole.columns.size());
    EXPECT_EQ(first->item_count, items);
  }
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(first_columns(program, 40, &stop).has_value());
  EXPECT_FALSE(layout_of_first(program, 40, &stop).has_value());
}

}  // namespace
}  // namespace kiv_zuverur::engine::draw
