/*
 * Builds the pieces of a verdict as JSON and closes it. The starting form lays out the members,
 * the program text yields the reading and the list of smells, and the closing step derives level,
 * rank, holds and statement from what the other members then hold. That step first sums up the
 * intent records, picks a level from the sum and three flags, and words a statement to suit the
 * level. Nothing is remembered between calls, so closing belongs after the other members are
 * written and has to be run again when one of them changes.
 */
#include "engine/verdict/document.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/checks/critique.hpp"
#include "json.hpp"
#include "qasm/elab/read.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::verdict {

namespace {

// Indexed by Level::Value, so the order must match the enum: "proof" sits at 4 as Level::Proof
// does. Level::parse casts the index back to a Value and name() indexes without a bounds check, so
// a new level needs its place in both.
constexpr std::array<std::string_view, 5> kLevelNames = {"refused", "parsed", "executed", "evidence", "proof"};

std::string string_or(const Json& object, std::string_view name, std::string_view fallback) {
  return std::string(json::string_member(object, name).value_or(fallback));
}

// What the closing step reads of the intent records.
struct Findings {
  std::size_t n = 0;                 // records
  std::size_t k = 0;                 // unchecked records
  const Json* failing = nullptr;     // the first that fails
  const Json* unchecked = nullptr;   // the first unchecked
  bool evidence = false;             // some record is only evidence
};

// The pointers in the result refer to elements of `records`, which must therefore outlive it.
// Anything but an array gives empty findings, as if no intent had been given.
Findings findings_of(const Json& records) {
  Findings f;
  if (!records.is_array()) return f;
  f.n = records.size();
  // Every element counts in n, even one that is no object or has no outcome. One failing record
  // followed by the number 7 gives n = 2 and k = 0.
  for (const Json& record : records) {
    const auto outcome = json::string_member(record, "outcome");
    if (outcome == "unchecked") {
      ++f.k;
      if (f.unchecked == nullptr) f.unchecked = &record;
    } else if (outcome == "fails" && f.failing == nullptr) {
      f.failing = &record;
    }
    // Read whatever the outcome is: a single evidence record among proofs brings the whole verdict
    // down to evidence.
    if (json::string_member(record, "strength") == "evidence") f.evidence = true;
  }
  return f;
}

// The tests run from what stops a verdict earliest. For a program that reads, with one of three
// records unchecked, the level is Executed after a run and Parsed without one, however strong the
// other two are.
Level level_of(const Findings& f, bool refused, bool reads, bool ran) {
  // A refused job whose program reads still counts as parsed; a program that does not read is
  // Refused with or without a refusal member.
  if (refused || !reads) return {reads ? Level::Parsed : Level::Refused};
  if (f.n == 0 || f.k > 0) return {ran ? Level::Executed : Level::Parsed};
  // A failing record does not lower the level, which says how well the answer was checked; whether
  // it came out true is left to "holds".
  return {f.evidence ? Level::Evidence : Level::Proof};
}

// "{method} ({accuracy})", each "?" when it is not a string, and how close
// the compiled program came when the run compiled it.
std::string run_description(const Json& executed) {
  std::string described = string_or(executed, "method", "?") + " (" + string_or(executed, "accuracy", "?") + ")";
  // A distance of 1e-6 adds ", compiled first to within 1e-6 of the program"; without the member
  // nothing is added.
  if (const auto distance = json::number_member(executed, "compiled_distance")) {
    described += ", compiled first to within " + text::shortest_exponent(*distance) + " of the program";
  }
  return described;
}

// "the intent", or "{k} of {n} intents".
std::string counted(const Findings& f) {
  return f.n <= 1 ? std::string("the intent") : std::to_string(f.k) + " of " + std::to_string(f.n) + " intents";
}

std::string why(const Json* record) { return record == nullptr ? std::string() : string_or(*record, "why", ""); }

// The how phrases of the records, sorted by bytes, each once.
std::string how_phrases(const Json& records) {
  std::vector<std::string> phrases;
  for (const Json& record : records) {
    if (const auto how = json::string_member(record, "how")) phrases.push_back(how_words(*how));
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first. The words
  // "random", "exact", "exact" end as "every basis state, random product states".
  std::sort(phrases.begin(), phrases.end());
  phrases.erase(std::unique(phrases.begin(), phrases.end()), phrases.end());
  std::string joined;
  for (const std::string& phrase : phrases) joined += (joined.empty() ? "" : ", ") + phrase;
  return joined;
}

std::string reading_notes(const Json& parsed) {
  const Json* notes = json::member(parsed, "diagnostics");
  if (notes == nullptr || !notes->is_array() || notes->empty()) return "";
  if (notes->size() == 1) return ", with one warning or note";
  return ", with " + std::to_string(notes->size()) + " warnings or notes";
}

// Words the sentence for a level already chosen by level_of, and relies on that choice: some
// branches use facts about `f` that hold only because the level came out as it did.
std::string statement_of(const Json& verdict, const Findings& f, Level level, bool refused) {
  const Json& parsed = json::member_or_null(verdict, "parsed");
  const Json& refusal = json::member_or_null(verdict, "refusal");
  const Json& executed = json::member_or_null(verdict, "executed");
  const bool ran = executed.is_object();
  switch (level.value) {
    case Level::Refused: {
      const auto message = json::string_member(refusal, "message");
      const auto text = json::string_member(parsed, "text");
      // The refusal's own message goes first, then the text of the reading's diagnostic, then a
      // fixed phrase when neither is a string.
      return "Refused: " + std::string(message ? *message : text ? *text : "the program does not read") +
             "; nothing ran.";
    }
    case Level::Parsed:
      if (refused) return "Parsed, not run: " + string_or(refusal, "message", "") + ".";
      // Without a refusal, level_of gives Parsed only for no records or some unchecked, so k == 0
      // here means there were no records at all.
      if (f.k == 0) {
        return "Parsed: the program reads" + reading_notes(parsed) + "; nothing was run or checked against an intent.";
      }
      return "Parsed: " + counted(f) + " unchecked: " + why(f.unchecked) + ".";
    case Level::Executed: {
      const std::string head = "Executed on " + run_description(executed) + "; ";
      if (f.n == 0) return head + "no intent was given, so nothing was checked against one.";
      // With records present, Executed implies k > 0, so there is an unchecked record to quote.
      // Its reason comes first, and a failure among the others is added after it.
      std::string said = head + counted(f) + " unchecked: " + why(f.unchecked);
      if (f.failing != nullptr) {
        said += std::string("; and ") + (f.n < 2 ? "it" : "one") + " does not hold, decided by " +
                string_or(*f.failing, "strength", "") + ": " + why(f.failing);
      }
      return said + ".";
    }
    case Level::Evidence:
    case Level::Proof: {
      // Proof and evidence share the rest of the sentence and differ only in this opening. The run
      // is mentioned only if there was one, since records can settle an intent without it.
      const std::string head = std::string(level.value == Level::Proof ? "Checked as proof"
                                                                        : "Checked as evidence, not proof") +
                               (ran ? " (run on " + run_description(executed) + ")" : "");
      if (f.failing != nullptr) {
        return head + ": the program does not do what " + (f.n < 2 ? "its intent" : "every intent") +
               " says: " + why(f.failing) + ".";
      }
      // Reaching this point means at least one record, none unchecked and none failing, so the
      // intent member is an array how_phrases can walk.
      return head + ": the program does what " +
             (f.n <= 1 ? std::string("its intent") : "all " + std::to_string(f.n) + " of its intents") +
             " says (by " + how_phrases(json::member_or_null(verdict, "intent")) + ").";
    }
  }
  // Each level returns inside the switch; this serves only a value outside the enum.
  return "";
}

}  // namespace

std::optional<Level> Level::parse(std::string_view name) {
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    if (kLevelNames[i] == name) return Level{static_cast<Value>(i)};
  }
  return std::nullopt;
}

std::string_view Level::name() const { return kLevelNames[value]; }

// The nulls hold places in an insertion-ordered object. "refusal" gets no place: written later, it
// lands at the end, and conclude takes a missing one for no refusal.
Json base(Json parsed) {
  Json verdict = Json::object();
  verdict["schema"] = "kiv.zuverur.verdict/1";
  verdict["level"] = nullptr;
  verdict["rank"] = nullptr;
  verdict["holds"] = nullptr;
  verdict["statement"] = nullptr;
  verdict["parsed"] = std::move(parsed);
  verdict["executed"] = nullptr;
  verdict["intent"] = Json::array();
  verdict["critique"] = Json::array();
  verdict["repairs"] = Json::array();
  return verdict;
}

Json unread(const qasm::diag::Diagnostic& diagnostic) {
  Json object = diagnostic.to_json();
  object["ok"] = false;
  object["text"] = diagnostic.to_string();
  return object;
}

Parsed parsed(std::string_view text) {
  auto reading = qasm::read_with(text, {});
  // A program past the controls or gates the ordinary reading lowers still
  // reads, with those gates whole; then only the whole reading's refusal says
  // why it does not.
  if (!reading.ok() && (reading.error().code() == "Q208" || reading.error().code() == "Q210")) {
    reading = qasm::read_whole_with(text, {});
  }
  if (!reading.ok()) return {unread(reading.error()), std::nullopt};
  // The notes are copied out before the return statement moves the reading away.
  Json notes = Json::array();
  for (const auto& note : reading->notes) notes.push_back(note.to_json());
  return {Json::object({{"ok", true}, {"diagnostics", std::move(notes)}}), std::move(reading).value()};
}

Json smells(std::string_view text) {
  const Json critique = critique::critique(text);
  Json listed = Json::array();
  const Json* found = json::member(critique, "smells");
  if (found == nullptr || !found->is_array()) {
    if (const auto error = json::string_member(critique, "error")) {
      // "lines" is null here so that the entry has the same three members as a real smell.
      listed.push_back(Json::object({{"kind", "unavailable"}, {"message", *error}, {"lines", nullptr}}));
    }
    return listed;
  }
  for (const Json& smell : *found) {
    Json entry = Json::object();
    // Copies just these members, in this order; one that the smell lacks becomes null, and others
    // are left behind.
    for (const char* name : {"kind", "message", "lines"}) entry[name] = json::member_or_null(smell, name);
    listed.push_back(std::move(entry));
  }
  return listed;
}

void conclude(Json& verdict) {
  if (!verdict.is_object()) return;
  const Findings f = findings_of(json::member_or_null(verdict, "intent"));
  // Any value but null counts as a refusal, even one without a usable message.
  const bool refused = !json::member_or_null(verdict, "refusal").is_null();
  // Only the boolean true counts: a missing "ok" or the string "true" compares unequal and the
  // program is taken as unread.
  const bool reads = json::bool_member(json::member_or_null(verdict, "parsed"), "ok") == true;
  const bool ran = json::member_or_null(verdict, "executed").is_object();
  const Level level = level_of(f, refused, reads, ran);
  // A failure outweighs an unchecked record: holds, unchecked, fails gives false; holds, unchecked
  // gives null; holds alone gives true. The level plays no part, so a refused job can still carry
  // true.
  Json holds = f.failing != nullptr ? Json(false) : f.n == 0 || f.k > 0 ? Json(nullptr) : Json(true);
  // Worded before the four members are written, so it draws on the input alone and closing twice
  // gives the same text.
  std::string statement = statement_of(verdict, f, level, refused);
  verdict["level"] = std::string(level.name());
  verdict["rank"] = level.rank();
  verdict["holds"] = std::move(holds);
  verdict["statement"] = std::move(statement);
}

// Matches the whole word, case included. A check that brings a new word needs a row here, or
// statements show the word itself, as they do for "none".
std::string how_words(std::string_view how) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPhrases = {{
      {"exact", "every basis state"},
      {"state", "the state from |0…0⟩"},
      {"shape", "their shapes"},
      {"tableau", "equal tableaus"},
      {"rewrites", "checked rewrites"},
      {"random", "random product states"},
      {"statevector", "the exact distribution, by the state vector"},
      {"density_matrix", "the exact distribution under the noise, by the density matrix"},
      {"chi_squared", "Pearson's chi-squared test of samples"},
      {"g_test", "the G-test of samples"},
      {"proof", "a compile certified by proof"},
      {"approximate", "a compile certified within its bound"},
  }};
  for (const auto& [word, phrase] : kPhrases) {
    if (word == how) return std::string(phrase);
  }
  return std::string(how);
}

}  // namespace kiv_zuverur::engine::verdict
