#include "engine/job/job.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/methods/runner.hpp"
#include "engine/planner/decide.hpp"
#include "engine/planner/plan.hpp"
#include "engine/planner/planner.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "engine/request/job_request.hpp"
#include "engine/run/run.hpp"
#include "engine/stop_flag.hpp"
#include "ijson.hpp"
#include "json.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::job {

namespace {

// Whether `digits` (no sign, no leading zeros) is at most `bound` in value.
bool at_most(std::string_view digits, std::string_view bound) {
  if (digits.size() != bound.size()) return digits.size() < bound.size();
  return digits <= bound;
}

// Under the first canonical form integers are written by their digits, so any
// whole number the document model holds as a 64-bit integer is exact.
bool fits_64_bits(std::string_view s) {
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  const std::size_t nz = s.find_first_not_of('0');
  s = nz == std::string_view::npos ? std::string_view("0") : s.substr(nz);
  return at_most(s, negative ? "9223372036854775808" : "18446744073709551615");
}

bool literal_exact(std::string_view s, bool first) {
  if (whole_and_exact(s)) return true;
  return first && fits_64_bits(s);
}

}  // namespace

Status text_within(std::uint64_t text_bytes, std::uint64_t job_bytes) {
  if (text_bytes <= job_bytes) return success();
  return Error{refusal::tag("no method takes this job — reading it holds its text of " + std::to_string(text_bytes) +
                                " bytes, more than the " + std::to_string(job_bytes) + " bytes of a job's memory",
                            "J012")};
}

bool set_document(const ijson::Json& document) {
  const ijson::Json* result = document.member("result");
  if (!result || !result->is_object()) return false;
  const ijson::Json* format = result->member("format");
  return format && format->is_string() && format->text == "kiv.zuverur.set/1";
}

bool inexact_literal(const ijson::Json& document, bool first, const std::atomic<bool>* stop) {
  if (!document.is_object()) return false;
  auto fails = [first, stop](std::string_view s) { return stop_flag::stopped(stop) || !literal_exact(s, first); };
  const bool set = set_document(document);
  if (const ijson::Json* result = document.member("result"); result && result->is_object()) {
    for (const ijson::Member& m : result->members) {
      if (m.name == "receipt" || (set && m.name == "items")) continue;
      if (m.value.any_number(fails)) return true;
    }
  }
  if (const ijson::Json* request = document.member("request")) {
    if (request->any_number(fails)) return true;
  }
  return false;
}

Status self_check(const Json& request, const Json& result) {
  // The application finishes "kept" after it adds the job's energy; the copy
  // is finished now so that the check sees what a verifier will.
  Json finished = result;
  if (const Json* planner = json::member(finished, "planner");
      planner != nullptr && planner->is_object() && json::member(*planner, "kept") == nullptr) {
    planner::finish(request, finished, false, 0);
  }
  const std::vector<std::string> problems = planner::check(request, finished);
  if (problems.empty()) return success();
  std::string codes;
  for (const std::string& code : problems) codes += (codes.empty() ? "" : ", ") + code;
  return Error::internal("no receipt is given: this host's verifier would refuse its reasoning (" + codes + ")");
}

namespace {

// Milliseconds between two readings of the monotonic clock: 0 when the
// second is the earlier, the largest count when they do not fit.
std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end) {
  if (end < start) return 0;
  const auto span = end - start;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(span - seconds);
  return catalog::saturating_add(catalog::saturating_mul(static_cast<std::uint64_t>(seconds.count()), 1000),
                                 static_cast<std::uint64_t>(nanos.count()) / 1000000);
}

}  // namespace

Result<std::pair<catalog::Plan, Json>> plan_and_run_under(const Json& request, const planner::PlanningHost& host) {
  const catalog::JobRequest typed(request);
  return plan_and_run_request_under(typed, host);
}

Result<std::pair<catalog::Plan, Json>> plan_and_run_request_under(const catalog::JobRequest& typed,
                                                                  const planner::PlanningHost& host,
                                                                  const std::atomic<bool>* stop) {
  // The result is finished and checked against the request as sent, as a
  // verifier holding the sealed request does.
  const Json& request = typed.as_sent();
  KIV_TRY(planner::Choice choice, planner::decide(registry::builtins(), typed, host));
  if (!choice.plan) {
    return Error{"this job's contract is met by the provider " + choice.provider.value_or("?") +
                 "; a host that reaches it runs it there"};
  }
  std::optional<Json> noted;
  const auto start = std::chrono::steady_clock::now();
  KIV_TRY(Json result, run::run_request(typed, *choice.plan, noted, stop));
  const std::uint64_t took = elapsed_ms(start, std::chrono::steady_clock::now());
  // Either road says when a method planned within its own memory below the job's.
  if (auto held = catalog::memory_default_note(typed.options(), *choice.plan, host.job_bytes)) {
    run::note(result, std::move(*held));
  }
  KIV_CHECK(planner::complete(result, choice.statement));
  if (!result.is_object() || json::member(result, "elapsed_ms") == nullptr) {
    planner::finish(typed.contract(), result, true, took);
  }
  KIV_CHECK(self_check(request, result));
  return std::pair<catalog::Plan, Json>{std::move(*choice.plan), std::move(result)};
}

Result<std::pair<catalog::Plan, Json>> plan_and_run_with(const Json& request, std::uint64_t job_bytes,
                                                         const std::atomic<bool>* stop) {
  KIV_CHECK(exact_request(request));
  const catalog::JobRequest typed(request);
  return plan_and_run_request(typed, job_bytes, stop);
}

Result<std::pair<catalog::Plan, Json>> plan_and_run_with(Json&& request, std::uint64_t job_bytes,
                                                         const std::atomic<bool>* stop) {
  KIV_CHECK(exact_request(request));
  const catalog::JobRequest typed(std::move(request));
  return plan_and_run_request(typed, job_bytes, stop);
}

Result<std::pair<catalog::Plan, Json>> plan_and_run_request(const catalog::JobRequest& typed, std::uint64_t job_bytes,
                                                            const std::atomic<bool>* stop) {
  if (typed.has_contract()) {
    // The job process brings no provider and no energy meter.
    return plan_and_run_request_under(typed, planner::PlanningHost{{}, job_bytes, nullptr}, stop);
  }
  // The request is read once: the run takes the form the planning read.
  KIV_TRY(catalog::Plan plan, catalog::plan(typed, job_bytes));
  // What the method notes beside its result is not part of a job's answer.
  std::optional<Json> noted;
  KIV_TRY(Json result, run::run_request(typed, plan, noted, stop));
  if (auto held = catalog::memory_default_note(typed.options(), plan, job_bytes)) run::note(result, std::move(*held));
  return std::pair<catalog::Plan, Json>{std::move(plan), std::move(result)};
}

}  // namespace kiv_zuverur::engine::job
