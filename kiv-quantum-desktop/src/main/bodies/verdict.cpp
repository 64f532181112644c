/*
 * Answers a job with its intent verdict, choosing between three sources in turn: the refusal the
 * job carries, the verdict already in its result, or one computed now. The text form parses both
 * arguments and hands them to the form that takes parsed JSON, where the choice is made. Every
 * verdict leaves through `answered`, which sets "sealed".
 */
#include "main/bodies/verdict.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "engine/refusal.hpp"
#include "engine/judge/entry.hpp"
#include "json.hpp"
#include "main/frame/dispatch.hpp"
#include "os.hpp"

namespace kiv_zuverur_desktop {

namespace {

using kiv_zuverur::json::Json;
namespace engine = kiv_zuverur::engine;

std::string not_a_job() {
  return error_json(engine::refusal::tag("expected a job: {\"request\": …, \"result\": …}", "J001").message);
}

// The verdict with "sealed" at its end (or in its place, where it had one).
std::string answered(Json verdict, bool sealed) {
  verdict["sealed"] = sealed;
  return kiv_zuverur::json::dump(verdict);
}

}  // namespace

ArgumentReading<Json> verdict_job(std::string_view job) {
  auto read = kiv_zuverur::json::read(job);
  if (!read.ok()) return Refused{error_json("the job is not JSON: " + read.error().message)};
  return std::move(read).value();
}

ArgumentReading<std::optional<Json>> verdict_intent(std::string_view intent) {
  // Trimming first lets a blank text mean "no intent" instead of failing as broken JSON.
  const std::string_view trimmed = kiv_zuverur_cli::os::trim_white(intent);
  if (trimmed.empty()) return std::optional<Json>();
  auto read = kiv_zuverur::json::read(trimmed);
  if (!read.ok()) return Refused{error_json("the intent is not JSON: " + read.error().message)};
  return std::optional<Json>(std::move(read).value());
}

std::string verdict(std::string_view job_text, std::string_view intent_text, std::uint64_t job_bytes) {
  // The job is read before the intent, so when both texts are broken the job is the one reported.
  // Its shape is checked later, so "{}" with a broken intent reports the intent.
  const ArgumentReading<Json> job = verdict_job(job_text);
  if (!job.ok()) return job.error().answer;
  const ArgumentReading<std::optional<Json>> intent = verdict_intent(intent_text);
  if (!intent.ok()) return intent.error().answer;
  return verdict(JsonDocument{job.value()}, intent->has_value() ? &**intent : nullptr, job_bytes);
}

std::string verdict(JsonDocument job, const Json* intent, std::uint64_t job_bytes) {
  if (!job.value.is_object()) return not_a_job();
  const Json& request = kiv_zuverur::json::member_or_null(job.value, "request");

  // Looked at before "result", so a job holding both is treated as refused. An "error" that is not
  // a string, such as 5, does not count, and the job then needs a "result".
  if (const auto error = kiv_zuverur::json::string_member(job.value, "error")) {
    return answered(engine::verdict::of_refusal(request, *error), false);
  }

  const Json* result = kiv_zuverur::json::member(job.value, "result");
  if (!result) return not_a_job();

  // The verdict the run sealed stands as it is, unless a new intent asks for
  // another. One that is not an object is no verdict, and is made again.
  const Json* carried = kiv_zuverur::json::member(*result, "verdict");
  if (!intent && carried && carried->is_object()) {
    return answered(*carried, kiv_zuverur::json::member(*result, "receipt") != nullptr);
  }

  // Works on a copy, so the caller's job keeps its own intent. A request that is no object is left
  // as it is, since setting a member on an array would throw; the "qasm" test below then refuses
  // it.
  Json asked = request;
  if (intent && asked.is_object()) asked["intent"] = *intent;
  if (!kiv_zuverur::json::string_member(asked, "qasm")) {
    return error_json(engine::refusal::tag("the job's request carries no \"qasm\"", "J001").message);
  }
  auto made = engine::verdict::of_run_in(asked, *result, job_bytes);
  if (!made.ok()) return error_json(made.error().message);
  // Made just now, so a receipt in the job cannot cover it.
  return answered(std::move(made).value(), false);
}

}  // namespace kiv_zuverur_desktop
