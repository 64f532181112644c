/*
 * Checks the block helpers against tables of tiny circuits whose answers can be worked out by
 * hand. The proof and whole-circuit tests run the real equivalence checker, so a change in the
 * methods it picks or the widths it reaches shows up here. The record, splice, cost and word tests
 * compare complete results, key order and op order included.
 */
#include "engine/compile/blocks.hpp"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "engine/compile/fixture.test.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;
using Json = nlohmann::ordered_json;
using fixture::gate_op;

// The double nearest π/4. Its multiples must be recognised as exact gates, while an angle 1e-9
// away must not.
constexpr double kBlockQuarter = std::numbers::pi / 4;

TEST(WindowEqual, ProvesOnTheTouchedQubitsInTheirOrder) {
  const struct {
    const char* what;
    std::vector<Op> a, b;
    bool equal;
  } cases[] = {
      {"x x is nothing", {gate_op(Kind::X, {0}), gate_op(Kind::X, {0})}, {}, true},
      {"x y x y is −I",
       {gate_op(Kind::X, {5}), gate_op(Kind::Y, {5}), gate_op(Kind::X, {5}), gate_op(Kind::Y, {5})},
       {},
       true},
      {"x is not z", {gate_op(Kind::X, {3})}, {gate_op(Kind::Z, {3})}, false},
      {"far qubits renumbered alike", {gate_op(Kind::Cx, {7, 2})}, {gate_op(Kind::Cx, {7, 2})}, true},
      {"control and target kept apart", {gate_op(Kind::Cx, {7, 2})}, {gate_op(Kind::Cx, {2, 7})}, false},
      {"t t is s, off Clifford", {gate_op(Kind::T, {4}), gate_op(Kind::T, {4})}, {gate_op(Kind::S, {4})}, true},
      {"a rotation against its inverse angle",
       {gate_op(Kind::Rz, {1}, {0.3}), gate_op(Kind::H, {6})},
       {gate_op(Kind::Rz, {1}, {-0.3}), gate_op(Kind::H, {6})},
       false},
      {"nine qubits are never proved",
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {2, 3}), gate_op(Kind::Cx, {4, 5}), gate_op(Kind::Cx, {6, 7}),
        gate_op(Kind::H, {8})},
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {2, 3}), gate_op(Kind::Cx, {4, 5}), gate_op(Kind::Cx, {6, 7}),
        gate_op(Kind::H, {8})},
       false},
  };
  // Each row is tried both ways round, since equality may not depend on which list comes first. X
  // Y X Y is (iZ)² = −I, a mere global phase. Cx on 7, 2 becomes Cx on 1, 0, but Cx on 2, 7
  // becomes Cx on 0, 1, so those two differ. The nine-qubit lists are identical and still give
  // false, which therefore means "not proved" and not "different".
  for (const auto& c : cases) {
    EXPECT_EQ(window_equal(c.a, c.b), c.equal) << c.what;
    EXPECT_EQ(window_equal(c.b, c.a), c.equal) << c.what;
  }
}

TEST(WholeRecord, CopiesTheVerdictAndATextHow) {
  const struct {
    Json answer;
    const char* record;
  } cases[] = {
      {Json{{"verdict", "equivalent"}, {"how", "tableau"}, {"why", "same"}},
       R"({"verdict":"equivalent","how":"tableau"})"},
      {Json{{"how", "random"}, {"verdict", "unchecked"}}, R"({"verdict":"unchecked","how":"random"})"},
      {Json{{"verdict", "different"}}, R"({"verdict":"different","how":"none"})"},
      {Json{{"verdict", 3}, {"how", 5}}, R"({"verdict":3,"how":"none"})"},
      {Json::object(), R"({"verdict":null,"how":"none"})"},
      {Json("equivalent"), R"({"verdict":null,"how":"none"})"},
  };
  // Comparing the dumped text checks the key order too: the row that gives "how" first must still
  // come out with "verdict" first. A verdict of 3 is copied, but a "how" of 5 becomes "none".
  for (const auto& c : cases) EXPECT_EQ(whole_record(c.answer).dump(), c.record) << c.answer.dump();
}

TEST(WholeCheck, AnswersByTheLadder) {
  const std::vector<Op> bell = {gate_op(Kind::H, {0}), gate_op(Kind::Cx, {0, 1})};
  // H and Cx are both Clifford gates, which is why the tableau method can settle this pair.
  EXPECT_EQ(whole_check(2, bell, bell).dump(), R"({"verdict":"equivalent","how":"tableau"})");
  const std::vector<Op> t = {gate_op(Kind::T, {1})};
  const std::vector<Op> s = {gate_op(Kind::S, {1})};
  // T turns the |1⟩ part by π/4 and S by π/2. That is a relative phase, which no global phase can
  // make up for.
  EXPECT_EQ(whole_check(2, t, s)["verdict"], "different");
  // Beyond the widths the ladder reaches it cannot decide; the passes accept that.
  const std::vector<Op> t_far = {gate_op(Kind::T, {22})};
  const std::vector<Op> tdg_far = {gate_op(Kind::Tdg, {22})};
  // Qubit 22 makes the program 23 qubits wide although one gate acts, because whole_check does not
  // renumber as window_equal does. T and Tdg really differ, so "unchecked" must not be read as
  // agreement.
  EXPECT_EQ(whole_check(23, t_far, tdg_far)["verdict"], "unchecked");
}

TEST(Splice, WritesEachReplacementAtItsAnchor) {
  std::vector<Op> ops;
  // Each op sits on the qubit of its own index, so any op lost, doubled or moved changes the
  // result.
  for (std::uint32_t q = 0; q < 6; ++q) ops.push_back(gate_op(Kind::X, {q}));
  EXPECT_EQ(splice(ops, {}), ops);

  Replacements last;
  // The anchor is the last position: ops 2 and 3 are dropped on the way, H is written at index 4,
  // then op 4 is dropped and op 5 follows.
  last[4] = Replacement{{2, 3, 4}, {gate_op(Kind::H, {1})}};
  EXPECT_EQ(splice(ops, last), (std::vector<Op>{ops[0], ops[1], gate_op(Kind::H, {1}), ops[5]}));

  // Two entries, one anchored at its first position and one writing nothing.
  Replacements two;
  two[1] = Replacement{{1, 3}, {gate_op(Kind::S, {1}), gate_op(Kind::T, {1})}};
  // The positions of the two entries interleave, 1 and 3 against 2 and 5. This one writes no ops,
  // so it only deletes, and op 4 alone survives after the new S and T.
  two[2] = Replacement{{2, 5}, {}};
  EXPECT_EQ(splice(ops, two), (std::vector<Op>{ops[0], gate_op(Kind::S, {1}), gate_op(Kind::T, {1}), ops[4]}));
}

TEST(Cost, PricesByTheBasis) {
  const struct {
    std::vector<Op> ops;
    bool standard;
    Cost cost;
  } cases[] = {
      {{}, true, {0, 0, 0, 0}},
      {{}, false, {0, 0, 0, 0}},
      {{gate_op(Kind::Swap, {0, 1})}, true, {3, 1, 0, 0}},
      {{gate_op(Kind::Swap, {0, 1})}, false, {0, 3, 0, 1}},
      {{gate_op(Kind::Rz, {0}, {0.3}), gate_op(Kind::T, {0})}, false, {1, 0, 1, 2}},
      {{gate_op(Kind::Rz, {3}, {kBlockQuarter}), gate_op(Kind::Cz, {3, 1})}, false, {0, 1, 1, 2}},
  };
  // A Swap counts as three cnots but one gate, and a Cz as one cnot. Rz at 0.3 is priced as a
  // rotation, whereas Rz at π/4 is priced as a T, so the last row has no rotation and a T count of
  // one.
  for (const auto& c : cases) EXPECT_EQ(cost(c.ops, c.standard), c.cost);
  // Lexicographic: one rotation outweighs any number of cnots in clifford_t.
  const std::vector<Op> five_cx(5, gate_op(Kind::Cx, {0, 1}));
  const std::vector<Op> one_rz = {gate_op(Kind::Rz, {0}, {0.3})};
  // The costs are {0, 5, 0, 5} and {1, 0, 0, 1}: the first entries, 0 against 1, already decide.
  EXPECT_LT(cost(five_cx, false), cost(one_rz, false));
}

TEST(ExactGate, WordsOfCliffordTGatesOnly) {
  const struct {
    Op op;
    std::optional<GateWord> word;
  } cases[] = {
      {gate_op(Kind::Rz, {0}, {kBlockQuarter}), GateWord{Kind::T}},
      {gate_op(Kind::P, {2}, {-kBlockQuarter}), GateWord{Kind::Tdg}},
      {gate_op(Kind::Rz, {0}, {2 * std::numbers::pi}), GateWord{}},
      {gate_op(Kind::Rz, {0}, {5 * kBlockQuarter}), GateWord{Kind::Z, Kind::T}},
      {gate_op(Kind::Rz, {0}, {kBlockQuarter + 1e-9}), std::nullopt},
      {gate_op(Kind::Id, {1}), GateWord{Kind::Id}},
      {gate_op(Kind::Sdg, {1}), GateWord{Kind::Sdg}},
      {gate_op(Kind::Sx, {0}), std::nullopt},
      {gate_op(Kind::Cx, {0, 1}), std::nullopt},
  };
  // Rz at 5π/4 splits into π + π/4, hence Z then T, and Rz at 2π is −I, hence the empty word. Id
  // keeps its one-letter word and is not shortened to nothing. Sx is a Clifford gate but not a
  // letter of these words, so it has none.
  for (const auto& c : cases) EXPECT_EQ(exact_gate(c.op), c.word) << qasm::kind_name(c.op.kind);
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
