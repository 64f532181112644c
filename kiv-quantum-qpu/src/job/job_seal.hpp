// Sealing a provider job the provider reports done: its counts become the
// engine's job result document, held to what the route planner promised and
// compared with the planner's classical shadow run here, signed with the
// person's key and checked by the same verifier anyone holding the job would
// use. Only a job that passes its own verifier is answered. Nothing is
// written here: asking stores the sealed job in the record.
#pragma once

#include <cstdint>
#include <string>

#include "job.hpp"
#include "job_plan.hpp"
#include "result.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_qpu::job {

// The record's "sealing" block ready for sealing: a copy in which a
// "compiled" object without "qasm3" gets the text of the program read back
// from the record. Any other value is answered as it is.
Json sealing_from_record(const Json& sealing, const NativeProgram& program);

// What the provider answered about a finished job, and what the record
// counted of it.
struct Finished {
  std::string id;  // the provider's id of the job
  std::uint32_t polls = 0;
  StatedCounts stated;
  std::uint64_t elapsed_ms = 0;
};

// The sealed job {"status": "done", "method": "provider", "why", "request",
// "result"} of `request` (the record's, which the receipt binds) rebuilt as
// `rebuilt`, from the sealing block; or the plain `JobError`, without the
// target's credentials.
kiv_zuverur::Result<Json, JobError> sealed(const Target& target, const Json& request, const Request& rebuilt,
                                           const Json& sealing, const Finished& finished,
                                           const kiv_zuverur::sig::SigningKey& key);

}  // namespace kiv_zuverur_qpu::job
