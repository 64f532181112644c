/*
 * Calls the program-checking commands (lint, critique, equivalent, instantiate, repair and
 * novelty) on small OpenQASM texts and holds their JSON answers to exact members, prefixes or
 * whole texts. An answer usually goes through `answer_json` into an `ordered_json`, which keeps
 * members in the order they were written, so tests can check order as well as content. Several
 * tests hand over two faulty arguments, or one fault beside a good program, to fix which is read
 * first and which fault is reported. The commands share no state here, so the tests can run in any
 * order.
 */
#include "main/bodies/program_checks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json.hpp"
#include "main/bodies/answer.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Json = nlohmann::ordered_json;
using testing::answer_json;

// A program that reads without inputs. Tests pair it with a faulty second argument, so that any
// error must come from that argument.
const std::string kChecksBell = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\n"
                          "c = measure q;\n";
// A template of n qubits whose seventh line does not read.
const std::string kTemplateBrokenOnLine7 =
    "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput int n;\nqubit[n] q;\nh q[0];\n\nnosuchgate q[0];\n";

// The program text is broken too, so an error starting with "inputs: " shows that the inputs were
// read first. The empty text counts as inputs that were given and do not read, unlike
// `std::nullopt`, which gives none.
TEST(LintCommand, InputsThatDoNotReadAnswerBeforeTheProgramIsRead) {
  for (const char* inputs : {R"({"n":1.5})", R"({"n":"3"})", "[]", ""}) {
    const Json answer = answer_json(lint("this is not a program", std::string_view(inputs)));
    // Just "ok" and "error": a fault in the inputs has no "line" member.
    ASSERT_EQ(answer.size(), 2u) << answer.dump();
    EXPECT_EQ(answer.begin().key(), "ok");
    EXPECT_EQ(answer["ok"], false);
    // `rfind` with position 0 can match at the start alone, so 0 means the message begins with the
    // prefix and npos that it does not.
    EXPECT_EQ(answer["error"].get<std::string>().rfind("inputs: ", 0), 0u) << answer.dump();
  }
}

TEST(LintCommand, ReadsTheProgramAtItsInputs) {
  const std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput int n;\nqubit[n] q;\nh q[0];\n";
  // With n = 3 the declaration `qubit[n] q` becomes three qubits, which is the count expected
  // below.
  const Json answer = answer_json(lint(text, std::string_view(R"({"n":3})")));
  EXPECT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["qubits"], 3);
  EXPECT_EQ(answer_json(lint(kChecksBell, std::nullopt))["qubits"], 2);
  // Whole answers are compared, so an empty object of inputs must change nothing in the report.
  EXPECT_EQ(answer_json(lint(kChecksBell, std::nullopt)), answer_json(lint(kChecksBell, std::string_view("{}"))));
}

// Compares the raw answer texts, so even member order and spacing must agree. The three programs
// are one that reads, one refused for an unknown gate, and an empty text.
TEST(CritiqueCommand, EmptyInputsAnswerExactlyWhatNoInputsAnswer) {
  for (const std::string& text : {kChecksBell, std::string("OPENQASM 3.0;\nqubit q;\nfoo q;\n"), std::string("")}) {
    EXPECT_EQ(critique(text, std::string_view("{}")), critique(text, std::nullopt)) << text;
    // White space around and inside the braces must not make the inputs count as given.
    EXPECT_EQ(critique(text, std::string_view(" { } ")), critique(text, std::nullopt)) << text;
  }
}

TEST(CritiqueCommand, InputsThatDoNotReadAnswerWithoutALine) {
  const Json answer = answer_json(critique(kChecksBell, std::string_view(R"({"n":true})")));
  EXPECT_EQ(answer.size(), 2u) << answer.dump();
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["error"].get<std::string>().rfind("inputs: ", 0), 0u);
}

// Covers both forms of "line": a number when the fault has a place in the text, null when it has
// none.
TEST(CritiqueCommand, AProgramThatDoesNotReadAtItsInputsNamesItsLine) {
  const Json located = answer_json(critique(kTemplateBrokenOnLine7, std::string_view(R"({"n":2})")));
  EXPECT_EQ(located["ok"], false);
  EXPECT_EQ(located["error"].get<std::string>().rfind("line 7: ", 0), 0u) << located.dump();
  EXPECT_EQ(located["line"], 7);
  // An input the program does not declare is a fault with no place.
  const Json unlocated = answer_json(critique(kChecksBell, std::string_view(R"({"m":2})")));
  EXPECT_EQ(unlocated["ok"], false);
  EXPECT_EQ(unlocated["error"].get<std::string>().rfind("line ", 0), std::string::npos) << unlocated.dump();
  // The member has to be present and null; `contains` tells that apart from a member left out.
  EXPECT_TRUE(unlocated.contains("line"));
  EXPECT_EQ(unlocated["line"], nullptr);
}

TEST(CritiqueCommand, AtItsInputsNoSmellIsFixableAndTheInputsFollowTheSmells) {
  // At n = 3 the two h gates act on q[0] and cancel each other, while q[1] and q[2] stay idle.
  const std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput int n;\nqubit[n] q;\nh q[0];\nh q[0];\n";
  const Json answer = answer_json(critique(text, std::string_view(R"({"n":3})")));
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  std::vector<std::string> names;
  for (auto it = answer.begin(); it != answer.end(); ++it) names.push_back(it.key());
  // Must stop the test here: with fewer than two names, `size() - 2` below would wrap round and
  // index out of range.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "smells");
  EXPECT_EQ(names.back(), "inputs");
  EXPECT_EQ(answer["inputs"], Json::parse(R"({"n":3})"));
  ASSERT_EQ(answer["smells"].size(), 2u) << answer.dump();  // the h pair, and the idle qubits 1 and 2
  EXPECT_EQ(answer["smells"][0]["kind"], "cancels");
  for (const Json& smell : answer["smells"]) EXPECT_EQ(smell["fixable"], false) << smell.dump();
  // Read without inputs, the same pair is fixable.
  const Json plain = answer_json(critique("OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nh q;\nh q;\n", std::nullopt));
  EXPECT_EQ(plain["smells"][0]["fixable"], true) << plain.dump();
}

TEST(CritiqueCommand, AProgramRefusedOnLineThreeNamesIt) {
  const Json answer = answer_json(critique("OPENQASM 3.0;\nqubit q;\nnosuchgate q;\n", std::nullopt));
  // The three members are "ok", "error" and "line".
  ASSERT_EQ(answer.size(), 3u) << answer.dump();
  EXPECT_EQ(answer["ok"], false);
  const std::string error = answer["error"].get<std::string>();
  EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
  // The message ends in a seven-character tag: a space, "[Q", three more characters and "]". As
  // `find` gives the first match, the tag must also occur nowhere earlier.
  EXPECT_EQ(error.find(" [Q"), error.size() - 7) << error;
  EXPECT_EQ(answer["line"], 3);
}

// Neither text in the first call reads, and the answer speaks of the first program, so that one is
// reported ahead of the second. An unreadable program gives the verdict "unchecked" with a reason
// in "why".
TEST(EquivalentCommand, AFirstProgramThatDoesNotReadIsUnchecked) {
  const Json answer = answer_json(equivalent("OPENQASM 3.0;\nqubit q;\nfoo q;\n", "also broken"));
  EXPECT_EQ(answer["verdict"], "unchecked");
  EXPECT_EQ(answer["how"], "none");
  EXPECT_EQ(answer["why"].get<std::string>().rfind("the first program does not read: line ", 0), 0u) << answer.dump();
  // The same broken text in second place, after a program that reads, must be blamed on the second
  // program.
  const Json second = answer_json(equivalent(kChecksBell, "OPENQASM 3.0;\nqubit q;\nfoo q;\n"));
  EXPECT_EQ(second["why"].get<std::string>().rfind("the second program does not read: ", 0), 0u);
  EXPECT_FALSE(answer_json(equivalent(kChecksBell, kChecksBell)).contains("error"));
}

TEST(InstantiateCommand, InputsAreRequiredToReadAndTheTextIsWrittenOut) {
  // Here the inputs are a required text: an empty one is refused, while "{}" below is accepted for
  // a program that declares no inputs.
  const Json empty = answer_json(instantiate(kChecksBell, ""));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty["error"].get<std::string>().rfind("inputs: ", 0), 0u) << empty.dump();
  const Json plain = answer_json(instantiate(kChecksBell, "{}"));
  ASSERT_TRUE(plain.contains("text")) << plain.dump();
  EXPECT_NE(plain["text"].get<std::string>().find("cx q[0], q[1];"), std::string::npos);
  const std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput int n;\nqubit[n] q;\n"
                           "for int i in [0:n - 1] { h q[i]; }\n";
  // OpenQASM ranges include their end, so at n = 2 the range [0:n - 1] runs over 0 and 1, and `h
  // q[1];` is its last step. The written text must hold that gate as a line of its own and no
  // longer mention the input.
  const std::string written = answer_json(instantiate(text, R"({"n":2})"))["text"].get<std::string>();
  EXPECT_NE(written.find("h q[1];"), std::string::npos) << written;
  EXPECT_EQ(written.find("input"), std::string::npos) << written;
  // The program declares `n`, so inputs that leave it without a value are an error.
  EXPECT_TRUE(answer_json(instantiate(text, "{}")).contains("error"));
}

// Empty, blank and malformed texts all become the JSON value true. "{} x" is among them because
// text after a complete value makes the whole unreadable.
TEST(RepairCommand, OptionsThatSayNothingUsableMeanTheDefaults) {
  for (const char* options : {"", "   ", "\n\t ", "{not json", "[1,", "{} x"}) {
    EXPECT_EQ(repair_choices(options).value(), Json(true)) << options;
  }
  EXPECT_EQ(repair_choices(R"( {"max_iterations":3} )").value(), Json::parse(R"({"max_iterations":3})"));
  // `false` is valid JSON, so it is passed on as it is and not replaced by the default.
  EXPECT_EQ(repair_choices("false").value(), Json(false));
}

// The repeated member has to be caught while the text is being read, since a parsed object holds
// one value per name and the repetition would be lost.
TEST(RepairCommand, AChoiceWrittenTwiceIsRefusedNamingIt) {
  const Json answer = answer_json(repair(kChecksBell, R"({"max_iterations":3,"max_iterations":30})"));
  // `value` with a default gives an empty string when there is no "error", so the comparison then
  // fails instead of throwing.
  EXPECT_EQ(answer.value("error", ""),
            "`max_iterations` is written twice: each member is named once, since JSON readers differ on which of "
            "the two they keep [J003]");
}

TEST(RepairCommand, ARefusalAnswersItsRecordWithTheError) {
  const Json answer = answer_json(repair(kChecksBell, R"({"rule":1})"));
  std::vector<std::string> names;
  for (auto it = answer.begin(); it != answer.end(); ++it) names.push_back(it.key());
  // Comparing the full list fixes the order too: the refusal's own record comes first and "error"
  // is added at its end.
  EXPECT_EQ(names, (std::vector<std::string>{"message", "code", "codes", "outcome", "meaning", "error"}));
  EXPECT_EQ(answer["error"],
            "`rule` is not a repair's choice (max_iterations, dyadic_bits, sizes, proposed, diagnostics, rules) [J022]");
  // "error" repeats "message" word for word, and "code" holds the same code as the tag that closes
  // the message.
  EXPECT_EQ(answer["error"], answer["message"]);
  EXPECT_EQ(answer["code"], "J022");
}

TEST(RepairCommand, OptionsThatSayNothingRepairWithTheDefaults) {
  // The fourth line lacks its semicolon. The expected repair adds that one character and leaves
  // the rest of the text alone, down to the final newline.
  const std::string missing = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nh q\n";
  for (const char* options : {"", "  ", "not json", "true"}) {
    const Json answer = answer_json(repair(missing, options));
    EXPECT_EQ(answer["ok"], true) << options << " -> " << answer.dump();
    EXPECT_EQ(answer["qasm"], "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit q;\nh q;\n") << options;
  }
}

// Each case fails while the arguments are being read: no program, a program that is no string,
// broken JSON, an array in place of an object, and inputs that are fractional or no object.
TEST(NoveltyCommand, ArgumentsAreReadBeforeTheAssessment) {
  struct Case {
    const char* args;
    const char* error_begins;
  };
  for (const Case& c :
       {Case{"{}", "give \"qasm\": the program [J001]"}, Case{R"({"qasm":3})", "give \"qasm\": the program [J001]"},
        Case{"{", "the arguments are not JSON: "}, Case{"[]", "give \"qasm\": the program [J001]"},
        Case{R"({"qasm":"x","inputs":{"n":1.5}})", "inputs: "}, Case{R"({"qasm":"x","inputs":[1]})", "inputs: "}}) {
    const Json answer = answer_json(novelty(c.args));
    ASSERT_EQ(answer.size(), 1u) << c.args;
    EXPECT_EQ(answer["error"].get<std::string>().rfind(c.error_begins, 0), 0u) << c.args << " -> " << answer.dump();
  }
  // The raw text is compared once, which fixes the compact form and the escaped quotes.
  EXPECT_EQ(novelty("{}"), R"({"error":"give \"qasm\": the program [J001]"})");
  // Items without a program are skipped, and the call goes on to the assessment.
  const Json skipped = answer_json(novelty(R"({"qasm":"OPENQASM 3.0;","inputs":null,"against":[{"name":"a"},3,"x"],)"
                                       R"("weighed":[1,"gates"],"reference":null})"));
  // The bare header may or may not be assessed, so an error is allowed, as long as it is not one
  // that reading the arguments gives.
  ASSERT_TRUE(skipped.is_object());
  if (skipped.contains("error")) {
    EXPECT_EQ(skipped["error"].get<std::string>().find("give"), std::string::npos) << skipped.dump();
    EXPECT_EQ(skipped["error"].get<std::string>().find("inputs: "), std::string::npos) << skipped.dump();
  }
}

// A member the assessment does not read is refused by its path, never run
// as if it were absent (a misspelt "againts" once assessed against nothing).
TEST(NoveltyCommand, AMemberItDoesNotReadIsRefusedByItsPath) {
  // The list that ends both refusals of a top-level member.
  const char* const kMembers = "qasm, inputs, against, weighed, reference [J003]";
  struct Case {
    const char* args;
    std::string error;
  };
  // Member names are matched by case, so `Qasm` is refused. The index in `against[2].qams` counts
  // each item of the array, including the number at index 0 that holds no program.
  for (const Case& c : {
           Case{R"({"qasm":"OPENQASM 3.0;","againts":[]})",
                std::string("`againts` is no member of the novelty call's arguments; its members are ") + kMembers},
           Case{R"({"Qasm":"OPENQASM 3.0;"})",
                std::string("`Qasm` is no member of the novelty call's arguments; its members are ") + kMembers},
           Case{R"({"qasm":"OPENQASM 3.0;","against":[3,{"name":"a","qasm":"x"},{"name":"b","qams":"x"}]})",
                "`against[2].qams` is no member of a reference; its members are name, qasm [J003]"},
       }) {
    EXPECT_EQ(answer_json(novelty(c.args)), (Json{{"error", c.error}})) << c.args;
  }
}

// The first two calls fail on a missing program and on an undeclared register `r`; the last one is
// assessed in full.
TEST(NoveltyCommand, AnswersTheAssessment) {
  EXPECT_EQ(novelty("[1]"), R"({"error":"give \"qasm\": the program [J001]"})");
  const Json unread = answer_json(novelty(R"({"qasm":"qubit q; h r;"})"));
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread["error"].get<std::string>().rfind("the candidate does not read: ", 0), 0u) << unread.dump();
  // 13 qubits have no known constructions: only the one whole named program counts.
  const Json counted = answer_json(novelty(
      R"({"qasm":"OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[13] q;\nh q[0];\n","against":["x",{"name":"a"},)"
      R"({"name":"b","qasm":"OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[13] q;\nx q[0];\n"}]})"));
  // "x" and the item without a program are passed over, so "compared" is 1 and "b" is the nearest.
  // Comparing the dump also fixes the member order and that 1.0 is written as a fraction.
  EXPECT_EQ(counted.dump(), R"({"ok":true,"qubits":13,"compared":1,"nearest":{"name":"b","distance":1.0},)"
                            R"("novelty":1.0,"rediscovers":[]})");
}

// All 200 brackets are closed, so the text is well formed and depth alone makes it fail. It is
// answered in the same words as broken JSON.
TEST(NoveltyCommand, NestingPastTheArgumentBoundIsRefused) {
  const std::string deep = R"({"qasm":"x","against":)" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_EQ(answer_json(novelty(deep))["error"].get<std::string>().rfind("the arguments are not JSON: ", 0), 0u);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
