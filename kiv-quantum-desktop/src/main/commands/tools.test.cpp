/*
 * Calls the commands by name through `testing::answer_of`, the way the interface would, and
 * compares the answer texts with the expected ones, mostly to the byte, so wording and member
 * order count as much as values. The tests make their own state, so no held history passes from
 * one to the next; inside a test the calls share it, and their order matters wherever a digest
 * stands for a history. The first tests cover refusals (unreadable arguments, unknown names,
 * missing members), the middle ones the answers of the tools, and the last ones whose key sealed a
 * history and which histories are held.
 */
#include "main/commands/tools.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json.hpp"
#include "main/commands/call.test.hpp"
#include "main/commands/circuit_views.hpp"
#include "main/frame/held_histories.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur_desktop {
namespace {

using kiv_zuverur::json::Json;

// `args` goes in as a JSON string, not as a nested value, so even a text that is no JSON, such as
// `{`, reaches the command intact inside a well-formed outer object.
std::string arguments(std::string_view name, std::string_view args) {
  Json object = Json::object();
  object["name"] = name;
  object["args"] = args;
  return kiv_zuverur::json::dump(object);
}

// Takes the error without asking whether there is one, so `text` must be a text the reader
// refuses. Expectations built from it pin how a command wraps the cause and leave the reader free
// to reword it.
std::string reader_message(std::string_view text) { return kiv_zuverur::json::read(text).error().message; }

// Seven commands, two names and four texts make 56 refusals with one wording. `debug` reads its
// text inside its own body and not ahead of it, and still has to answer the same.
TEST(NamedOperations, ArgumentsThatAreNotJsonAreRefusedBeforeAnyOperation) {
  const Velmora state = testing::test_state();
  // The name need not be one the tool offers: the arguments are read first.
  for (const char* command : {"history", "locks", "rewrite", "taste", "converge", "study", "debug"}) {
    // Of these commands `history` alone offers "commit"; the others would refuse both names, so
    // getting the JSON message from them shows that the reading comes before the name is looked
    // up.
    for (const char* name : {"commit", "no-such"}) {
      // Four ways of not reading: an object left open, an array left open, no text, and a whole
      // value with something after it. The last would slip through a reader that stopped at the
      // end of the first value.
      for (const char* args : {"{", "[1", "", "{} x"}) {
        EXPECT_EQ(testing::answer_of(state, command, arguments(name, args)),
                  error_json(std::string(name) + ": the arguments are not JSON: " + reader_message(args) + " [J001]"))
            << command << " " << args;
      }
    }
  }
}

// Names are matched exactly. The cases differ from a real call by a capital, a trailing space or a
// missing ending ("hist", "seal"), or are empty or plain unknown, and the refusal repeats the name
// as it was given.
TEST(NamedOperations, ANameOutsideTheToolsListIsRefusedListingTheCalls) {
  const Velmora state = testing::test_state();
  // Begins with the semicolon because it is joined to the end of "no such call on a history". The
  // calls stand in the order the tool lists them, so adding or moving one changes this text too.
  const std::string history_calls =
      "; the calls are log, start, commit, merge, propose, apply, changes, blame, attest and check_job";
  const std::string study_calls =
      "; the calls are seal_protocol, open_protocol, check_protocol, assign, flags, measures, probes, "
      "ownership_items, score_probe, seal_record, measure and cohort";
  struct Case {
    std::string command;
    std::string name;
    std::string message;
  };
  // The arguments are `{}`, which reads, so the refusal can come from the name alone. The debugger
  // words its refusal differently from the other tools, with the name after "no debugger call".
  for (const Case& c : std::vector<Case>{
           {"history", "Commit", "Commit: no such call on a history" + history_calls},
           {"history", "", ": no such call on a history" + history_calls},
           {"locks", "list", "list: no such call on the rules; the calls are held, check and brief"},
           {"rewrite", "apply ",
            "apply : no such call on the rewrites; the calls are options, apply, prove, simplify and explain"},
           {"taste", "Rank",
            "Rank: no such call on the taste model; the calls are rank, next, summary, choose and features"},
           {"converge", "hist", "hist: no such call on the convergence monitor; the calls are history and cohort"},
           {"study", "seal", "seal: no such call on the study" + study_calls},
           {"debug", "Step", "no debugger call Step; the calls are step and branches"},
       }) {
    EXPECT_EQ(testing::answer_of(state, c.command, arguments(c.name, "{}")), error_json(c.message)) << c.name;
  }
}

// A missing member and a member of the wrong type are told apart: the first is J001 and opens with
// the call's name, the second is J003 and names the member and the value found.
TEST(NamedOperations, RewriteAsksForTheMembersItReads) {
  const Velmora state = testing::test_state();
  struct Case {
    std::string name;
    std::string args;
    std::string message;
  };
  // `apply` given an array holding the words "id" and "qasm" is asked for "id": elements are not
  // members, and "id" is looked for before "qasm". A `null` counts as arguments with no members,
  // not as a failure of its own.
  for (const Case& c : std::vector<Case>{
           {"apply", R"({"id":"r1"})", R"(apply: give "qasm" [J001])"},
           {"apply", R"({"qasm":"h q;"})", R"(apply: give "id" [J001])"},
           {"apply", R"(["id","qasm"])", R"(apply: give "id" [J001])"},
           {"prove", R"({"a":"qubit q;"})", R"(prove: give "b" [J001])"},
           {"prove", R"({"a":"qubit q;","b":1})", "`b` is a string, not 1 [J003]"},
           {"options", "null", R"(options: give "qasm" [J001])"},
       }) {
    EXPECT_EQ(testing::answer_of(state, "rewrite", arguments(c.name, c.args)), error_json(c.message)) << c.args;
  }
}

TEST(NamedOperations, RewriteAnswersTheCallsJsonOrItsFailure) {
  const Velmora state = testing::test_state();
  Json args = Json::object();
  // The two `h` lines are the third and fourth of the program text, the numbers the id carries.
  // Once they cancel, the result keeps the first two lines and their line breaks unchanged.
  args["id"] = "cancel:3,4";
  args["qasm"] = "OPENQASM 3.0;\nqubit[1] q;\nh q[0];\nh q[0];\n";
  EXPECT_EQ(testing::answer_of(state, "rewrite", arguments("apply", kiv_zuverur::json::dump(args))),
            R"({"result":"OPENQASM 3.0;\nqubit[1] q;\n","why":"h q[0] and h q[0] cancel"})");
  // The program stays in `args` and the id alone changes, so the refusal is about the id. It opens
  // with that id and not with the call's name, unlike the refusals for missing members.
  args["id"] = "X";
  EXPECT_EQ(testing::answer_of(state, "rewrite", arguments("apply", kiv_zuverur::json::dump(args))),
            error_json("X: no such rewrite of this program"));
  EXPECT_EQ(
      testing::answer_of(state, "rewrite", arguments("Options", "{}")),
      error_json("Options: no such call on the rewrites; the calls are options, apply, prove, simplify and explain"));
  // `x` and `z` are different gates, yet the verdict is "unproved" and not a statement that they
  // differ: the rewrites failing to reach nothing leaves the question open, and the answer has to
  // say so.
  Json two = Json::object();
  two["a"] = "OPENQASM 3.0;\nqubit[1] q;\nx q[0];\n";
  two["b"] = "OPENQASM 3.0;\nqubit[1] q;\nz q[0];\n";
  EXPECT_EQ(testing::answer_of(state, "rewrite", arguments("prove", kiv_zuverur::json::dump(two))),
            R"({"verdict":"unproved","how":"rewrites","why":"the first followed by the second's inverse does not )"
            R"(rewrite to nothing; that concludes nothing"})");
}

TEST(NamedOperations, LocksTasteAndHistoryAnswerTheirCalls) {
  const Velmora state = testing::test_state();
  struct Case {
    std::string command;
    std::string name;
    std::string args;
    std::string answer;
  };
  for (const Case& c : std::vector<Case>{
           {"locks", "check", R"(["base"])", error_json(R"(check: give "base" [J001])")},
           {"history", "log", "[]", error_json(R"(log: give "history" [J001])")},
           {"history", "changes", R"({"base":"a\nb","proposed":"a\nc"})",
            R"({"changes":[{"line":2,"removed":["b"],"added":["c"]}]})"},
           {"locks", "brief", R"({"base":"","locks":{"gates":[]}})",
            R"({"rules":["Use only these gates in what you add: ."],"none":false})"},
           {"locks", "check", R"({"base":"a\nb","proposed":"a\nb\n"})",
            R"({"ok":true,"changes":[{"index":0,"line":3,"breaches":[]}],"allowed":[0],"held":[],"unread":null})"},
           {"taste", "summary", "{}",
            R"({"name":"mine","choices":0,"parts":{},"leanings":[],"as_made":{"right":0,"of":0},)"
            R"("held_out":{"right":0,"of":0},"unmeasured":0})"},
           {"taste", "summary", R"({"profile":{"taste":2,"name":"mine","choices":[]}})",
            error_json("a taste profile of form 2; this engine reads form 1")},
           {"taste", "next", R"({"candidates":[]})",
            R"({"a":null,"why":"no two of them differ in anything the engine measures"})"},
       }) {
    EXPECT_EQ(testing::answer_of(state, c.command, arguments(c.name, c.args)), c.answer) << c.args;
  }
}

// A blame names each gate's hand only for a program the window can draw; the lines' hands
// and the shares come whatever the program's length.
TEST(NamedOperations, ABlameOfAProgramTooLongToDrawLeavesTheGatesHandsOut) {
  const Velmora state = testing::test_state();
  // The last length that is drawn and the first that is not, so a bound off by one fails on one of
  // the two.
  for (const std::uint64_t gates : {kPictureAtOnce.steps, kPictureAtOnce.steps + 1}) {
    // The range includes both ends, so the loop unrolls into exactly `gates` operations while the
    // source stays three lines long. The length of the program is thus tested without a large
    // text.
    const std::string source = "OPENQASM 3.0;\nqubit[1] q;\nfor uint i in [1:" + std::to_string(gates) + "] { x q[0]; }\n";
    const Json start = {{"source", source}, {"by", {{"kind", "person"}, {"name", "me"}}}, {"at", 0}};
    const auto started = testing::answer_of(state, "history", arguments("start", kiv_zuverur::json::dump(start)));
    ASSERT_TRUE(started);
    const Json history = kiv_zuverur::json::parse(*started).value()["history"];
    const Json ask = {{"history", history}, {"version", "v0"}, {"inputs", Json::object()}};
    const auto blamed = testing::answer_of(state, "history", arguments("blame", kiv_zuverur::json::dump(ask)));
    ASSERT_TRUE(blamed);
    const Json blame = kiv_zuverur::json::parse(*blamed).value();
    // Three lines and the empty one after the last line break.
    EXPECT_EQ(blame["lines"].size(), 4U) << gates;
    // The shares count unrolled operations, not source lines, and must stay complete on both sides
    // of the bound, since leaving out the hands of the gates may not change the totals.
    EXPECT_EQ(blame["authorship"]["of"]["gates"], gates) << *blamed;
    if (gates <= kPictureAtOnce.steps) {
      EXPECT_EQ(blame["gates"].size(), gates);
    } else {
      EXPECT_TRUE(blame["gates"].is_null()) << gates;
    }
  }
}

// The debugger's answers are read as they are, with no receipt to check, so both the refusal and
// the successful walk are looked at here.
TEST(NamedOperations, TheDebuggerAnswersUnsealed) {
  const Velmora state = testing::test_state();
  EXPECT_EQ(testing::answer_of(state, "debug", arguments("steps", "{}")),
            error_json("no debugger call steps; the calls are step and branches"));
  // `h` before the measurement makes both outcomes possible, so the program has something to
  // branch on.
  Json args = {{"qasm", "OPENQASM 3.0;\nqubit[1] q;\nbit[1] c;\nh q[0];\nc[0] = measure q[0];\n"},
               {"probe", Json::object()}};
  const auto answer = testing::answer_of(state, "debug", arguments("branches", kiv_zuverur::json::dump(args)));
  ASSERT_TRUE(answer);
  const Json branches = kiv_zuverur::json::parse(*answer).value();
  // Checked before the receipt because a refusal has no receipt either: without this line a
  // failing call would pass the test.
  EXPECT_FALSE(branches.contains("error")) << *answer;
  EXPECT_FALSE(branches.contains("receipt"));
}

TEST(Telemetry, ReadsItsArgumentsFirstAndAnswersTheOperation) {
  const Velmora state = testing::test_state();
  // `telemetry` takes its operation under "op" where the other tools take "name", so `arguments`
  // cannot build its call.
  auto call = [&](std::string_view op, std::string_view args) {
    Json object = {{"op", op}, {"args", args}};
    return testing::answer_of(state, "telemetry", kiv_zuverur::json::dump(object));
  };
  // A known and an unknown operation get the same message, without the operation's name in front:
  // here too the text is read before the operation is chosen.
  for (const char* op : {"record", "unknown"}) {
    EXPECT_EQ(call(op, "{"), error_json("not JSON: " + reader_message("{") + " [J001]")) << op;
  }
  // Empty fields are enough for a record: both lists come out empty and the decision "pending". A
  // code that is not known is refused by the next call and not stored.
  EXPECT_EQ(call("record", R"({"fields":{}})"),
            R"({"format":"kiv.zuverur.telemetry/1","codes":[],"repairs":[],"decision":"pending"})");
  EXPECT_EQ(call("record", R"({"fields":{"codes":["J999"]}})"),
            error_json(R"(codes: "J999" is not a code of the reader or of the job layer)"));
  EXPECT_EQ(call("plan", "{}"), error_json("no telemetry call plan: record or corpus"));
}

TEST(NamedOperations, StudyAnswersItsCallsAsCompactJsonOrTheirMessage) {
  const Velmora state = testing::test_state();
  // Just the start of the list is compared, so flags can be added after the first without touching
  // this test.
  const auto flags = testing::answer_of(state, "study", arguments("flags", "{}"));
  ASSERT_TRUE(flags);
  EXPECT_TRUE(flags->starts_with(R"([{"flag":"critique","what":"the engine's critique on the live diagram"},)"))
      << *flags;
  // A call that needs no arguments accepts `null` as readily as `{}`.
  EXPECT_EQ(testing::answer_of(state, "study", arguments("ownership_items", "null")),
            R"(["This program is mine.","I decided how it is built.","I could explain every part of it.",)"
            R"("I would put my name to it.","I made it more than any tool did."])");
  EXPECT_EQ(testing::answer_of(state, "study", arguments("score_probe", R"({"probe":1})")),
            error_json("`probe` is a string, not 1 [J003]"));
  EXPECT_EQ(testing::answer_of(state, "study", arguments("Flags", "{}")),
            error_json("Flags: no such call on the study; the calls are seal_protocol, open_protocol, check_protocol, "
                       "assign, flags, measures, probes, ownership_items, score_probe, seal_record, measure and "
                       "cohort"));
}

TEST(NamedOperations, ConvergeAnswersACohortAsCompactJson) {
  const Velmora state = testing::test_state();
  // Both programs are the same text, which makes the expected numbers exact: the distances are 0
  // and the two count as a single design, 1.0. With both tied, the first one listed is named as
  // medoid and as outlier at once.
  const std::string qasm = "OPENQASM 3.0; include \"stdgates.inc\"; qubit q; h q;";
  const Json args{{"programs", {{{"name", "a"}, {"qasm", qasm}}, {{"name", "b"}, {"qasm", qasm}}}}};
  const auto answer = testing::answer_of(state, "converge", arguments("cohort", args.dump()));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer,
            R"({"programs":2,"vendi":1.0,"share":0.5,"mean_distance":0.0,)"
            R"("centroid":[{"name":"a","distance":0.0},{"name":"b","distance":0.0}],"medoid":"a","outlier":"a"})");
}

// The page keeps the history and the study record where anything can write
// them, and names the signer it likes: a history another Velmora's key sealed,
// every seal of it holding, is never this computer's, whatever signer the
// arguments name, and a record measured here is the person's own.
TEST(NamedOperations, AHistoryAnotherKeySealedIsNotThisComputersWhateverSignerTheCallNames) {
  const Velmora mine = testing::test_state();
  // The test rests on this key differing from the one in the test state; with equal keys, `mine`
  // would find the other history sound.
  const Velmora theirs = Velmora::make(kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{12}), 1ull << 30);
  const auto did = [](const Velmora& s) { return kiv_zuverur::zuverur_receipt::did_key(s.key.public_key()); };
  const auto call = [](const Velmora& s, std::string_view command, std::string_view name, const Json& args) {
    // A call that gives no answer becomes an empty text, which does not read as JSON, so it fails
    // here and not later as a puzzling comparison.
    return kiv_zuverur::json::parse(testing::answer_of(s, command, arguments(name, kiv_zuverur::json::dump(args))).value_or(""))
        .value();
  };
  const Json person = {{"kind", "person"}};
  // Builds two versions, v0 and v1, both sealed with the key of the state passed in. The sources,
  // times and author are the same for both states, so the two histories differ through the key.
  const auto history_of = [&](const Velmora& s) {
    const Json started = call(s, "history", "start", {{"source", "qubit q;\nh q;\n"}, {"by", person}, {"at", 1}});
    return call(s, "history", "commit",
                {{"history", started["history"]}, {"parent", "v0"}, {"source", "qubit q;\nx q;\n"}, {"by", person}, {"at", 2}})["history"];
  };
  const Json their_history = history_of(theirs);
  const Json my_history = history_of(mine);
  const std::string not_mine = "it is sealed by " + did(theirs) + ", not by " + did(mine);

  // The control: under its own key the history is sound. What `mine` reports next therefore comes
  // from who sealed it and not from a damaged seal.
  EXPECT_EQ(call(theirs, "history", "log", {{"history", their_history}})["check"]["ok"], true);
  // Once with no signer and once with the signer that would make the seals fit; the result has to
  // be the same. There is a problem for v0 and another for v1, because the versions are sealed one
  // by one.
  for (const Json& named : {Json(nullptr), Json(did(theirs))}) {
    Json args = {{"history", their_history}};
    if (!named.is_null()) args["signer"] = named;
    const Json check = call(mine, "history", "log", args)["check"];
    EXPECT_EQ(check["ok"], false) << named;
    EXPECT_EQ(check["problems"], Json::array({"v0: " + not_mine, "v1: " + not_mine})) << named;
  }
  // The other direction: naming a foreign signer does not turn this computer's own history unsound
  // either, so the argument has no say in the check.
  EXPECT_EQ(call(mine, "history", "log", {{"history", my_history}, {"signer", did(theirs)}})["check"]["ok"], true);

  // A record naming the other key as its participant is measured as this
  // computer's person's: the other key's history is not their work.
  const Json measured = call(mine, "study", "measure", {{"record", {{"participant", did(theirs)}, {"history", their_history}}}});
  EXPECT_EQ(measured["participant"], did(mine)) << measured.dump();
  EXPECT_EQ(measured["authorship"], nullptr) << measured.dump();
  // The log's two problems are shortened to the first one and a count of the rest, hence "1 more".
  // Authorship is null beside it, so a history that fails the check yields no shares.
  EXPECT_EQ(measured["unverified"], "v0: " + not_mine + "; and 1 more problem") << measured.dump();
  const Json own = call(mine, "study", "measure", {{"record", {{"participant", did(theirs)}, {"history", my_history}}}});
  EXPECT_FALSE(own.contains("unverified")) << own.dump();
}

// An attestation and a job's check name the history by its digest once the
// application holds it, and answer byte for byte as with the history sent; a
// history the application does not hold (never answered, or a log found it
// unsound) is said to be missing.
TEST(NamedOperations, AttestAndCheckJobTakeAHeldHistoryByItsDigest) {
  const Velmora state = testing::test_state();
  const auto call = [&](std::string_view name, const Json& args) {
    return testing::answer_of(state, "history", arguments(name, kiv_zuverur::json::dump(args))).value_or("");
  };
  const auto read = [](const std::string& answer) { return kiv_zuverur::json::parse(answer).value(); };
  const Json person = {{"kind", "person"}};
  const Json started = read(call("start", {{"source", "qubit q;\nh q;\n"}, {"by", person}, {"at", 1}}));
  const Json grown = read(call("commit", {{"history", started["history"]}, {"parent", "v0"}, {"source", "qubit q;\nx q;\n"}, {"by", person}, {"at", 2}}));
  const Json history = grown["history"];
  const std::string digest = *history_digest(history);
  // The digest a history is held under is the one its newest version carries, v1 at index 1 here.
  // Appending a version therefore gives the grown history a name of its own.
  EXPECT_EQ(digest, history["versions"][1]["digest"]);

  const Json inputs = Json::object();
  const std::string attested = call("attest", {{"history", history}, {"version", "v0"}, {"inputs", inputs}});
  EXPECT_EQ(call("attest", {{"history", digest}, {"version", "v0"}, {"inputs", inputs}}), attested);
  // The job carries the source of v0 together with the attestation made for v0, so the check has a
  // matching pair to accept. A different program text here would no longer be the one attested.
  const Json job = {{"request", {{"qasm", "qubit q;\nh q;\n"}, {"history", read(attested)}}}};
  const std::string checked = call("check_job", {{"history", history}, {"job", job}});
  EXPECT_EQ(read(checked)["ok"], true) << checked;
  EXPECT_EQ(call("check_job", {{"history", digest}, {"job", job}}), checked);

  // The first history is still held: the commit's answer did not replace it.
  EXPECT_EQ(call("attest", {{"history", *history_digest(started["history"])}, {"version", "v0"}}),
            call("attest", {{"history", started["history"]}, {"version", "v0"}}));

  // A history is held only once the engine answered it or a log found it sound.
  Json forged = history;
  // The source is altered and the digest replaced, so this history would be looked up under 64
  // times "a". The log finds it unsound, and the calls below show that it was not kept under that
  // name.
  forged["versions"][1]["source"] = "qubit q;\ny q;\n";
  forged["versions"][1]["digest"] = std::string(64, 'a');
  EXPECT_EQ(read(call("log", {{"history", forged}}))["check"]["ok"], false);
  for (const char* name : {"attest", "check_job"}) {
    // The two calls need different members beside the history. Supplying them leaves the digest as
    // the one thing that can be refused.
    Json args = {{"history", std::string(64, 'a')}};
    if (std::string_view(name) == "attest") args["version"] = "v0";
    if (std::string_view(name) == "check_job") args["job"] = job;
    EXPECT_EQ(call(name, args),
              error_json(std::string(name) + ": history: none held here has the digest " + std::string(64, 'a') +
                         "; send the history itself"));
  }
  // A call that reads no history takes no digest for one.
  EXPECT_NE(call("apply", {{"history", digest}}).find("\"error\""), std::string::npos);
  // The held history is not in the text the route weighs: the call is a blocking task.
  EXPECT_TRUE(std::holds_alternative<AsBlockingTask>(history_route(kiv_zuverur::json::dump(Json{{"history", digest}}))));
  // The same history sent whole is a small text, within the bytes answered at once, so it is the
  // form of the call that decides the route here and not the size of the history.
  EXPECT_TRUE(std::holds_alternative<AtOnce>(history_route(kiv_zuverur::json::dump(Json{{"history", history}}))));
}

// A version recorded on a held history sends the edit and the digest of the
// history it builds on, and is answered with the version appended alone: the
// page's copy with it appended is the grown history the whole call answers,
// and the drawing's calls (log, blame, converge) named by the digest answer
// byte for byte as with the history sent.
TEST(NamedOperations, ARecordingOnAHeldHistorySendsAndAnswersWhatChanged) {
  const Velmora state = testing::test_state();
  const auto call = [&](std::string_view command, std::string_view name, const Json& args) {
    return testing::answer_of(state, command, arguments(name, kiv_zuverur::json::dump(args))).value_or("");
  };
  const auto read = [](const std::string& answer) { return kiv_zuverur::json::parse(answer).value(); };
  const Json person = {{"kind", "person"}};
  const Json started = read(call("history", "start", {{"source", "qubit q;\nh q;\n"}, {"by", person}, {"at", 1}}));
  const Json history = read(call("history", "commit", {{"history", started["history"]}, {"parent", "v0"},
                                                        {"source", "qubit q;\nx q;\n"}, {"by", person}, {"at", 2}}))["history"];
  const std::string digest = *history_digest(history);

  // [call, its arguments but the history]
  const std::vector<std::pair<std::string, Json>> recordings = {
      {"commit", {{"parent", "v1"}, {"source", "qubit q;\nx q;\nh q;\n"}, {"by", person}, {"note", "n"}, {"at", 3}}},
      {"merge", {{"a", "v1"}, {"b", "v0"}, {"source", "qubit q;\ny q;\n"}, {"by", person}, {"at", 4}}},
      {"propose",
       {{"parent", "v1"}, {"proposed", "qubit q;\nz q;\n"}, {"accepted", {0}}, {"by", {{"kind", "assistant"}}}, {"at", 5}}},
  };
  // The two forms start from the same history, so both append the version after v1, and recording
  // must leave the base held: the next round names the same digest again. In `propose`, the change
  // from `x` to `z` is the single change, index 0, and it is accepted.
  for (const auto& [name, rest] : recordings) {
    Json whole_args = rest;
    whole_args["history"] = history;
    Json named_args = rest;
    named_args["history"] = digest;
    const Json whole = read(call("history", name, whole_args));
    ASSERT_TRUE(whole.contains("history")) << name << " " << whole.dump();
    const Json named = read(call("history", name, named_args));
    // Equality of the whole object means the short answer has these two members and no others. The
    // times are fixed in the arguments, so both calls can produce the same version, seal included.
    EXPECT_EQ(named, (Json{{"recorded", whole["history"]["versions"].back()}, {"version", whole["version"]}})) << name;
    Json appended = history;
    appended["versions"].push_back(named["recorded"]);
    EXPECT_EQ(appended, whole["history"]) << name;
    // What it grew to is held in turn: the next call names it.
    EXPECT_EQ(call("history", "log", {{"history", *history_digest(appended)}}),
              call("history", "log", {{"history", appended}}))
        << name;
  }

  const Json inputs = Json::object();
  // The command is part of the case because "history" is also the name of a call of `converge`,
  // which looks up held histories through the same state.
  for (const auto& [command, name, rest] : std::vector<std::tuple<std::string, std::string, Json>>{
           {"history", "log", Json::object()},
           {"history", "blame", {{"version", "v1"}, {"inputs", inputs}}},
           {"converge", "history", {{"inputs", inputs}}},
       }) {
    Json whole_args = rest;
    whole_args["history"] = history;
    Json named_args = rest;
    named_args["history"] = digest;
    const std::string whole = call(command, name, whole_args);
    // Two equal refusals would satisfy the comparison below, so the answer to the whole history
    // must first be shown to be a success.
    EXPECT_EQ(whole.find("\"error\""), std::string::npos) << whole;
    EXPECT_EQ(call(command, name, named_args), whole) << command << " " << name;
  }
}

// A digest the application holds no history under (it started again since,
// or the page's history is not one it answered) is refused, naming it, and
// nothing is recorded: the same edit sent with the whole history is then
// recorded as it would have been, so no edit is lost. A parent the held
// history lacks is the engine's own refusal.
TEST(NamedOperations, ARecordingOnAHistoryNotHeldIsRefusedAndNothingIsLost) {
  const Velmora state = testing::test_state();
  // A second state with its own held histories. The comparison of the two commits further down
  // also needs both states to seal alike, which is why both come from the same helper.
  const Velmora elsewhere = testing::test_state();
  const auto call = [](const Velmora& on, std::string_view command, std::string_view name, const Json& args) {
    return testing::answer_of(on, command, arguments(name, kiv_zuverur::json::dump(args))).value_or("");
  };
  const auto read = [](const std::string& answer) { return kiv_zuverur::json::parse(answer).value(); };
  const Json person = {{"kind", "person"}};
  // A history another application answered: this one holds none under its digest.
  const Json theirs =
      read(call(elsewhere, "history", "start", {{"source", "qubit q;\nh q;\n"}, {"by", person}, {"at", 1}}))["history"];
  const std::string digest = *history_digest(theirs);
  const Json edit = {{"parent", "v0"}, {"source", "qubit q;\nx q;\n"}, {"by", person}, {"at", 2}};
  const std::string refusal_tail = ": history: none held here has the digest " + digest + "; send the history itself";

  // [command, call, its arguments but the history]
  for (const auto& [command, name, rest] : std::vector<std::tuple<std::string, std::string, Json>>{
           {"history", "commit", edit},
           {"history", "merge", {{"a", "v0"}, {"b", "v0"}, {"source", "x"}, {"by", person}}},
           {"history", "propose", {{"parent", "v0"}, {"proposed", "y"}, {"by", person}}},
           {"history", "log", Json::object()},
           {"history", "blame", {{"version", "v0"}}},
           {"converge", "history", Json::object()},
       }) {
    // The refusal opens with the call's name and then the member's, so for `converge` it reads
    // "history: history: none held here ...".
    Json named_args = rest;
    named_args["history"] = digest;
    EXPECT_EQ(call(state, command, name, named_args), error_json(name + refusal_tail)) << command << " " << name;
  }
  // Six refused calls later there is still nothing under the digest: asking for a history does not
  // create an entry for it.
  EXPECT_EQ(state.histories->find(digest), nullptr);

  Json whole_args = edit;
  whole_args["history"] = theirs;
  // The history is new to this state but comes whole, so the edit can be recorded. The answer must
  // match, to the byte, the one given by the state that started the history.
  const std::string recorded = call(state, "history", "commit", whole_args);
  EXPECT_EQ(recorded, call(elsewhere, "history", "commit", whole_args));
  // "v1" is the id right after v0, so the refused commit left no version behind.
  EXPECT_EQ(read(recorded)["version"], "v1") << recorded;

  // Held now, a parent it lacks is refused as the engine words it.
  Json unknown_parent = edit;
  // The commit just answered is what put this history among the held ones, so the digest is found
  // and the call gets as far as looking for the parent.
  unknown_parent["history"] = *history_digest(read(recorded)["history"]);
  // The history has v0 and v1. Finding the digest and finding the parent are separate steps with
  // separate messages, and this call fails at the second.
  unknown_parent["parent"] = "v7";
  const std::string refused = call(state, "history", "commit", unknown_parent);
  EXPECT_NE(refused.find("v7: no such version"), std::string::npos) << refused;
}

}  // namespace
}  // namespace kiv_zuverur_desktop
