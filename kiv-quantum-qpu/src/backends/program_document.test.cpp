/*
 * Checks that program documents are written in a fixed form, read back to equal programs and
 * refused with exact messages. Small builders make a well-formed document or a sample program, and
 * the tests then alter one part to reach a particular check. The protocol form is tested first,
 * then turns, refusals and accepted edge cases, and last the recorded form with its extra members
 * and its text comparison.
 */
#include "program_document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::open_provider {
namespace {

namespace native = kiv_zuverur::zuverur_toolchain::native;

// A protocol document of one basis and bit count, with the gates given and
// bit b measuring qubit b.
Json document(std::string basis, int bits, Json gates) {
  Json measure = Json::array();
  for (int b = 0; b < bits; ++b) measure.push_back(Json{{"qubit", b}, {"bit", b}});
  return Json{{"format", "kiv.native/1"}, {"basis", basis},   {"bits", bits},
              {"gates", std::move(gates)},  {"measure", measure}, {"qasm3", ""}};
}

// Two classical bits, measuring qubits 0 and 1. The bit count does not limit which qubits a gate
// may use: sample_program has two bits and gates on qubits up to 7.
Json one_gate(std::string basis, Json gate) { return document(std::move(basis), 2, Json::array({std::move(gate)})); }

// The initial and final layouts differ, so mixing them up would fail a comparison. The turns are
// already in lowest terms; otherwise the program read back would not equal this one.
NativeProgram sample_program() {
  NativeProgram program;
  program.basis = native::kPrxCz;
  program.qubits = 2;
  program.layout = {2, 0};
  program.final_layout = {5, 3};
  program.gates = {native::Prx{2, {1, 2}, {3, 3}}, native::Cz{2, 5}, native::Move{3, 7}};
  program.owed = {native::Owed{5, {1, 3}}};
  program.swaps = 1;
  return program;
}

TEST(ProgramJson, TheProtocolFormInOrder) {
  const NativeProgram program = sample_program();
  const Json doc = program_json(program);
  // Compares the dumped text, so the order of members is tested along with their values. cz and
  // move must show no "turns". The qasm3 part is taken from the program itself, and its wording is
  // not tested here.
  EXPECT_EQ(doc.dump(), R"({"format":"kiv.native/1","basis":"prxcz","bits":2,"gates":[)"
                        R"({"gate":"prx","qubits":[2],"turns":[[1,2],[3,3]]},{"gate":"cz","qubits":[2,5]},)"
                        R"({"gate":"move","qubits":[3,7]}],"measure":[{"qubit":5,"bit":0},{"qubit":3,"bit":1}],)"
                        R"("qasm3":)" + Json(program.qasm3()).dump() + "}");

  // The measurements read back by bit, in whatever order they stand.
  Json reversed = doc;
  // Bit 1 now stands before bit 0, yet the layout must still read {5, 3}, because entries are
  // placed by their "bit" and not by their position.
  reversed["measure"] = Json::array({doc["measure"][1], doc["measure"][0]});
  auto read = program_from_json(reversed);
  ASSERT_TRUE(read.ok()) << read.error().message;
  // Fields are compared one by one, since program_from_json leaves layout, owed and swaps unset
  // and the whole programs would differ.
  EXPECT_EQ(read.value().final_layout, (std::vector<native::Place>{5, 3}));
  EXPECT_EQ(read.value().gates, program.gates);
  EXPECT_EQ(read.value().basis, native::kPrxCz);
  EXPECT_EQ(read.value().qubits, 2);
}

TEST(ProgramFromJson, TurnsInLowestTerms) {
  const auto rz_turn = [](Json turn) {
    auto read = program_from_json(one_gate("rzsxxcz", Json{{"gate", "rz"}, {"qubits", {0}}, {"turns", {turn}}}));
    EXPECT_TRUE(read.ok()) << read.error().message;
    return std::get<native::Rz>(read.value().gates.at(0)).theta;
  };
  // 2/8 reduces to 1/4, which is {1, 2}.
  EXPECT_EQ(rz_turn(Json::array({2, 3})), (native::Dyadic{1, 2}));
  // Zero has a single form, {0, 0}, whatever exponent it was written with.
  EXPECT_EQ(rz_turn(Json::array({0, 7})), (native::Dyadic{0, 0}));
  // The largest numerator at the largest exponent, 2^32 − 1 over 2^32. It is odd, so nothing
  // reduces, and it must come through without loss.
  EXPECT_EQ(rz_turn(Json::array({4294967295ULL, 32})), (native::Dyadic{4294967295ULL, 32}));
}

TEST(ProgramFromJson, Refusals) {
  // 3/8 of a turn, just past the quarter turn that xx allows.
  const Json xx_wide = Json{{"gate", "xx"}, {"qubits", {0, 1}}, {"turns", {{3, 3}}}};
  // 3/4 of a turn, past the half turn allowed in prxrzxx. WhatReads accepts the same gate under
  // prxcz.
  const Json prx_wide = Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{3, 2}, {0, 0}}}};
  const Json cz_same = Json{{"gate", "cz"}, {"qubits", {1, 1}}};
  const Json prx_short = Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{1, 2}}}};
  Json format = document("prxcz", 1, Json::array());
  format["format"] = "kiv.native/2";
  Json bit_outside = document("prxcz", 1, Json::array());
  bit_outside["measure"] = Json::array({Json{{"qubit", 0}, {"bit", 1}}});
  Json twice = document("prxcz", 2, Json::array());
  // Both entries now name bit 0. Bit 1 is left without a qubit as well, but the repeat is met
  // first and gives the message.
  twice["measure"][1]["bit"] = 0;
  Json missing = document("prxcz", 3, Json::array());
  // Removes the middle one of three entries, so the gap lies between two measured bits.
  missing["measure"].erase(1);
  Json shared = document("prxcz", 2, Json::array());
  shared["measure"][1]["qubit"] = 0;
  Json float_qubit = document("prxcz", 1, Json::array());
  // A floating-point number is refused even when its value is whole, and the message shows it as
  // 3.0.
  float_qubit["measure"][0]["qubit"] = 3.0;
  Json measure_object = document("prxcz", 1, Json::array());
  // An empty object would loop zero times and end in the message about bit 0, so this case pins
  // the separate list check.
  measure_object["measure"] = Json::object();

  // Several cases sit just outside a limit: 0 and 65 bits, qubit 65536, exponent 33, and 8/8 as
  // the first whole turn. Where a message quotes the gate, the expected text is built with dump(),
  // so it follows the member order of the gate above.
  const std::vector<std::pair<Json, std::string>> cases = {
      {format, "a program's format is kiv.native/1"},
      {document("PRXCZ", 1, Json::array()), "a program's basis is rzsxxcz, prxcz, gpizz or prxrzxx"},
      {document("prxcz", 0, Json::array()), "a program's bits count its classical bits, 1 to 64"},
      {document("prxcz", 65, Json::array()), "a program's bits count its classical bits, 1 to 64"},
      {document("prxcz", 1, Json::object()), "a program's gates are a list"},
      {one_gate("prxcz", Json{{"qubits", {0}}}), "a gate has a name"},
      {one_gate("gpizz", Json{{"gate", "move"}, {"qubits", {0, 1}}}), "move is not a gate of the basis gpizz"},
      {one_gate("prxcz", Json{{"gate", "cz"}, {"qubits", 0}}), "a gate names its qubits"},
      {one_gate("prxcz", Json{{"gate", "cz"}, {"qubits", {0, 65536}}}), "65536 is not a qubit"},
      {one_gate("prxcz", Json{{"gate", "cz"}, {"qubits", {0, -1}}}), "-1 is not a qubit"},
      {one_gate("prxcz", Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", Json::object()}}),
       "a gate's turns are a list"},
      {one_gate("prxcz", Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{1, 2, 3}}}}), "[1,2,3] is not a turn [m, k]"},
      {one_gate("prxcz", Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{1.0, 2}}}}),
       "a turn's numerator is a whole number"},
      {one_gate("prxcz", Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{1, -2}}}}),
       "a turn's exponent is a whole number"},
      {one_gate("prxcz", Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{8, 3}}}}),
       "[8, 3] is not m/2^k of a turn with m < 2^k, k ≤ 32"},
      {one_gate("prxcz", Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{1, 33}}}}),
       "[1, 33] is not m/2^k of a turn with m < 2^k, k ≤ 32"},
      {one_gate("prxcz", prx_short), prx_short.dump() + ": the wrong qubits or turns for prx"},
      {one_gate("prxcz", cz_same), cz_same.dump() + ": the wrong qubits or turns for cz"},
      {one_gate("prxrzxx", xx_wide), xx_wide.dump() + ": xx takes 0 to a quarter turn, [1, 2]"},
      {one_gate("prxrzxx", prx_wide), prx_wide.dump() + ": in prxrzxx, prx turns 0 to half a turn, [1, 1]"},
      {measure_object, "a program's measurements are a list"},
      {float_qubit, "3.0 is not a qubit"},
      {bit_outside, R"({"qubit":0,"bit":1}: a measurement's bit is one of the program's)"},
      {twice, "bit 0 is measured twice"},
      {missing, "bit 1 measures no qubit"},
      {shared, "a qubit is measured into two bits"},
  };
  for (const auto& [doc, message] : cases) {
    auto read = program_from_json(doc);
    // ASSERT rather than EXPECT, because the next line reads an error that exists only if the read
    // failed. It ends the test at that case, and the message tells which one it was.
    ASSERT_FALSE(read.ok()) << message;
    EXPECT_EQ(read.error().message, message);
  }
}

TEST(ProgramFromJson, WhatReads) {
  // Cases at or inside a limit: a wide prx outside prxrzxx, xx at exactly a quarter turn, move in
  // a second basis, null turns beside an unknown member, and 64 bits with no gates.
  const std::vector<Json> cases = {
      one_gate("prxcz", Json{{"gate", "prx"}, {"qubits", {0}}, {"turns", {{3, 2}, {0, 0}}}}),
      one_gate("prxrzxx", Json{{"gate", "xx"}, {"qubits", {0, 1}}, {"turns", {{1, 2}}}}),
      one_gate("rzsxxcz", Json{{"gate", "move"}, {"qubits", {0, 1}}}),
      one_gate("prxcz", Json{{"gate", "cz"}, {"qubits", {0, 1}}, {"turns", nullptr}, {"extra", 1}}),
      document("gpizz", 64, Json::array()),
  };
  for (const Json& doc : cases) {
    auto read = program_from_json(doc);
    EXPECT_TRUE(read.ok()) << doc.dump() << ": " << read.error().message;
  }
}

TEST(RecordedProgram, ReadsBackWholeAndChecksItsText) {
  const NativeProgram program = sample_program();
  auto read = recorded_program_from_json(recorded_program_json(program));
  ASSERT_TRUE(read.ok()) << read.error().message;
  // Whole programs are compared here, so layout, owed and swaps must survive the trip too.
  EXPECT_EQ(read.value(), program);

  Json changed = recorded_program_json(program);
  std::string text = changed["qasm3"];
  // Picks a last character that is sure to differ from the present one and keeps the length, so
  // the comparison has to look at the content.
  text.back() = text.back() == 'x' ? 'y' : 'x';
  changed["qasm3"] = text;
  EXPECT_EQ(recorded_program_from_json(changed).error().message,
            "the recorded program does not read back as the program that was sent");

  // A residual turn is taken modulo a whole turn.
  Json wrapped = recorded_program_json(program);
  // 8/2^3 is one whole turn and must read as {0, 0}; the third entry is skipped. The read is
  // expected to succeed, so this residual must leave the program's qasm3 text as it was.
  wrapped["residual"] = Json::array({Json{{"qubit", 5}, {"turns", {8, 3, "ignored"}}}});
  auto residual = recorded_program_from_json(wrapped);
  ASSERT_TRUE(residual.ok()) << residual.error().message;
  EXPECT_EQ(residual.value().owed, (std::vector<native::Owed>{native::Owed{5, {0, 0}}}));

  // Each entry names one member and the value put in its place. These members are read before
  // qasm3 is compared, so their own messages appear instead of the one about the text.
  const std::vector<std::pair<std::pair<std::string, Json>, std::string>> refusals = {
      {{"residual", Json::object()}, "a recorded program's residual is a list"},
      {{"residual", Json::array({Json{{"turns", {1, 2}}}})}, "a residual names its qubit"},
      {{"residual", Json::array({Json{{"qubit", 1}, {"turns", {1, 33}}}})}, "a residual's turns are [m, k]"},
      {{"layout", nullptr}, "a recorded program's layout is a list"},
      {{"layout", {0, "a"}}, "a recorded program's layout holds qubits"},
      {{"swaps", -1}, "a recorded program counts its swaps"},
  };
  for (const auto& [change, message] : refusals) {
    // A fresh document for each case, so that one change does not carry over into the next.
    Json doc = recorded_program_json(program);
    doc[change.first] = change.second;
    auto refused = recorded_program_from_json(doc);
    ASSERT_FALSE(refused.ok()) << message;
    EXPECT_EQ(refused.error().message, message);
  }
}

}  // namespace
}  // namespace kiv_zuverur_qpu::open_provider
