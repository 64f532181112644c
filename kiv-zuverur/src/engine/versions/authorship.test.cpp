/*
 * Checks how the lines and gates of a history are credited to hands, by recording small histories
 * and comparing the answers of blame, cells, gate_hands, authorship and attest with exact values.
 * `recorded` turns a list of steps into a history in which step k becomes version vk, so a step
 * names its parent by the place of an earlier step. `blamed` then flattens one version's blame
 * into JSON text that a test can spell out. Blame works on the text alone, while the gate counts
 * need a program that reads.
 */
#include "engine/versions/authorship.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/versions/versions.test.hpp"
#include "engine/versions/record.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::versions {
namespace {

using nlohmann::ordered_json;
using testing::by;
using testing::key;

// Two lines without a gate, so the first line a test appends has index 2 in the version's cells.
const std::string kHeader = "OPENQASM 3.0;\nqubit[2] q;\n";

// A history recorded from (parent, hand, text) steps: a step with no parent
// starts it; every other is an edit.
struct Step {
  // The first step starts the history because of its place in the list; its parent is not looked
  // at.
  std::string parent;
  By by;
  std::string text;
};

History recorded(const std::vector<Step>& steps) {
  History history = History::start(steps.at(0).text, steps[0].by, std::nullopt, 0, key()).value();
  for (std::size_t k = 1; k < steps.size(); ++k) {
    // The step number doubles as the version's time and labels a failure. EXPECT_TRUE lets the
    // loop go on after a refused commit; the fatal ASSERT_TRUE cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(history.commit(steps[k].parent, steps[k].text, steps[k].by, std::nullopt, k, key()).ok()) << k;
  }
  return history;
}

// Gives one object per line, with one more for the empty piece after a final newline: "a\n" has
// two entries.
std::string blamed(const History& history, std::string_view id) {
  const std::vector<Line> lines = history.blame(id).value();
  ordered_json out = ordered_json::array();
  for (const Line& line : lines) out.push_back(line.to_json());
  return out.dump();
}

TEST(VersionsAuthorship, EachLineTakesTheHandThatLastWroteIt) {
  const By assistant = by(Kind::assistant, "m1");
  const History history = recorded({
      {"", assistant, kHeader + "h q[0];\ncx q[0], q[1];\n"},
      // h and q kept, one word of three changed on each side: reworked.
      {"v0", by(Kind::person), kHeader + "h q[1];\ncx q[0], q[1];\n"},
      {"v1", assistant, kHeader + "h q[1];\nx q[1];\n"},
      // No word in common: the person's own line.
      {"v2", by(Kind::person), kHeader + "h q[1];\n// note\n"},
      // However close, an assistant's rework is the assistant's.
      {"v3", assistant, kHeader + "h q[1];\n// note here\n"},
  });
  const std::string a0 = R"({"version":"v0","hand":"assistant"})";
  EXPECT_EQ(blamed(history, "v0"), "[" + a0 + "," + a0 + "," + a0 + "," + a0 + "," + a0 + "]");
  // The line stays h q[1]; from v1 on, so later versions carry this cell unchanged, with both of
  // its ids.
  const std::string reworked = R"({"version":"v1","hand":"assistant_then_person","from":"v0"})";
  EXPECT_EQ(blamed(history, "v1"), "[" + a0 + "," + a0 + "," + reworked + "," + a0 + "," + a0 + "]");
  // The note takes the place of x q[1];, which the assistant wrote in v2, yet it has no "from":
  // only a rework keeps the earlier version.
  EXPECT_EQ(blamed(history, "v3"),
            "[" + a0 + "," + a0 + "," + reworked + R"(,{"version":"v3","hand":"person"},)" + a0 + "]");
  EXPECT_EQ(blamed(history, "v4"),
            "[" + a0 + "," + a0 + "," + reworked + R"(,{"version":"v4","hand":"assistant"},)" + a0 + "]");
  EXPECT_EQ(history.gate_hands("v2", {}).value(), (std::vector<Hand>{Hand::assistant_then_person, Hand::assistant}));
  // Four lines are counted although blame lists five, because the piece after the last newline is
  // blank.
  EXPECT_EQ(history.authorship("v0", {})->to_json().dump(),
            R"({"gates":{"assistant":2},"lines":{"assistant":4},"of":{"gates":2,"lines":4},)"
            R"("contributors":[{"kind":"assistant","name":"m1","hand":"assistant","gates":2,"lines":4}]})");
}

TEST(VersionsAuthorship, AnEditRestoringAnEarlierTextTakesOverItsCells) {
  const std::string reworked_text = kHeader + "h q[1];\n";
  const History history = recorded({
      {"", by(Kind::assistant), kHeader + "h q[0];\n"},
      {"v0", by(Kind::person), reworked_text},
      {"v1", by(Kind::assistant), kHeader + "h q[0], q[1];\n"},
      {"v2", by(Kind::person), reworked_text},
  });
  // In v2 the line was the assistant's h q[0], q[1];, so against v2 alone the restored h q[1];
  // would count as written in v3. As the whole text equals v1's, the cell expected is v1's: the
  // mixed hand, from v0.
  EXPECT_EQ(blamed(history, "v3"), blamed(history, "v1"));
  EXPECT_EQ(history.cells(3)->at(3), history.cells(3)->at(1));
}

TEST(VersionsAuthorship, AMergeTakesALineOfBothParentsFromTheFirst) {
  History history = recorded({
      {"", by(Kind::person), "a\n"},
      {"v0", by(Kind::assistant), "a\nb\n"},
      {"v0", by(Kind::agent, "bot"), "a\nb\nd\n"},
  });
  // Both parents hold a line b, one from the assistant in v1 and one from the agent in v2. With v2
  // named first, b goes to v2; swapping the two ids would credit v1. Only e is new in the merge.
  ASSERT_TRUE(history.merge("v2", "v1", "a\nb\nd\ne\n", by(Kind::person), std::nullopt, 9, key()).ok());
  EXPECT_EQ(blamed(history, "v3"), R"([{"version":"v0","hand":"person"},{"version":"v2","hand":"agent"},)"
                                   R"({"version":"v2","hand":"agent"},{"version":"v3","hand":"person"},)"
                                   R"({"version":"v0","hand":"person"}])");
}

TEST(VersionsAuthorship, SharesCountGatesAndWrittenLinesByContributor) {
  // Four counted lines without a gate. They give the origin the most lines, yet it comes last
  // among the contributors, since gates are compared before lines.
  const std::string header = "OPENQASM 3.0;\ninput int a;\ninput int b;\nqubit[2] q;\n";
  const History history = recorded({
      {"", by(Kind::origin, "file.qasm"), header},
      {"v0", by(Kind::assistant, "m1"), header + "h q[0];\n"},
      // Blank lines and comments have cells but are not counted.
      {"v1", by(Kind::person), header + "h q[0];\nx q[1];\n\n// mine\n"},
  });
  // Equal in gates and lines, the person comes before the assistant.
  const std::string shares =
      R"("gates":{"person":1,"assistant":1},"lines":{"person":1,"assistant":1,"origin":4},"of":{"gates":2,"lines":6},)"
      R"("contributors":[{"kind":"person","hand":"person","gates":1,"lines":1},)"
      R"({"kind":"assistant","name":"m1","hand":"assistant","gates":1,"lines":1},)"
      R"({"kind":"origin","name":"file.qasm","hand":"origin","gates":0,"lines":4}])";
  // Written with b first, but Inputs is a map ordered by name, so the attestation lists a before
  // b.
  const Inputs inputs = {{"b", 2}, {"a", -1}};
  EXPECT_EQ(history.authorship("v2", inputs)->to_json().dump(), "{" + shares + "}");
  EXPECT_EQ(history.attest("v2", inputs)->dump(), R"({"head":")" + history.versions[2].digest +
                                                      R"(","version":"v2","versions":3,)" + shares +
                                                      R"(,"inputs":{"a":-1,"b":2}})");
}

TEST(VersionsAuthorship, AProgramThatDoesNotReadStillHasItsBlame) {
  const std::string text = kHeader + "nosuchgate q[0];\n";
  const History history = recorded({{"", by(Kind::person), text}});
  // The expected reason is taken from the reader itself, so the test fixes the version prefix and
  // not the reader's wording.
  const std::string reason = "v0: " + qasm::parse_lines_with(text, {}).error().message;
  EXPECT_EQ(history.authorship("v0", {}).error().message, reason);
  EXPECT_EQ(history.gate_hands("v0", {}).error().message, reason);
  EXPECT_EQ(history.attest("v0", {}).error().message, reason);
  EXPECT_TRUE(history.blame("v0").ok());
  EXPECT_EQ(history.blame("v5").error().message, "v5: no such version");
}

TEST(VersionsAuthorship, AParentThatIsNotEarlierStopsTheAttribution) {
  History history = recorded({{"", by(Kind::person), "a\n"}, {"v0", by(Kind::person), "b\n"}});
  // Makes v1 its own parent by changing the record directly, a state that recording an edit does
  // not produce.
  history.versions[1].parents = {"v1"};
  EXPECT_EQ(history.blame("v1").error().message, "v1: a parent is not an earlier version");
  // Only versions up to the one asked for are walked, so the fault in v1 does not touch v0.
  EXPECT_TRUE(history.blame("v0").ok());
}

}  // namespace
}  // namespace kiv_zuverur::engine::versions
