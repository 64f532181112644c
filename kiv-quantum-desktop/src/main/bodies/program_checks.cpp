#include "main/bodies/program_checks.hpp"

#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/checks/critique.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/checks/novelty.hpp"
#include "engine/job/lint.hpp"
#include "engine/members.hpp"
#include "engine/repair/repair.hpp"
#include "json.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/inputs.hpp"
#include "main/frame/json_argument.hpp"
#include "main/frame/refusal_answer.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/read/instantiation.hpp"
#include "saturating.hpp"

namespace kiv_zuverur_desktop {

namespace {

using kiv_zuverur::json::Json;
using kiv_zuverur::json::dump;
namespace engine = kiv_zuverur::engine;

std::string not_ok(std::string_view message) { return dump(Json{{"ok", false}, {"error", message}}); }

Json inputs_json(const Inputs& inputs) {
  Json object = Json::object();
  for (const auto& [name, value] : inputs) object[name] = value;
  return object;
}

// The critique of a template at its inputs: read at them, each op's line
// kept, every smell marked not fixable (a fix written on the template would
// not follow from the text the person sees), the inputs appended.
std::string critique_at(std::string_view qasm, const Inputs& inputs) {
  auto read = kiv_zuverur::qasm::parse_lines_with(qasm, inputs);
  if (!read) {
    const auto line = engine::critique::line_of(read.error().message);
    return dump(Json{{"ok", false}, {"error", read.error().message}, {"line", line ? Json(*line) : Json(nullptr)}});
  }
  const auto& [program, lines] = *read;
  Json document = engine::critique::measures(program);
  auto smells = engine::critique::smells(qasm, program, lines);
  if (!smells) return dump(Json{{"ok", false}, {"error", smells.error().message}, {"line", nullptr}});
  Json list = Json::array();
  for (const engine::critique::Smell& smell : *smells) {
    Json written = engine::critique::smell_json(smell);
    written["fixable"] = false;
    list.push_back(std::move(written));
  }
  document["smells"] = std::move(list);
  document["inputs"] = inputs_json(inputs);
  return dump(document);
}

// Items of an optional list that pass `take`, each turned by `make`.
template <class T, class Take>
std::vector<T> items_of(const Json& arguments, std::string_view key, Take take) {
  std::vector<T> out;
  const Json* list = kiv_zuverur::json::member(arguments, key);
  if (!list || !list->is_array()) return out;
  for (const Json& item : *list) {
    if (auto taken = take(item)) out.push_back(std::move(*taken));
  }
  return out;
}

// Reading a program, in the units of the checks' work: about 12 µs for its
// head and 700 ns a step in the release build, done twice, once by the
// route that prices the call and once by the body.
constexpr std::uint64_t kReadProgramWork = 25'000;
constexpr std::uint64_t kReadStepWork = 1'400;

std::uint64_t reading_work(const kiv_zuverur::qasm::Program& program) {
  return kReadProgramWork + (program.ops.size() + program.pairs.size()) * kReadStepWork;
}

// The texts of "against" the assessment weighs: each item with a "name"
// and a "qasm".
std::vector<std::string_view> weighed_texts(const Json& arguments) {
  std::vector<std::string_view> texts;
  const Json* list = kiv_zuverur::json::member(arguments, "against");
  if (!list || !list->is_array()) return texts;
  for (const Json& item : *list) {
    const auto name = kiv_zuverur::json::string_member(item, "name");
    const auto text = kiv_zuverur::json::string_member(item, "qasm");
    if (name && text) texts.push_back(*text);
  }
  return texts;
}

}  // namespace

ArgumentReading<Inputs> checked_inputs(std::optional<std::string_view> inputs) {
  auto read = inputs_of(inputs);
  if (!read) return Refused{not_ok(read.error().message)};
  return std::move(read).value();
}

std::string lint(std::string_view qasm, const Inputs& inputs) {
  std::string answer = dump(engine::job::lint_with(qasm, inputs, body_stop()));
  return body_cancelled() ? cancelled_answer() : answer;
}

std::string lint(std::string_view qasm, std::optional<std::string_view> inputs) {
  return answer_of_reading(checked_inputs(inputs), [&](const Inputs& read) { return lint(qasm, read); });
}

std::string critique(std::string_view qasm, const Inputs& inputs) {
  if (inputs.empty()) return dump(engine::critique::critique(qasm));
  return critique_at(qasm, inputs);
}

std::string critique(std::string_view qasm, std::optional<std::string_view> inputs) {
  return answer_of_reading(checked_inputs(inputs), [&](const Inputs& read) { return critique(qasm, read); });
}

std::string equivalent(std::string_view a, std::string_view b) {
  std::string answer = dump(engine::equiv::equivalent(a, b, body_stop()));
  return body_cancelled() ? cancelled_answer() : answer;
}

std::string variants(std::string_view qasm, std::uint64_t job_bytes) {
  std::string answer = dump(engine::critique::variants(qasm, job_bytes, body_stop()));
  return body_cancelled() ? cancelled_answer() : answer;
}

ArgumentReading<Inputs> instantiate_inputs(std::string_view inputs) {
  auto read = inputs_of(inputs);
  if (!read) return Refused{error_json(read.error().message)};
  return std::move(read).value();
}

std::string instantiate(std::string_view qasm, std::string_view inputs) {
  return answer_of_reading(instantiate_inputs(inputs), [&](const Inputs& read) { return instantiate(qasm, read); });
}

std::string instantiate(std::string_view qasm, const Inputs& inputs) {
  auto text = kiv_zuverur::qasm::instantiate(qasm, inputs);
  if (!text) return error_json(text.error().message);
  return dump(Json{{"text", *text}});
}

ArgumentReading<Json> repair_choices(std::string_view options) {
  // Options that say nothing usable mean the defaults, never a failure: the
  // person asked for a repair, not for a lesson in JSON. A choice written
  // twice is refused, since which of the two would run is not said.
  if (options.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos) return Json(true);
  auto read = json_argument(options);
  if (!read && written_twice(read.error())) return Refused{error_json(read.error().message)};
  return read ? std::move(*read) : Json(true);
}

std::string repair(std::string_view qasm, std::string_view options) {
  return answer_of_reading(repair_choices(options), [&](JsonDocument read) { return repair(qasm, read); });
}

std::string repair(std::string_view qasm, JsonDocument choices) {
  auto repaired = engine::repair::repair(qasm, choices.value);
  if (!repaired) return refusal_answer(repaired.error());
  return dump(*repaired);
}

Routing critique_route(std::string_view qasm, std::optional<std::string_view> inputs) {
  auto read = inputs_of(inputs);
  if (!read) return AtOnce{};
  const auto over = program_over(qasm, *read, kCritiqueAtOnce);
  if (!over) return AtOnce{};
  return Refused{not_ok("a critique is made at once for a program of " + program_bound_words(kCritiqueAtOnce) +
                        "; " + *over)};
}

Routing lint_route(std::string_view qasm, std::optional<std::string_view> inputs) {
  auto read = inputs_of(inputs);
  if (!read) return AtOnce{};
  return blocking_if(program_over(qasm, *read, kReadingAtOnce).has_value());
}

Routing instantiate_route(std::string_view qasm, std::string_view inputs) { return lint_route(qasm, inputs); }

Routing equivalent_route(std::string_view a, std::string_view b) {
  const BoundedProgram first = program_within(a, {}, kEquivalentAtOnce);
  if (first.over) return AsBlockingTask{};
  const BoundedProgram second = program_within(b, {}, kEquivalentAtOnce);
  if (second.over) return AsBlockingTask{};
  // A text that does not read is answered at once: "unchecked", naming it.
  if (!first.program || !second.program) return AtOnce{};
  const std::uint64_t read = reading_work(*first.program) + reading_work(*second.program);
  return blocking_if(engine::equiv::ladder_work(*first.program, *second.program) > kChecksWorkAtOnce - read);
}

Routing variants_route(std::string_view qasm) {
  if (program_over(qasm, {}, kVariantsAtOnce)) return AsBlockingTask{};
  // Within the bound, the smells are found to count the variants: a
  // program with none to fix answers at once whatever its width.
  return blocking_if(engine::critique::variants_work(qasm) > kChecksWorkAtOnce);
}

Routing repair_route(std::string_view qasm, std::string_view options) {
  return blocking_if(options.size() > kRepairAtOnce.bytes ||
                     program_over(qasm, {}, ProgramBound{kRepairAtOnce.bytes - options.size(), kRepairAtOnce.qubits,
                                                         kRepairAtOnce.steps, kRepairAtOnce.work}));
}

ArgumentReading<Json> novelty_arguments(std::string_view args) {
  return document_or_not_json("the arguments are not JSON: ", args, kArgumentNesting);
}

std::string novelty(std::string_view args) {
  return answer_of_reading(novelty_arguments(args), [](JsonDocument read) { return novelty(read); });
}

Routing novelty_route(std::string_view args) {
  if (args.size() > kNoveltyAtOnce.bytes) return AsBlockingTask{};
  // Arguments that do not read, or lack what the assessment takes, are
  // answered at once with their failure.
  auto read = json_argument(args);
  if (!read) return AtOnce{};
  const Json& arguments = *read;
  const auto qasm = kiv_zuverur::json::string_member(arguments, "qasm");
  if (!qasm) return AtOnce{};
  const auto inputs = inputs_from(kiv_zuverur::json::member_or_null(arguments, "inputs"));
  if (!inputs) return AtOnce{};
  const BoundedProgram candidate = program_within(*qasm, *inputs, kNoveltyAtOnce);
  if (candidate.over) return AsBlockingTask{};
  if (!candidate.program) return AtOnce{};
  const std::uint64_t gates = candidate.program->ops.size();
  std::uint64_t work = kiv_zuverur::saturating_add(reading_work(*candidate.program),
                                                   engine::novelty::known_work(candidate.program->qubit_count, gates));
  // Every other program is read, held to the work that is left, and
  // weighed: the candidate against each of "against", and the candidate's
  // measures against the reference's.
  std::vector<std::string_view> others = weighed_texts(arguments);
  if (const auto reference = kiv_zuverur::json::string_member(arguments, "reference")) others.push_back(*reference);
  for (std::string_view other : others) {
    if (work > kChecksWorkAtOnce - kReadProgramWork) return AsBlockingTask{};
    work += kReadProgramWork;
    // Held to what is left, each step's reading and weighing within it.
    const auto size =
        program_size(other, *inputs, (kChecksWorkAtOnce - work) / (kReadStepWork + engine::novelty::kTokenWork));
    if (!size) return AsBlockingTask{};
    work = kiv_zuverur::saturating_add(
        work,
        kiv_zuverur::saturating_add(size->steps * kReadStepWork, engine::novelty::distance_work(gates, size->steps)));
  }
  return blocking_if(work > kChecksWorkAtOnce);
}

namespace {

// The members of the novelty call's arguments, and of each reference it is
// weighed against ({"name", "qasm"}; an item of another kind is skipped).
constexpr kiv_zuverur::engine::members::Member kNoveltyReferenceMembers[] = {{"name"}, {"qasm"}};
constexpr kiv_zuverur::engine::members::Table kNoveltyReference{"a reference", kNoveltyReferenceMembers};
constexpr kiv_zuverur::engine::members::Shape kEachNoveltyReference{&kNoveltyReference};
constexpr kiv_zuverur::engine::members::Member kNoveltyMembers[] = {
    {"qasm"}, {"inputs"}, {"against", {.each = &kEachNoveltyReference}}, {"weighed"}, {"reference"}};
constexpr kiv_zuverur::engine::members::Table kNoveltyArguments{"the novelty call's arguments", kNoveltyMembers};

}  // namespace

std::string novelty(JsonDocument args) {
  const Json& arguments = args.value;
  // A member the assessment does not read (a misspelt "againts") would run
  // it as if that member were absent; it is named before the program is
  // looked for, so that a misspelt "qasm" is named too.
  if (auto known = kiv_zuverur::engine::members::check(arguments, {&kNoveltyArguments}, "J003"); !known.ok()) {
    return error_json(known.error().message);
  }
  const auto qasm = kiv_zuverur::json::string_member(arguments, "qasm");
  if (!qasm) return error_json(kiv_zuverur::engine::members::missing("give \"qasm\": the program").message);
  auto inputs = inputs_from(kiv_zuverur::json::member_or_null(arguments, "inputs"));
  if (!inputs) return error_json(inputs.error().message);
  const auto against = items_of<engine::novelty::Reference>(arguments, "against", [](const Json& item) {
    const auto name = kiv_zuverur::json::string_member(item, "name");
    const auto text = kiv_zuverur::json::string_member(item, "qasm");
    return name && text ? std::optional(engine::novelty::Reference(*name, *text)) : std::nullopt;
  });
  const auto weighed = items_of<std::string>(arguments, "weighed", [](const Json& item) {
    return item.is_string() ? std::optional(item.get<std::string>()) : std::nullopt;
  });
  const auto reference = kiv_zuverur::json::string_member(arguments, "reference");
  Json assessed = engine::novelty::assess(
      *qasm, *inputs, against, weighed, reference ? std::optional<std::string>(*reference) : std::nullopt, body_stop());
  if (body_cancelled()) return cancelled_answer();
  if (kiv_zuverur::json::bool_member(assessed, "ok") == true) return dump(assessed);
  const auto error = kiv_zuverur::json::string_member(assessed, "error");
  return error_json(error ? *error : "the program does not read");
}

}  // namespace kiv_zuverur_desktop
