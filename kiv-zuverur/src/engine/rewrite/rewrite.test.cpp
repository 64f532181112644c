/*
 * Tests the rewriting entry points from the outside: first prove on parsed programs, then call by
 * operation name, and last call under limits. Programs are built as OpenQASM text, so the reader
 * runs on the way into the rewriting. Where one rule has many cases, a table of them goes through
 * a single loop that prints the case when it fails. Whole messages and JSON dumps are compared,
 * key order included since ordered_json keeps insertion order, so a change of wording, of rule
 * order or of step count shows up here.
 */
#include "engine/rewrite/rewrite.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/rewrite/options.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::rewrite {
namespace {

// Adds the version header and reads the text. A text that does not read is recorded with
// ADD_FAILURE, because the ASSERT macros cannot be used in a function that returns a value; an
// empty Program then lets the caller run on in a test already marked failed.
qasm::Program proof_program(const std::string& text) {
  auto read = qasm::parse("OPENQASM 3.0;\n" + text);
  if (!read) ADD_FAILURE() << text << ": " << read.error().message;
  return read ? std::move(*read) : qasm::Program{};
}

// Gives count copies of line end to end, which lets the limit cases below reach an exact number of
// gates.
std::string repeated_line(int count, const std::string& line) {
  std::string out;
  for (int k = 0; k < count; ++k) out += line;
  return out;
}

TEST(Prove, RewritingToNothingIsAProofAtAnyWidth) {
  // The inverse of h t is tdg h, so the rewriter gets h t tdg h: t and tdg cancel, which brings
  // the two h together to cancel next. That is where the 2 steps in the expected text come from.
  const qasm::Program ht = proof_program("qubit[1] q; h q[0]; t q[0];");
  const std::optional<nlohmann::ordered_json> proof = prove(ht, ht);
  ASSERT_TRUE(proof.has_value());
  EXPECT_EQ(proof->dump(),
            R"({"verdict":"equivalent","how":"rewrites","why":"the first followed by the second's inverse rewrites )"
            R"(to nothing in 2 steps, each checked on the qubits it touches: the same unitary up to a global phase, )"
            R"(at any number of qubits","steps":2})");

  // The first pair differs by an x x that has to cancel inside the joined circuit; in the
  // thirty-qubit pair a t is matched by an rz(pi/4), equal only up to a global phase.
  const struct {
    const char* first;
    const char* second;
  } provable[] = {
      {"qubit[1] q; h q[0]; t q[0];", "qubit[1] q; h q[0]; t q[0]; x q[0]; x q[0];"},
      // Inverses of every kind with a twin or its angles negated.
      {"qubit[3] q; s q[0]; sx q[1]; rz(0.3) q[2]; u(0.1, 0.2, 0.3) q[0]; cp(0.4) q[0], q[1];",
       "qubit[3] q; s q[0]; sx q[1]; rz(0.3) q[2]; u(0.1, 0.2, 0.3) q[0]; cp(0.4) q[0], q[1];"},
      // Thirty qubits: far wider than a dense check, each step on two.
      {"qubit[30] q; h q[0]; cx q[0], q[29]; t q[29]; ccx q[3], q[17], q[29];",
       "qubit[30] q; h q[0]; cx q[0], q[29]; rz(pi/4) q[29]; ccx q[3], q[17], q[29];"},
      {"qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; c[1] = measure q[1];",
       "qubit[2] q; bit[2] c; h q[0]; c[0] = measure q[0]; c[1] = measure q[1];"},
  };
  for (const auto& c : provable) {
    const std::optional<nlohmann::ordered_json> answer = prove(proof_program(c.first), proof_program(c.second));
    // An ASSERT, because the next line dereferences the answer; it ends the whole test at the
    // first pair that is not proved.
    ASSERT_TRUE(answer.has_value()) << c.first;
    EXPECT_EQ((*answer)["verdict"], "equivalent") << c.first;
  }
}

// The x against z and iswap cases are really rewritten and get stuck; the others are turned away
// before any rewriting. An empty answer looks the same either way, so the case name is what tells
// them apart in a failure.
TEST(Prove, NothingWhenTheListDoesNotRewriteOrTheProgramsDoNotQualify) {
  const struct {
    const char* name;
    // These are std::string, not const char*, because the last case is concatenated at run time:
    // 4096 and 4096 x gates plus one id make 8193, one past the limit.
    std::string first;
    std::string second;
  } cases[] = {
      {"x against z", "qubit[1] q; x q[0];", "qubit[1] q; z q[0];"},
      {"different qubit counts", "qubit[1] q; x q[0];", "qubit[2] q; x q[0];"},
      {"different readouts", "qubit[2] q; bit[1] c; c[0] = measure q[0];", "qubit[2] q; bit[1] c; c[0] = measure q[1];"},
      {"a measurement midway", "qubit[1] q; bit[1] c; c[0] = measure q[0]; x q[0];",
       "qubit[1] q; bit[1] c; c[0] = measure q[0]; x q[0];"},
      // Four iswap gates make nothing, but no rule takes two of them.
      {"iswap", "qubit[2] q; iswap q[0], q[1];", "qubit[2] q; iswap q[0], q[1];"},
      {"8193 gates in all", "qubit[1] q;" + repeated_line(4096, "x q[0];"),
       "qubit[1] q;" + repeated_line(4096, "x q[0];") + "id q[0];"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(prove(proof_program(c.first), proof_program(c.second)).has_value()) << c.name;
  }
  // 8192 gates are still tried.
  const qasm::Program half = proof_program("qubit[1] q;" + repeated_line(4096, "x q[0];"));
  // The 4096 gates and the inverse of the same 4096 make exactly 8192, so the limit itself is
  // allowed. x is its own inverse, and the whole run cancels pair by pair.
  EXPECT_TRUE(prove(half, half).has_value());
}

using CallJson = nlohmann::ordered_json;

// The call's answer as compact text, or its message.
std::string rewrite_call_text(std::string_view name, const CallJson& args) {
  // The "error: " prefix keeps a failure from being mistaken for an answer, so one string
  // comparison covers both outcomes.
  auto answer = call(name, args);
  return answer.ok() ? answer->dump() : "error: " + answer.error().message;
}

const std::string kCallHead = "OPENQASM 3.0;\nqubit[2] q;\n";

// The table also fixes which complaint wins when several would fit: a missing id is reported
// before a missing qasm, and a program that does not read before the other program's absence. A
// value of the wrong type, such as a number for qasm, counts as not given.
TEST(RewriteCall, RefusalsNameTheCallAndWhatIsMissing) {
  const std::string twice = kCallHead + "h q[0];\nh q[0];\n";
  const std::string unread = "OPENQASM 3.0;\nfoo;\n";
  // Taken from the reader itself, so these cases check how call wraps the message and do not break
  // when the reader's wording changes.
  const std::string unread_message = qasm::parse(unread).error().message;
  const struct {
    std::string name;
    CallJson args;
    std::string expected;
  } cases[] = {
      {"Options", {{"qasm", twice}},
       "error: Options: no such call on the rewrites; the calls are options, apply, prove, simplify and explain"},
      {"options", CallJson::array({"qasm"}), "error: options: give \"qasm\" [J001]"},
      {"options", {{"qasm", 1}}, "error: options: give \"qasm\" [J001]"},
      {"apply", CallJson::object(), "error: apply: give \"id\" [J001]"},
      {"apply", {{"id", "X"}}, "error: apply: give \"qasm\" [J001]"},
      {"apply", {{"id", "X"}, {"qasm", twice}}, "error: X: no such rewrite of this program"},
      // A program with inputs lists nothing, whatever it holds.
      {"apply", {{"id", "cancel:4,5"}, {"qasm", "OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nh q[0];\nh q[0];\n"}},
       "error: cancel:4,5: no such rewrite of this program"},
      {"apply", {{"id", "cancel:3,4"}, {"qasm", unread}}, "error: cancel:3,4: no such rewrite of this program"},
      {"prove", {{"b", twice}}, "error: prove: give \"a\" [J001]"},
      {"prove", {{"a", twice}, {"b", 2}}, "error: prove: give \"b\" [J001]"},
      // The first program is read whole before the second is looked at.
      {"prove", {{"a", unread}}, "error: a does not read: " + unread_message},
      {"explain", {{"a", twice}, {"b", unread}}, "error: b does not read: " + unread_message},
      {"simplify", {{"qasm", twice}, {"inputs", {{"n", 1.5}}}},
       "error: inputs: \"n\": expected a whole number, found the number 1.5 [J003]"},
      {"simplify", {{"qasm", twice}, {"inputs", {{"n", "3"}}}}, "error: inputs: \"n\": expected a whole number, found string [J003]"},
      {"simplify", {{"qasm", twice}, {"inputs", CallJson::array()}},
       "error: inputs: expected an object of input names to integers, found array [J003]"},
      {"simplify", {{"qasm", twice}, {"inputs", {{"n", 9223372036854775808ull}}}},
       "error: inputs: \"n\": 9223372036854775808 is past ±9007199254740991 (2^53 − 1), the whole numbers every JSON "
       "reader reads alike [J005]"},
      {"simplify", {{"qasm", twice}, {"inputs", {{"n", 9007199254740993.0}}}},
       "error: inputs: \"n\": 9.007199254740992e+15 is past ±9007199254740991 (2^53 − 1), the whole numbers every "
       "JSON reader reads alike [J005]"},
  };
  // The last two inputs sit at number edges: 9223372036854775808 is one more than a signed 64-bit
  // integer holds, and 9007199254740993.0 has no exact double and rounds to 9007199254740992,
  // which is the value the expected message shows.
  for (const auto& c : cases) EXPECT_EQ(rewrite_call_text(c.name, c.args), c.expected) << c.name << " " << c.args;
}

TEST(RewriteCall, OptionsAndApplyGiveTheEditedText) {
  const std::string source = kCallHead + "h q[0];\nh q[0];\nx q[1];\n";
  const CallJson listing = call("options", {{"qasm", source}}).value();
  // The call has to add nothing of its own to what the options function answers for the same text.
  EXPECT_EQ(listing, options(source));
  EXPECT_EQ(rewrite_call_text("apply", {{"id", "cancel:3,4"}, {"qasm", source}}),
            R"({"result":"OPENQASM 3.0;\nqubit[2] q;\nx q[1];\n","why":"h q[0] and h q[0] cancel"})");
}

// Failing to prove is a successful call with the verdict "unproved", not an error, so callers have
// to read the verdict.
TEST(RewriteCall, ProveAnswersTheProofOrTheUnprovedObject) {
  EXPECT_EQ(rewrite_call_text("prove", {{"a", kCallHead + "x q[0];\n"}, {"b", kCallHead + "z q[0];\n"}}),
            R"({"verdict":"unproved","how":"rewrites","why":"the first followed by the second's inverse does not )"
            R"(rewrite to nothing; that concludes nothing"})");
  const std::string ht = kCallHead + "h q[0];\nt q[0];\n";
  const CallJson proof = call("prove", {{"a", ht}, {"b", ht}}).value();
  EXPECT_EQ(proof["verdict"], "equivalent");
  EXPECT_EQ(proof["steps"], 2);
  // The inputs are given to both programs.
  const std::string looped = "OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nfor int i in [1:n] { x q[0]; }\n";
  // Declares n without using it, so the same inputs object fits both programs.
  const std::string two = "OPENQASM 3.0;\ninput int n;\nqubit[1] q;\nx q[0];\nx q[0];\n";
  // The range [1:n] includes both ends, so n = 2 gives two x gates against two, and all four
  // cancel. With n = 3 there are five, and one x is left over.
  EXPECT_EQ(call("prove", {{"a", looped}, {"b", two}, {"inputs", {{"n", 2}}}}).value()["verdict"], "equivalent");
  EXPECT_EQ(call("prove", {{"a", looped}, {"b", two}, {"inputs", {{"n", 3}}}}).value()["verdict"], "unproved");
}

TEST(RewriteCall, SimplifyExplainsEveryStepAndWritesTheResult) {
  // A null inputs is taken as no inputs. The source measures nothing, yet the result reads every
  // qubit into a new register c; the gate counts [4,1] leave those measurements out.
  EXPECT_EQ(rewrite_call_text("simplify", {{"qasm", kCallHead + "t q[0];\nt q[0];\nh q[1];\nh q[1];\n"},
                                           {"inputs", nullptr}}),
            R"({"steps":[{"rule":"merge","why":"t q[0] and t q[0] merge into s q[0]"},)"
            R"({"rule":"cancel","why":"h q[1] and h q[1] cancel"}],"gates":[4,1],)"
            R"("result":"OPENQASM 3.0;\nqubit[2] q;\nbit[2] c;\ns q[0];\nc[0] = measure q[0];\n)"
            R"(c[1] = measure q[1];\n"})");
  // Nothing to rewrite: the program written out as it is.
  const std::string plain = "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n";
  EXPECT_EQ(rewrite_call_text("simplify", {{"qasm", plain}}),
            R"({"steps":[],"gates":[1,1],"result":"OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nh q[0];\n)"
            R"(c[0] = measure q[0];\n"})");
}

// found and reordered are checked together, because reordered separates forms that already match,
// give or take gates on disjoint qubits, from forms that needed a further rewriting to be matched.
TEST(RewriteCall, ExplainTellsWhetherTheSimplifiedFormsMeet) {
  const struct {
    const char* name;
    std::string a;
    std::string b;
    bool found;
    bool reordered;
  } cases[] = {
      {"a program and itself", kCallHead + "h q[0];\ncx q[0], q[1];\n", kCallHead + "h q[0];\ncx q[0], q[1];\n",
       true, false},
      // Forms that differ only in the order of gates on disjoint qubits.
      {"disjoint gates reordered", kCallHead + "h q[0];\nx q[1];\n", kCallHead + "x q[1];\nz q[0];\nz q[0];\nh q[0];\n",
       true, false},
      // The t on the control commutes with the cx: the forms differ, and
      // rewriting one against the other proves them equal.
      {"commuting gates reordered", kCallHead + "cx q[0], q[1];\nt q[0];\n", kCallHead + "t q[0];\ncx q[0], q[1];\n",
       true, true},
      {"different circuits", kCallHead + "x q[0];\n", kCallHead + "z q[0];\n", false, false},
      {"different qubit counts", kCallHead + "x q[0];\n", "OPENQASM 3.0;\nqubit[1] q;\nx q[0];\n", false, false},
  };
  for (const auto& c : cases) {
    const CallJson answer = call("explain", {{"a", c.a}, {"b", c.b}}).value();
    EXPECT_EQ(answer["found"], c.found) << c.name;
    EXPECT_EQ(answer["reordered"], c.reordered) << c.name;
  }
  const std::string a = kCallHead + "h q[0];\nh q[0];\nx q[1];\n";
  const std::string b = "OPENQASM 3.0;\nqubit[1] q;\nt q[0];\nt q[0];\n";
  // The qubit counts differ, so nothing can be found, but both programs are still simplified and
  // their steps reported. The form of 1 is the single x left of the first program.
  EXPECT_EQ(rewrite_call_text("explain", {{"a", a}, {"b", b}}),
            R"({"ok":true,"found":false,"reordered":false,"a_steps":[{"rule":"cancel","why":"h q[0] and h q[0] )"
            R"(cancel"}],"b_steps":[{"rule":"merge","why":"t q[0] and t q[0] merge into s q[0]"}],"gates":[3,2],)"
            R"("form":1})");
}

// Every call is priced from the programs it reads before any rewriting: a
// budget below the price refuses it at once, naming both, even with the stop
// flag already set, which the first unit of work would have seen.
TEST(RewriteCallWithin, IsRefusedBeforeAnyRewritingPastTheMemoryAllowed) {
  const std::string twice = kCallHead + "h q[0];\nh q[0];\n";
  // Declared before limits, which keeps only a pointer to it, so the flag has to outlive every
  // call made with those limits.
  const std::atomic<bool> stop{true};
  Limits limits;
  limits.memory_bytes = std::uint64_t{1} << 20;
  limits.stop = &stop;
  const std::string over = " holds about 65 MiB, more than this job was admitted with (1 MiB)";
  // Shared by options and apply, since applying an id is priced as the full listing it is looked
  // up in. The byte count is that of the source text, here 42.
  const std::string listing = "a listing of the rewrites of these 2 gates, each rewrite written as the whole program of " +
                              std::to_string(twice.size()) + " bytes,";
  const struct {
    std::string name;
    CallJson args;
    std::string expected;
  } cases[] = {
      {"options", {{"qasm", twice}}, "options: " + listing + over},
      {"apply", {{"id", "cancel:3,4"}, {"qasm", twice}}, "apply: " + listing + over},
      {"simplify", {{"qasm", twice}}, "simplify: rewriting this program" + over},
      {"prove", {{"a", twice}, {"b", twice}}, "prove: rewriting this program" + over},
      {"explain", {{"a", twice}, {"b", twice}}, "explain: rewriting this program" + over},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.name, c.args, limits);
    // Stops the test before error() is read from an answer that succeeded.
    ASSERT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(answer.error().message, c.expected);
  }
}

// Within its memory, a call whose stop flag is set answers "cancelled" and
// nothing else.
TEST(RewriteCallWithin, AnswersCancelledOnceTheStopIsSet) {
  const std::string twice = kCallHead + "h q[0];\nh q[0];\n";
  const std::atomic<bool> stop{true};
  // Only the stop flag is set; the memory allowed stays at its default, which these two-gate
  // programs fit, so the price cannot be what refuses them.
  Limits limits;
  limits.stop = &stop;
  const struct {
    std::string name;
    CallJson args;
  } cases[] = {
      {"options", {{"qasm", twice}}},
      {"apply", {{"id", "cancel:3,4"}, {"qasm", twice}}},
      {"simplify", {{"qasm", twice}}},
      {"prove", {{"a", twice}, {"b", twice}}},
      {"explain", {{"a", twice}, {"b", twice}}},
  };
  for (const auto& c : cases) {
    const auto answer = call(c.name, c.args, limits);
    ASSERT_FALSE(answer.ok()) << c.name;
    // The bare word, without the call's name in front as the memory refusals have it, so callers
    // can compare the message directly.
    EXPECT_EQ(answer.error().message, "cancelled") << c.name;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::rewrite
