/*
 * Drives the history calls end to end through `call`, with one fixed signing key, and compares the
 * JSON or the exact error text that comes back. Histories are not written by hand: a start makes
 * v0, later calls receive the `history` member of the answer before them, and the tampering tests
 * edit copies of such documents. The cases pin the order in which arguments are read and refused,
 * what a recording stores, that recordings refuse a history that fails verification, and how a
 * stop flag ends a walk.
 */
#include "engine/versions/versions.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/versions/authorship.hpp"
#include "engine/versions/locks.hpp"
#include "engine/versions/verify.hpp"
#include "engine/versions/versions.test.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::versions {
namespace {

using nlohmann::ordered_json;

// Three lines, each ended by a newline, and one gate. The line, gate and change counts expected
// below follow from this text.
const std::string kProgram = "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\n";

// Folds both outcomes into one string, so a table row can expect a refusal by its text, and a call
// that wrongly succeeds shows its JSON in the failure.
std::string answer(std::string_view name, const ordered_json& args) {
  // `testing` here is the nested namespace of versions.test.hpp, not GoogleTest's. Its default
  // seed gives the same key on every call, so versions recorded by separate calls share one
  // signer.
  const Result<ordered_json> got = call(name, args, testing::key());
  return got.ok() ? got->dump() : "error: " + got.error().message;
}

// For calls that must succeed. GoogleTest's fatal assertions work only in functions returning
// void, so a failure is noted with EXPECT and null JSON is returned, which lets the test run on.
ordered_json answered(std::string_view name, const ordered_json& args) {
  Result<ordered_json> got = call(name, args, testing::key());
  EXPECT_TRUE(got.ok()) << name << ": " << (got.ok() ? "" : got.error().message);
  return got.ok() ? *got : ordered_json();
}

ordered_json started_document(const std::string& source = kProgram) {
  return answered("start", {{"source", source}, {"by", {{"kind", "assistant"}}}, {"at", 7}})["history"];
}

// Several rows leave out more than one member, and the fault named shows which is read first. For
// propose, a bad `blocked` is reported although `parent` is missing too, while a null `accepted`
// gives way to the missing `parent`: the order is blocked, parent, accepted. Arguments that are
// not an object count as lacking the first member, and an empty `source` counts as given. The
// attest row takes its text from `locks::inputs`, so only the passing on of that error is pinned.
TEST(Versions, MembersAreReadInOrderAndNamedInTheirFaults) {
  const ordered_json history = started_document();
  const std::string calls =
      "; the calls are log, start, commit, merge, propose, apply, changes, blame, attest and check_job";
  const struct {
    const char* name;
    ordered_json args;
    std::string want;
  } cases[] = {
      {"log", ordered_json::array(), R"(error: log: give "history" [J001])"},
      {"start", "text", R"(error: start: give "source" [J001])"},
      {"start", {{"source", ""}}, "error: start: by: invalid type: null, expected struct By"},
      {"merge", {{"history", history}, {"a", "v0"}}, R"(error: merge: give "b" [J001])"},
      {"commit", {{"history", {{"versions", 1}}}}, "error: not a history: invalid type: integer `1`, expected a sequence"},
      {"propose", {{"history", history}, {"accepted", nullptr}},
       R"(error: propose: give "parent" [J001])"},
      {"propose", {{"history", history}, {"parent", "v0"}, {"proposed", ""}, {"accepted", nullptr}},
       "error: propose: accepted: invalid type: null, expected a sequence"},
      {"propose", {{"history", history}, {"blocked", {-1}}}, "error: propose: blocked: invalid value: integer `-1`, expected u64"},
      {"check_job", {{"history", history}}, R"(error: check_job: give "job" [J001])"},
      {"Log", {{"history", history}}, "error: Log: no such call on a history" + calls},
      {"logs", {{"history", history}}, "error: logs: no such call on a history" + calls},
      {"attest", {{"history", history}, {"version", "v0"}, {"inputs", {{"n", 3.5}}}},
       "error: " + locks::inputs({{"inputs", {{"n", 3.5}}}}, "attest").error().message},
      {"blame", {{"history", history}, {"version", "v9"}}, "error: v9: no such version"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.name, c.args), c.want) << c.name << " " << c.args.dump();
}

// Builds one history of four versions, v0 to v3, each call working on the document the last one
// returned. An empty note is stored as no note at all, and a start without `at` gets 0.
TEST(Versions, RecordingCallsHandTheGrownHistoryBack) {
  const ordered_json start = answered("start", {{"source", kProgram}, {"by", {{"kind", "person"}}}, {"note", ""}});
  EXPECT_EQ(start["version"], "v0");
  const ordered_json v0 = start["history"]["versions"][0];
  EXPECT_EQ(v0["at"], 0);
  EXPECT_FALSE(v0.contains("note"));
  // A time that is not a whole number from 0 up is taken as 0.
  for (const ordered_json& at : {ordered_json(-5), ordered_json(1.5), ordered_json("9"), ordered_json()}) {
    // Apart from `at` the arguments match the first start's in everything that is stored, so an
    // equal digest shows that the odd time was recorded just like an absent one.
    const ordered_json again = answered("start", {{"source", kProgram}, {"by", {{"kind", "person"}}}, {"at", at}});
    EXPECT_EQ(again["history"]["versions"][0]["digest"], v0["digest"]) << at.dump();
  }

  const ordered_json edited = answered("commit", {{"history", start["history"]},
                                                  {"parent", "v0"},
                                                  {"source", kProgram + "x q[1];\n"},
                                                  {"by", {{"kind", "person"}}},
                                                  {"at", 9}});
  EXPECT_EQ(edited["version"], "v1");
  // Against v1 the proposal adds a line at the top and one at the end, so it offers two changes,
  // numbered 0 and 1. Accepting 1 twice must be stored once, as [1].
  const ordered_json proposed = answered("propose", {{"history", edited["history"]},
                                                     {"parent", "v1"},
                                                     {"proposed", "// top\n" + kProgram + "x q[1];\ny q[0];\n"},
                                                     {"accepted", {1, 1}},
                                                     {"by", {{"kind", "assistant"}, {"name", "m1"}}}});
  EXPECT_EQ(proposed["version"], "v2");
  // The review keeps the whole proposed text, including the top line that was not accepted. No
  // `blocked` member appears because an empty list is left out.
  EXPECT_EQ(proposed["history"]["versions"][2]["review"].dump(),
            R"({"proposed":"// top\n)" + std::string("OPENQASM 3.0;\\nqubit[2] q;\\nh q[0];\\nx q[1];\\ny q[0];\\n") +
                R"(","offered":2,"accepted":[1]})");
  // The parents are stored as `a` then `b`, not in order of age, and neither needs to be the
  // newest version. The source "m" is no program, which does not stop a merge from recording it.
  const ordered_json merged = answered(
      "merge", {{"history", proposed["history"]}, {"a", "v1"}, {"b", "v0"}, {"source", "m"}, {"by", {{"kind", "engine"}}}});
  EXPECT_EQ(merged["history"]["versions"][3]["parents"], ordered_json({"v1", "v0"}));

  const ordered_json log = answered("log", {{"history", merged["history"]}});
  EXPECT_EQ(log["versions"].size(), 4u);
  EXPECT_EQ(log["check"]["problems"], ordered_json::array());
  EXPECT_EQ(log["check"]["sealed"], 4);
}

// A recording builds only on a history that verifies: a version copied under another id,
// a version whose program no longer gives its digest, or whose seal does not hold, is
// refused naming the version, and nothing is recorded on it.
TEST(Versions, RecordingsRefuseAHistoryThatDoesNotVerify) {
  const ordered_json start = started_document();
  const ordered_json two = answered("commit", {{"history", start},
                                               {"parent", "v0"},
                                               {"source", kProgram + "x q[1];\n"},
                                               {"by", {{"kind", "person"}}},
                                               {"at", 9}})["history"];
  // The copy keeps v1's digest and seal and changes the id alone, so the repeated version is the
  // one thing wrong with this history.
  ordered_json copied = two;
  copied["versions"].push_back(two["versions"][1]);
  copied["versions"][2]["id"] = "v2";
  // The source changes while the stored digest stays, so recomputing it gives another value.
  ordered_json edited = two;
  edited["versions"][1]["source"] = kProgram + "z q[1];\n";
  // Only the signature is replaced. The digest still recomputes, which makes the seal the first
  // problem reported.
  ordered_json unsealed = two;
  unsealed["versions"][1]["seal"]["signature"] = std::string(128, '0');
  const struct {
    const char* what;
    ordered_json history;
    std::string problem;
  } histories[] = {
      {"a copy under another id", copied, "v2: a copy of v1 under another id"},
      {"a program edited", edited, "v1: its digest does not recompute"},
      {"a seal that does not hold", unsealed, "v1: its seal does not hold"},
  };
  for (const auto& h : histories) {
    // Each entry becomes a two-element JSON array, the call's name and its arguments: the library
    // makes an object of a brace list only when every element is a pair starting with a string,
    // and the bare name is not one.
    const ordered_json recordings[] = {
        {"commit", {{"history", h.history}, {"parent", "v1"}, {"source", "y"}, {"by", {{"kind", "person"}}}}},
        {"merge", {{"history", h.history}, {"a", "v1"}, {"b", "v0"}, {"source", "m"}, {"by", {{"kind", "engine"}}}}},
        {"propose", {{"history", h.history}, {"parent", "v1"}, {"proposed", "y\n"}, {"by", {{"kind", "assistant"}}}}},
    };
    for (const ordered_json& recording : recordings) {
      const std::string name = recording[0];
      EXPECT_EQ(answer(name, recording[1]), "error: " + name + ": the history does not verify: " + h.problem) << h.what;
    }
  }
  // Every problem the check finds is counted after the first.
  ordered_json both = copied;
  // Two problems now stand: v1's source no longer gives its digest, and v2 is still a copy of v1.
  // The first is spelled out and the other counted, hence "and 1 more". The commit names the
  // untouched v0 as its parent and is refused all the same, since the whole history must verify.
  both["versions"][1]["source"] = "edited";
  EXPECT_EQ(answer("commit", {{"history", both}, {"parent", "v0"}, {"source", "y"}, {"by", {{"kind", "person"}}}}),
            "error: commit: the history does not verify: v1: its digest does not recompute (and 1 more)");
}

// Each row breaks one or more rules, and the answer shows which check comes first: accepted
// against blocked, then the parent, then a proposal equal to its parent, then the ranges, with
// accepted numbers before blocked ones.
TEST(Versions, ProposalsAreRefusedInTheirOrder) {
  const ordered_json history = started_document("a\nb\nc\nd\ne\nf\ng\nh\n");
  // Every second line differs, and the unchanged lines between keep the edits apart as four
  // changes, numbered 0 to 3. That makes 4 the first number out of range. Of the blocked 9 and 5
  // the smaller is named, whatever order they are given in.
  const ordered_json four_changes = "A\nb\nC\nd\nE\nf\nG\nh\n";
  const struct {
    ordered_json args;
    std::string want;
  } cases[] = {
      // Checked before the parent is looked up.
      {{{"parent", "v9"}, {"accepted", {2}}, {"blocked", {2}}},
       "error: change 2 is blocked by the rules, so it cannot be accepted"},
      {{{"parent", "v9"}}, "error: v9: no such version"},
      {{{"parent", "v0"}, {"proposed", "a\nb\nc\nd\ne\nf\ng\nh\n"}}, "error: the proposal is v0 as it is"},
      {{{"parent", "v0"}, {"accepted", {4}}, {"blocked", {9}}}, "error: change 4: the proposal makes 4 changes"},
      {{{"parent", "v0"}, {"blocked", {9, 5}}}, "error: blocked change 5: the proposal makes 4"},
  };
  for (const auto& c : cases) {
    ordered_json args = {{"history", history}, {"proposed", four_changes}, {"by", {{"kind", "agent"}}}};
    // A row's members replace the defaults, which is how the third row proposes v0's own text
    // instead of the four changes.
    for (const auto& [name, value] : c.args.items()) args[name] = value;
    EXPECT_EQ(answer("propose", args), c.want) << c.args.dump();
  }
}

TEST(Versions, BlameAnswersTheLinesOfAProgramThatDoesNotRead) {
  const std::string unread = kProgram + "nosuchgate q[0];\n";
  const ordered_json history = started_document(unread);
  const ordered_json blame = answered("blame", {{"history", history}, {"version", "v0"}});
  // Four lines each ended by a newline give five entries, the last for the empty text after the
  // final newline.
  const std::string line = R"({"version":"v0","hand":"assistant"})";
  // An unreadable program still gets its line authors; only the parts that need its gates become
  // null, and `unread` carries the reader's own message behind the version's id.
  EXPECT_EQ(blame.dump(), R"({"version":"v0","lines":[)" + line + "," + line + "," + line + "," + line + "," + line +
                              R"(],"authorship":null,"gates":null,"unread":)" +
                              ordered_json("v0: " + qasm::parse_lines_with(unread, {}).error().message).dump() + "}");
  // For a program that reads, `authorship` counts its three written lines and leaves out the empty
  // one after the last newline.
  const ordered_json read = answered("blame", {{"history", started_document()}, {"version", "v0"}});
  EXPECT_EQ(read["gates"].dump(), R"(["assistant"])");
  EXPECT_TRUE(read["unread"].is_null());
  EXPECT_EQ(read["authorship"]["of"].dump(), R"({"gates":1,"lines":3})");
}

TEST(Versions, LogTakesTheSignerItExpects) {
  const ordered_json history = started_document();
  const ordered_json log = answered("log", {{"history", history}});
  // The signer is taken from the log's own check, so the test does not depend on how the key is
  // spelled out.
  const ordered_json signer = log["check"]["signers"][0];
  ASSERT_TRUE(signer.is_string());
  EXPECT_TRUE(answered("log", {{"history", history}, {"signer", signer}})["check"]["ok"]);
  // Another signer is no fault of the call: the log still answers and lists the mismatch as a
  // problem. A signer that is not a string, by contrast, fails the call.
  const ordered_json other = answered("log", {{"history", history}, {"signer", "did:key:z6Mk"}})["check"];
  EXPECT_EQ(other["problems"],
            ordered_json::array({"v0: it is sealed by " + signer.get<std::string>() + ", not by did:key:z6Mk"}));
  EXPECT_EQ(answer("log", {{"history", history}, {"signer", 3}}),
            "error: log: signer: invalid type: integer `3`, expected a string");
}

// A set stop flag ends every walk over the history between two versions:
// the call fails "cancelled" rather than answer what it walked so far, and
// the walks themselves vouch for nothing.
TEST(Versions, ASetStopFlagEndsTheWalksOverTheHistory) {
  ordered_json history = started_document();
  history = answered("commit", {{"history", history},
                                {"parent", "v0"},
                                {"source", kProgram + "x q[1];\n"},
                                {"by", {{"kind", "person"}}}})["history"];
  const ordered_json job{{"request", {{"history", {{"head", history["versions"][1]["digest"]}}}}}};
  // One argument object serves all four calls. Each takes the members it reads and ignores the
  // rest, as the runs with the clear flag show by succeeding.
  const ordered_json args{{"history", history}, {"version", "v1"}, {"job", job}};
  const std::atomic<bool> set{true};
  const std::atomic<bool> clear{false};
  for (const char* name : {"log", "blame", "attest", "check_job"}) {
    const Result<ordered_json> ended = call(name, args, testing::key(), &set);
    ASSERT_FALSE(ended.ok()) << name;
    EXPECT_EQ(ended.error().message, "cancelled") << name;
    EXPECT_TRUE(call(name, args, testing::key(), &clear).ok()) << name;
  }
  const History read = History::from_json(history).value();
  const Result<std::vector<std::vector<Cell>>> cells = read.cells(1, &set);
  ASSERT_FALSE(cells.ok());
  EXPECT_EQ(cells.error().message, "cancelled");
  // A check cut short is neither good nor bad: `ok` is false although no problem is listed. A
  // caller must not take an empty problem list alone as proof that the history holds.
  const Check check = read.verify(std::nullopt, &set);
  EXPECT_FALSE(check.ok);
  EXPECT_TRUE(check.problems.empty());
}

}  // namespace
}  // namespace kiv_zuverur::engine::versions
