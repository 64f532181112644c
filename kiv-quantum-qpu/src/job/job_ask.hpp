// Asking after, cancelling and checking a provider job. Nothing watches a
// job in the background: each call queries the provider once and moves the
// job's record on. Asking enforces the contract's deadline, seals a job the
// provider reports done, and closes one it reports failed, cancelled or no
// longer knows. Every change of a record is made under the record's lock,
// from the record as it stands in the ledger, so two calls on one job never
// both seal it and a finished record is never replaced by an older state.
#pragma once

#include <cstdint>
#include <functional>

#include "job.hpp"
#include "ledger.hpp"
#include "result.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur_qpu::job {

// Where a job stands, and the job as the interface shows it.
struct Progress {
  enum class Phase : std::uint8_t { Running, Done, Ended };
  Phase phase = Phase::Ended;
  Json job;
};

// "done" is done, "submitted" running, any other state ended.
Progress progress_of(const ledger::Ticket& ticket);

// Milliseconds since the UNIX epoch, as the deadline is read against them.
using Clock = std::function<std::uint64_t()>;

// Asks the provider once about a "submitted" job and writes every change of
// state; a record in any other state is answered as it is, with no provider
// call. `ticket` becomes the record as it now stands, its poll counted; a
// poll counted on a job still running is left for the caller to write.
kiv_zuverur::Result<Progress, JobError> ask(const Target& target, ledger::Ticket& ticket,
                                            const kiv_zuverur::sig::SigningKey& key, const ledger::Ledger& ledger,
                                            const Clock& clock = ledger::now_ms);

// Writes the poll count `ticket` holds, under the record's lock and only
// while the stored record is still "submitted" with a smaller count, so that
// a job another call has moved on is never taken back. A failure to write is
// not reported: the job goes on at the provider whether or not it is counted.
void keep_polls(const ledger::Ticket& ticket, const ledger::Ledger& ledger);

// `ask`, then the counted poll written when the job still runs.
kiv_zuverur::Result<Progress, JobError> check(const Target& target, ledger::Ticket& ticket,
                                              const kiv_zuverur::sig::SigningKey& key, const ledger::Ledger& ledger,
                                              const Clock& clock = ledger::now_ms);

// Asks the provider to stop a "submitted" job, then asks once: a job sealed
// meanwhile stays done; one still recorded as submitted ends "cancelled".
kiv_zuverur::Result<Progress, JobError> cancel(const Target& target, ledger::Ticket& ticket,
                                               const kiv_zuverur::sig::SigningKey& key, const ledger::Ledger& ledger,
                                               const Clock& clock = ledger::now_ms);

}  // namespace kiv_zuverur_qpu::job
