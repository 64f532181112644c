/*
 * Pins the verdict document down to its exact wording and member order. Most tests start from the
 * base form, write a run and intent records by hand, close the verdict and compare level, rank,
 * holds and statement. The rest put short programs through the real reader and critique and check
 * the shape of what comes back. Since whole sentences are compared, a change to a phrase in the
 * closing step has to be matched in the tables here.
 */
#include "engine/verdict/document.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::verdict {
namespace {

// The kind is the same for each record because conclude does not read it; the four arguments are
// the members it does read.
Json record(const char* outcome, const char* strength, const char* how, const char* why) {
  return Json::object({{"kind", "distribution"}, {"outcome", outcome}, {"strength", strength}, {"how", how}, {"why", why}});
}

// Appears in statements as "statevector (exact)".
const Json kRun = Json::object({{"method", "statevector"}, {"accuracy", "exact"}});

// A verdict from `base` of a program that reads, with the given run (null
// for none) and records, closed.
Json closed(const Json& executed, const std::vector<Json>& records) {
  Json verdict = base(Json::object({{"ok", true}, {"diagnostics", Json::array()}}));
  verdict["executed"] = executed;
  // Turns the vector into a JSON array; an empty vector gives an empty array, the case where no
  // intent was given.
  verdict["intent"] = Json(records);
  conclude(verdict);
  return verdict;
}

TEST(Conclude, StraightFromBaseAndTheReadingsNotes) {
  Json verdict = base(Json::object({{"ok", true}}));
  conclude(verdict);
  // Comparing the dump also fixes the order of the members: the four set by conclude replace their
  // nulls in place and stay ahead of "parsed".
  EXPECT_EQ(verdict.dump(),
            R"({"schema":"kiv.zuverur.verdict/1","level":"parsed","rank":1,"holds":null,)"
            R"("statement":"Parsed: the program reads; nothing was run or checked against an intent.",)"
            R"("parsed":{"ok":true},"executed":null,"intent":[],"critique":[],"repairs":[]})");
  const Json note = Json::object({{"code", "Q400"}});
  // One note, two notes, and a "diagnostics" that is a string instead of a list, which must add
  // nothing to the sentence.
  for (const auto& [notes, said] : std::vector<std::pair<Json, std::string>>{
           {Json::array({note}), ", with one warning or note"},
           {Json::array({note, note}), ", with 2 warnings or notes"},
           {Json("two"), ""}}) {
    Json noted = base(Json::object({{"ok", true}, {"diagnostics", notes}}));
    conclude(noted);
    EXPECT_EQ(noted["statement"], "Parsed: the program reads" + said + "; nothing was run or checked against an intent.");
  }
}

// Runs one table through closed, covering runs with and without records, and records with and
// without a run.
TEST(Conclude, LevelHoldsAndStatementFromTheRecords) {
  const Json holds_proof = record("holds", "proof", "exact", "same");
  const Json holds_random = record("holds", "evidence", "random", "close");
  const Json fails_proof = record("fails", "proof", "statevector", "the distance is 0.5000");
  // Its strength "none" is not "evidence", so it affects the level only by being unchecked.
  const Json open = record("unchecked", "none", "none", "too large");
  // A copy of the plain run, so that the two rows differ by the compile distance alone.
  Json compiled = kRun;
  compiled["compiled_distance"] = 1e-6;
  // Each row gives the run, the records and the expected result. With one record holding, one open
  // and one failing, n is 3 and k is 1: "holds" is false in both such rows, while the level is
  // "executed" with a run and "parsed" with null in its place.
  const struct {
    Json executed;
    std::vector<Json> records;
    const char* level;
    Json holds;
    std::string statement;
  } cases[] = {
      {kRun, {}, "executed", nullptr,
       "Executed on statevector (exact); no intent was given, so nothing was checked against one."},
      {compiled, {}, "executed", nullptr,
       "Executed on statevector (exact), compiled first to within 1e-6 of the program; no intent was given, so "
       "nothing was checked against one."},
      {Json::object({{"method", 3}}), {}, "executed", nullptr,
       "Executed on ? (?); no intent was given, so nothing was checked against one."},
      {kRun, {holds_proof, holds_proof, record("holds", "proof", "none", "")}, "proof", true,
       "Checked as proof (run on statevector (exact)): the program does what all 3 of its intents says (by every "
       "basis state, none)."},
      {kRun, {holds_random, fails_proof}, "evidence", false,
       "Checked as evidence, not proof (run on statevector (exact)): the program does not do what every intent "
       "says: the distance is 0.5000."},
      {kRun, {fails_proof}, "proof", false,
       "Checked as proof (run on statevector (exact)): the program does not do what its intent says: the distance "
       "is 0.5000."},
      {kRun, {holds_proof, open, fails_proof}, "executed", false,
       "Executed on statevector (exact); 1 of 3 intents unchecked: too large; and one does not hold, decided by "
       "proof: the distance is 0.5000."},
      {kRun, {open}, "executed", nullptr, "Executed on statevector (exact); the intent unchecked: too large."},
      {nullptr, {holds_proof, open, fails_proof}, "parsed", false, "Parsed: 1 of 3 intents unchecked: too large."},
      {nullptr, {holds_proof}, "proof", true, "Checked as proof: the program does what its intent says (by every basis state)."},
      {nullptr, {holds_random, holds_proof}, "evidence", true,
       "Checked as evidence, not proof: the program does what all 2 of its intents says (by every basis state, "
       "random product states)."},
  };
  for (const auto& c : cases) {
    const Json verdict = closed(c.executed, c.records);
    EXPECT_EQ(verdict["level"], c.level) << c.statement;
    // The parsed level is used without a check, so each row must spell its level exactly as
    // Level::parse expects.
    EXPECT_EQ(verdict["rank"], Level::parse(c.level)->rank()) << c.statement;
    EXPECT_EQ(verdict["holds"], c.holds) << c.statement;
    EXPECT_EQ(verdict["statement"], c.statement);
  }
}

// Shows which text a stopped verdict quotes: the refusal's message when it is there, else the
// diagnostic's text, else the fixed phrase.
TEST(Conclude, ARefusalOrAProgramThatDoesNotRead) {
  const Json refusal = Json::object({{"message", "no method takes this job [J012]"}});
  const Json unread_text = Json::object({{"ok", false}, {"text", "line 1: bad [Q101]"}});
  // The row whose message is the number 5 shows a mistyped message read as empty, while the
  // refusal itself still counts. The last row has "ok" as a string, which does not pass for true.
  const struct {
    Json parsed;
    Json refusal;
    const char* level;
    const char* statement;
  } cases[] = {
      {Json::object({{"ok", true}}), refusal, "parsed", "Parsed, not run: no method takes this job [J012]."},
      {Json::object({{"ok", true}}), Json::object({{"message", 5}}), "parsed", "Parsed, not run: ."},
      {unread_text, refusal, "refused", "Refused: no method takes this job [J012]; nothing ran."},
      {unread_text, nullptr, "refused", "Refused: line 1: bad [Q101]; nothing ran."},
      {Json::object({{"ok", "true"}}), nullptr, "refused", "Refused: the program does not read; nothing ran."},
  };
  for (const auto& c : cases) {
    Json verdict = base(c.parsed);
    // A refused job is parsed at most, whatever its intents say and whether it ran.
    verdict["executed"] = kRun;
    // One proof that holds would reach "proof" by itself, so a lower level in these rows comes
    // from the refusal or the failed reading.
    verdict["intent"] = Json::array({record("holds", "proof", "exact", "")});
    // A row with null leaves the member out altogether instead of writing null.
    if (!c.refusal.is_null()) verdict["refusal"] = c.refusal;
    conclude(verdict);
    EXPECT_EQ(verdict["level"], c.level) << c.statement;
    EXPECT_EQ(verdict["statement"], c.statement);
    // True in every row, because "holds" follows from the records and not from the level.
    EXPECT_EQ(verdict["holds"], true) << c.statement;
  }
}

TEST(Conclude, MistypedMembersReadAsAbsentAndClosingAgainRecomputes) {
  Json verdict = base(Json::object({{"ok", true}}));
  // A string where the list belongs counts as no records, so with a run the level is "executed".
  verdict["intent"] = "none";
  verdict["executed"] = kRun;
  conclude(verdict);
  EXPECT_EQ(verdict["level"], "executed");
  // The number 7 has no outcome but still counts, making two records; that is why the statement
  // below says "every intent" and not "its intent".
  verdict["intent"] = Json::array({record("fails", "proof", "exact", "no"), 7});
  // The second call must overwrite level, holds and statement from the first with values for the
  // new records.
  conclude(verdict);
  // A record without an outcome is neither unchecked nor failing.
  EXPECT_EQ(verdict["level"], "proof");
  EXPECT_EQ(verdict["statement"],
            "Checked as proof (run on statevector (exact)): the program does not do what every intent says: no.");
  EXPECT_EQ(verdict["holds"], false);
}

TEST(Level, ParsedExactlyByName) {
  for (const char* name : {"refused", "parsed", "executed", "evidence", "proof"}) {
    const auto level = Level::parse(name);
    ASSERT_TRUE(level.has_value()) << name;
    EXPECT_EQ(level->name(), name);
  }
  EXPECT_EQ(Level::parse("proof")->rank(), 4);
  EXPECT_EQ(Level::parse("refused")->rank(), 0);
  // A capital, an extra letter, an empty name and a leading space: the comparison neither trims
  // nor folds case.
  for (const char* name : {"Proof", "proofs", "", " proof"}) EXPECT_FALSE(Level::parse(name).has_value()) << name;
}

TEST(HowWords, KnownAndUnknown) {
  EXPECT_EQ(how_words("state"), "the state from |0…0⟩");
  EXPECT_EQ(how_words("density_matrix"), "the exact distribution under the noise, by the density matrix");
  EXPECT_EQ(how_words("none"), "none");
}

TEST(Parsed, ReadingNotesAndTheDiagnosticForm) {
  const Parsed reads = parsed("OPENQASM 3.0; qubit q; h q;");
  ASSERT_TRUE(reads.reading.has_value());
  EXPECT_EQ(reads.object.dump(), R"({"ok":true,"diagnostics":[]})");
  EXPECT_EQ(reads.reading->program.qubit_count, 1u);

  // The last statement lacks its semicolon, so the text is refused and no reading comes back.
  const Parsed fails = parsed("OPENQASM 3.0;\nqubit q;\nh q");
  EXPECT_FALSE(fails.reading.has_value());
  const Json& object = fails.object;
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  // The first six keys come from the diagnostic's own JSON; "ok" and "text" are appended after
  // them by unread.
  EXPECT_EQ(keys, (std::vector<std::string>{"code", "outcome", "message", "line", "column", "length", "ok", "text"}));
  EXPECT_EQ(object["ok"], false);
  // The expected text is put together from the object's own line, message and code, so the reader
  // may reword a message without breaking this.
  EXPECT_EQ(object["text"], "line " + std::to_string(object["line"].get<int>()) + ": " +
                                object["message"].get<std::string>() + " [" + object["code"].get<std::string>() + "]");
}

TEST(Parsed, MoreControlsThanAreLoweredReadWhole) {
  // 17 controls and one target make 18 operands, hence the register of 18 and the loop from q[0]
  // to q[17].
  std::string program = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[18] q;\nctrl(17) @ x ";
  for (int i = 0; i < 18; ++i) program += (i > 0 ? ", q[" : "q[") + std::to_string(i) + "]";
  program += ";\n";
  const Parsed whole = parsed(program);
  // Checks that a reading came back, not which of the two attempts gave it; the dump shows the
  // diagnostic if neither did.
  ASSERT_TRUE(whole.reading.has_value()) << whole.object.dump();
  EXPECT_EQ(whole.object["ok"], true);
}

TEST(Smells, EachSmellIsItsKindMessageAndLines) {
  EXPECT_EQ(smells("OPENQASM 3.0;\nqubit q;\nh q;\nh q;\n").dump(),
            R"([{"kind":"cancels","message":"h on qubit 0 twice in a row (lines 3 and 4): together they do nothing",)"
            R"("lines":[3,4]}])");
  // A program read without smells gives an empty list, which is what sets it apart from the
  // "unavailable" entry.
  EXPECT_EQ(smells("OPENQASM 3.0; qubit q; h q;"), Json::array());
}

TEST(Smells, ACritiqueThatCannotBeMadeIsSaid) {
  // A text that does not read has no smells anyone looked at.
  const Json listed = smells("OPENQASM 3.0; qubit q; h q");
  ASSERT_EQ(listed.size(), 1u) << listed.dump();
  for (const Json& smell : listed) {
    std::vector<std::string> keys;
    for (auto it = smell.begin(); it != smell.end(); ++it) keys.push_back(it.key());
    // The same keys in the same order as a real smell, so a consumer can treat both alike.
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "message", "lines"}));
  }
  EXPECT_EQ(listed[0]["kind"], "unavailable");
  EXPECT_FALSE(listed[0]["message"].get<std::string>().empty());
}

}  // namespace
}  // namespace kiv_zuverur::engine::verdict
