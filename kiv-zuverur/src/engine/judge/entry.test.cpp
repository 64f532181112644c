/*
 * Feeds hand-written requests and results to the verdict makers and pins the documents and error
 * messages that come back. No job is run here: what a verdict says about execution comes straight
 * from the result literal, while the program text is really read and the intents are really
 * checked against it. The tests share a two-qubit program and the list of members a refusal
 * verdict carries, and they keep no state, so their order does not matter. Run verdicts come
 * first, then refusals, then pulse runs.
 */
#include "engine/judge/entry.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::verdict {
namespace {

// Malformed text throws, which fails the calling test. Member order is kept as written, so a dump
// of the parsed value is predictable.
Json from_text(const char* text) { return Json::parse(text); }

// Ideally yields 00 and 11 with probability 0.5 each and never 01 or 10. The distributions in the
// tests below are built around those numbers, with two-character outcomes for the two measured
// bits.
constexpr const char* kBell = "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

TEST(OfRun, ARunWithoutAnIntentIsExecutedAndHoldsNothing) {
  const Json request = Json::object({{"qasm", kBell}, {"verdict", true}});
  // The last argument is a memory bound in bytes, here 1 MiB. It is only handed to the intent
  // checks, so without an intent it has no effect.
  const auto made = of_run_in(request, from_text(R"({"method":"stabilizer","accuracy":{"class":"bit-exact"},"counts":{}})"), 1 << 20);
  ASSERT_TRUE(made.ok()) << made.error().message;
  // Comparing the dumped text pins the order of the members as well as their values. The result's
  // "counts" must not show up: only the method and the accuracy class are taken from it.
  EXPECT_EQ(made->dump(),
            R"({"schema":"kiv.zuverur.verdict/1","level":"executed","rank":2,"holds":null,)"
            R"("statement":"Executed on stabilizer (bit-exact); no intent was given, so nothing was checked against one.",)"
            R"("parsed":{"ok":true,"diagnostics":[]},"executed":{"method":"stabilizer","accuracy":"bit-exact"},)"
            R"("intent":[],"critique":[],"repairs":[]})");
}

TEST(OfRun, TheTextJudgedAndTheRunDescribed) {
  // A repaired program is the one judged, its repairs copied; a compiled run says how close it came.
  const Json repaired = Json::object({{"method", 5},
                                      {"compiled", {{"distance", 2.5e-7}}},
                                      {"repaired", {{"qasm", "OPENQASM 3.0; qubit q; h q;"}, {"repairs", {"one"}}}}});
  // The request's own text could not be read as a program, so success here proves that the
  // repaired text took its place before parsing.
  const auto made = of_run_in(Json::object({{"qasm", "not a program"}}), repaired, 1 << 20);
  ASSERT_TRUE(made.ok()) << made.error().message;
  // A method that is not a string and a missing accuracy class both appear as "?" in the sentence,
  // while the "executed" member keeps the raw 5 and null.
  EXPECT_EQ(made->at("statement"),
            "Executed on ? (?), compiled first to within 2.5e-7 of the program; no intent was given, so nothing "
            "was checked against one.");
  // The JSON dump writes the distance as 2.5e-07 and the statement writes 2.5e-7, so the two
  // expectations differ on purpose.
  EXPECT_EQ(made->at("executed").dump(), R"({"method":5,"accuracy":null,"compiled_distance":2.5e-07})");
  EXPECT_EQ(made->at("repairs").dump(), R"(["one"])");

  // Parameters are bound before the program is read.
  const Json bound = Json::object({{"qasm", "OPENQASM 3.0; input float theta; qubit q; rx(theta) q;"}, {"params", {{"theta", 0.5}}}});
  EXPECT_TRUE(of_run_in(bound, Json::object(), 1 << 20).ok());
}

TEST(OfRun, WhatMakesNoVerdict) {
  const Json result = Json::object();
  // The rows follow the order of the steps in of_run_in: no usable program, a program that does
  // not parse, an intent list of the wrong form, and an intent that does not fit the program. The
  // last row also shows that outcome names are checked before memory: at this same 1 MiB bound a
  // well-named distribution is left open instead of failing.
  const struct {
    Json request;
    const char* message;
  } cases[] = {
      {Json::object({{"verdict", true}}), "a job needs \"qasm\" [J001]"},
      {Json::object({{"qasm", 3}}), "a job needs \"qasm\" [J001]"},
      {Json::object({{"qasm", "OPENQASM 3.0; qubit q; h q"}}), "internal: a program that ran does not read"},
      {Json::object({{"qasm", kBell}, {"intent", Json::array()}}), "\"intent\" is an empty list: give at least one intent [J020]"},
      {Json::object({{"qasm", kBell}, {"intent", {{"distribution", {{"0", 1}}}}}}),
       "distribution: 0 is not an outcome of the program's 2 bits (the highest bit first) [J020]"},
  };
  for (const auto& c : cases) {
    const auto made = of_run_in(c.request, result, 1 << 20);
    ASSERT_FALSE(made.ok()) << c.request.dump();
    EXPECT_EQ(made.error().message, c.message) << c.request.dump();
  }
}

TEST(OfRun, TheIntentsCheckedDecideLevelHoldsAndStatement) {
  const Json result = from_text(R"({"method":"stabilizer","accuracy":{"class":"bit-exact"}})");
  const Json holds = Json::object({{"distribution", {{"00", 0.5}, {"11", 0.5}}}});
  // Moves the weight of 11 onto 01. Half of the probability is then misplaced, which is the 0.5000
  // quoted in the failing statement.
  const Json fails = Json::object({{"distribution", {{"00", 0.5}, {"01", 0.5}}}});
  // The reference is the judged program itself, so this intent holds whenever there is memory to
  // check it.
  const Json prepares = Json::object({{"prepares", kBell}});
  // Uses EXPECT because ASSERT returns without a value, which a lambda returning Json cannot do.
  // After a failure the null value handed back makes the lookups below throw.
  const auto verdict_of = [&](const Json& intent, std::uint64_t bound) {
    const auto made = of_run_in(Json::object({{"qasm", kBell}, {"intent", intent}}), result, bound);
    EXPECT_TRUE(made.ok()) << made.error().message;
    return made.ok() ? *made : Json();
  };
  const Json proved = verdict_of(Json::array({holds, prepares}), 1u << 30);
  EXPECT_EQ(proved["level"], "proof");
  EXPECT_EQ(proved["rank"], 4);
  EXPECT_EQ(proved["holds"], true);
  EXPECT_EQ(proved["statement"],
            "Checked as proof (run on stabilizer (bit-exact)): the program does what all 2 of its intents says (by "
            "the exact distribution, by the state vector, the state from |0…0⟩).");
  // Must stop the test on a mismatch, since indexing a const array past its end is undefined.
  ASSERT_EQ(proved["intent"].size(), 2u);
  EXPECT_EQ(proved["intent"][1]["how"], "state");

  const Json failed = verdict_of(Json::array({prepares, fails}), 1u << 30);
  // The level tells how strongly the intents were checked, not how they came out, so it stays
  // "proof" although one of them fails. That one failure is enough to make "holds" false.
  EXPECT_EQ(failed["level"], "proof");
  EXPECT_EQ(failed["holds"], false);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test and
  // the rest of the sentence is left free.
  EXPECT_EQ(failed["statement"].get<std::string>().rfind(
                "Checked as proof (run on stabilizer (bit-exact)): the program does not do what every intent says: the "
                "exact distribution of the measured bits is 0.5000 from the intent's",
                0),
            0u)
      << failed["statement"];

  // Too little memory for the exact distribution: the run stands, the intent is open.
  const Json open = verdict_of(holds, 1u << 20);
  EXPECT_EQ(open["level"], "executed");
  EXPECT_EQ(open["rank"], 2);
  // Null means undecided, as opposed to false. Lack of memory is recorded in the verdict and is
  // not an error of of_run_in.
  EXPECT_EQ(open["holds"], nullptr);
  EXPECT_EQ(open["statement"],
            "Executed on stabilizer (bit-exact); the intent unchecked: 2 qubits: the state vector needs about 257 MiB, "
            "more than this job was admitted with (1 MiB).");
}

TEST(OfRun, AReferenceThatDoesNotReadMakesNoVerdict) {
  const auto made = of_run_in(
      Json::object({{"qasm", kBell}, {"intent", {{"equivalent", "OPENQASM 3.0; qubit q; h q"}}}}), Json::object(), 1u << 30);
  ASSERT_FALSE(made.ok());
  // Only the start and the closing code are pinned, so the parser's own wording in between may
  // change.
  EXPECT_EQ(made.error().message.rfind("the reference does not read: ", 0), 0u) << made.error().message;
  EXPECT_TRUE(made.error().message.ends_with("[J020]")) << made.error().message;
}

TEST(OfRun, AnUnsoundIntentRefusesBeforeAnyIsChecked) {
  // The sound first intent would need more memory than the job has; the
  // second one's form is at fault, and that is the answer.
  const Json request = Json::object(
      {{"qasm", kBell}, {"intent", Json::array({{{"distribution", {{"00", 0.5}, {"11", 0.5}}}}, {{"name", "x"}}})}});
  // One byte is too little for any state vector. The form error still wins because the whole
  // intent list is read before the loop that checks the first one.
  const auto made = of_run_in(request, Json::object(), 1);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().message, "intent 2: an intent names one of distribution, equivalent, prepares or sampled [J020]");
}

TEST(OfRun, TheRepairedTextIsTheOneEveryCheckSees) {
  // The request's own text is a single qubit; the repaired one is the Bell
  // pair, which only the repaired text can hold to.
  const Json request = Json::object({{"qasm", "OPENQASM 3.0; qubit q; bit c; c = measure q;"},
                                     {"intent", {{"distribution", {{"00", 0.5}, {"11", 0.5}}}}}});
  const Json result = Json::object({{"method", "statevector"}, {"repaired", {{"qasm", kBell}, {"repairs", Json::array()}}}});
  const auto made = of_run_in(request, result, 1u << 30);
  ASSERT_TRUE(made.ok()) << made.error().message;
  // Against the request's own text, which has a single bit, "00" would not even be a valid
  // outcome.
  EXPECT_EQ(made->at("holds"), true) << made->dump();
  EXPECT_EQ(made->at("repairs"), Json::array());
}

// The names of an object's members, in order.
std::vector<std::string> keys_of(const Json& object) {
  std::vector<std::string> keys;
  // Iteration follows insertion order because Json is an ordered_json, so the result can be
  // compared with a fixed sequence.
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The ten members of a run's verdict in the same order, followed by "refusal". Members with
// nothing to report are present as null or an empty list.
const std::vector<std::string> kRefusedMembers = {"schema",   "level",  "rank",     "holds",   "statement", "parsed",
                                                  "executed", "intent", "critique", "repairs", "refusal"};

TEST(OfRefusal, NoProgramToRead) {
  const std::string message = "a job needs \"qasm\" [J001]";
  for (const Json& request : {Json(nullptr), Json("x"), Json::object(), Json::object({{"qasm", 3}})}) {
    const Json verdict = of_refusal(request, message);
    EXPECT_EQ(keys_of(verdict), kRefusedMembers) << request.dump();
    EXPECT_EQ(verdict["level"], "refused");
    EXPECT_EQ(verdict["rank"], 0);
    // With no program to read, the refusal's own message stands in for a parse error.
    EXPECT_EQ(verdict["parsed"], Json::object({{"ok", false}, {"text", message}}));
    EXPECT_EQ(verdict["statement"], "Refused: " + message + "; nothing ran.");
    // The refusal is passed as text, so the code has to be recovered from the bracketed tag at its
    // end.
    EXPECT_EQ(verdict["refusal"]["code"], "J001");
    EXPECT_EQ(verdict["critique"], Json::array());
  }
}

TEST(OfRefusal, HowFarTheProgramGot) {
  const std::string message = "no method takes this job [J012]";
  // The intent claims 00 with certainty, which the program does not meet. The empty "intent" and
  // null "holds" below show that a refusal leaves it unchecked.
  const Json reads = of_refusal(Json::object({{"qasm", kBell}, {"intent", {{"distribution", {{"00", 1}}}}}}), message);
  EXPECT_EQ(keys_of(reads), kRefusedMembers);
  EXPECT_EQ(reads["level"], "parsed");
  EXPECT_EQ(reads["holds"], nullptr);
  EXPECT_EQ(reads["statement"], "Parsed, not run: " + message + ".");
  EXPECT_EQ(reads["parsed"], from_text(R"({"ok":true,"diagnostics":[]})"));
  EXPECT_EQ(reads["intent"], Json::array());
  EXPECT_EQ(reads["executed"], nullptr);
  EXPECT_EQ(reads["critique"], Json::array());

  // The same broken text is an internal error for a run, but here it yields a verdict with "ok"
  // false.
  const Json unread = of_refusal(Json::object({{"qasm", "OPENQASM 3.0; qubit q; h q"}}), message);
  EXPECT_EQ(unread["level"], "refused");
  EXPECT_EQ(unread["statement"], "Refused: " + message + "; nothing ran.");
  EXPECT_EQ(unread["parsed"]["ok"], false);
  EXPECT_TRUE(unread["parsed"].contains("code"));
  EXPECT_EQ(unread["critique"], Json::array());
}

TEST(OfRefusal, ParametersAreBoundWhenTheyBind) {
  const char* program = "OPENQASM 3.0; input float theta; qubit q; rx(theta) q;";
  const Json bound = of_refusal(Json::object({{"qasm", program}, {"params", {{"theta", 0.5}}}}), "m [J012]");
  EXPECT_EQ(bound["level"], "parsed") << bound.dump();
  // Parameters that do not bind leave the text as written, and that is the
  // text read.
  const Json as_written = of_refusal(Json::object({{"qasm", program}, {"params", 3}}), "m [J050]");
  // Compared with a request that has no parameters at all, so the test does not depend on how an
  // unbound input reads.
  EXPECT_EQ(as_written["parsed"], of_refusal(Json::object({{"qasm", program}}), "m [J050]")["parsed"]);
}

TEST(OfRefusal, ARepairThatFailsLeavesTheTextAsItWas) {
  // False skips the repair step altogether. Whatever the other values lead to, the program must
  // still read and no repair may be listed.
  for (const Json& repair : {Json(false), Json(nullptr), Json(true), Json::object()}) {
    const Json verdict = of_refusal(Json::object({{"qasm", kBell}, {"repair", repair}}), "m [J022]");
    EXPECT_EQ(verdict["level"], "parsed") << repair.dump();
    EXPECT_EQ(verdict["repairs"], Json::array()) << repair.dump();
  }
}

TEST(OfRefusal, APulseJobIsReadAsOpenPulseAndGetsNoSmells) {
  const std::string message = "pulse-level simulation is not built yet [J040]";
  // This program reads well as an ordinary job, so the method alone sends it to the other reader.
  const Json request = Json::object({{"qasm", kBell}, {"method", "pulse"}});
  const Json verdict = of_refusal(request, message);
  EXPECT_EQ(verdict["level"], "refused");
  EXPECT_EQ(verdict["parsed"]["ok"], false);
  // Declared qubits reach no port: the reader stops at `qubit[2] q;`.
  EXPECT_EQ(verdict["parsed"]["code"], "Q460");
  EXPECT_TRUE(verdict["parsed"]["text"].get<std::string>().find("a declared qubit reaches no port") !=
              std::string::npos)
      << verdict["parsed"];
  EXPECT_EQ(verdict["critique"], Json::array());
  EXPECT_EQ(verdict["statement"], "Refused: " + message + "; nothing ran.");

  Json bad_options = request;
  bad_options["pulse"] = 3;
  // The options are read before the program, so their error replaces the Q460 one and the program
  // is not looked at.
  const Json options = of_refusal(bad_options, message);
  EXPECT_EQ(options["parsed"], Json::object({{"ok", false}, {"text", "\"pulse\" is an object: the run's options [J040]"}}));
  EXPECT_EQ(options["level"], "refused");
}

TEST(OfPulse, TheRunAndItsNotes) {
  const Json notes = Json::array({{{"code", "Q462"}, {"outcome", "warned"}, {"message", "m"}}});
  // The compiled distance is given here but must not reach the verdict, as only of_run_in copies
  // it.
  const Json verdict = of_pulse(Json::object(
      {{"method", "pulse"}, {"accuracy", {{"class", "bounded"}}}, {"diagnostics", notes}, {"compiled", {{"distance", 1}}}}));
  EXPECT_EQ(verdict.dump(),
            R"({"schema":"kiv.zuverur.verdict/1","level":"executed","rank":2,"holds":null,)"
            R"("statement":"Executed on pulse (bounded); no intent was given, so nothing was checked against one.",)"
            R"("parsed":{"ok":true,"diagnostics":[{"code":"Q462","outcome":"warned","message":"m"}]},)"
            R"("executed":{"method":"pulse","accuracy":"bounded"},"intent":[],"critique":[],"repairs":[]})");
  // Results that are not objects, or lack the members, must neither throw nor leave "diagnostics"
  // out: it becomes an empty list.
  for (const Json& result : {Json(nullptr), Json::array(), Json::object()}) {
    const Json bare = of_pulse(result);
    EXPECT_EQ(bare["parsed"], from_text(R"({"ok":true,"diagnostics":[]})")) << result.dump();
    EXPECT_EQ(bare["statement"], "Executed on ? (?); no intent was given, so nothing was checked against one.");
  }
  // Whatever "diagnostics" holds is copied as it stands.
  EXPECT_EQ(of_pulse(Json::object({{"diagnostics", "x"}}))["parsed"]["diagnostics"], "x");
}

}  // namespace
}  // namespace kiv_zuverur::engine::verdict
