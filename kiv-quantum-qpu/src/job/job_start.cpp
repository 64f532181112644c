#include "job_start.hpp"

#include <string>
#include <utility>

#include "backends/open_provider.hpp"
#include "backends/program_document.hpp"
#include "engine/job/job.hpp"
#include "json.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur_qpu::job {

namespace {

using kiv_zuverur::json::member_or_null;
using kiv_zuverur::json::string_member;

// Whether the person confirmed the price this plan states: both blocks as
// shown, compared as data (member order and number spelling aside).
bool confirms(const std::optional<Confirmation>& confirmed, const Plan& plan) {
  if (!confirmed) return false;
  const Confirmation now = confirmation_of(plan);
  return kiv_zuverur::engine::job::same(confirmed->estimate, now.estimate) &&
         kiv_zuverur::engine::job::same(confirmed->billing, now.billing);
}

JobError needs_confirmation(const Target& target, const Plan& plan) {
  const bool estimated = std::holds_alternative<Estimate>(plan.estimate.value);
  const std::string_view opening =
      estimated ? "this run is" : "this run's cost is not known to be free, and it is";
  const std::string confirm(string_member(plan.json, "confirm").value_or(""));
  return JobError{JobError::NeedsConfirmation{std::string(opening) + " on " + target.name + ": " + confirm, plan.json}};
}

// Everything the finished job is built and sealed from, since the record is
// all that is kept of it.
Json sealing_block(const Target& target, const Plan& plan, bool confirmed) {
  const Json& named_protocol = member_or_null(member_or_null(plan.json, "provider"), "protocol");
  const std::string protocol =
      named_protocol.is_string() ? named_protocol.get<std::string>() : std::string(open_provider::kProtocol);
  const std::string basis(kiv_zuverur::zuverur_toolchain::native::family_name(plan.device.basis).value_or(""));
  // A processor's counts are never approximate, whatever its description says.
  const bool approximate = member_or_null(plan.details.device, "approximate") == true &&
                           !std::holds_alternative<kiv_zuverur::zuverur_fabric::Silicon>(plan.device.provenance);

  Json compiled = named_compiled(plan.compiled, plan.qubit_names);
  compiled["placement"] = plan.placement;
  Json sealing = Json::object();
  sealing["provider"] = provider_json(target, plan.device, plan.details);
  sealing["calibration"] = plan.details.calibration ? Json(*plan.details.calibration) : Json(nullptr);
  sealing["compiled"] = std::move(compiled);
  sealing["execution"] = plan.execution ? *plan.execution : Json(nullptr);
  sealing["approximate"] = approximate;
  sealing["free"] = plan.free;
  sealing["estimate"] = estimate_json(plan.estimate);
  sealing["confirmed"] = confirmed && !plan.free;
  // Joined from the provider's texts, so cleared of credentials once joined.
  sealing["why"] = target.redact("on " + target.name + ", " + plan.device.name + " (" + protocol +
                                 "): compiled exactly to " + basis +
                                 " on its qubits and checked by simulation here before it was sent");
  if (plan.planner && !plan.planner->is_null()) sealing["planner"] = *plan.planner;
  return sealing;
}

// The request the receipt will bind. One that names no provider and has no
// planner to choose one would seal a job no verifier accepts, for it does
// not say where it was to run; it is recorded naming the provider it was
// planned for. A planner's choice is left as the planner saw the request.
Json bound_request(const Target& target, const Plan& plan, const Json& request) {
  Json bound = request;
  if (bound.is_object() && member_or_null(bound, "provider").is_null() && !plan.planner) {
    bound["provider"] = target.name;
  }
  return bound;
}

ledger::Ticket first_record(const Target& target, const Plan& plan, const Json& request, bool confirmed) {
  Json record = Json::object();
  record["format"] = ledger::kRecordFormat;
  record["handle"] = ledger::new_handle();
  record["provider"] = target.name;
  record["state"] = "submitting";
  record["submitted_ms"] = ledger::now_ms();
  record["request"] = bound_request(target, plan, request);
  record["program"] = open_provider::recorded_program_json(plan.compiled);
  record["shots"] = plan.request.shots;
  record["seed"] = plan.request.seed ? Json(*plan.request.seed) : Json(nullptr);
  record["sealing"] = sealing_block(target, plan, confirmed);
  record["polls"] = 0;
  if (plan.qubit_names) {
    // The map is ordered by qubit number, so the members stand in ascending
    // numeric order, not in the order of their texts.
    Json names = Json::object();
    for (const auto& [qubit, name] : *plan.qubit_names) names[std::to_string(qubit)] = name;
    record["qubit_names"] = std::move(names);
  }
  return ledger::Ticket{std::move(record)};
}

}  // namespace

Confirmation confirmation_of(const Plan& plan) {
  return Confirmation{member_or_null(plan.json, "estimate"), member_or_null(plan.json, "billing")};
}

kiv_zuverur::Result<ledger::Ticket, JobError> start_planned(const Target& target, const Plan& plan, const Json& request,
                                                            const std::optional<Confirmation>& confirmed,
                                                            const ledger::Ledger& ledger) {
  const bool confirmed_here = confirms(confirmed, plan);
  if (!plan.free && !confirmed_here) return needs_confirmation(target, plan);

  const ledger::Ticket first = first_record(target, plan, request, confirmed_here);
  const std::string handle = first.record["handle"].get<std::string>();
  if (auto written = ledger.put(first); !written.ok()) {
    return target.fail("nothing was sent: the job could not be recorded first (" + written.error().message + ")");
  }

  auto submitted = target.provider->submit_seeded(plan.compiled, plan.request.shots, plan.request.seed);
  if (!submitted.ok()) {
    const QpuError& error = submitted.error();
    // A request lost in transport, or answered with nothing that reads as the
    // job's id, may have reached the provider, which may run and bill it: its
    // fate is unknown, and it is never sent again. Only a refusal is a failure.
    const bool maybe_sent = std::holds_alternative<QpuError::Transport>(error.value) ||
                            std::holds_alternative<QpuError::Unexpected>(error.value);
    const std::string text = target.redact(error.message());
    // The answer says what happened even when the record cannot follow it.
    (void)ledger.update(handle, [&](ledger::Ticket& ticket) { ticket.ended(maybe_sent ? "unknown" : "failed", text); });
    return JobError{JobError::Failed{text}};
  }

  const std::string& id = submitted.value();
  auto recorded = ledger.update(handle, [&](ledger::Ticket& ticket) {
    ticket.record["state"] = "submitted";
    ticket.record["id"] = id;
  });
  if (!recorded.ok()) {
    return target.fail(target.name + " took the job as " + id + ", and its id could not be recorded (" +
                       recorded.error().message + "): keep that id");
  }
  return std::move(recorded).value();
}

}  // namespace kiv_zuverur_qpu::job
