#include "engine/repair/repair.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::repair {
namespace {

using Json = nlohmann::ordered_json;

const std::string kReads = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nh q[0];\nc = measure q;\n";
// Line 5 lacks its `;`, which the reader finds at the start of line 6.
const std::string kMissing = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nh q[0]\nc = measure q;\n";

std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(RepairChoices, WhatIsRefusedBeforeAnythingIsRead) {
  const std::string whole = "max_iterations is a whole number, 1 to 1000000 [J022]";
  const struct {
    const char* choices;
    std::string message;
  } cases[] = {
      {"false",
       "a repair's choices are an object: {\"max_iterations\": N, \"dyadic_bits\": K, \"sizes\": {\"q\": 3}}, or true "
       "[J022]"},
      {"3", "a repair's choices are an object: {\"max_iterations\": N, \"dyadic_bits\": K, \"sizes\": {\"q\": 3}}, or "
            "true [J022]"},
      {R"({"rule":true})",
       "`rule` is not a repair's choice (max_iterations, dyadic_bits, sizes, proposed, diagnostics, rules) [J022]"},
      // Every name is looked at before any value.
      {R"({"max_iterations":0,"x":1})",
       "`x` is not a repair's choice (max_iterations, dyadic_bits, sizes, proposed, diagnostics, rules) [J022]"},
      {R"({"max_iterations":1000001})", whole},
      {R"({"max_iterations":0})", whole},
      {R"({"max_iterations":-3})", whole},
      {R"({"max_iterations":2.5})", whole},
      {R"({"max_iterations":2.5})", whole},
      {R"({"dyadic_bits":33})",
       "dyadic_bits is a whole number, 1 to 32: an angle is rounded to a multiple of 2π/2^dyadic_bits [J022]"},
      {R"({"sizes":{"q":0}})", "sizes: q takes a size, 1 to 65536 [J022]"},
      {R"({"sizes":[]})", "sizes is an object of register names and sizes, as {\"q\": 3} [J022]"},
      {R"({"proposed":3})", "proposed is the repaired program's text [J022]"},
      {R"({"diagnostics":"Q500"})", "diagnostics is a list of codes, or of diagnostics with their code [J022]"},
      {R"({"diagnostics":[{"code":3}]})", "a diagnostic is a code, as \"Q500\", or an object with its code [J022]"},
      {R"({"rules":1})", "rules is true or false [J022]"},
  };
  for (const auto& c : cases) {
    const auto repaired = repair(kReads, Json::parse(c.choices));
    ASSERT_FALSE(repaired.ok()) << c.choices;
    EXPECT_EQ(repaired.error().message, c.message) << c.choices;
  }
  for (const char* accepted : {"null", "true", R"({"max_iterations":1000000,"dyadic_bits":32,"sizes":{"q":65536}})",
                               R"({"diagnostics":["Q500",{"code":"Q004"}],"rules":true})"}) {
    EXPECT_TRUE(repair(kReads, Json::parse(accepted)).ok()) << accepted;
  }
}

TEST(Repair, AProgramThatReadsIsLeftAsItIs) {
  for (const Json& choices : {Json(nullptr), Json(true)}) {
    const auto repaired = repair(kReads, choices);
    ASSERT_TRUE(repaired.ok()) << repaired.error().message;
    EXPECT_EQ(keys_of(*repaired),
              (std::vector<std::string>{"ok", "changed", "qasm", "repairs", "needs_person", "verdict"}));
    EXPECT_EQ(repaired->at("ok"), true);
    EXPECT_EQ(repaired->at("changed"), false);
    EXPECT_EQ(repaired->at("qasm"), kReads);
    EXPECT_EQ(repaired->at("repairs"), Json::array());
    EXPECT_EQ(repaired->at("needs_person"), Json::array());
    EXPECT_EQ(repaired->at("verdict").at("schema"), "kiv.zuverur.verdict/1");
    EXPECT_EQ(repaired->at("verdict").at("parsed").at("ok"), true);
  }
}

TEST(Repair, AMissingSemicolonIsMendedAndTheVerdictJudgesTheResult) {
  // The pair of h gates on lines 5 and 6 is a smell of the repaired text.
  const std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nh q[0];\nh q[0]\nc = measure q;\n";
  const auto repaired = repair(text, true);
  ASSERT_TRUE(repaired.ok()) << repaired.error().message;
  EXPECT_EQ(repaired->at("ok"), true);
  EXPECT_EQ(repaired->at("changed"), true);
  EXPECT_EQ(repaired->at("qasm"), "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nbit[1] c;\nh q[0];\nh q[0];\nc = measure q;\n");
  EXPECT_EQ(repaired->at("repairs").dump(),
            R"([{"code":"Q004","rule":"a statement that ends its line without `;` gets one","by":"engine",)"
            R"("flagged":[6,7],"edits":[{"line":6,"before":"h q[0]","after":"h q[0];"}]}])");
  EXPECT_EQ(repaired->at("needs_person"), Json::array());
  const Json& verdict = repaired->at("verdict");
  EXPECT_EQ(verdict.at("repairs"), repaired->at("repairs"));
  ASSERT_EQ(verdict.at("critique").size(), 1u) << verdict.dump();
  EXPECT_EQ(verdict.at("critique")[0].at("kind"), "cancels");
  EXPECT_EQ(verdict.at("critique")[0].at("lines"), Json::parse("[5,6]"));
}

TEST(Repair, ACaseWithoutARuleGoesToAPerson) {
  const std::string text = "OPENQASM 3.0;\nqubit q;\n\nfoo q;\n";
  const auto repaired = repair(text, true);
  ASSERT_TRUE(repaired.ok()) << repaired.error().message;
  EXPECT_EQ(repaired->at("ok"), false);
  EXPECT_EQ(repaired->at("changed"), false);
  EXPECT_EQ(repaired->at("repairs"), Json::array());
  ASSERT_EQ(repaired->at("needs_person").size(), 1u);
  const Json& person = repaired->at("needs_person")[0];
  EXPECT_EQ(keys_of(person), (std::vector<std::string>{"code", "line", "message", "advice"}));
  EXPECT_EQ(person.at("line"), 4);
  EXPECT_EQ(person.at("message").get<std::string>().rfind("line 4: ", 0), 0u) << person.dump();
  const std::string code = person.at("code").get<std::string>();
  EXPECT_TRUE(person.at("message").get<std::string>().ends_with("[" + code + "]")) << person.dump();
  EXPECT_TRUE(person.at("advice").get<std::string>().ends_with("; the message says what the reader needs"))
      << person.dump();
  EXPECT_EQ(repaired->at("verdict").at("parsed").at("ok"), false);
}

TEST(Repair, AtMostSixtyFourPasses) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\n";
  for (int k = 0; k < 70; ++k) text += "x q[0]\n";
  const auto repaired = repair(text, true);
  ASSERT_TRUE(repaired.ok()) << repaired.error().message;
  EXPECT_EQ(repaired->at("repairs").size(), 64u);
  EXPECT_EQ(repaired->at("needs_person"), Json::array());
  EXPECT_EQ(repaired->at("ok"), false);
  EXPECT_EQ(repaired->at("changed"), true);
}

// The passes are priced by the text they go over (about four times a pass,
// 8 MiB in all): a long text missing many `;` gets the passes its size
// affords, and a person entry where they stopped, before any more is done.
TEST(Repair, PassesArePricedByTheTextTheyGoOver) {
  const auto missing_every_other = [](std::size_t bytes) {
    std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\n";
    for (int k = 0; text.size() < bytes; ++k) text += k % 2 == 0 ? "x q[0]\n" : "x q[0];\n";
    return text;
  };
  const struct {
    std::size_t bytes;
    std::size_t repairs;
  } cases[] = {{300000, 6}, {3000000, 0}};
  for (const auto& c : cases) {
    const std::string text = missing_every_other(c.bytes);
    const auto repaired = repair(text, true);
    ASSERT_TRUE(repaired.ok()) << repaired.error().message;
    EXPECT_EQ(repaired->at("repairs").size(), c.repairs) << c.bytes;
    // Where the passes stopped: the next `;` missing, one line further on at each pass.
    const std::size_t line = 4 + 2 * c.repairs;
    const std::size_t now = text.size() + c.repairs;
    EXPECT_EQ(repaired->at("needs_person"),
              Json::array({{{"code", "Q004"},
                            {"line", line + 1},
                            {"message", "line " + std::to_string(line + 1) + ": expected `;` [Q004]"},
                            {"advice", "the repair stopped after " + std::to_string(c.repairs) +
                                           " passes: each goes over the whole text (" + std::to_string(now) +
                                           " bytes) about 4 times, and the passes go over at most 8388608 bytes "
                                           "in all; repair the result again to go on, or mend it by hand"}}}))
        << c.bytes;
  }
}

TEST(Repair, AProposalIsHeldToTheFlaggedLines) {
  const std::string nothing_flagged =
      "nothing is flagged: the program reads and no diagnostic names a line, so no line may change; nothing was "
      "changed [J021]";
  for (const std::string& proposed : {kReads, std::string("OPENQASM 3.0;\nqubit q;\n")}) {
    const auto refused = repair(kReads, Json{{"proposed", proposed}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, nothing_flagged);
  }
  // The refused text itself, proposed back, changes nothing; with rules
  // false no rule runs after it.
  const auto same = repair(kMissing, Json{{"proposed", kMissing}, {"rules", false}});
  ASSERT_TRUE(same.ok()) << same.error().message;
  EXPECT_EQ(same->at("repairs").dump(),
            R"([{"code":"Q004","rule":"the proposal, held to the flagged lines","by":"proposal","flagged":[5,6],)"
            R"("edits":[]}])");
  EXPECT_EQ(same->at("changed"), false);
  EXPECT_EQ(same->at("ok"), false);
  // A proposal that mends the flagged line is taken, and the passes then
  // find nothing left to do.
  const auto mended = repair(kMissing, Json{{"proposed", kReads}});
  ASSERT_TRUE(mended.ok()) << mended.error().message;
  EXPECT_EQ(mended->at("qasm"), kReads);
  EXPECT_EQ(mended->at("repairs").size(), 1u);
  EXPECT_EQ(mended->at("ok"), true);
  // One that also changes another line is refused whole.
  const std::string far = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[1] c;\nh q[0];\nc = measure q;\n";
  const auto refused = repair(kMissing, Json{{"proposed", far}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "the proposal changes line 3 (or adds a line there), which no diagnostic flags; only line 5, 6 may change, "
            "and a line may be added beside it; nothing was changed [J021]");
}

TEST(Repair, AnglesAreRoundedOnlyWhenAsked) {
  const std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[1] q;\nrz(0.1) q[0];\n";
  EXPECT_EQ(repair(text, true)->at("repairs"), Json::array());
  const auto rounded = repair(text, Json{{"dyadic_bits", 8}});
  ASSERT_TRUE(rounded.ok());
  ASSERT_EQ(rounded->at("repairs").size(), 1u);
  EXPECT_EQ(rounded->at("repairs")[0].at("code"), "Q500");
  EXPECT_EQ(keys_of(rounded->at("repairs")[0]),
            (std::vector<std::string>{"code", "rule", "by", "flagged", "edits", "note"}));
  // Asked for without bits: the person chooses them.
  const auto asked = repair(text, Json{{"diagnostics", {"Q500"}}});
  ASSERT_TRUE(asked.ok());
  ASSERT_EQ(asked->at("needs_person").size(), 1u);
  EXPECT_EQ(asked->at("needs_person")[0].at("code"), "Q500");
  EXPECT_EQ(asked->at("needs_person")[0].at("line"), nullptr);
  EXPECT_EQ(asked->at("needs_person")[0].at("message"), "an angle the bit-exact method refuses");
}

}  // namespace
}  // namespace kiv_zuverur::engine::repair
