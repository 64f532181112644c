/*
 * Checks a QASM program against an exercise and reports the outcome as one JSON document. The
 * exercise is split into cases; the program is read and instantiated with each case's inputs, then
 * planned and run to a verdict. The instances that got that far are measured together against the
 * exercise's constraints. Verdicts and constraints both feed one ordered list of what went wrong,
 * from which the statement and the pointer are drawn.
 */
#include "engine/course/check.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/course/lesson.hpp"
#include "engine/course/mod.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/methods/runner.hpp"
#include "engine/schema.hpp"
#include "engine/verdict/document.hpp"
#include "engine/judge/entry.hpp"
#include "json.hpp"
#include "qasm/read/instantiation.hpp"
#include "qasm/elab/read.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::course {

namespace {

constexpr std::string_view kCheckSchema = "kiv.zuverur.course-check/1";

// A value that is not an integer, such as 2.5, text or null, becomes 0 and raises no error.
std::int64_t input_value(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max())
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  return 0;
}

Json inputs_json(const CaseInputs& inputs) {
  Json out = Json::object();
  for (const auto& [name, value] : inputs) out[name] = value;
  return out;
}

// The verdict of one planned and bounded run; a plan or a run that fails is
// a refusal of the request.
Json run_verdict(const Json& request, std::uint64_t job_bytes) {
  // Planning comes first because the run needs the plan, and job_bytes bounds the job before
  // anything is run.
  auto planned = catalog::plan_bounded_in(registry::builtins(), request, job_bytes);
  if (!planned.ok()) return verdict::of_refusal(request, planned.error());
  std::optional<Json> noted;
  auto result = run::run_noting(request, planned->plan, noted);
  if (!result.ok()) return verdict::of_refusal(request, result.error());
  // A result without a verdict member yields JSON null, not an error.
  const Json* found = json::member(*result, "verdict");
  return found ? *found : Json(nullptr);
}

// A missing or unknown level word counts as Refused, so every case still adds a rank to the list
// whose minimum becomes the document's level.
int level_of(const Json& verdict) {
  const auto word = json::string_member(verdict, "level");
  const auto level = word ? verdict::Level::parse(*word) : std::nullopt;
  return level ? level->rank() : verdict::Level::Refused;
}

// Level, holds and statement are repeated beside the full verdict; one the verdict lacks is
// written as null, so the keys are present in each case.
Json case_result(const Json& name, const CaseInputs& inputs, bool passed, const Json& verdict) {
  Json out = Json::object();
  out["name"] = name;
  out["inputs"] = inputs_json(inputs);
  out["passed"] = passed;
  for (std::string_view member : {"level", "holds", "statement"}) out[std::string(member)] = json::member_or_null(verdict, member);
  out["verdict"] = verdict;
  return out;
}

// Absent engine, lines and case are left out, not written as null. The item's pointer is not
// written here either; check_exercise_as takes it from the first item.
Json item_json(const Wrong& item) {
  Json out = Json::object();
  out["kind"] = item.kind;
  out["text"] = item.text;
  if (item.engine) out["engine"] = *item.engine;
  if (!item.lines.empty()) out["lines"] = item.lines;
  if (item.case_index) out["case"] = *item.case_index;
  return out;
}

// Keeps the order of the items, which matters because the first one in the final list supplies the
// pointer.
void append(std::vector<Wrong>& to, std::vector<Wrong> items) {
  for (Wrong& item : items) to.push_back(std::move(item));
}

}  // namespace

// Starts from the exercise's job and overwrites its qasm and intent, while shots and seed are
// filled in only when the job has none. The fixed seed gives repeated checks of such an exercise
// the same request.
Json case_request(const Json& exercise, const std::string& text, const Json& intent) {
  const Json& job = json::member_or_null(exercise, "job");
  Json request = job.is_object() ? job : Json::object();
  request["qasm"] = text;
  request["intent"] = intent;
  if (!request.contains("shots")) request["shots"] = 16;
  if (!request.contains("seed")) request["seed"] = 1;
  return request;
}

std::vector<Case> cases_of(const Json& exercise) {
  std::vector<Case> cases;
  const Json& shared = json::member_or_null(exercise, "intent");
  const Json& listed = json::member_or_null(exercise, "cases");
  // Without a list there is one unnamed case with no inputs and the shared intent. An empty list
  // is different: it gives no cases at all, and the check then cannot pass.
  if (!listed.is_array()) {
    cases.push_back(Case{nullptr, {}, shared});
    return cases;
  }
  for (const Json& entry : listed) {
    Case one;
    one.name = json::member_or_null(entry, "name");
    if (const Json& inputs = json::member_or_null(entry, "inputs"); inputs.is_object()) {
      for (auto it = inputs.begin(); it != inputs.end(); ++it) one.inputs[it.key()] = input_value(it.value());
    }
    const Json& own = json::member_or_null(entry, "intent");
    // A case's own intent replaces the shared one whole; the two are not merged.
    one.intent = own.is_null() ? shared : own;
    cases.push_back(std::move(one));
  }
  return cases;
}

Result<Json> check_exercise_as(const Json& exercise, std::string_view lesson, std::string_view qasm,
                               std::uint64_t job_bytes, std::string_view requested) {
  // Texts and the document's "locale" use this resolved value, not the one requested.
  const std::string_view in = locale(requested);
  const bool has_cases = json::member_or_null(exercise, "cases").is_array();
  const std::vector<Case> cases = cases_of(exercise);
  Json results = Json::array();
  std::vector<int> levels;
  std::vector<Wrong> items;
  std::vector<Instance> instances;
  bool all_decided = true;

  for (std::size_t position = 0; position < cases.size(); ++position) {
    const Case& one = cases[position];
    // Stays empty for an exercise without a case list, so its items carry no "case" number.
    const std::optional<std::size_t> at = has_cases ? std::optional<std::size_t>(position) : std::nullopt;
    const std::string shown = has_cases ? localized_text(one.name, in) : std::string();
    const Json shown_json = has_cases ? Json(shown) : Json(nullptr);
    const Json inputs = has_cases ? inputs_json(one.inputs) : Json(nullptr);
    Json verdict;
    // A program that cannot be read with these inputs gets a verdict made from the read error. It
    // adds no instance, so the constraints are not measured on it.
    if (auto read = qasm::read_with(qasm, one.inputs); !read.ok()) {
      verdict = verdict::base(verdict::unread(read.error()));
      verdict::conclude(verdict);
    } else {
      std::string text(qasm);
      if (!one.inputs.empty()) {
        auto written = qasm::instantiate(qasm, one.inputs);
        if (!written.ok()) {
          verdict = verdict::of_refusal(Json{{"qasm", std::string(qasm)}}, written.error());
          // The continue below skips the end of the loop, so this branch must itself add the
          // level, the items and the result and mark the check as undecided.
          levels.push_back(verdict::Level::Refused);
          append(items, verdict_wrongs(verdict, at, in, inputs));
          results.push_back(case_result(shown_json, one.inputs, false, verdict));
          all_decided = false;
          continue;
        }
        text = std::move(written.value());
      }
      // Recorded before the run, so a program whose run is refused is still measured against the
      // constraints.
      instances.push_back(Instance{at, shown, text, one.inputs});
      verdict = run_verdict(case_request(exercise, text, one.intent), job_bytes);
    }
    const int level = level_of(verdict);
    levels.push_back(level);
    const Json& holds = json::member_or_null(verdict, "holds");
    // Both parts are needed: a claim that holds below the Evidence level does not pass, and
    // neither does a null holds.
    const bool passed = holds == true && level >= verdict::Level::Evidence;
    // Null means undecided, unlike false, and later chooses between the "unchecked" and "failed"
    // statements.
    if (holds.is_null()) all_decided = false;
    std::vector<Wrong> found = verdict_wrongs(verdict, at, in, inputs);
    if (has_cases) {
      for (Wrong& item : found) item.text = say(in, "wrong.case", {{"name", shown}, {"text", item.text}});
    }
    append(items, std::move(found));
    results.push_back(case_result(shown_json, one.inputs, passed, verdict));
  }

  const Json& constraints = json::member_or_null(exercise, "constraints");
  Json records = Json::array();
  Json measured_json = nullptr;
  std::optional<Json> estimate;
  // No instance means no case could be read and instantiated, or none was listed. The records then
  // stay empty, and all_of over an empty list is true, which is why passed also asks for an
  // instance.
  if (!instances.empty()) {
    const std::vector<Measured> measured = measure(instances);
    // Constraints see the measurements of every instance, while the document shows only those of
    // the first.
    measured_json = measures(measured.front());
    Constrained checked = constrain(constraints, measured, in);
    records = std::move(checked.records);
    append(items, std::move(checked.items));
    estimate = std::move(checked.estimate);
  }

  // A constraint that could not be checked holds no more than one that fails.
  const bool passed = !instances.empty() &&
                      std::all_of(results.begin(), results.end(), [](const Json& r) { return r["passed"] == true; }) &&
                      std::all_of(records.begin(), records.end(), [](const Json& r) { return r["holds"] == true; });
  // Notes are added last and only on failure, so an actual problem keeps its place at the front of
  // the list and supplies the pointer.
  if (!passed && !instances.empty()) append(items, notes(instances.front().text, constraints, in));
  // The weakest case sets the level of the whole check; with no cases the rank is 0.
  const int lowest = levels.empty() ? 0 : *std::min_element(levels.begin(), levels.end());
  const std::string level_word(verdict::Level{static_cast<verdict::Level::Value>(lowest)}.name());

  // Notes do not count as problems: two wrong items and three notes give 2.
  const auto count = static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [](const Wrong& item) { return item.kind != "note"; }));
  std::string statement;
  std::string pointer;
  if (passed) {
    statement = say(in, "statement.passed", {{"level", say(in, "level." + level_word)}});
    pointer = say(in, "pointer.passed");
  } else {
    // With no problem found but some case undecided, the statement says unchecked. Otherwise the
    // count is raised to at least 1, so an empty case list, with count 0 and nothing undecided,
    // reports 1 and not 0.
    statement = count == 0 && !all_decided ? say(in, "statement.unchecked")
                                           : say(in, "statement.failed", {{"count", std::to_string(std::max<std::size_t>(count, 1))}});
    pointer = items.empty() ? say(in, "pointer.unchecked") : items.front().pointer;
  }

  Json document = Json::object();
  document["schema"] = kCheckSchema;
  document["lesson"] = lesson;
  document["locale"] = in;
  document["passed"] = passed;
  document["level"] = level_word;
  document["statement"] = statement;
  document["cases"] = std::move(results);
  document["constraints"] = std::move(records);
  Json wrongs = Json::array();
  for (const Wrong& item : items) wrongs.push_back(item_json(item));
  document["what_went_wrong"] = std::move(wrongs);
  document["pointer"] = pointer;
  // Null when there was no instance to measure, whereas "estimate" is left out altogether when
  // there is none.
  document["measures"] = std::move(measured_json);
  if (estimate) document["estimate"] = std::move(*estimate);
  schema::stamp_as(document, kCheckSchema);
  return document;
}

Result<Json> check(std::string_view id, std::string_view qasm, std::uint64_t job_bytes, std::string_view locale) {
  // An id that cannot be found ends the call here with that error, before the program is looked
  // at.
  KIV_TRY(const Position at, find(id));
  return check_exercise_as(at.lesson().exercise, id, qasm, job_bytes, locale);
}

}  // namespace kiv_zuverur::engine::course
