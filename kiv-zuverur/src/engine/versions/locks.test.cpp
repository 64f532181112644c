/*
 * Pins down the exact answers and fault texts of the edit locks, mostly through tables of cases
 * compared with whole strings or JSON dumps. The tests go from the parts to the whole: finding
 * held ranges, folding gate names and reading a locks document come first, then check under
 * different locks, and last the calls by name with JSON arguments. Two helpers turn a result into
 * one string so that successes and faults can be compared alike, and another flattens a check's
 * answer into lists of breaches per change. The tests share no mutable state, so their order does
 * not matter.
 */
#include "engine/versions/locks.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::locks {
namespace {

using Json = nlohmann::ordered_json;
using Ranges = std::vector<Range>;

constexpr std::string_view kHead = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\n";

// A success comes back as its JSON dump, so a row that expected a fault but got an answer shows
// that answer when it fails.
std::string fault_of(const Result<Json>& answer) { return answer.ok() ? answer->dump() : answer.error().message; }

std::string locks_fault(const Json& document) {
  const Result<Locks> read = Locks::from_json(document);
  return read.ok() ? std::string("(reads)") : read.error().message;
}

TEST(Locks, HeldRangesOfAText) {
  // What follows the last newline counts as a line too: "h q;\n// @lock\nx q;\n" has an empty
  // fourth line, so its open range is {2, 4}. A second opening marker inside a range neither nests
  // nor restarts it, and a closing marker with nothing open is passed over, so the doubled markers
  // give just {1, 4}. The marker must begin the trimmed line but may run on, which is why `//
  // @locked` opens a range and `h q; // @lock` does not.
  const struct {
    std::string text;
    Ranges want;
  } cases[] = {
      {"", {}},
      {"// @lock\nh q;\n// @unlock", {{1, 3}}},
      {"  // @lock \nh q;\n\t// @unlock\r", {{1, 3}}},
      {"h q;\n// @lock\nx q;\n", {{2, 4}}},
      {"// @lock\n// @lock\nh q;\n// @unlock\n// @unlock", {{1, 4}}},
      {"// @unlock\nh q;", {}},
      {"h q; // @lock\nx q;", {}},
      {"//@lock\nx q;", {}},
      {"// @locked\nx q;\n// @unlock now\n// @lock\n", {{1, 3}, {4, 5}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(held(c.text), c.want) << c.text;
  }
  EXPECT_EQ(ranges_json({{1, 3}, {5, 5}}).dump(), "[[1,3],[5,5]]");
}

TEST(Locks, NamesAreTrimmedLowerCasedAndOrdered) {
  EXPECT_EQ(names({" H ", "h", "", "   ", "CX"}), (std::set<std::string>{"cx", "h"}));
  EXPECT_EQ(names({}), std::set<std::string>{});
  // The two bytes are a capital A with umlaut in UTF-8. It stays a capital because folding covers
  // ASCII letters alone.
  EXPECT_EQ(names({"\xC3\x84x"}), std::set<std::string>{"\xC3\x84x"});
}

TEST(Locks, ReadingTheLocksDocument) {
  // A given but empty gate list is a rule of its own, that no gate may be added, so it must not
  // compare equal to the default, where the list is absent.
  Locks gates_empty;
  gates_empty.gates = std::vector<std::string>{};
  const Result<Locks> defaults = Locks::from_json(Json::object());
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(*defaults, Locks{});
  // Null counts as absent for the two optional members, and an unknown member is passed over. Null
  // for `qubits` or `avoid_text` is a fault instead, as the table below shows.
  EXPECT_EQ(*Locks::from_json(Json{{"gates", nullptr}, {"region", nullptr}, {"other", 1}}), Locks{});
  EXPECT_EQ(*Locks::from_json(Json{{"gates", Json::array()}}), gates_empty);
  EXPECT_EQ(Locks::from_json(Json{{"region", {4, 4}}})->region, std::make_pair(std::uint64_t{4}, std::uint64_t{4}));

  // In [0, 4] both numbers read as unsigned, so the region's own rule refuses it, whereas -1
  // already fails as a number and 1.0 is refused as floating point although it is whole.
  const struct {
    Json document;
    std::string want;
  } faults[] = {
      {{{"qubits", nullptr}}, "not the rules: invalid type: null, expected a boolean"},
      {Json::array(), "not the rules: invalid type: sequence, expected struct Locks"},
      {{{"avoid_text", nullptr}}, "not the rules: invalid type: null, expected a sequence"},
      {{{"gates", {"h", 1}}}, "not the rules: invalid type: integer `1`, expected a string"},
      {{{"region", {0, 4}}}, "region [0, 4]: lines count from 1, the first no later than the last"},
      {{{"region", {5, 4}}}, "region [5, 4]: lines count from 1, the first no later than the last"},
      {{{"region", {1, 2, 3}}}, "not the rules: invalid length 3, expected a pair of line numbers"},
      {{{"region", {-1, 2}}}, "not the rules: invalid value: integer `-1`, expected u64"},
      {{{"region", {1.0, 2}}}, "not the rules: invalid type: floating point `1.0`, expected u64"},
  };
  for (const auto& f : faults) {
    EXPECT_EQ(locks_fault(f.document), f.want) << f.document.dump();
  }
}

// The breaches of each change of a check, as "rule: why" texts.
std::vector<std::vector<std::string>> breaches_of(const Json& answer) {
  std::vector<std::vector<std::string>> out;
  // Each change gives one inner list, even when it has no breaches. An expected {{}} thus means
  // one change that is allowed, while {} would mean no change at all.
  for (const Json& change : answer["changes"]) {
    std::vector<std::string> found;
    for (const Json& b : change["breaches"]) found.push_back(b["rule"].get<std::string>() + ": " + b["why"].get<std::string>());
    out.push_back(found);
  }
  return out;
}

using Breaches = std::vector<std::vector<std::string>>;

TEST(Locks, CheckAgainstHeldLinesAndRegion) {
  // Lines 1 to 6 of the base, held over 2 to 4.
  const std::string base = "a\n// @lock\nb\n// @unlock\nc\nd";
  const std::string held_why = "held: lines 2 to 4 are held (// @lock \xE2\x80\xA6 // @unlock)";
  Locks region;
  region.region = std::make_pair(std::uint64_t{3}, std::uint64_t{5});
  const std::string region_why = "region: it changes the program outside lines 3 to 5, the region asked for";
  const struct {
    const char* name;
    std::string proposed;
    Locks locks;
    Breaches want;
  } cases[] = {
      {"adding before the lock", "a\nnew\n// @lock\nb\n// @unlock\nc\nd", {}, {{}}},
      {"adding after the unlock", "a\n// @lock\nb\n// @unlock\nnew\nc\nd", {}, {{}}},
      {"adding inside", "a\n// @lock\nnew\nb\n// @unlock\nc\nd", {}, {{held_why}}},
      {"replacing 4 and 5 once", "a\n// @lock\nb\nX\nY\nd", {}, {{held_why}}},
      {"region: replacing 5", "a\n// @lock\nb\n// @unlock\nX\nd", region, {{}}},
      {"region: replacing 5 and 6", "a\n// @lock\nb\n// @unlock\nX\nY", region, {{region_why}}},
      {"region: adding at 6", "a\n// @lock\nb\n// @unlock\nc\nnew\nd", region, {{}}},
      {"region: adding at 7", "a\n// @lock\nb\n// @unlock\nc\nd\nnew", region, {{region_why}}},
      {"region: adding at 2", "a\nnew\n// @lock\nb\n// @unlock\nc\nd", region, {{region_why}}},
  };
  for (const auto& c : cases) {
    const Json answer = check(base, c.proposed, c.locks, {});
    EXPECT_EQ(breaches_of(answer), c.want) << c.name;
    EXPECT_EQ(answer["held"].dump(), "[[2,4]]") << c.name;
    // Reading want[0] relies on each row making exactly one change, so a row without a change
    // cannot go in this table.
    EXPECT_EQ(answer["ok"], c.want[0].empty()) << c.name;
  }
  const Json same = check(base, base, {}, {});
  EXPECT_EQ(same.dump(), R"({"ok":true,"changes":[],"allowed":[],"held":[[2,4]],"unread":null})");
  // An addition at the end is placed one past the last base line: the base has two lines, so the
  // change stands at 3.
  const Json appended = check("a\nb", "a\nb\nc", {}, {});
  EXPECT_EQ(appended["changes"][0]["line"], 3);
}

TEST(Locks, CheckOfQubitsAndTextsToAvoid) {
  // A declaration is known by its first word after any indentation: `  qreg q[3];` is held, but
  // `qubit_count = 2;` is not, since `qubit` is just part of a longer word there.
  Locks qubits;
  qubits.qubits = true;
  Locks avoid;
  // Runs of blanks are folded, so the first text is compared and reported as `measure q`, and it
  // matches both the double blank and the tab in the added lines, yet gives one breach for the
  // change. The all-blank second text must match nothing, or it would forbid each added line.
  avoid.avoid_text = {"  measure   q ", "   "};
  const struct {
    const char* name;
    std::string base;
    std::string proposed;
    Locks locks;
    Breaches want;
  } cases[] = {
      {"an indented qreg changed", "x;\n  qreg q[2];", "x;\n  qreg q[3];", qubits, {{"qubits: the qubit declarations are held"}}},
      {"a qubit declaration added", "x;", "x;\nqubit[2] r;", qubits, {{"qubits: the qubit declarations are held"}}},
      {"a word beginning with qubit", "x;", "x;\nqubit_count = 2;", qubits, {{}}},
      {"a text to avoid with other blanks", "x;", "x;\nmeasure  q;\nmeasure\tq[0];", avoid,
       {{"avoid: it adds `measure q`, which is to be avoided"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(breaches_of(check(c.base, c.proposed, c.locks, {})), c.want) << c.name;
  }
}

TEST(Locks, CheckOfTheGatesAdded) {
  // The base already uses cx and rz, so the rows also show that gates on unchanged lines are not
  // counted: with an empty gate list, adding just a measurement has no breach.
  const std::string base = std::string(kHead) + "cx q[0], q[1];\nrz(0.5) q[0];\n";
  Locks some;
  some.gates = std::vector<std::string>{"h", "cx"};
  Locks avoid_cx;
  avoid_cx.avoid_gates = {"CX"};
  Locks both = some;
  both.avoid_gates = {"rz"};
  Locks none;
  none.gates = std::vector<std::string>{};
  // An added gate that is both avoided and outside the list, like rz under `both`, is reported
  // just as avoided. Allowed names are printed in byte order, so h and cx become `cx, h`, and an
  // empty list leaves two blanks in `only  may`.
  const struct {
    const char* name;
    std::string added;
    Locks locks;
    Breaches want;
  } cases[] = {
      {"an rz outside the gates", "rz(0.1) q[1];\nh q[0];\n", some, {{"gates: it adds `rz`, and only cx, h may be used"}}},
      {"cx avoided, added twice", "cx q[0], q[1];\ncx q[1], q[0];\n", avoid_cx,
       {{"avoid: it adds `cx`, which is to be avoided"}}},
      {"avoided and outside the gates", "rz(0.1) q[1];\n", both, {{"avoid: it adds `rz`, which is to be avoided"}}},
      {"no gate at all", "x q[0];\n", none, {{"gates: it adds `x`, and only  may be used"}}},
      {"a measurement is no gate", "bit b;\nb = measure q[0];\n", none, {{}}},
  };
  for (const auto& c : cases) {
    const Json answer = check(base, base + c.added, c.locks, {});
    EXPECT_EQ(breaches_of(answer), c.want) << c.name;
    EXPECT_TRUE(answer["unread"].is_null()) << c.name;
  }
}

TEST(Locks, AGateCountsForTheChangeWhoseAddedLinesHoldIt) {
  // The first change adds two lines, so every later base line stands two
  // lines further down in the proposal; the unchanged rz must count for none.
  const std::string base = std::string(kHead) + "h q[0];\nrz(0.5) q[0];\nx q[0];\n";
  const std::string proposed = std::string(kHead) + "h q[1];\nh q[1];\nh q[0];\nrz(0.5) q[0];\ny q[1];\n";
  Locks gates;
  gates.gates = std::vector<std::string>{"h"};
  const Json answer = check(base, proposed, gates, {});
  EXPECT_EQ(breaches_of(answer), (Breaches{{}, {"gates: it adds `y`, and only h may be used"}}));
  // Changes are numbered from 0, and those without a breach are listed.
  EXPECT_EQ(answer["allowed"].dump(), "[0]");
}

TEST(Locks, AProposalThatDoesNotReadIsReportedInTheAnswer) {
  const std::string base = "a\nb\nc\n";
  const std::string proposed = "A\nb\nC\n";
  Locks gates;
  gates.gates = std::vector<std::string>{"h"};
  const Json answer = check(base, proposed, gates, {});
  ASSERT_TRUE(answer["unread"].is_string());
  // Reading fails for the proposal as a whole, so both changes carry the same fault.
  const std::string why = "reads: the proposal does not read, so its gates cannot be checked: " +
                          answer["unread"].get<std::string>();
  EXPECT_EQ(breaches_of(answer), (Breaches{{why}, {why}}));
  EXPECT_EQ(answer["ok"], false);

  Locks text_only;
  text_only.avoid_text = {"zzz"};
  // Avoided texts are matched on the added lines alone, so the proposal need not read and `unread`
  // stays null.
  const Json unread_not_needed = check(base, proposed, text_only, {});
  EXPECT_EQ(breaches_of(unread_not_needed), (Breaches{{}, {}}));
  EXPECT_TRUE(unread_not_needed["unread"].is_null());
  // With no change there is no gate to check, so even a text that does not read passes under a
  // gate list.
  EXPECT_EQ(check(base, base, gates, {})["ok"], true);
}

TEST(Locks, TheCommandCalls) {
  const std::string marked = std::string(kHead) + "// @lock\nh q[0];\n// @unlock\nx q[1];\n";
  const struct {
    const char* name;
    std::string call;
    Json args;
    std::string want;
  } cases[] = {
      {"another name", "list", Json::object(),
       "list: no such call on the rules; the calls are held, check and brief"},
      {"args as an array", "check", Json::array(), "check: give \"base\" [J001]"},
      {"no proposal", "check", {{"base", "x"}}, "check: give \"proposed\" [J001]"},
      {"locks that do not read", "check", {{"base", "x"}, {"proposed", "y"}, {"locks", {{"qubits", 1}}}},
       "not the rules: invalid type: integer `1`, expected a boolean"},
      {"inputs as an array", "held", {{"source", "x"}, {"inputs", Json::array()}},
       "held: inputs: invalid type: sequence, expected a map [J003]"},
      {"an input with a fraction", "check", {{"base", "x"}, {"proposed", "y"}, {"inputs", {{"n", 1.5}}}},
       "check: inputs: invalid type: floating point `1.5`, expected i64 [J003]"},
      {"an input past 64 bits", "check", {{"base", "x"}, {"proposed", "y"}, {"inputs", {{"n", 18446744073709551615ull}}}},
       "check: inputs: invalid value: integer `18446744073709551615`, expected i64 [J005]"},
      {"held of a program", "held", {{"source", marked}}, R"({"held":[[4,6]],"ops":[0]})"},
      {"held of a program that does not read", "held", {{"source", "// @lock\nnot a program"}},
       R"({"held":[[1,2]],"ops":null})"},
      {"held without markers", "held", {{"source", std::string(kHead) + "h q[0];"}}, R"({"held":[],"ops":[]})"},
      {"brief of nothing", "brief", {{"base", "h q;"}}, R"({"rules":[],"none":true})"},
      {"brief with no gates allowed", "brief", {{"base", ""}, {"locks", {{"gates", Json::array()}}}},
       R"({"rules":["Use only these gates in what you add: ."],"none":false})"},
      {"brief with one blank gate to avoid", "brief", {{"base", ""}, {"locks", {{"avoid_gates", {" "}}}}},
       R"({"rules":["Add none of these gates: ."],"none":false})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fault_of(call(c.call, c.args)), c.want) << c.name;
  }
}

TEST(Locks, TheBriefListsEverySentenceInOrder) {
  // The members stand in another order than the expected sentences, so the brief's order cannot
  // come from the document. A gate list becomes one sentence with folded, ordered names, while
  // each avoided text gets a sentence of its own.
  Json locks = {{"avoid_text", {"a   b", "c"}}, {"qubits", true},     {"gates", {"H", "cx"}},
                {"region", {2, 9}},            {"avoid_gates", {"T"}}};
  const Result<Json> answer = call("brief", {{"locks", locks}, {"base", "// @lock\n// @unlock\nx\n// @lock\n// @unlock"}});
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_EQ((*answer)["rules"], Json::parse(R"([
    "Leave the lines between `// @lock` and `// @unlock` exactly as they are, the comments included (lines 1 to 2, 4 to 5).",
    "Change only lines 2 to 9; every other line stays as it is.",
    "Use only these gates in what you add: cx, h.",
    "Keep the qubit declarations as they are.",
    "Add none of these gates: t.",
    "Add no line holding `a b`.",
    "Add no line holding `c`."])"));
  EXPECT_EQ((*answer)["none"], false);
}

}  // namespace
}  // namespace kiv_zuverur::engine::locks
