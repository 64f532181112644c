// The check of one intent against the program a job ran, written as an
// intent check record: what was found ("outcome"), how strongly
// ("strength"), by what ("how") and why, with the intent's own "name" and
// "note" last.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

#include "engine/request/job_request.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::verdict {

using Json = nlohmann::ordered_json;

// Checks `intent` against `program`, the job's program as it ran; `request`
// is the job's request with that program's text in "qasm" and no "params".
// A "distribution" intent is decided by the exact distribution, "equivalent"
// and "prepares" by the equivalence checks, "sampled" by a run of its own
// within `memory_bound` and a goodness-of-fit test. A check that cannot
// decide gives a record "unchecked"; the errors are intents that do not
// read (J020), a noise member that does not read, a sampled run that fails
// and a simulator that refuses a gate.
Result<Json> check_intent_for_in(const Json& intent, const Json& request, const qasm::Program& program,
                                 std::uint64_t memory_bound);
Result<Json> check_intent_for_in(const Json& intent, const catalog::JobRequest& request, const qasm::Program& program,
                                 std::uint64_t memory_bound);

// The end of a sampled check: the sampled run's `result` tested against the
// intent's stated distribution, appended to `record`, which already holds
// "kind", "how", "seed", "shots", "alpha" and "method". Fails, tagged J020,
// when the result holds no samples to test.
Result<Json> judge_samples(Json record, const Json& intent, const Json& result);

}  // namespace kiv_zuverur::engine::verdict
