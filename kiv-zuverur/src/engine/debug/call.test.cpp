#include "engine/debug/call.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/debug/debugger.hpp"
#include "engine/members.test.hpp"

namespace kiv_zuverur::engine::debug {
namespace {

constexpr const char* kGiveOutcomes =
    "give \"outcomes\" as a list of 0 and 1, one for each measurement in the order the path meets them [J003]";

Json step_args(const std::string& body, const char* more = "{}") {
  Json args = Json::parse(more);
  args["qasm"] = "OPENQASM 3.0;\n" + body;
  return args;
}

// The step answer, or the failure's message as a JSON string.
Json stepped(const std::string& body, const char* more = "{}") {
  auto answer = call("step", step_args(body, more));
  return answer.ok() ? std::move(answer).value() : Json(answer.error().message);
}

// Every member a debugger request's tables admit, at every depth, is read by
// each call: given a value of a kind no reader takes, it is refused or said
// in the answer's notes, never run as its default with no word.
TEST(DebugCall, EveryMemberTheTablesAdmitIsReadBySomeReader) {
  for (const char* name : {"step", "branches"}) {
    SCOPED_TRACE(name);
    const members::testing::Run called = [&](const Json& args) -> Result<Json> {
      KIV_TRY(Json answer, call(name, args));
      return answer.value("notes", Json::array());
    };
    const Json args = step_args("qubit[2] q; h q[0];", R"({"probe": {"top": 2}})");
    members::testing::expect_every_member_read(args, "", called);
    members::testing::expect_every_member_read(args, "probe", called);
  }
  // The page asks both calls with one probe: the tree says it reads none.
  const Json probed = step_args("qubit[2] q; h q[0];", R"({"probe": {"top": 2}, "method": 2})");
  EXPECT_EQ(call("branches", probed)->value("notes", Json::array()),
            Json({"probe: only a step reads it; passed over", "method 2 is not a method's name: auto used"}));
  EXPECT_EQ(call("step", probed)->value("notes", Json::array()), Json({"method 2 is not a method's name: auto used"}));
}

// A member neither call reads, at any depth, once stepped as its default.
TEST(DebugCall, AMisspeltMemberIsRefusedByItsPath) {
  const std::string body = "qubit[2] q; h q[0];";
  EXPECT_EQ(stepped(body, R"({"methd":"exact"})"),
            Json("`methd` is no member of a debugger request; its members are qasm, inputs, noise, method, outcomes, "
                 "probe, length, outline, to, line [J003]"));
  EXPECT_EQ(stepped(body, R"({"probe":{"qubit":[0]}})"),
            Json("`probe.qubit` is no member of a probe; its members are top, qubits, cut [J003]"));
  const auto branched = call("branches", step_args(body, R"({"probe":{"top":2},"lenght":true})"));
  ASSERT_FALSE(branched.ok());
  EXPECT_TRUE(branched.error().message.starts_with("`lenght` is no member of a debugger request"));
}

TEST(DebugCall, ReadsTheOutcomes) {
  struct Case {
    const char* outcomes;
    std::vector<std::uint8_t> read;  // empty with `refused`
    bool refused;
  };
  const Case cases[] = {
      {R"("0 1, 1")", {0, 1, 1}, false}, {"[true, 0]", {1, 0}, false}, {"[false, 1]", {0, 1}, false},
      // A whole number however written is that number: 1.0 is the outcome 1.
      {"null", {}, false},               {"[1.0]", {1}, false},        {"[2]", {}, true},
      {"[0.5]", {}, true},
      {R"("2")", {}, true},              {"1", {}, true},              {"{}", {}, true},
  };
  for (const Case& c : cases) {
    Json args = Json::object();
    args["outcomes"] = Json::parse(c.outcomes);
    auto read = read_outcome_member(args);
    if (c.refused) {
      ASSERT_FALSE(read.ok()) << c.outcomes;
      EXPECT_EQ(read.error().message, kGiveOutcomes) << c.outcomes;
    } else {
      ASSERT_TRUE(read.ok()) << c.outcomes;
      EXPECT_EQ(*read, c.read) << c.outcomes;
    }
  }
  EXPECT_TRUE(read_outcome_member(Json::object())->empty());
}

TEST(DebugCall, ReadsTheProbe) {
  const std::pair<const char*, std::uint32_t> tops[] = {
      {R"({"probe": {"top": 0}})", 1},  {R"({"probe": {"top": 100000}})", 65536}, {R"({"probe": {"top": -3}})", 64},
      {R"({"probe": {"top": 2.5}})", 64}, {R"({"probe": {"top": 7}})", 7},         {R"({"probe": [{"top": 7}]})", 64},
  };
  for (const auto& [args, top] : tops) EXPECT_EQ(read_probe(Json::parse(args))->top, top) << args;

  const Probe listed = *read_probe(Json::parse(R"({"probe": {"qubits": [], "cut": [2, 0]}})"));
  EXPECT_EQ(listed.qubits, std::vector<std::uint32_t>{});
  EXPECT_EQ(listed.cut, (std::vector<std::uint32_t>{2, 0}));
  EXPECT_FALSE(read_probe(Json::parse(R"({"probe": {"qubits": null}})"))->qubits.has_value());
  // A qubit number however written: 1.0 is qubit 1.
  EXPECT_EQ(read_probe(Json::parse(R"({"probe": {"cut": [1.0, 2e0]}})"))->cut, (std::vector<std::uint32_t>{1, 2}));

  const std::pair<const char*, const char*> refused[] = {
      {R"({"probe": {"qubits": [-1], "cut": 5}})", "probe.qubits: a list of qubit numbers"},
      {R"({"probe": {"cut": [4294967296]}})", "probe.cut: a list of qubit numbers"},
      {R"({"probe": {"cut": [1.5]}})", "probe.cut: a list of qubit numbers"},
      {R"({"probe": {"qubits": 3}})", "probe.qubits: a list of qubit numbers"},
  };
  for (const auto& [args, message] : refused) EXPECT_EQ(read_probe(Json::parse(args)).error().message, message) << args;

  const Probe inside = *read_probe(Json::parse(R"({"probe": {"length": true, "outline": true}})"));
  EXPECT_FALSE(inside.length);
  EXPECT_FALSE(inside.outline);
  const Probe top_level = *read_probe(Json::parse(R"({"length": true, "outline": 1})"));
  EXPECT_TRUE(top_level.length);
  EXPECT_FALSE(top_level.outline);

  // What runs as something else than asked is said.
  const std::pair<const char*, std::vector<std::string>> noted[] = {
      {R"({"probe": {"top": 0}})", {"probe.top 0 is below 1: 1 used"}},
      {R"({"probe": {"top": 100000}})", {"probe.top 100000 is above 65536: 65536 used"}},
      {R"({"probe": {"top": 2.5}})", {"probe.top 2.5 is not a whole number: 64 used"}},
      {R"({"probe": [{"top": 7}]})", {"probe [{\"top\":7}] is not an object: every default used"}},
      {R"({"length": true, "outline": 1})", {"outline 1 is not true or false: false used"}},
      {R"({"probe": {"top": 7, "qubits": null}, "length": false})", {}},
  };
  for (const auto& [args, notes] : noted) EXPECT_EQ(read_probe(Json::parse(args))->notes, notes) << args;
}

TEST(DebugCall, CallsAreNamedExactly) {
  const Json args = step_args("qubit q;\nh q;\n");
  EXPECT_EQ(call("Step", args).error().message, "no debugger call Step; the calls are step and branches");
  EXPECT_EQ(call("", args).error().message, "no debugger call ; the calls are step and branches");
  EXPECT_TRUE(call("branches", args)->contains("weights"));
  EXPECT_TRUE(call("step", args)->at("ok"));
  // The step answer says what its probe ran as instead; without any, no notes.
  EXPECT_FALSE(call("step", args)->contains("notes"));
  EXPECT_EQ(stepped("qubit q;\nh q;\n", R"({"probe": {"top": 0}})")["notes"],
            Json::array({"probe.top 0 is below 1: 1 used"}));
}

// Five steps, one a line from line 4; lines 2 and 3 declare.
constexpr const char* kFive = "qubit q;\nbit c;\nh q;\nx q;\nh q;\nx q;\nc = measure q;\n";

TEST(DebugCall, MovesToAPositionTheEndOrALine) {
  struct Case {
    const char* more;
    const char* message;  // null when the call answers
    std::size_t position;
  };
  const Case cases[] = {
      {R"({"to": 0})", nullptr, 0},
      {R"({"to": 3})", nullptr, 3},
      {R"({"to": "end"})", nullptr, 5},
      {R"({"to": 9})", "this path ends at position 5, before 9", 0},
      {R"({"to": null})", "\"to\" is a position (a number of steps) or \"end\" [J003]", 0},
      {R"({"to": "start"})", "\"to\" is a position (a number of steps) or \"end\" [J003]", 0},
      {R"({"to": 2.5})", "\"to\" is a position (a number of steps) or \"end\" [J003]", 0},
      {R"({"to": null, "line": 4})", "give \"to\" (a position) or \"line\", not both [J003]", 0},
      {R"({"line": 2})", "no step of the program is on line 2", 0},
      {R"({"line": -1})", "\"line\" is a line number [J003]", 0},
      {R"({"line": [4]})", "\"line\" is a line number [J003]", 0},
      {R"({"line": 4})", nullptr, 0},
      {R"({"line": 6})", nullptr, 2},
      {R"({"line": 8})", nullptr, 4},
      {R"({"line": 6, "to": 1})", "give \"to\" (a position) or \"line\", not both [J003]", 0},
      // Every spelling of a whole number; past 2^53 − 1 refused where it stands.
      {R"({"line": 6.0})", nullptr, 2},
      {R"({"to": 3e0})", nullptr, 3},
      {R"({"line": 9007199254740993.0})",
       "`line`: a number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it "
       "alike and the receipt binds it; it reads as 9007199254740992 [J005]",
       0},
      {R"({"to": 1e19})",
       "`to`: a number here must be within ±9007199254740991 (2^53 − 1), so that every JSON reader reads it "
       "alike and the receipt binds it; it reads as 1e19 [J005]",
       0},
  };
  for (const Case& c : cases) {
    const Json answer = stepped(kFive, c.more);
    if (c.message != nullptr) {
      EXPECT_EQ(answer, c.message) << c.more;
    } else {
      ASSERT_TRUE(answer.is_object()) << c.more << ": " << answer;
      EXPECT_EQ(answer["position"], c.position) << c.more;
    }
  }
  // A line whose step this path never reaches.
  EXPECT_EQ(stepped("qubit q;\nbit c;\nc = measure q;\nif (c == 1) { x q; }\n", R"({"line": 5})"),
            "this path ends before it reaches line 5");
}

// A program without steps of its own walks as many steps as it has: a walk
// that would pass the path's limit is refused once the program is read,
// before its per-operation data is built. These 17 qubits are past what the
// debugger prepares, so a refusal for length shows the walk priced first.
TEST(DebugCall, AWalkPastThePathsLimitIsRefusedOnReading) {
  const std::string wide = "qubit[17] q;\nfor int i in [0:200000] {\nx q[0];\n}\nh q[1];\n";
  const std::string too_long = "the path is longer than the 200000 steps the debugger takes";
  const std::string too_wide =
      "17 qubits: the debugger steps at most 16 (2^16 amplitudes at every step); run it, or debug a smaller instance";
  const struct {
    const char* more;
    const std::string& message;
  } cases[] = {
      {R"({"to": "end"})", too_long},
      {R"({"to": 200001})", too_long},
      {R"({"length": true})", too_long},
      {R"({"line": 6})", too_long},
      {R"({"to": 200000})", too_wide},
      {R"({"line": 4})", too_wide},
      {R"({"to": null, "line": 6})", too_wide},
      {"{}", too_wide},
  };
  for (const auto& c : cases) EXPECT_EQ(stepped(wide, c.more), c.message) << c.more;
}

// A set stop flag ends a walk at its next step, and the outcome tree too.
TEST(DebugCall, AStopFlagEndsTheWalks) {
  const std::atomic<bool> stop{true};
  const std::string body = "qubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\ncx q[0], q[1];\nc[1] = measure q[1];\n";
  const auto walked = call("step", step_args(body, R"({"to": "end"})"), &stop);
  ASSERT_FALSE(walked.ok());
  EXPECT_EQ(walked.error().message, "the debugger was stopped before it got there");
  // Staying at the start takes no step.
  EXPECT_TRUE(call("step", step_args(body), &stop).ok());
  const auto tree = call("branches", step_args(body), &stop);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error().message, "the debugger was stopped before it got there");
}

TEST(DebugCall, StartsPastLeadingBranchesAndFollowsTheOutcomesAsked) {
  // The reader decides a test of a bit no measurement has written yet, so a
  // leading branch is built by hand: `if (c == 1) x q;` before h and a measurement.
  Prepared leading;
  leading.method = Method::statevector;
  leading.program.qubit_count = 1;
  leading.program.bit_count = 1;
  leading.program.ops = {qasm::Op{qasm::Kind::X, {0}, {}}, qasm::Op{qasm::Kind::H, {0}, {}}};
  for (const qasm::Op& op : leading.program.ops) leading.matrices.push_back(op.matrix().value());
  leading.steps = {qasm::instr::Branch{{0}, 1, 1, 2}, qasm::instr::Gate{0}, qasm::instr::Gate{1},
                   qasm::instr::Measure{0, 0}};
  leading.step_lines.assign(4, std::nullopt);
  leading.final_flags = {false, false, false, true};
  auto started = Debugger::start(std::move(leading), {});
  ASSERT_TRUE(started.ok()) << started.error().message;
  const Json skipped = *started->probe(Probe{});
  EXPECT_EQ(skipped["position"], 0);
  EXPECT_EQ(skipped["next"]["step"], 2);
  EXPECT_EQ(skipped["next"]["label"], "h q0");

  const std::string bell = "qubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n";
  const Json end = stepped(bell, R"({"to": "end", "outcomes": "1"})");
  EXPECT_TRUE(end["at_end"]);
  ASSERT_EQ(end["decisions"].size(), 2u);
  EXPECT_EQ(end["decisions"][0]["by"], "recorded");
  EXPECT_EQ(end["decisions"][1]["by"], "certain");
  EXPECT_EQ(end["classical"], "11");

  EXPECT_EQ(stepped(bell, R"({"outcomes": [2], "probe": {"qubits": [-1]}})"), kGiveOutcomes);
  EXPECT_EQ(stepped(bell, R"({"probe": {"qubits": [5]}, "to": 9})"), "this path ends at position 4, before 9");
  EXPECT_EQ(stepped(bell, R"({"probe": {"qubits": [5]}})"),
            "probe.qubits: from 1 to 6 of the program's 2 qubits, each once");
}

// The answer of a call, or its refusal.
std::string shown(const Result<Json>& answer) { return answer.ok() ? answer->dump() : answer.error().message; }

// A call runs as it was read: its arguments changed after the reading, at
// any depth, change nothing of what the read call answers.
TEST(DebugCall, ACallRunsAsItWasRead) {
  const std::string body =
      "qubit[2] q;\nbit[2] c;\nh q[0];\nc[0] = measure q[0];\ncx q[0], q[1];\nc[1] = measure q[1];\n";
  const Json walked = step_args(body, R"({"outcomes": [1], "probe": {"top": 2, "qubits": [0]}, "length": true,
                                          "to": 3, "method": "statevector"})");
  const Json lined = step_args(body, R"({"line": 6, "outcomes": "1"})");
  const Json tree = step_args(body, R"({"method": "statevector"})");
  const struct {
    const char* name;
    const Json& args;
    const char* pointer;
    Json value;
  } cases[] = {
      {"step", walked, "/qasm", "OPENQASM 3.0;\nqubit[2] q;\nx q[0];\n"},
      {"step", walked, "/outcomes/0", 0},
      {"step", walked, "/probe/cut", Json::array({1})},
      {"step", walked, "/probe/qubits/0", 1},
      {"step", walked, "/length", false},
      {"step", walked, "/outline", true},
      {"step", walked, "/to", 1},
      {"step", walked, "/method", "exact"},
      {"step", lined, "/line", 5},
      {"step", lined, "/outcomes", "0"},
      {"branches", tree, "/qasm", "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n"},
      {"branches", tree, "/method", "exact"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.pointer);
    const std::string expected = shown(call(c.name, c.args));
    ASSERT_EQ(expected.front(), '{') << expected;
    Json altered = c.args;
    auto asked = read_call(c.name, altered);
    ASSERT_TRUE(asked.ok()) << asked.error().message;
    altered[Json::json_pointer(c.pointer)] = c.value;
    // The change is one the call, read again, would answer differently.
    EXPECT_NE(shown(call(c.name, altered)), expected);
    EXPECT_EQ(shown(run(std::move(asked).value())), expected);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::debug
