// The landscape job's entry: the request's protocol, operation, program,
// parity, seed, temperature and seeds checked in a fixed order, the work
// and memory a job may take bounded before anything runs, the answer on
// the certified member and its fall-back to the reference member when an
// audit demotes the member during the job.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "json.hpp"
#include "result.hpp"
#include "zuverur_landscape/job_answer.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

// The most counted operations and held bytes a job may be estimated at.
inline constexpr std::uint64_t kMostOperations = 20000000000;
inline constexpr std::uint64_t kMostHeldBytes = 268435456;

// Nothing when a job of these estimates may run, else the refusal of the
// first limit it passes (operations first).
std::optional<program::Refusal> beyond_limits(std::uint64_t operations, std::uint64_t bytes);

// Checks the request of an operation other than `examples` and prepares its
// job: program, parity, seed, temperature, the operation's own members, the
// limits, then the exact truths.
Result<Prepared, program::Refusal> read_job(std::string_view op, const json::Json& request);

// The whole job: the protocol and the operation, `examples` answered at
// once, else the prepared job answered on the member.
Result<json::Json, program::Refusal> call_certified(const member::Certified& member, std::string_view op,
                                                    const json::Json& request);

}  // namespace kiv_zuverur::zuverur_landscape::job
