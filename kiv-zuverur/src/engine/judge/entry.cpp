#include "engine/judge/entry.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/judge/check.hpp"
#include "engine/pulse/pulse.hpp"
#include "engine/refusal.hpp"
#include "engine/repair/repair.hpp"
#include "engine/request/form.hpp"
#include "engine/request/job_request.hpp"
#include "engine/verdict/document.hpp"
#include "engine/verdict/verdict.hpp"
#include "json.hpp"
#include "qasm/pulse/pulse.hpp"

namespace kiv_zuverur::engine::verdict {

namespace {

// A copy of the member a JSON pointer names, or null when it does not resolve.
Json pointed(const Json& document, const char* pointer) {
  const Json::json_pointer at(pointer);
  return document.is_object() && document.contains(at) ? document.at(at) : Json();
}

// "executed" of a run: the method and the accuracy class of its result.
Json executed_of(const Json& result) {
  Json executed = Json::object();
  executed["method"] = json::member_or_null(result, "method");
  executed["accuracy"] = pointed(result, "/accuracy/class");
  return executed;
}

// A pulse job's program as the OpenPulse reader takes it, with the job's
// options; "parsed" says how far it got.
Json pulse_parsed(const catalog::JobRequest& request) {
  const auto options = pulse::opts(request);
  if (!options.ok()) return Json::object({{"ok", false}, {"text", options.error().message}});
  const auto reading = qasm::pulse::read(request.qasm().value_or(""), pulse::reader_options(*options));
  if (!reading.ok()) return unread(reading.error());
  Json notes = Json::array();
  for (const auto& note : reading->notes) notes.push_back(note.to_json());
  return Json::object({{"ok", true}, {"diagnostics", std::move(notes)}});
}

}  // namespace

Result<Json> of_run_in(const Json& request, const Json& result, std::uint64_t job_bytes) {
  return of_run_in(catalog::JobRequest(request), result, job_bytes);
}

Result<Json> of_run_in(const catalog::JobRequest& request, const Json& result, std::uint64_t job_bytes) {
  const auto qasm = request.qasm();
  if (!qasm) return Error{refusal::tag("a job needs \"qasm\"", "J001")};
  KIV_TRY(std::string bound, catalog::bind_params(*qasm, request.given().params));
  // A job that repaired its program ran the repaired text, so that is the
  // one judged.
  const Json repaired = pointed(result, "/repaired/qasm");
  const std::string program = repaired.is_string() ? repaired.get<std::string>() : std::move(bound);
  Parsed read = parsed(program);
  if (!read.reading) return Error::internal("a program that ran does not read");

  Json verdict = base(std::move(read.object));
  verdict["executed"] = executed_of(result);
  if (result.is_object() && result.contains(Json::json_pointer("/compiled/distance"))) {
    verdict["executed"]["compiled_distance"] = pointed(result, "/compiled/distance");
  }

  const Result<std::vector<Json>>& stated = request.intents();
  if (!stated.ok()) return stated.error();
  // The checks see the program as it ran, its parameters already bound.
  const catalog::JobRequest checked(request.with_program(program));
  Json records = Json::array();
  for (const Json& intent : *stated) {
    KIV_TRY(Json record, check_intent_for_in(intent, checked, read.reading->program, job_bytes));
    records.push_back(std::move(record));
  }

  verdict["intent"] = std::move(records);
  verdict["critique"] = smells(program);
  if (result.is_object() && result.contains(Json::json_pointer("/repaired/repairs"))) {
    verdict["repairs"] = pointed(result, "/repaired/repairs");
  }
  conclude(verdict);
  return verdict;
}

Json of_refusal(const Json& sent, const Error& refusal) {
  const catalog::JobRequest request(sent);
  std::optional<std::string> program;
  Json repairs = Json::array();
  if (const auto qasm = request.qasm()) {
    // A program whose parameters do not bind is judged as written: the
    // verdict says how far that text gets.
    const auto bound = catalog::bind_params(*qasm, request.given().params);
    program = bound.ok() ? *bound : std::string(*qasm);
  }
  const Json* choices = request.given().repair;
  const bool repair_asked = choices != nullptr && !(choices->is_boolean() && !choices->get<bool>());
  if (program && repair_asked) {
    // A repair that fails leaves the text as it was, unrepaired.
    if (const auto done = repair::repair(*program, *choices); done.ok()) {
      const Json& listed = json::member_or_null(*done, "repairs");
      if (!listed.is_null()) repairs = listed;
      const auto text = json::string_member(*done, "qasm");
      program = text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
    }
  }
  const bool pulse_job = request.method() == "pulse";

  Json reading;
  if (!program) {
    reading = Json::object({{"ok", false}, {"text", refusal.message}});
  } else if (pulse_job) {
    reading = pulse_parsed(request);
  } else {
    reading = parsed(*program).object;
  }
  const bool reads = json::bool_member(reading, "ok") == true;

  Json verdict = base(std::move(reading));
  verdict["repairs"] = std::move(repairs);
  if (program && !pulse_job && reads) verdict["critique"] = smells(*program);
  verdict["refusal"] = refusal::refusal_json(refusal);
  conclude(verdict);
  return verdict;
}

Json of_refusal(const Json& request, std::string_view written) {
  return of_refusal(request, refusal::from_text(std::string(written)));
}

Json of_pulse(const Json& result) {
  const Json& notes = json::member_or_null(result, "diagnostics");
  const bool has_notes = result.is_object() && result.contains("diagnostics");
  Json verdict = base(Json::object({{"ok", true}, {"diagnostics", has_notes ? notes : Json::array()}}));
  verdict["executed"] = executed_of(result);
  conclude(verdict);
  return verdict;
}

}  // namespace kiv_zuverur::engine::verdict
