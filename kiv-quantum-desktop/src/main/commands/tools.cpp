#include "main/commands/tools.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/debug/call.hpp"
#include "engine/rewrite/options.hpp"
#include "engine/rewrite/rewrite.hpp"
#include "engine/study/converge.hpp"
#include "engine/study/study.hpp"
#include "engine/taste/taste.hpp"
#include "engine/verdict/telemetry.hpp"
#include "engine/versions/locks.hpp"
#include "engine/versions/versions.hpp"
#include "json.hpp"
#include "main/commands/circuit_views.hpp"
#include "main/frame/background.hpp"
#include "main/frame/dispatch.hpp"
#include "main/frame/inputs.hpp"
#include "main/frame/json_argument.hpp"
#include "signing/zuverur_receipt.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace engine = kiv_zuverur::engine;
using kiv_zuverur::json::Json;

// The frame the named tools share: the operation's value written out, or
// its failure.
template <class Operation>
std::string named_operation(std::string_view name, JsonDocument args, Operation operation) {
  kiv_zuverur::Result<Json> answer = operation(name, args.value);
  return answer.ok() ? kiv_zuverur::json::dump(answer.value()) : error_json(answer.error().message);
}

// The same for an operation handed the body's stop flag: once `cancel` has
// set it, the call answers as cancelled, whatever the operation had made.
template <class Operation>
std::string stoppable_operation(std::string_view name, JsonDocument args, Operation operation) {
  const std::atomic<bool>* stop = body_stop();
  std::string answer =
      named_operation(name, args, [&](std::string_view n, const Json& a) { return operation(n, a, stop); });
  return body_cancelled() ? cancelled_answer() : answer;
}

// The "inputs" of a call's arguments or of a record: none when they do not
// read, the call then answering its failure at once.
std::optional<Inputs> inputs_in(const Json& document) {
  const Json* given = kiv_zuverur::json::member(document, "inputs");
  if (given == nullptr) return Inputs{};
  auto read = inputs_from(*given);
  if (!read.ok()) return std::nullopt;
  return std::move(read).value();
}

// The string `member` of each object in `list`.
std::vector<std::string_view> texts_of(const Json* list, std::string_view member) {
  std::vector<std::string_view> texts;
  if (list == nullptr || !list->is_array()) return texts;
  for (const Json& element : *list) {
    const Json* text = element.is_object() ? kiv_zuverur::json::member(element, member) : nullptr;
    if (text != nullptr && text->is_string()) texts.emplace_back(text->get_ref<const std::string&>());
  }
  return texts;
}

// Each version's source in a history document.
std::vector<std::string_view> version_sources(const Json* history) {
  if (history == nullptr || !history->is_object()) return {};
  return texts_of(kiv_zuverur::json::member(*history, "versions"), "source");
}

}  // namespace

ArgumentReading<Json> tool_arguments(std::string_view name, std::string_view args) {
  return document_or_not_json(kiv_zuverur::text::excerpt(name) + ": the arguments are not JSON: ", args,
                              kiv_zuverur::json::kMostNesting);
}

std::string history(const Velmora& state, std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return history(state, name, a); });
}

namespace {

// The calls that may name a held history by its digest (`history_digest`), a
// text in the place of the "history" document: those the page makes on the
// history it holds, once the application answered it or found it sound.
bool names_held(std::string_view name) {
  return name == "log" || name == "blame" || name == "commit" || name == "merge" || name == "propose" ||
         name == "attest" || name == "check_job";
}

// The digest a call gives in the place of its history: none for another
// call, or when "history" is the document itself.
const Json* named_history(bool may_name, const Json& args) {
  if (!may_name) return nullptr;
  const Json* given = kiv_zuverur::json::member(args, "history");
  return given != nullptr && given->is_string() ? given : nullptr;
}

std::string not_held(std::string_view name, const Json& digest) {
  return error_json(std::string(name) + ": history: none held here has the digest " +
                    kiv_zuverur::text::excerpt(digest.get_ref<const std::string&>()) + "; send the history itself");
}

bool records(std::string_view name) {
  return name == "start" || name == "commit" || name == "merge" || name == "propose";
}

// Keeps the history a recording answered, or one a log found sound: the page
// holds nothing else, so the digest it names is one of these.
void hold_history(const Velmora& state, std::string_view name, const Json& args, const Json& answer) {
  if (records(name)) {
    if (const Json* grown = kiv_zuverur::json::member(answer, "history")) state.histories->hold(*grown);
  } else if (name == "log") {
    const Json* check = kiv_zuverur::json::member(answer, "check");
    const Json* ok = check != nullptr ? kiv_zuverur::json::member(*check, "ok") : nullptr;
    const Json* history = kiv_zuverur::json::member(args, "history");
    if (ok != nullptr && *ok == true && history != nullptr) state.histories->hold(*history);
  }
}

// A recording made on a held history answers what it added, not the grown
// history: the page holds the rest already and appends the version.
void only_what_was_recorded(Json& answer) {
  const Json* grown = kiv_zuverur::json::member(answer, "history");
  const Json* versions = grown != nullptr ? kiv_zuverur::json::member(*grown, "versions") : nullptr;
  if (versions == nullptr || !versions->is_array() || versions->empty()) return;
  Json recorded = Json::object();
  recorded["recorded"] = versions->back();
  recorded["version"] = answer["version"];
  answer = std::move(recorded);
}

}  // namespace

std::string history(const Velmora& state, std::string_view name, JsonDocument args) {
  std::optional<Json> with_held;
  const Json* digest = named_history(names_held(name), args.value);
  if (digest != nullptr) {
    const auto held = state.histories->find(digest->get_ref<const std::string&>());
    if (held == nullptr) return not_held(name, *digest);
    with_held = args.value;
    (*with_held)["history"] = *held;
  }
  // The page keeps its history where anything can write it, and every
  // version this computer records it seals with its own key: a check is
  // made against that key, whatever signer the arguments name.
  if ((name == "log" || name == "check_job") && args.value.is_object()) {
    if (!with_held) with_held = args.value;
    (*with_held)["signer"] = kiv_zuverur::zuverur_receipt::did_key(state.key.public_key());
  }
  const bool named_held = digest != nullptr;
  const JsonDocument call_args{with_held ? *with_held : args.value};
  return stoppable_operation(name, call_args, [&](std::string_view n, const Json& a, const std::atomic<bool>* stop) {
    kiv_zuverur::Result<Json> answer = engine::versions::call(n, a, state.key, stop);
    if (answer.ok()) hold_history(state, n, a, answer.value());
    if (answer.ok() && named_held && records(n)) only_what_was_recorded(answer.value());
    // The window marks whose hand each gate is only on a drawing of the program, and draws
    // none of more steps than the picture's bound: a blame of a longer program leaves its
    // gates' hands out ("gates" null, as when they cannot be told) instead of handing the
    // page a name per gate, which for a loop of two million gates came to 18 MB and could
    // bring the window down.
    if (n == "blame" && answer.ok()) {
      Json& gates = answer.value()["gates"];
      if (gates.is_array() && gates.size() > kPictureAtOnce.steps) gates = Json();
    }
    return answer;
  });
}

Routing history_route(std::string_view args) {
  // A history named by its digest is not in the text to be weighed.
  const auto history = kiv_zuverur::json::top_member_text(args, "history");
  if (history && history->starts_with('"')) return AsBlockingTask{};
  return blocking_if(arguments_over(args, kHistoryAtOnce).has_value());
}

Routing tool_route(std::string_view args) { return blocking_if(arguments_over(args, kToolAtOnce).has_value()); }

Routing rewrite_route(std::string_view name, std::string_view args) {
  if (arguments_over(args, kRewriteAtOnce)) return AsBlockingTask{};
  if (name != "options") return AtOnce{};
  const auto read = json_argument(args);
  if (!read.ok()) return AtOnce{};
  const auto qasm = kiv_zuverur::json::string_member(*read, "qasm");
  if (!qasm) return AtOnce{};
  // Within the bound above, so the reading is held to its steps.
  const auto size = program_size(*qasm, {}, kRewriteAtOnce.steps);
  return blocking_if(!size || engine::rewrite::options_work(size->steps, qasm->size()) > kOptionsWorkAtOnce);
}

std::string locks(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return locks(name, a); });
}

std::string locks(std::string_view name, JsonDocument args) {
  return named_operation(name, args, engine::locks::call);
}

std::string rewrite(std::string_view name, std::string_view args, std::uint64_t job_bytes) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return rewrite(name, a, job_bytes); });
}

std::string rewrite(std::string_view name, JsonDocument args, std::uint64_t job_bytes) {
  const engine::rewrite::Limits limits{job_bytes, body_stop()};
  return named_operation(name, args,
                         [&](std::string_view n, const Json& a) { return engine::rewrite::call(n, a, limits); });
}

std::string taste(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return taste(name, a); });
}

std::string taste(std::string_view name, JsonDocument args) {
  return named_operation(name, args, engine::taste::call);
}

std::string converge(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return converge(name, a); });
}

std::string converge(std::string_view name, JsonDocument args) {
  return stoppable_operation(name, args, engine::converge::call);
}

std::string converge(const Velmora& state, std::string_view name, JsonDocument args) {
  const Json* digest = named_history(name == "history", args.value);
  if (digest == nullptr) return converge(name, args);
  const auto held = state.histories->find(digest->get_ref<const std::string&>());
  if (held == nullptr) return not_held(name, *digest);
  Json with_held = args.value;
  with_held["history"] = *held;
  return converge(name, JsonDocument{with_held});
}

Routing converge_route(std::string_view name, std::string_view args) {
  if (args.size() > kConvergeAtOnceBytes) return AsBlockingTask{};
  // A history named by its digest is not in the text to be weighed.
  const auto history = kiv_zuverur::json::top_member_text(args, "history");
  if (name == "history" && history && history->starts_with('"')) return AsBlockingTask{};
  const auto read = json_argument(args);
  if (!read.ok()) return AtOnce{};
  const auto inputs = inputs_in(*read);
  if (!inputs) return AtOnce{};
  std::vector<std::string_view> texts;
  if (name == "cohort") texts = texts_of(kiv_zuverur::json::member(*read, "programs"), "qasm");
  if (name == "history") texts = version_sources(kiv_zuverur::json::member(*read, "history"));
  return blocking_if(!programs_work(texts, *inputs, false, kConvergeWorkAtOnce));
}

namespace {

// The work of measuring one participant's record (`study::measure`): its
// history's versions judged together, their states weighed; none above `most`.
std::optional<std::uint64_t> measure_work(const Json* record, std::uint64_t most) {
  if (record == nullptr) return 0;
  const auto inputs = inputs_in(*record);
  if (!inputs) return 0;
  return programs_work(version_sources(kiv_zuverur::json::member(*record, "history")), *inputs, true, most);
}

// A count given as a whole number, or 0.
std::uint64_t whole_or_zero(const Json* value) {
  return value != nullptr && value->is_number_unsigned() ? value->get<std::uint64_t>() : 0;
}

std::uint64_t size_or_zero(const Json* value) { return value != nullptr && value->is_array() ? value->size() : 0; }

// The work of a cohort: every record measured, then a bootstrap of the
// protocol's resamples for each condition, each resample drawing every
// record once; none above `most`.
std::optional<std::uint64_t> cohort_work(const Json& args, std::uint64_t most) {
  const Json* protocol = nullptr;
  if (const Json* sealed = kiv_zuverur::json::member(args, "sealed"))
    protocol = kiv_zuverur::json::member(*sealed, "protocol");
  const Json* analysis = protocol ? kiv_zuverur::json::member(*protocol, "analysis") : nullptr;
  const std::uint64_t resamples = whole_or_zero(analysis ? kiv_zuverur::json::member(*analysis, "resamples") : nullptr);
  const std::uint64_t conditions =
      size_or_zero(protocol ? kiv_zuverur::json::member(*protocol, "conditions") : nullptr);
  const Json* records = kiv_zuverur::json::member(args, "records");
  const std::uint64_t count = size_or_zero(records);
  // Both counts are bounded by the bytes that carry them, far below 2^32.
  if (resamples > most || conditions + count > most / std::max<std::uint64_t>(resamples, 1)) return std::nullopt;
  std::uint64_t work = resamples * (conditions + count);
  if (count == 0) return work;
  for (const Json& sealed : *records) {
    const auto measured =
        measure_work(sealed.is_object() ? kiv_zuverur::json::member(sealed, "record") : nullptr, most - work);
    if (!measured) return std::nullopt;
    work += *measured;
  }
  return work;
}

}  // namespace

Routing study_route(std::string_view name, std::string_view args) {
  if (name != "measure" && name != "cohort") return tool_route(args);
  if (args.size() > kToolAtOnce.bytes) return AsBlockingTask{};
  const auto read = json_argument(args);
  if (!read.ok()) return AtOnce{};
  if (name == "measure")
    return blocking_if(!measure_work(kiv_zuverur::json::member(*read, "record"), kStudyWorkAtOnce));
  return blocking_if(!cohort_work(*read, kStudyWorkAtOnce));
}

std::string study(const Velmora& state, std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument a) { return study(state, name, a); });
}

std::string study(const Velmora& state, std::string_view name, JsonDocument args) {
  // The record measured here is the person's own, kept by the page: its
  // history counts as theirs only when this computer's key sealed it, not
  // whoever the record names.
  std::optional<Json> own;
  if (name == "measure" && args.value.is_object()) {
    if (const Json* record = kiv_zuverur::json::member(args.value, "record"); record && record->is_object()) {
      own = args.value;
      (*own)["record"]["participant"] = kiv_zuverur::zuverur_receipt::did_key(state.key.public_key());
    }
  }
  return stoppable_operation(name, JsonDocument{own ? *own : args.value},
                             [&](std::string_view n, const Json& a, const std::atomic<bool>* stop) {
                               return engine::study::call(n, a, state.key, stop);
                             });
}

std::string debug(std::string_view name, std::string_view args) {
  return answer_of_reading(tool_arguments(name, args), [&](JsonDocument read) {
    const std::atomic<bool>* stop = body_stop();
    bool failed = false;
    std::string answer = named_operation(name, read, [&](std::string_view n, const Json& a) {
      auto walked = engine::debug::call(n, a, stop);
      failed = !walked.ok();
      return walked;
    });
    return failed && body_cancelled() ? cancelled_answer() : answer;
  });
}

ArgumentReading<Json> telemetry_arguments(std::string_view args) {
  return document_or_not_json("not JSON: ", args, kiv_zuverur::json::kMostNesting);
}

std::string telemetry(std::string_view op, std::string_view args) {
  return answer_of_reading(telemetry_arguments(args), [&](JsonDocument a) { return telemetry(op, a); });
}

std::string telemetry(std::string_view op, JsonDocument args) {
  kiv_zuverur::Result<Json> answer = engine::telemetry::call(op, args.value);
  return answer.ok() ? kiv_zuverur::json::dump(answer.value()) : error_json(answer.error().message);
}

Routing telemetry_route(std::string_view args) { return blocking_if(args.size() > kTelemetryAtOnceBytes); }

}  // namespace kiv_zuverur_desktop
