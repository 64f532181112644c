// The verdicts of the three ways a job ends: a run checked against its
// request's intents, a refusal, and a pulse-level run.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string_view>

#include "engine/request/job_request.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::verdict {

using Json = nlohmann::ordered_json;

// The verdict of a run: its program (as repaired, when the job repaired it)
// read once, every intent of the request checked against it within the
// job's memory bound `job_bytes`, and the run described from its result.
// Fails, making no verdict, without a program, on parameters that do not
// bind, on intents that do not read and on a check that errs.
Result<Json> of_run_in(const Json& request, const Json& result, std::uint64_t job_bytes);
Result<Json> of_run_in(const catalog::JobRequest& request, const Json& result, std::uint64_t job_bytes);

// The verdict of a job refused with `refusal`: how far its program got (read
// as OpenPulse for a pulse job), its repairs and smells, and the refusal
// record last. No intent is checked. Never fails.
Json of_refusal(const Json& request, const Error& refusal);
// The same for a refusal handed in as text alone (a failed job's record from
// outside the engine): its codes are the ones the text writes.
Json of_refusal(const Json& request, std::string_view written);

// The verdict of a pulse-level run from its result: the reading's notes and
// the run described. Never fails.
Json of_pulse(const Json& result);

}  // namespace kiv_zuverur::engine::verdict
