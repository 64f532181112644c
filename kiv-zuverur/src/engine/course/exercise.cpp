/*
 * Reads an exercise document and either returns it as checked JSON or an error naming the lesson
 * and the first thing found wrong. `exercise_of` is the full load: it parses, checks the members
 * and their texts, and joins programs given as lists of lines into single strings. `asks` is the
 * part that concerns what a program is judged by: job, intent, cases and constraints. The order
 * matters throughout, because later steps rely on shapes that earlier ones have established.
 */
#include "engine/course/exercise.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>

#include "engine/course/mod.hpp"
#include "engine/verdict/verdict.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::course {

namespace {

using namespace std::string_literals;

constexpr std::string_view kExerciseSchema = "kiv.zuverur.exercise/1";
// Applies to each list of intents on its own: the exercise's and every case's may hold 8 each.
constexpr std::size_t kMostIntents = 8;
// The limit is inclusive: 16 cases load and 17 are refused.
constexpr std::size_t kMostCases = 16;

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A JSON integer written without fraction or exponent, 0 or more.
std::optional<std::uint64_t> whole_from_zero(const Json& value) {
  // Unsigned values are taken first because they also count as integers, and one above the signed
  // maximum would turn negative in the test below. A value written 1.0 is a float and is refused.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return value.get<std::uint64_t>();
  return std::nullopt;
}

// A JSON integer within a signed 64-bit integer, negative allowed.
bool whole_signed(const Json& value) {
  // Large positive numbers are held as unsigned, so the upper limit has to be tested by hand:
  // 9223372036854775807 is accepted, one more is not.
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return value.is_number_integer();
}

// An explicit null is treated as if the member were absent. The members of "constraints" are not
// read through this, so a null there is refused.
bool given(const Json* value) { return value != nullptr && !value->is_null(); }

std::string label_of(std::string_view id, std::string_view rest) { return std::string(id) + ": " + std::string(rest); }

// The list of settings is closed, so a "qasm" or "intent" placed in the job is refused here and
// cannot compete with those of the request.
Status job_of(const Json& job, const std::string& id) {
  if (!job.is_object()) return Error{id + ": job is an object"};
  for (auto it = job.begin(); it != job.end(); ++it) {
    if (it.key() != "shots" && it.key() != "seed" && it.key() != "noise")
      return Error{id + ": job takes shots, seed, noise, not " + it.key()};
  }
  const Json* shots = json::member(job, "shots");
  if (given(shots)) {
    const auto count = whole_from_zero(*shots);
    // Zero shots are refused, while a seed of 0 is fine.
    if (!count || *count < 1) return Error{id + ": job: shots is a whole number, at least 1"};
  }
  const Json* seed = json::member(job, "seed");
  if (given(seed) && !whole_from_zero(*seed)) return Error{id + ": job: seed is a whole number"};
  const Json* noise = json::member(job, "noise");
  if (given(noise)) {
    if (!noise->is_object()) return Error{id + ": job: noise is an object of channels and their probabilities"};
    for (auto it = noise->begin(); it != noise->end(); ++it) {
      const Json& p = it.value();
      // Written as a negated range test so that a NaN, which fails every comparison, is refused
      // too. Both ends, 0 and 1, are accepted.
      if (!p.is_number() || !(p.get<double>() >= 0.0 && p.get<double>() <= 1.0))
        return Error{id + ": job: noise: " + it.key() + " takes a probability, 0 to 1"};
    }
  }
  return success();
}

// Checks one case. `label` already names lesson and case, as in "bell: case 2", and `top_intent`
// says whether the exercise has an intent that a case without its own can fall back on.
Status case_of(const Json& entry, const std::string& label, bool top_intent) {
  if (!entry.is_object()) return Error{label + " is an object"};
  for (auto it = entry.begin(); it != entry.end(); ++it) {
    if (it.key() != "inputs" && it.key() != "name" && it.key() != "intent")
      return Error{label + ": `" + it.key() + "` is not a field of a case (inputs, name, intent)"};
  }
  const Json* inputs = json::member(entry, "inputs");
  if (given(inputs)) {
    // The object test comes first because `all_of` would pass a plain list such as [1, 2] just as
    // well. An empty object is accepted.
    const bool whole = inputs->is_object() &&
                       std::all_of(inputs->begin(), inputs->end(), [](const Json& v) { return whole_signed(v); });
    if (!whole) return Error{label + ": inputs is an object of whole numbers"};
  }
  const Json* name = json::member(entry, "name");
  if (given(name)) {
    // Looser than the course needs: a plain text or an object with any keys will do here, and
    // `exercise_of` asks for the localized form afterwards.
    const bool text = name->is_string() || (name->is_object() && std::all_of(name->begin(), name->end(), [](const Json& v) {
                                             return v.is_string();
                                           }));
    if (!text) return Error{label + ": name is a text, or one for each locale"};
  }
  const Json* intent = json::member(entry, "intent");
  // A case's own intent settles the matter whether or not the exercise has one; the fallback is
  // considered only when the case gives none.
  if (given(intent)) return intent_list(*intent, label + ": intent");
  if (!top_intent) return Error{label + ": no intent, and the exercise has none"};
  return success();
}

// Only validates, unlike the function of the same name in check.hpp, which builds the cases.
// `cases` must not be null.
Status cases_of(const Json* cases, const std::string& id, bool top_intent) {
  if (!cases->is_array() || cases->empty()) return Error{id + ": cases is a list of at least one case"};
  if (cases->size() > kMostCases) {
    return Error{id + ": " + std::to_string(cases->size()) + " cases, and an exercise may have at most " +
                 std::to_string(kMostCases)};
  }
  // Messages count cases from 1, so index 0 is reported as "case 1". The first bad case ends the
  // check.
  for (std::size_t n = 0; n < cases->size(); ++n)
    KIV_CHECK(case_of((*cases)[n], id + ": case " + std::to_string(n + 1), top_intent));
  return success();
}

// The named input has to vary between cases, or the error would always hit the same qubit. Values
// 0, 1, 2 give three distinct qubits and pass; 0 and 0 give one and are refused, as is an exercise
// without cases.
Status inject_of(const Json& inject, const Json& exercise, const std::string& id) {
  if (!inject.is_string() || inject.get_ref<const std::string&>().empty())
    return Error{id + ": inject names the input whose value is the qubit an error flips, as \"err\""};
  const std::string& name = inject.get_ref<const std::string&>();
  // Built up front because a missing value, a negative or fractional one, and too few distinct
  // qubits all share this message.
  const Error refused{id + ": inject: every case gives " + name +
                      ", a qubit (a whole number from 0), and at least two cases give different ones"};
  std::set<std::uint64_t> qubits;
  if (const Json* cases = present(exercise); cases && cases->is_array()) {
    for (const Json& entry : *cases) {
      const Json* value = json::member(json::member_or_null(entry, "inputs"), name);
      const auto qubit = value ? whole_from_zero(*value) : std::nullopt;
      if (!qubit) return refused;
      qubits.insert(*qubit);
    }
  }
  if (qubits.size() < 2) return refused;
  return success();
}

// Takes the whole exercise as well because "inject" is checked against the cases; the other
// constraints are judged from their own values.
Status constraints_of(const Json& constraints, const Json& exercise, const std::string& id) {
  // A new constraint needs a name here, a mention in the message below and a branch of its own.
  // With the name alone it would be accepted whatever its value.
  constexpr std::array<std::string_view, 8> kConstraints = {"allow",    "counts",    "t_count", "two_qubit",
                                                            "no_smells", "estimate", "qubits",  "inject"};
  if (!constraints.is_object()) return Error{id + ": constraints is an object"};
  for (auto it = constraints.begin(); it != constraints.end(); ++it) {
    if (!listed(kConstraints, it.key())) {
      return Error{id + ": `" + it.key() +
                   "` is not a constraint (allow, counts, t_count, two_qubit, no_smells, estimate, qubits, inject)"};
    }
  }
  if (const Json* allow = json::member(constraints, "allow")) {
    // Establishes that each entry is a string before the loop below takes string references, which
    // throw on any other type.
    const bool names = allow->is_array() && !allow->empty() &&
                       std::all_of(allow->begin(), allow->end(), [](const Json& v) { return v.is_string(); });
    if (!names) return Error{id + ": allow is a list of gate names"};
    for (const Json& gate : *allow) {
      if (!listed(kGateNames, gate.get_ref<const std::string&>()))
        return Error{id + ": allow: " + gate.get<std::string>() + " is not a gate the reader names"};
    }
  }
  if (const Json* counts = json::member(constraints, "counts")) {
    if (!counts->is_object()) return Error{id + ": counts is an object of gates and bounds"};
    for (auto it = counts->begin(); it != counts->end(); ++it) {
      if (!listed(kGateNames, it.key())) return Error{id + ": counts: " + it.key() + " is not a gate the reader names"};
      // A gate count may have a lower bound as well as an upper one, for example {"cx": {"min": 1,
      // "max": 3}}; the constraints checked with `at_most` may not.
      KIV_CHECK(bound(it.value(), id + ": counts: " + it.key()));
    }
  }
  for (const char* single : {"t_count", "two_qubit"}) {
    if (const Json* value = json::member(constraints, single)) KIV_CHECK(at_most(*value, label_of(id, single)));
  }
  if (const Json* smells = json::member(constraints, "no_smells")) {
    if (!smells->is_array() || smells->empty()) return Error{id + ": no_smells is a list of the critique's smell kinds"};
    for (const Json& kind : *smells) {
      // The string test has to come before the lookup. The message dumps the value as JSON, so it
      // can show an entry that is not a string.
      if (!kind.is_string() || !listed(kSmellKinds, kind.get_ref<const std::string&>())) {
        return Error{id + ": no_smells: " + json::dump(kind) +
                     " is not a smell the critique names (cancels, merges, does_nothing, idle, unmeasured)"};
      }
    }
  }
  if (const Json* estimate = json::member(constraints, "estimate")) {
    if (!estimate->is_object()) return Error{id + ": estimate is an object of the estimate's counts and bounds"};
    for (auto it = estimate->begin(); it != estimate->end(); ++it) {
      if (!listed(kEstimateCounts, it.key())) {
        return Error{id + ": estimate: " + it.key() +
                     " is not a count the estimate gives (toffolis, t_gates, rotations, logical_qubits, t_states)"};
      }
      KIV_CHECK(at_most(it.value(), id + ": estimate: " + it.key()));
    }
  }
  if (const Json* qubits = json::member(constraints, "qubits")) KIV_CHECK(at_most(*qubits, label_of(id, "qubits")));
  if (const Json* inject = json::member(constraints, "inject")) KIV_CHECK(inject_of(*inject, exercise, id));
  return success();
}

// Both locales must offer the same number of hints, so that a hint at one position has its
// counterpart in the other.
Status hints_of(const Json* hints, const std::string& id) {
  if (!hints->is_object()) return Error{id + ": hints is an object of lists, one for each locale"};
  const auto count = [&](std::string_view locale) -> std::size_t {
    const Json* list = json::member(*hints, locale);
    // A locale that is absent or not a list counts as 0, which the message shows: two English
    // hints and no Chinese ones read as [2, 0].
    return list && list->is_array() ? list->size() : 0;
  };
  const std::size_t en = count(kEnglish);
  const std::size_t zh = count(kChinese);
  // The size test refuses a third locale, which the two counts alone would not notice.
  if (en < 1 || en != zh || hints->size() != 2) {
    return Error{id + ": hints needs the same number of hints, at least one, in each locale ([" + std::to_string(en) +
                 ", " + std::to_string(zh) + "])"};
  }
  return success();
}

// Checks the form of the known wrong answers, not whether they fail as they say; that would take
// running them.
Status wrong_of(const Json* wrong, const std::string& id) {
  if (!wrong->is_array() || wrong->empty()) return Error{id + ": wrong is a list of at least one known wrong answer"};
  for (std::size_t n = 0; n < wrong->size(); ++n) {
    const Json& entry = (*wrong)[n];
    const std::string label = id + ": wrong " + std::to_string(n + 1);
    if (!entry.is_object()) return Error{label + " is an object"};
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      if (it.key() != "qasm" && it.key() != "fails" && it.key() != "note")
        return Error{label + ": `" + it.key() + "` is not a field of a wrong answer (qasm, fails, note)"};
    }
    // A missing field reads as null here, so it falls into the same refusal as a wrong value.
    const Json& fails = json::member_or_null(entry, "fails");
    if (fails != "intent" && fails != "constraint" && fails != "refused")
      return Error{label + ": fails is one of intent, constraint, refused"};
    const Json& note = json::member_or_null(entry, "note");
    if (!note.is_string() || note.get_ref<const std::string&>().empty())
      return Error{label + ": note says why it is wrong"};
    // Only the outcome is used; the joined text is dropped, and `exercise_of` builds it again when
    // it stores it.
    KIV_CHECK(program_text(json::member_or_null(entry, "qasm"), label));
  }
  return success();
}

}  // namespace

// Every line of a list gets a newline, the last included: ["a", "b"] becomes "a\nb\n". A program
// given as one string is kept as it is. An empty list gives an empty program and is not refused.
Result<std::string> program_text(const Json& value, std::string_view label) {
  if (value.is_string()) return value.get<std::string>();
  if (!value.is_array()) return Error{std::string(label) + ": a program is its text, or a list of its lines"};
  std::string text;
  for (const Json& line : value) {
    if (!line.is_string()) return Error{std::string(label) + ": each line is a string"};
    text += line.get_ref<const std::string&>();
    text += '\n';
  }
  return text;
}

// Tells only that "cases" is there and not null. It may still be something other than a list, so
// callers test for that before walking it.
const Json* present(const Json& exercise) {
  const Json* cases = json::member(exercise, "cases");
  return given(cases) ? cases : nullptr;
}

// The verdict's own reader decides what an intent is, so an exercise can't hold one that the
// reader refuses. The result is used here just for its count.
Status intent_list(const Json& value, std::string_view label) {
  auto read = verdict::intents(value);
  if (!read.ok()) return Error::wrapped(std::string(label) + ": ", read.error());
  if (read.value().size() > kMostIntents) {
    return Error{std::string(label) + ": " + std::to_string(read.value().size()) +
                 " intents, and one may give at most " + std::to_string(kMostIntents)};
  }
  return success();
}

// Accepts one or both of "min" and "max". Equal values are allowed and ask for an exact count, as
// in {"min": 2, "max": 2}; {"min": 3, "max": 2} is refused.
Status bound(const Json& value, std::string_view label) {
  const std::string prefix(label);
  if (!value.is_object()) return Error{prefix + R"(: {"min": n, "max": n})"};
  // Starting from "not empty" refuses {}, and having `whole` in the loop condition stops at the
  // first bad member, so its result is not overwritten by a later good one.
  bool whole = !value.empty();
  for (auto it = value.begin(); whole && it != value.end(); ++it)
    whole = (it.key() == "min" || it.key() == "max") && whole_from_zero(it.value());
  if (!whole) return Error{prefix + R"(: {"min": n, "max": n}, whole numbers, at least one of them)"};
  const Json* min = json::member(value, "min");
  const Json* max = json::member(value, "max");
  // The optionals can be dereferenced without a test because the loop above has shown both values
  // to be whole numbers.
  if (min && max && *whole_from_zero(*min) > *whole_from_zero(*max)) {
    return Error{prefix + ": min " + std::to_string(*whole_from_zero(*min)) + " is above max " +
                 std::to_string(*whole_from_zero(*max))};
  }
  return success();
}

// After `bound` the only possible members are "min" and "max", so one member that is "max" leaves
// exactly {"max": n}. Even {"min": 0, "max": 4} is refused.
Status at_most(const Json& value, std::string_view label) {
  KIV_CHECK(bound(value, label));
  if (value.size() != 1 || !json::member(value, "max"))
    return Error{std::string(label) + R"(: {"max": n} alone: the course says this bound as at most n)"};
  return success();
}

Status asks(const Json& exercise, std::string_view lesson) {
  const std::string id(lesson);
  if (const Json* job = json::member(exercise, "job"); given(job)) KIV_CHECK(job_of(*job, id));
  const Json* intent = json::member(exercise, "intent");
  const Json* cases = present(exercise);
  // At least one source of intents is needed; that each case has one to use is left to `case_of`.
  if (!given(intent) && !cases) return Error{id + ": an exercise needs an intent, or cases that each carry one"};
  if (given(intent)) KIV_CHECK(intent_list(*intent, id + ": intent"));
  if (cases) KIV_CHECK(cases_of(cases, id, given(intent)));
  // Constraints come after the cases because `inject_of` reads the cases' entries and relies on
  // their having been checked.
  if (const Json* constraints = json::member(exercise, "constraints"); given(constraints))
    KIV_CHECK(constraints_of(*constraints, exercise, id));
  return success();
}

Result<Json> exercise_of(std::string_view lesson, std::string_view text) {
  constexpr std::array<std::string_view, 13> kMembers = {"schema", "id",          "translations", "title", "task",
                                                         "starter", "job",        "cases",        "intent", "constraints",
                                                         "hints",   "reference", "wrong"};
  // The five members not listed here are optional: translations, job, cases, intent and
  // constraints. `asks` still demands an intent or cases.
  constexpr std::array<std::string_view, 8> kRequired = {"schema", "id",    "title",     "task",
                                                         "starter", "hints", "reference", "wrong"};
  const std::string id(lesson);
  auto parsed = json::read(text);
  if (!parsed.ok()) return Error::wrapped(id + "/exercise.json is not JSON: ", parsed.error());
  Json exercise = std::move(parsed).value();
  if (!exercise.is_object()) return Error{id + "/exercise.json is not an object"};
  for (auto it = exercise.begin(); it != exercise.end(); ++it) {
    // Refusing unknown members means a misspelt optional one, such as `constraint`, is reported
    // instead of silently having no effect.
    if (!listed(kMembers, it.key())) return Error{id + ": `" + it.key() + "` is not a field of an exercise"};
  }
  for (std::string_view required : kRequired) {
    // Tests presence only; what each member holds is left to the steps below.
    if (!json::member(exercise, required)) return Error{id + ": an exercise needs `" + std::string(required) + "`"};
  }
  // Indexing a non-const object inserts a null for a missing key, so these lookups have to follow
  // the loop over the required members.
  if (exercise["schema"] != kExerciseSchema || exercise["id"] != id)
    return Error{id + ": schema must be " + std::string(kExerciseSchema) + " and id must be " + id};
  KIV_CHECK(localized(json::member(exercise, "title"), id + ": title"));
  KIV_CHECK(localized(json::member(exercise, "task"), id + ": task"));
  KIV_CHECK(hints_of(json::member(exercise, "hints"), id));
  KIV_CHECK(asks(exercise, id));
  // Stricter than `asks`, which lets a case leave out its inputs or give its name as a plain text:
  // a lesson's case needs an inputs object and a localized name.
  if (const Json* cases = present(exercise); cases && cases->is_array()) {
    for (std::size_t n = 0; n < cases->size(); ++n) {
      const std::string label = id + ": case " + std::to_string(n + 1);
      const Json* inputs = json::member((*cases)[n], "inputs");
      if (!inputs || !inputs->is_object()) return Error{label + ": inputs is an object of whole numbers"};
      KIV_CHECK(localized(json::member((*cases)[n], "name"), label + ": name"));
    }
  }
  // Must come before the loop at the end, which indexes each wrong answer's "qasm" and relies on
  // the entry being an object that has one.
  KIV_CHECK(wrong_of(json::member(exercise, "wrong"), id));
  KIV_TRY(std::string starter, program_text(exercise["starter"], id + ": starter"));
  KIV_TRY(std::string reference, program_text(exercise["reference"], id + ": reference"));
  // Written back in place, so that whoever reads the loaded exercise can take starter and
  // reference as plain strings, whichever form the document used.
  exercise["starter"] = std::move(starter);
  exercise["reference"] = std::move(reference);
  for (std::size_t n = 0; n < exercise["wrong"].size(); ++n) {
    // A reference into the document, so the assignment below replaces the stored program itself.
    Json& qasm = exercise["wrong"][n]["qasm"];
    KIV_TRY(std::string program, program_text(qasm, id + ": wrong " + std::to_string(n + 1)));
    qasm = std::move(program);
  }
  return exercise;
}

}  // namespace kiv_zuverur::engine::course
