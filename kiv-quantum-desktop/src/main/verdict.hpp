// The background command verdict: the intent verdict of a job, computed again
// under a new intent, taken from the job's sealed result, or made for a job
// that was refused; with "sealed" saying whether the job's receipt covers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv_zuverur_desktop {

// Answers the "job" text ({"request", "result"} or {"request", "error"}) and
// the "intent" text (empty or white space for none) with the verdict and
// "sealed" at its end, or the failure answer. `job_bytes` bounds what an
// intent check may run again.
std::string verdict(std::string_view job, std::string_view intent, std::uint64_t job_bytes);

}  // namespace kiv_zuverur_desktop
