// The background command verdict: the intent verdict of a job, computed again
// under a new intent, taken from the job's sealed result, or made for a job
// that was refused; with "sealed" saying whether the job's receipt covers it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json.hpp"
#include "main/frame/json_argument.hpp"

namespace kiv_zuverur_desktop {

// The "job" text of `verdict`: {"error": "the job is not JSON: …"} when it
// does not read.
ArgumentReading<kiv_zuverur::json::Json> verdict_job(std::string_view job);

// The "intent" text of `verdict`: none when it is empty or white space;
// {"error": "the intent is not JSON: …"} when it does not read.
ArgumentReading<std::optional<kiv_zuverur::json::Json>> verdict_intent(std::string_view intent);

// Answers the "job" text ({"request", "result"} or {"request", "error"}) and
// the "intent" text (empty or white space for none) with the verdict and
// "sealed" at its end, or the failure answer. `job_bytes` bounds what an
// intent check may run again. The first form takes the two as read (`intent`
// null for none); the second their texts, answering as a call with them does.
std::string verdict(JsonDocument job, const kiv_zuverur::json::Json* intent, std::uint64_t job_bytes);
std::string verdict(std::string_view job, std::string_view intent, std::uint64_t job_bytes);

}  // namespace kiv_zuverur_desktop
