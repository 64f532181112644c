/*
 * Checks how instruction-properties documents are read, from the spellings of tuple names to the
 * finished target and the refusals. Some tests go through `import`, and so need the document to be
 * recognised first; others call `instruction_target` directly, which lets them use documents as
 * bare as an empty object.
 */
#include "engine/targets/instruction_target.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/targets/importer.hpp"

namespace kiv_zuverur::engine::targets::importer {
namespace {

TEST(InstructionTarget, TupleNamesInEverySpelling) {
  using Q = std::vector<std::uint64_t>;
  for (const char* tuple : {"(0, 1)", "[0,1]", "(0,1,)", "0 1", "(+0 ,  1)"}) {
    const auto q = qargs(tuple);
    ASSERT_TRUE(q.ok()) << tuple;
    EXPECT_EQ(*q, (Q{0, 1})) << tuple;
  }
  EXPECT_EQ(*qargs("()"), Q{});
  EXPECT_EQ(*qargs("(3,)"), Q{3});
  // Only a comma or a blank parts the pieces. A minus sign or a fraction is refused here, whereas
  // the list form of instructions drops such entries quietly.
  for (const char* tuple : {"(0;1)", "(a)", "(-1)", "(1.5)"}) EXPECT_FALSE(qargs(tuple).ok()) << tuple;
}

TEST(InstructionTarget, ObjectFormGivesGatesReadoutAndMeasureTime) {
  // The J delimiter is needed because a tuple name ends in a parenthesis and a double quote, which
  // would close a plain raw string.
  const auto target = import(Json::parse(R"J({
    "description": "hand",
    "qubit_properties": [{"t1": 0.0001229, "t2": 6.197e-05, "frequency": 5134000000}, null],
    "instructions": {
      "measure": {"(0,)": {"duration": 1.56e-6, "error": 0.02}, "(0, 1)": {"error": 0.5}},
      "x": {"(0,)": {"duration": 3.2e-8, "error": 0.0004}, "(1,)": null},
      "barrier": {"(0, 1)": {}},
      "CZ": {"(1, 0)": {"error": 0.01}, "()": {"error": 0.2}},
      "reset": null
    }
  })J"));
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->name, "hand");
  ASSERT_EQ(target->qubits.size(), 2u);
  const Qubit& q0 = target->qubits[0];
  // The measure on (0, 1) is passed over, so its 0.5 does not reach qubit 0.
  EXPECT_EQ(q0.readout, (Readout{0.02, 0.02}));
  EXPECT_NEAR(*q0.measure_ns, 1560.0, 1e-9);
  EXPECT_NEAR(*q0.t1_us, 122.9, 1e-9);
  EXPECT_NEAR(*q0.t2_us, 61.97, 1e-9);
  EXPECT_NEAR(*q0.frequency_ghz, 5.134, 1e-12);
  EXPECT_EQ(target->qubits[1], Qubit{});
  // cz once and x twice: the barrier, the null reset and the cz on "()" leave no entry. cz comes
  // first although the document gives x before it.
  ASSERT_EQ(target->gates.size(), 3u);
  EXPECT_EQ(target->gates[0], (GateAt{"cz", {1, 0}, 0.01, std::nullopt}));
  EXPECT_EQ(target->gates[1].gate, "x");
  EXPECT_NEAR(*target->gates[1].duration_ns, 32.0, 1e-9);
  EXPECT_EQ(target->gates[2], (GateAt{"x", {1}, std::nullopt, std::nullopt}));
  EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 1}}));
}

TEST(InstructionTarget, ListFormAndTheQubitCount) {
  const auto listed = import(Json::parse(R"J({"name": "l", "instructions": [
      {"name": "CZ", "qargs": [1, 0], "error": 0.01}, {"name": "x", "qargs": [0, -1, "2"]}]})J"));
  ASSERT_TRUE(listed.ok()) << listed.error().message;
  EXPECT_EQ(listed->gates[0], (GateAt{"cz", {1, 0}, 0.01, std::nullopt}));
  EXPECT_EQ(listed->gates[1].qubits, (std::vector<std::uint16_t>{0}));

  // A refusal is returned as 0, which no accepted target has. The one gate sits on qubit 4, so at
  // least 5 qubits are needed whatever the patch states.
  const auto count = [](const char* extra) {
    Json doc = Json::parse(R"J({"instructions": [{"name": "x", "qargs": [4]}]})J");
    doc.merge_patch(Json::parse(extra));
    const auto target = instruction_target(doc);
    return target.ok() ? target->qubits.size() : std::size_t{0};
  };
  EXPECT_EQ(count(R"J({"num_qubits": 27})J"), 27u);
  EXPECT_EQ(count(R"J({"num_qubits": 3})J"), 5u);
  EXPECT_EQ(count(R"J({"qubit_properties": [{}, {}, {}, {}, {}, {}, {}, {}, {}, {}]})J"), 10u);
  EXPECT_EQ(instruction_target(Json::object()).error().message, "0 qubits; a target has 1 to 2048");
}

TEST(InstructionTarget, Refusals) {
  struct Case {
    const char* document;
    const char* message;
  };
  // Each document holds only enough to reach its own refusal. The cz on (2, 2) implies 3 qubits,
  // so it passes the count check and fails on the pair.
  const Case cases[] = {
      {R"J({"instructions": "x"})J", "instructions is an object of instructions, or a list"},
      {R"J({"instructions": {"x": 3}})J", "instructions.x maps tuples of qubits to their properties"},
      {R"J({"instructions": {"cz": {"(0;1)": {}}}})J", R"J(instructions.cz: "(0;1)" is not a tuple of qubits)J"},
      {R"J({"instructions": {"cz": {"(2, 2)": {}}}})J", "cz on (2, 2): two different qubits"},
      {R"J({"instructions": [{"qargs": [0]}]})J", "instructions[0] has a name"},
      {R"J({"instructions": {"measure": {"(0,)": {"error": 1.2}}}})J", "measure error is 1.2; it is a probability from 0 to 1"},
      {R"J({"instructions": {"x": {"(0,)": {"error": -1}}}})J", "an instruction's error is -1; it is a probability from 0 to 1"},
  };
  for (const Case& c : cases) {
    const auto target = instruction_target(Json::parse(c.document));
    ASSERT_FALSE(target.ok()) << c.document;
    EXPECT_EQ(target.error().message, c.message) << c.document;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
