// The answer of a prepared landscape job on a certified member: one run's
// document, a replay's lines, a sweep's rows or a comparison with the
// classical searches, each ending with the audits the job caused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "result.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

inline constexpr std::string_view kProtocol = "kiv.zuverur.landscape/1";

// A job as the entry checked it, lent to the answer for one call.
struct Prepared {
  run::Job job;
  std::optional<double> temperature;  // the request's override
  std::string op;                     // "run", "replay", "sweep" or "compare"
  std::vector<double> temperatures;   // a sweep's, in request order; empty otherwise
  std::uint64_t seed = 1;             // the first seed
  std::uint32_t seeds = 1;            // 1 for a run
};

// Runs the prepared job on the member and writes its document; the first
// refusal of a plan, a batch or a run ends it with no partial document.
Result<json::Json, program::Refusal> answer(const member::Certified& member, const Prepared& prepared);

}  // namespace kiv_zuverur::zuverur_landscape::job
