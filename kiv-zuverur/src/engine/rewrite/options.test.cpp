/*
 * Checks the listing from outside, through the JSON it returns for small programs, and through its
 * end when a stop flag is set. Most programs are a shared two-line head with a short body, and the
 * tests compare the ids, the edited texts or the whole dumped answer. Tables of cases cover what
 * each rule writes and which steps must be left out. The last test runs a long listing beside a
 * second thread that stops it.
 */
#include "engine/rewrite/options.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

using json::Json;

constexpr const char* kOptionsHead = "OPENQASM 3.0;\nqubit[2] q;\n";

// The ids of the listing, in order.
std::vector<std::string> option_ids(const Json& answer) {
  std::vector<std::string> ids;
  for (const Json& row : answer.at("options")) ids.push_back(row.at("id").get<std::string>());
  return ids;
}

// Points into `answer`, which must outlive the result; null when no row has the id.
const Json* option_row(const Json& answer, const std::string& id) {
  for (const Json& row : answer.at("options")) {
    if (row.at("id") == id) return &row;
  }
  return nullptr;
}

TEST(RewriteOptions, ACancelOfTwoLinesListsThemAndTheTextWithoutThem) {
  const std::string source = std::string(kOptionsHead) + "h q[0];\nh q[0];\n";
  const Json answer = options(source);
  // Comparing the dump fixes the order of the keys as well as their values.
  EXPECT_EQ(answer.dump(),
            R"({"ok":true,"options":[{"id":"cancel:3,4","rule":"cancel","why":"h q[0] and h q[0] cancel",)"
            R"("gates":[0,1],"lines":[3,4],"result":"OPENQASM 3.0;\nqubit[2] q;\n"}]})");
}

TEST(RewriteOptions, EachRuleIsWrittenIntoTheLinesItCameFrom) {
  // `body` and `result` leave out the head, which is put back on both sides. Only the row named by
  // `id` is looked at, so a case may offer other rewrites as well.
  const struct {
    const char* name;
    std::string body;
    std::string id;
    std::string result;
  } cases[] = {
      {"a rotation merge sums the angles as written, a minus kept", "rz(pi/4) q[0];\nrz(-pi/8) q[0];\n", "merge:3,4",
       "rz(pi/4 - pi/8) q[0];\n"},
      {"a rotation merge keeps the second line's indentation, name and operands",
       "rx(0.1) q[1];\n  rx( 0.2 ) q[1]; // two\n", "merge:3,4", "  rx(0.1 +  0.2 ) q[1];\n"},
      {"phase gates of two kinds make a p of their angles", "s q[0];\nt q[0];\n", "merge:3,4",
       "p(pi/2 + pi/4) q[0];\n"},
      {"a phase angle given as text", "p(0.3) q[0];\nsdg q[0];\n", "merge:3,4", "p(0.3 - pi/2) q[0];\n"},
      {"a merge into a gate without parameters", "t q[0];\nt q[0];\n", "merge:3,4", "s q[0];\n"},
      {"a drop removes the line", "h q[1];\nrz(2*pi) q[0];\n", "drop:4", "h q[1];\n"},
      {"a conjugation writes the middle line", "h q[0];\n x q[0];\nh q[0];\n", "conjugate:3,4,5", " z q[0];\n"},
      {"a conjugated angle kept as written", "h q[0];\nrx(0.25) q[0];\nh q[0];\n", "conjugate:3,4,5",
       "rz(0.25) q[0];\n"},
      {"a conjugated ry negates its text", "h q[0];\nry(0.25) q[0];\nh q[0];\n", "conjugate:3,4,5",
       "ry(-(0.25)) q[0];\n"},
      {"a conjugated t writes its angle in number form", "h q[0];\nt q[0];\nh q[0];\n", "conjugate:3,4,5",
       "rx(0.7853981633974483) q[0];\n"},
      {"a cz keeps its operands when the target stays", "h q[1];\ncz q[0], q[1];\nh q[1];\n", "conjugate:3,4,5",
       "cx q[0], q[1];\n"},
      {"a cz reverses its operands when the target moves", "h q[0];\ncz q[0],q[1];\nh q[0];\n", "conjugate:3,4,5",
       "cx q[1], q[0];\n"},
      {"a move exchanges whole lines, comments too", "rz(0.1) q[0]; // first\ncz q[0], q[1];\n", "move:3,4",
       "cz q[0], q[1];\nrz(0.1) q[0]; // first\n"},
      {"a gate carried past another", "t q[0];\ncx q[0], q[1];\ntdg q[0];\n", "through:3,5", "cx q[0], q[1];\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json answer = options(std::string(kOptionsHead) + c.body);
    ASSERT_EQ(answer.at("ok"), true) << answer.dump();
    const Json* row = option_row(answer, c.id);
    // Has to stop the test, since the next lines dereference `row`. It ends the whole loop, so the
    // cases after a failing one do not run.
    ASSERT_NE(row, nullptr) << answer.dump();
    EXPECT_EQ(row->at("result"), std::string(kOptionsHead) + c.result);
    // The rule is the id up to its colon: "merge:3,4" gives "merge".
    EXPECT_EQ(row->at("rule"), c.id.substr(0, c.id.find(':')));
  }
}

TEST(RewriteOptions, StepsThatCannotBeWrittenOrReadBackAreLeftOut) {
  // `ids` is the complete listing, so an unexpected extra row fails a case just as a missing one
  // does. In the shift case the angles are 1 << 1 = 2 and 2, which sum to 4, while the joined text
  // 1 << 1 + 2 would read as 1 << 3 = 8.
  const struct {
    const char* name;
    std::string body;
    std::vector<std::string> ids;
  } cases[] = {
      {"two gates on one line", "h q[0]; h q[0];\n", {}},
      {"an inverse modifier has no statement", "inv @ s q[0];\ns q[0];\n", {}},
      {"a user gate has no statement", "gate g a { x a; }\ng q[0];\nx q[0];\n", {}},
      // A drop needs no statement, so a modified gate can still be dropped.
      {"a modified gate dropped", "inv @ rz(2*pi) q[0];\n", {"drop:3"}},
      // Dropping the line would drop the x written beside it.
      {"a drop of a line with another gate", "rz(2*pi) q[0]; x q[0];\n", {}},
      // The shift binds less tightly than the sum written after it.
      {"a joined angle that reads as another", "rz(1 << 1) q[0];\nrz(2) q[0];\n", {}},
      {"nothing to rewrite", "h q[0];\ncx q[0], q[1];\n", {}},
      {"no gates", "", {}},
  };
  for (const auto& c : cases) {
    const Json answer = options(std::string(kOptionsHead) + c.body);
    ASSERT_EQ(answer.at("ok"), true) << c.name << ": " << answer.dump();
    EXPECT_EQ(option_ids(answer), c.ids) << c.name << ": " << answer.dump();
    // These programs are ones the rewrites take, so an empty listing must come without the note
    // that a generator or a midway measurement gets.
    EXPECT_FALSE(answer.contains("note")) << c.name;
  }
}

TEST(RewriteOptions, RowsComeInTheOrderOfThePositionTheirStepWasFoundAt) {
  const Json answer = options(std::string(kOptionsHead) + "h q[1];\nh q[1];\nh q[1];\nh q[1];\n");
  EXPECT_EQ(option_ids(answer),
            (std::vector<std::string>{"cancel:3,4", "through:3,5", "cancel:4,5", "through:4,6", "cancel:5,6"}));
  const Json* through = option_row(answer, "through:3,5");
  ASSERT_NE(through, nullptr);
  EXPECT_EQ(through->at("gates"), Json::array({0, 2}));
  EXPECT_EQ(through->at("lines"), Json::array({3, 5}));
  EXPECT_EQ(through->at("result"), std::string(kOptionsHead) + "h q[1];\nh q[1];\n");
}

TEST(RewriteOptions, ProgramsTheRewritesDoNotTakeAreAnsweredByTheirShape) {
  EXPECT_EQ(options("OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nh q[0];\nh q[0];\n").dump(),
            R"({"ok":true,"options":[],"note":"a generator: its gates are written by its loops, so a rewrite )"
            R"(applies to the circuit it writes out; write one out to rewrite it"})");
  // The reset comes after x has acted on the same qubit, so it falls in the middle of the circuit.
  // The two h gates after it would cancel, but the note is given and no row is.
  EXPECT_EQ(options("OPENQASM 3.0;\nqubit[1] q;\nx q[0];\nreset q[0];\nh q[0];\nh q[0];\n").dump(),
            R"({"ok":true,"options":[],"note":"this program measures in the middle or acts on what it measured; the )"
            R"(rewrites keep a unitary, so they take programs whose measurements all come at the end"})");
  // The inputs are looked for before the text is read: one that declares an
  // input is a generator even when the rest does not read.
  EXPECT_EQ(options("OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nfoo q[0];\n"),
            options("OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nh q[0];\nh q[0];\n"));
  // A reset before any gate reaches its qubit leaves the reader no step
  // list, so the program is listed like any other and the reset line stays.
  EXPECT_EQ(options("OPENQASM 3.0;\nqubit[1] q;\nreset q[0];\nh q[0];\nh q[0];\n").dump(),
            R"({"ok":true,"options":[{"id":"cancel:4,5","rule":"cancel","why":"h q[0] and h q[0] cancel",)"
            R"("gates":[0,1],"lines":[4,5],"result":"OPENQASM 3.0;\nqubit[1] q;\nreset q[0];\n"}]})");
  const std::string unread = "OPENQASM 3.0;\nqubit[1] q;\nfoo q[0];\n";
  const Json answer = options(unread);
  // Exactly "ok" and "unread": neither an empty "options" nor a note may come along.
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer.at("ok"), false);
  // Taken from the reader itself, so the reader's wording can change without touching this test.
  EXPECT_EQ(answer.at("unread"), qasm::parse(unread).error().message);
}

// A listing of thousands of rewrites, each checked against the whole text,
// ends with "cancelled" once another thread sets its stop flag.
TEST(RewriteOptionsWithin, EndsCancelledWhenAnotherThreadSetsTheStop) {
  std::string text = "OPENQASM 3.0;\nqubit[12] q;\n";
  // Even k writes a rotation and odd k a cx, so k = 2 gives rz on q[1] and k = 3 gives cx q[1],
  // q[2]. The cx operands are neighbours and reach at most q[11], the last of the 12 qubits.
  for (int k = 0; k < 4000; ++k) {
    text += k % 2 == 0 ? "rz(" + std::to_string(0.1 + 0.001 * k) + ") q[" + std::to_string(k / 2 % 12) + "];\n"
                       : "cx q[" + std::to_string(k / 2 % 11) + "], q[" + std::to_string(k / 2 % 11 + 1) + "];\n";
  }
  // Declared before the limits and the thread, because both refer to it until the join.
  std::atomic<bool> stop{false};
  Limits limits;
  limits.stop = &stop;
  std::thread canceller([&] {
    // Lets the listing get under way first. The test relies on the listing taking longer than
    // this: one that finished sooner would succeed and fail the assertion below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
  });
  const auto listing = options_within(text, limits, "options");
  // Joined before any assertion: a failed ASSERT returns at once, and destroying a thread that is
  // still joinable ends the process.
  canceller.join();
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.error().message, "cancelled");
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
