/*
 * Turns a finished provider job into a signed job document that has passed this host's own check.
 * The record's sealing block and the provider's answer are folded into two values, what was
 * measured and what was stated, from which the engine builds the result. If the block holds a
 * planner statement, the result is then completed against it and given its shadow. Sealing comes
 * after the last change to the result, and the check runs on the whole job. A step that fails ends
 * the work with an error in place of the job.
 */
#include "job_seal.hpp"

#include <cmath>
#include <string_view>
#include <utility>

#include "engine/job/job.hpp"
#include "engine/planner/planner.hpp"
#include "engine/planner/shadow.hpp"
#include "engine/provider/execution.hpp"
#include "engine/provider/job_result.hpp"
#include "engine/receipt.hpp"
#include "json.hpp"

namespace kiv_zuverur_qpu::job {

namespace {

namespace provider = kiv_zuverur::engine::provider;
namespace planner = kiv_zuverur::engine::planner;
using kiv_zuverur::json::member_or_null;

// The execution record when neither this system's client nor the provider
// states what was set at the provider.
Json unstated_execution() {
  Json record = Json::object();
  record["stated_by"] = "nobody";
  record["verbatim"] = nullptr;
  record["note"] = "neither the client nor the provider states what was set at the provider";
  for (const char* step : {"mitigation", "twirling", "decoupling", "remapping", "optimisation"}) record[step] = "unknown";
  return record;
}

// The four members are present in each cost block: what the sealing block lacks reads null. A null
// "charged" means the provider named no charge, which differs from a charge of "0.00".
Json cost_block(const Json& sealing, const JobInfo& info) {
  Json cost = Json::object();
  cost["free"] = member_or_null(sealing, "free");
  cost["estimate"] = member_or_null(sealing, "estimate");
  cost["charged"] = info.charge ? Json{{"amount", info.charge->amount}, {"currency", info.charge->currency}}
                                : Json(nullptr);
  cost["confirmed"] = member_or_null(sealing, "confirmed");
  return cost;
}

Json energy_block(const JobInfo& info) {
  Json energy = Json::object();
  energy["unmetered"] = "the work ran at the provider; this host's meter would read only the wait";
  if (info.service_kwh) {
    // JSON has no number for infinity or NaN, so such a figure becomes null. The member stays,
    // which tells an unusable figure from one never given.
    energy["service_kwh"] = std::isfinite(*info.service_kwh) ? Json(*info.service_kwh) : Json(nullptr);
    energy["service_kwh_is"] = "the provider's own figure, not a measurement here";
  }
  return energy;
}

provider::Measured measured_of(const Target& target, const Json& sealing, const Finished& finished) {
  const JobInfo& info = finished.stated.info;
  provider::Measured measured;
  measured.counts = finished.stated.counts;
  // A calibration in the finished job's answer wins over the one noted at the start. A noted null
  // or other non-string leaves the field unset.
  if (info.calibration) {
    measured.calibration = info.calibration;
  } else if (const Json& noted = member_or_null(sealing, "calibration"); noted.is_string()) {
    measured.calibration = noted.get<std::string>();
  }
  measured.provider = member_or_null(sealing, "provider");
  measured.compiled = member_or_null(sealing, "compiled");
  measured.job = Json{{"id", target.redact(finished.id)}, {"polls", finished.polls}};
  measured.cost = cost_block(sealing, info);
  measured.energy = energy_block(info);
  return measured;
}

provider::Stated stated_of(const Json& sealing, const StatedCounts& answer) {
  provider::Stated stated;
  // The provider's own statement comes first, then what the plan recorded. A plan without one is
  // recorded as null, which is no object and so ends in the "nobody" record.
  if (answer.execution) {
    stated.execution = *answer.execution;
  } else if (const Json& planned = member_or_null(sealing, "execution"); planned.is_object()) {
    stated.execution = planned;
  } else {
    stated.execution = unstated_execution();
  }
  const Json& approximate = member_or_null(sealing, "approximate");
  // Only a JSON true counts; the type is tested first because get<bool> throws on other types.
  stated.approximate = approximate.is_boolean() && approximate.get<bool>();
  stated.counts_source = answer.source;
  return stated;
}

// Holds the result to the planner's promise, runs its shadow here and
// finishes its statement with the time the job took.
kiv_zuverur::Status under_contract(const Json& request, const Json& statement, Json& result,
                                   std::uint64_t elapsed_ms) {
  KIV_CHECK(planner::complete(result, statement));
  // The shadow reads the result as `complete` leaves it, and `finish` gets the result with the
  // shadow in place, so these calls keep their order.
  result["shadow"] = planner::shadow(statement, result);
  planner::finish(request, result, true, elapsed_ms);
  return kiv_zuverur::success();
}

}  // namespace

Json sealing_from_record(const Json& sealing, const NativeProgram& program) {
  Json ready = sealing;
  if (!ready.is_object()) return ready;
  // Only the name is looked for, so a "qasm3" already there is kept whatever its value.
  if (const auto compiled = ready.find("compiled");
      compiled != ready.end() && compiled->is_object() && !compiled->contains("qasm3")) {
    (*compiled)["qasm3"] = program.qasm3();
  }
  return ready;
}

kiv_zuverur::Result<Json, JobError> sealed(const Target& target, const Json& request, const Request& rebuilt,
                                           const Json& sealing, const Finished& finished,
                                           const kiv_zuverur::sig::SigningKey& key) {
  provider::Stated stated = stated_of(sealing, finished.stated);
  // Tested before the result is built, so a statement of the wrong form is answered with its own
  // message.
  if (const auto problem = provider::execution_problem(stated.execution)) {
    return target.fail("the job's execution is not of its form: " + *problem);
  }
  auto document = provider::result_of(rebuilt, measured_of(target, sealing, finished), stated);
  if (!document.ok()) return target.fail(document.error().message);
  Json result = std::move(document).value();

  // The member exists only for a plan that had a planner; without it the result carries no shadow.
  if (const Json* statement = kiv_zuverur::json::member(sealing, "planner")) {
    auto held = under_contract(request, *statement, result, finished.elapsed_ms);
    if (!held.ok()) return target.fail(held.error().message);
  }

  const Json& why = member_or_null(sealing, "why");
  // The result must not change after this call, since the receipt is made over it; below it is
  // only moved into the job.
  kiv_zuverur::engine::receipt::seal_into(key, request, result);
  Json job = Json::object();
  job["status"] = "done";
  job["method"] = "provider";
  job["why"] = why.is_string() ? why : Json("");
  job["request"] = request;
  job["result"] = std::move(result);

  const kiv_zuverur::engine::job::Check checked = kiv_zuverur::engine::job::check(job);
  if (!checked.valid()) {
    std::string codes;
    // Joins the codes with commas: two codes x and y read "x, y".
    for (const std::string& code : checked.problems) codes += (codes.empty() ? "" : ", ") + code;
    return target.fail("no receipt is given: this host's verifier would refuse it (" + codes + ")");
  }
  return job;
}

}  // namespace kiv_zuverur_qpu::job
