/*
 * Takes a job's record from "submitted" to its final state, one provider query at a time. ask runs
 * inside the ledger's update, where Asking works on a copy of the stored record; the copy replaces
 * the stored one only when the state moved. The caller's ticket is a second output: it can hold a
 * poll count that the ledger does not. check and cancel are both built on ask, and an update
 * callback must test the stored state again because the caller's ticket may be stale.
 */
#include "job_ask.hpp"

#include <optional>
#include <string>
#include <utility>

#include "base/overloaded.hpp"
#include "engine/planner/planner.hpp"
#include "engine/provider/provider.hpp"
#include "engine/refusal.hpp"
#include "job_seal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur_qpu::job {

namespace {

using kiv_zuverur::json::member_or_null;
using kiv_zuverur::json::string_member;

// Callers compare this text with "submitted" before they query or change anything, so a record
// without a state is answered, not asked after.
std::string state_of(const ledger::Ticket& ticket) {
  return std::string(string_member(ticket.record, "state").value_or(""));
}

std::string handle_of(const ledger::Ticket& ticket) {
  return std::string(string_member(ticket.record, "handle").value_or(""));
}

// Called before any provider call, so a record without an id fails with its handle named and
// nothing is sent.
kiv_zuverur::Result<std::string, JobError> provider_id(const Target& target, const ledger::Ticket& ticket) {
  if (const auto id = string_member(ticket.record, "id")) return std::string(*id);
  return target.fail("the record of " + handle_of(ticket) + " has no provider's id");
}

// What one query made of a record, changed in memory.
struct Outcome {
  // moved and failure are never set together. An outcome with neither means that the job stands as
  // it did and can be asked after again.
  bool moved = false;        // the job's state changed, and the record must be written
  bool at_deadline = false;  // it was cancelled at its contract's deadline
  std::optional<JobError> failure;
};

Outcome moved_on() { return Outcome{true, false, std::nullopt}; }
Outcome failed_with(JobError error) { return Outcome{false, false, std::move(error)}; }

// One ask of one "submitted" record: the provider queried, the record
// changed in memory as its answer says.
class Asking {
 public:
  // The references must outlive the object, and the ticket is changed in place. The time is read
  // once, so the deadline test and the elapsed time in the receipt use the same moment.
  Asking(const Target& target, const kiv_zuverur::sig::SigningKey& key, ledger::Ticket& ticket, std::string id,
         std::uint64_t now)
      : target_(target), key_(key), ticket_(ticket), id_(std::move(id)), now_(now) {}

  // Only a pending answer leads to the deadline check. It is tested here and not in follow,
  // because pending calls follow after its own cancel and must not start a second one.
  Outcome run() {
    auto status = target_.provider->status(id_);
    if (status.ok() && std::holds_alternative<JobStatus::Pending>(status->value)) return pending();
    return follow(status);
  }

 private:
  // The error may quote the provider's own words, so the secrets are removed here, before the text
  // enters the record.
  Outcome end(std::string_view state, const std::string& error) {
    ticket_.ended(state, target_.redact(error));
    return moved_on();
  }

  // Done seals, ended closes, and a job the provider no longer knows fails.
  Outcome follow(const QpuResult<JobStatus>& status) {
    if (!status.ok()) {
      // Only the code "not_found" closes the job. Any other failed query, such as a broken
      // connection, is returned as an error and leaves the record "submitted" for a later ask.
      const auto* answered = std::get_if<QpuError::Answered>(&status.error().value);
      if (answered != nullptr && answered->code == "not_found") {
        return end("failed", target_.name + " no longer knows this job: " + answered->message);
      }
      return failed_with(target_.fail(status.error()));
    }
    // The pending case is reached when a job still runs after a cancel the provider accepted: the
    // record stays as it is, and the next ask finds the deadline passed again.
    return std::visit(Overloaded{
                          [](const JobStatus::Pending&) { return Outcome{}; },
                          [&](const JobStatus::Done&) { return seal(); },
                          [&](const JobStatus::Ended& ended) {
                            // The record knows "cancelled" and "failed" only, so any other state
                            // counts as failed, while the provider's word stays in the text:
                            // "failed at b: calibration drift".
                            return end(ended.state == "cancelled" ? "cancelled" : "failed",
                                       ended.state + " at " + target_.name + ": " + ended.reason);
                          },
                      },
                      status->value);
  }

  // A job still queued or running is cancelled once it has run past its
  // contract's deadline; a provider that cannot cancel is asked again next time.
  Outcome pending() {
    const Json& request = member_or_null(ticket_.record, "request");
    const std::optional<double> deadline = kiv_zuverur::engine::planner::deadline_ms(request);
    // The limit itself is still allowed: with a deadline of 30 s a job at 30000 ms goes on and one
    // at 30001 ms is cancelled.
    if (!deadline || static_cast<double>(ticket_.elapsed_ms(now_)) <= *deadline) return Outcome{};
    auto stopped = target_.provider->cancel(id_);
    if (!stopped.ok()) {
      if (std::holds_alternative<QpuError::Unsupported>(stopped.error().value)) return Outcome{};
      return failed_with(target_.fail(stopped.error()));
    }
    // The job may have finished or failed before the cancel reached it, so its state is asked
    // again. A finished one is then sealed in spite of the deadline, and only an end reported as
    // "cancelled" gets the deadline's sentence.
    auto status = target_.provider->status(id_);
    const auto* ended = status.ok() ? std::get_if<JobStatus::Ended>(&status->value) : nullptr;
    if (ended == nullptr || ended->state != "cancelled") return follow(status);
    const std::string sentence = "cancelled at " + target_.name + ": it ran past its contract's deadline of " +
                                 kiv_zuverur::text::display(*deadline / 1000) + " s, and nothing was sealed";
    Outcome outcome = end("cancelled", kiv_zuverur::engine::refusal::tag(sentence, "J074").message);
    // Read by ask when the ledger cannot write the record, to tell the person that the job itself
    // was stopped.
    outcome.at_deadline = true;
    return outcome;
  }

  // Builds the receipt from the record, not from anything the caller holds. The request, program
  // and qubit names are read back first, so a record that does not read back fails before the
  // counts are fetched. Every failure leaves the state unchanged, and the job can be asked after
  // again.
  Outcome seal() {
    const Json& record = ticket_.record;
    const Json& request = member_or_null(record, "request");
    auto rebuilt = kiv_zuverur::engine::provider::read_named(request, string_member(record, "provider").value_or(""));
    if (!rebuilt.ok()) return failed_with(target_.fail(rebuilt.error().message));
    auto program = ticket_.program();
    if (!program.ok()) return failed_with(target_.fail(program.error().message));
    auto names = ticket_.qubit_names();
    if (!names.ok()) return failed_with(target_.fail(names.error().message));
    auto stated = target_.provider->counts_stated(id_, *program, ticket_.shots(), *names);
    if (!stated.ok()) return failed_with(target_.fail(stated.error()));

    const Json sealing = sealing_from_record(member_or_null(record, "sealing"), *program);
    // The poll count already includes the current ask, because ask raises it before the query; a
    // job found done at its first ask is sealed with 1 poll.
    const Finished finished{id_, ticket_.polls(), std::move(stated).value(), ticket_.elapsed_ms(now_)};
    auto job = sealed(target_, request, *rebuilt, sealing, finished, key_);
    if (!job.ok()) return failed_with(std::move(job).error());
    ticket_.done(std::move(job).value());
    return moved_on();
  }

  const Target& target_;
  const kiv_zuverur::sig::SigningKey& key_;
  ledger::Ticket& ticket_;
  std::string id_;
  std::uint64_t now_;
};

}  // namespace

Progress progress_of(const ledger::Ticket& ticket) {
  const std::string state = state_of(ticket);
  const Progress::Phase phase = state == "done"        ? Progress::Phase::Done
                                : state == "submitted" ? Progress::Phase::Running
                                                       : Progress::Phase::Ended;
  return Progress{phase, ticket.job()};
}

kiv_zuverur::Result<Progress, JobError> ask(const Target& target, ledger::Ticket& ticket,
                                            const kiv_zuverur::sig::SigningKey& key, const ledger::Ledger& ledger,
                                            const Clock& clock) {
  // Answered from the caller's copy alone, without the lock or the ledger.
  if (state_of(ticket) != "submitted") return progress_of(ticket);
  // The whole ask runs under the record's lock on the record as stored, so
  // that a second ask of the same job waits and then finds it moved on.
  bool asked = false;
  // Filled by the callback and read once update has returned. If asked is still false, the stored
  // record had already left "submitted".
  Outcome outcome;
  auto updated = ledger.update(handle_of(ticket), [&](ledger::Ticket& stored) {
    if (state_of(stored) != "submitted") return;
    asked = true;
    // The query changes a copy, so a failed query or a job still running leaves the stored record
    // as it was, poll count included.
    ledger::Ticket working = stored;
    working.record["polls"] = working.polls() + 1;
    auto id = provider_id(target, working);
    outcome = id.ok() ? Asking(target, key, working, std::move(id).value(), clock()).run()
                      : failed_with(std::move(id).error());
    // Copied before the move below, and also after a failure, so the caller keeps the counted poll
    // even when nothing is stored.
    ticket = working;
    if (outcome.moved) stored = std::move(working);
  });
  if (!updated.ok()) {
    // Without a change of state the ledger's own error is enough. After one, the person must also
    // learn what happened at the provider.
    if (!outcome.moved) return target.fail(updated.error().message);
    const std::string_view lead = outcome.at_deadline
                                      ? "the job was cancelled at its deadline, and that could not be recorded: "
                                      : "the job's state could not be recorded, and it is safe to ask again: ";
    return target.fail(std::string(lead) + updated.error().message);
  }
  if (outcome.failure) return *outcome.failure;
  // The poll of a job still running stays counted in `ticket` alone.
  if (!asked || outcome.moved) ticket = std::move(updated).value();
  return progress_of(ticket);
}

void keep_polls(const ledger::Ticket& ticket, const ledger::Ledger& ledger) {
  const std::uint32_t polls = ticket.polls();
  (void)ledger.update(handle_of(ticket), [&](ledger::Ticket& stored) {
    // The count only grows: with 20 stored, a ticket holding 5 changes nothing and one holding 21
    // raises it.
    if (state_of(stored) == "submitted" && stored.polls() < polls) stored.record["polls"] = polls;
  });
}

kiv_zuverur::Result<Progress, JobError> check(const Target& target, ledger::Ticket& ticket,
                                              const kiv_zuverur::sig::SigningKey& key, const ledger::Ledger& ledger,
                                              const Clock& clock) {
  auto answer = ask(target, ticket, key, ledger, clock);
  // A record that moved was written by ask together with its poll, so only a running job needs
  // this second update. The lock is free between the two, which is why keep_polls tests the state
  // again.
  if (answer.ok() && answer->phase == Progress::Phase::Running) keep_polls(ticket, ledger);
  return answer;
}

kiv_zuverur::Result<Progress, JobError> cancel(const Target& target, ledger::Ticket& ticket,
                                               const kiv_zuverur::sig::SigningKey& key, const ledger::Ledger& ledger,
                                               const Clock& clock) {
  if (state_of(ticket) != "submitted") return progress_of(ticket);
  // The record as stored, read before the provider is asked to stop anything.
  auto stored = ledger.get(handle_of(ticket));
  if (!stored.ok()) return target.fail(stored.error().message);
  // From here on the caller's ticket is the stored record, and the id sent to the provider comes
  // from it.
  ticket = std::move(stored).value();
  if (state_of(ticket) != "submitted") return progress_of(ticket);
  auto id = provider_id(target, ticket);
  if (!id.ok()) return std::move(id).error();
  // A refused cancel returns here, before any write, so the job stays "submitted" and can be
  // cancelled again.
  if (auto stopped = target.provider->cancel(*id); !stopped.ok()) return target.fail(stopped.error());

  // The job may have finished before the cancel took effect.
  auto asked = ask(target, ticket, key, ledger, clock);
  // An error from ask is not returned: the provider has accepted the cancel, so the update below
  // still closes the record.
  if (asked.ok() && asked->phase == Progress::Phase::Done) return progress_of(ticket);
  auto updated = ledger.update(handle_of(ticket), [&](ledger::Ticket& current) {
    // ask or another call may have ended the record already; its state and the reason it gives are
    // then kept.
    if (state_of(current) == "submitted") current.ended("cancelled", target.redact("cancelled at " + target.name));
  });
  if (!updated.ok()) return target.fail("the job was cancelled, and that could not be recorded: " + updated.error().message);
  ticket = std::move(updated).value();
  return progress_of(ticket);
}

}  // namespace kiv_zuverur_qpu::job
