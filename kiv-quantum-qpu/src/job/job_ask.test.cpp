/*
 * Runs ask, check and cancel against a provider with scripted answers and a ledger kept in the
 * bench's folder. A test starts "job-1", queues the answers the provider will give, makes the
 * call, and then compares the returned progress, the provider's list of calls and the record read
 * back from the ledger. The list shows which queries were made and in what order; the record shows
 * what was really written, which can differ from the caller's ticket. Two tests add a second
 * process or thread, to show that the record's lock prevents a second sealing and a step back to
 * an older state.
 */
#include "job_ask.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/job/job.hpp"
#include "job_start.hpp"
#include "provider_job.test.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_qpu::job::ask_test {

using testing::bell_request;
using testing::JobBench;
using testing::kJobCredential;

// A fixed seed gives the same key on every run, so no test depends on random key material.
kiv_zuverur::sig::SigningKey signing_key() {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(7);
  return kiv_zuverur::sig::SigningKey::from_seed(seed);
}

// The key is made at the first call. C++ guards the initialisation of a local static, which
// matters because two threads of one test may call this at the same time.
const kiv_zuverur::sig::SigningKey& key() {
  static const kiv_zuverur::sig::SigningKey made = signing_key();
  return made;
}

const QpuResult<JobStatus> kPending = JobStatus{JobStatus::Pending{}};
const QpuResult<JobStatus> kDone = JobStatus{JobStatus::Done{}};

// A Bell pair's counts over 100 shots, as the provider states them.
StatedCounts bell_counts() {
  StatedCounts stated;
  // Outcomes 0 and 3 are the bits 00 and 11, the two a Bell pair gives, and 48 + 52 makes the 100
  // shots the job asked for.
  stated.counts = {{0, 48}, {3, 52}};
  return stated;
}

// A free job started on the bench as "job-1"; the provider's calls so far
// are forgotten.
ledger::Ticket started(JobBench& bench, const Json& request = bell_request()) {
  // The id is queued first, because starting the job is what takes it from the provider.
  bench.provider->submits.push(std::string("job-1"));
  // The plan is made from the plain Bell request; what a test adds, such as a contract with a
  // deadline, is only in the request that is started.
  auto ticket = start_planned(bench.target, bench.plan(bell_request()), request, std::nullopt, bench.ledger);
  // An ASSERT cannot be used in a function that returns a value, so a failed start throws, and the
  // test framework reports that as a failure of the test.
  if (!ticket.ok()) throw std::runtime_error(ticket.error().message());
  bench.provider->calls.clear();
  return std::move(ticket).value();
}

// The raw text of the file, for tests that must show that nothing was rewritten.
std::string stored_text(const JobBench& bench, const ledger::Ticket& ticket) {
  return bench.folder.read("jobs/" + ticket.record["handle"].get<std::string>() + ".json");
}

// The record as the ledger now holds it. The ticket serves only to give the handle, so its own
// state may be stale.
Json stored(const JobBench& bench, const ledger::Ticket& ticket) {
  return bench.ledger.get(ticket.record["handle"].get<std::string>())->record;
}

// The clock stands exactly at the 30 s limit in the first row and 1 ms past it in the others. At
// the limit the job goes on. Past it the job is cancelled, unless the provider cannot cancel; it
// then stays "submitted" and the answer is still Running, not an error.
TEST(Ask, TheContractsDeadlineCancelsAJobThatRanPastIt) {
  struct Case {
    std::uint64_t after_ms;
    // Without a value no answer to a cancel is queued, because that row expects no cancel at all.
    std::optional<QpuResult<Unit>> cancel;
    std::string state;
    Progress::Phase phase;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {30'000, std::nullopt, "submitted", Progress::Phase::Running, {"status job-1"}},
      {30'001, Unit{}, "cancelled", Progress::Phase::Ended, {"status job-1", "cancel job-1", "status job-1"}},
      {30'001, QpuError{QpuError::Unsupported{"this client cannot cancel a job"}}, "submitted",
       Progress::Phase::Running, {"status job-1", "cancel job-1"}},
  };
  for (const Case& c : cases) {
    JobBench bench;
    ledger::Ticket ticket = started(bench, bell_request(R"({"contract": {"deadline_seconds": 30}})"));
    bench.provider->statuses.push(kPending);
    // The second status is taken only when the cancel was accepted, since ask then queries the job
    // again to learn how it ended.
    bench.provider->statuses.push(JobStatus{JobStatus::Ended{"cancelled", "stopped on request"}});
    if (c.cancel) bench.provider->cancels.push(*c.cancel);
    const std::uint64_t submitted = ticket.record["submitted_ms"].get<std::uint64_t>();
    // The clock is worked out from the recorded time of submission, so the test needs no waiting.
    const auto answer = ask(bench.target, ticket, key(), bench.ledger, [&] { return submitted + c.after_ms; });
    ASSERT_TRUE(answer.ok()) << answer.error().message();
    EXPECT_EQ(answer->phase, c.phase) << c.after_ms;
    EXPECT_EQ(bench.provider->calls, c.calls) << c.after_ms;
    const Json record = stored(bench, ticket);
    EXPECT_EQ(record["state"], c.state) << c.after_ms;
    if (c.state == "cancelled") {
      EXPECT_EQ(record["error"],
                "cancelled at b: it ran past its contract's deadline of 30 s, and nothing was sealed [J074]");
      EXPECT_EQ(answer->job["status"], "cancelled");
    }
  }
}

// The deadline is a whole hour and the job has only just started, so only the missing time can put
// it past its limit.
TEST(Ask, AJobWithoutATimeOfSubmissionIsPastItsDeadlineAtOnce) {
  JobBench bench;
  ledger::Ticket ticket = started(bench, bell_request(R"({"contract": {"deadline_seconds": 3600}})"));
  ticket.record.erase("submitted_ms");
  // ask works from the stored record, not from the ticket it is given, so the change has to be
  // written back first.
  ASSERT_TRUE(bench.ledger.put(ticket).ok());
  bench.provider->statuses.push(kPending);
  bench.provider->statuses.push(JobStatus{JobStatus::Ended{"cancelled", "stopped"}});
  bench.provider->cancels.push(Unit{});
  ASSERT_TRUE(ask(bench.target, ticket, key(), bench.ledger).ok());
  EXPECT_EQ(stored(bench, ticket)["state"], "cancelled");
}

// Covers every state but "submitted". No answers are queued, the list of calls must stay empty and
// the file must keep its text; "submitting" counts as ended too.
TEST(Ask, ARecordThatIsNotRunningIsAnsweredFromItsFileAlone) {
  const std::vector<std::pair<std::string, Progress::Phase>> cases = {
      {"done", Progress::Phase::Done},          {"failed", Progress::Phase::Ended},
      {"cancelled", Progress::Phase::Ended},    {"unknown", Progress::Phase::Ended},
      {"submitting", Progress::Phase::Ended},
  };
  for (const auto& [state, phase] : cases) {
    JobBench bench;
    ledger::Ticket ticket = started(bench);
    ticket.record["state"] = state;
    ASSERT_TRUE(bench.ledger.put(ticket).ok());
    const std::string before = stored_text(bench, ticket);
    // The three functions share one signature. Default arguments are lost when a function is
    // called through a pointer, so the clock is passed by hand.
    for (const auto& call : {ask, check, cancel}) {
      const auto answer = call(bench.target, ticket, key(), bench.ledger, ledger::now_ms);
      ASSERT_TRUE(answer.ok()) << state;
      EXPECT_EQ(answer->phase, phase) << state;
      EXPECT_EQ(answer->job, ticket.job()) << state;
    }
    EXPECT_TRUE(bench.provider->calls.empty()) << state;
    EXPECT_EQ(stored_text(bench, ticket), before) << state;
  }
}

TEST(Ask, OnlyCheckWritesThePollOfAJobStillRunning) {
  JobBench bench;
  ledger::Ticket ticket = started(bench);
  // A record without a count is read as zero polls, so the first ask makes it 1.
  ticket.record.erase("polls");
  ASSERT_TRUE(bench.ledger.put(ticket).ok());
  bench.provider->statuses.push(kPending);

  // ask writes the new count into the ticket it is given. A separate copy keeps the original
  // without one.
  ledger::Ticket asked = ticket;
  const auto running = ask(bench.target, asked, key(), bench.ledger);
  ASSERT_TRUE(running.ok());
  EXPECT_EQ(running->phase, Progress::Phase::Running);
  EXPECT_EQ(asked.record["polls"], 1);
  EXPECT_FALSE(stored(bench, ticket).contains("polls"));

  // The stored record still has no count, so check arrives at 1 again, and this time the count is
  // stored.
  ASSERT_TRUE(check(bench.target, ticket, key(), bench.ledger).ok());
  EXPECT_EQ(stored(bench, ticket)["polls"], 1);
}

// The provider's text carries the credential in each case, and the stored error must show the mark
// in its place. A query answered with "not_found" closes the job as failed, in the same way as an
// end the provider reports.
TEST(Ask, TheProvidersEndOfAJobIsRecordedInItsWords) {
  const std::string secret = std::string(" (key ") + kJobCredential + ")";
  const std::vector<std::tuple<QpuResult<JobStatus>, std::string, std::string>> cases = {
      {JobStatus{JobStatus::Ended{"cancelled", "stopped by an operator" + secret}}, "cancelled",
       "cancelled at b: stopped by an operator (key …)"},
      {JobStatus{JobStatus::Ended{"failed", "calibration drift" + secret}}, "failed",
       "failed at b: calibration drift (key …)"},
      {QpuError{QpuError::Answered{"not_found", "no job job-1" + secret}}, "failed",
       "b no longer knows this job: no job job-1 (key …)"},
  };
  for (const auto& [status, state, error] : cases) {
    JobBench bench;
    ledger::Ticket ticket = started(bench);
    bench.provider->statuses.push(status);
    const auto answer = ask(bench.target, ticket, key(), bench.ledger);
    ASSERT_TRUE(answer.ok()) << error;
    EXPECT_EQ(answer->phase, Progress::Phase::Ended);
    EXPECT_EQ(stored(bench, ticket)["state"], state);
    EXPECT_EQ(stored(bench, ticket)["error"], error);
  }

  // A broken connection says nothing about the job, so the call fails with the cleaned text and
  // the record stays "submitted".
  JobBench bench;
  ledger::Ticket ticket = started(bench);
  bench.provider->statuses.push(QpuError{QpuError::Transport{"reset" + secret}});
  const auto failed = ask(bench.target, ticket, key(), bench.ledger);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message(), "transport: reset (key …)");
  EXPECT_EQ(stored(bench, ticket)["state"], "submitted");
}

TEST(Ask, TwoProcessesWritingOneRecordKeepItsLaterStateAndNeverGoBack) {
  JobBench bench;
  ledger::Ticket ticket = started(bench);
  // One pipe lets the child report that it is halfway, the other makes it wait until the job is
  // sealed. Both must exist before the fork, so that the two processes share them.
  int to_child[2];
  int from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  // The other process keeps the poll counts of its own copy of the running
  // job, as a run on a provider does after its last ask; halfway it lets this
  // one seal the job, and then goes on writing from its stale copy.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    char byte = 0;
    for (std::uint32_t polls = 1; polls <= 40; ++polls) {
      // Each write starts from the copy taken at the fork, which says "submitted" whatever the
      // ledger holds by then.
      ledger::Ticket stale = ticket;
      stale.record["polls"] = polls;
      keep_polls(stale, bench.ledger);
      // After count 20 the child signals and blocks. Its counts 21 to 40 are therefore tried
      // against a record that is already done. It leaves through _exit, so that the test program's
      // exit handlers and static destructors do not run a second time in the child.
      if (polls == 20 && (::write(from_child[1], "w", 1) != 1 || ::read(to_child[0], &byte, 1) != 1)) ::_exit(2);
    }
    ::_exit(0);
  }
  char byte = 0;
  // Returns once the child has written its twentieth count, which makes the stored 20 certain.
  ASSERT_EQ(::read(from_child[0], &byte, 1), 1);
  EXPECT_EQ(stored(bench, ticket)["polls"], 20);
  bench.provider->statuses.push(kDone);
  bench.provider->stated.push(bell_counts());
  const auto sealed = ask(bench.target, ticket, key(), bench.ledger);
  ASSERT_TRUE(sealed.ok()) << sealed.error().message();
  ASSERT_EQ(::write(to_child[1], "s", 1), 1);
  int status = 0;
  // The child has to be finished before the record is read, or some of its late writes might still
  // be to come.
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);

  const Json record = stored(bench, ticket);
  EXPECT_EQ(record["state"], "done");
  // The 20 polls the child stored and the one of the sealing ask. The child's higher counts, up to
  // 40, are turned away because the record is no longer "submitted".
  EXPECT_EQ(record["polls"], 21);
  EXPECT_EQ(ledger::Ticket{record}.job(), sealed->job);
}

// Follows one job from the provider's "done" to a receipt that the engine's own verifier accepts.
TEST(Ask, ADoneJobIsSealedOnceAndPassesTheVerifier) {
  JobBench bench;
  ledger::Ticket ticket = started(bench);
  bench.provider->statuses.push(kDone);
  bench.provider->stated.push(bell_counts());
  const auto answer = ask(bench.target, ticket, key(), bench.ledger);
  ASSERT_TRUE(answer.ok()) << answer.error().message();
  EXPECT_EQ(answer->phase, Progress::Phase::Done);
  EXPECT_EQ(bench.provider->calls, (std::vector<std::string>{"status job-1", "counts_stated job-1 100"}));
  const Json record = stored(bench, ticket);
  EXPECT_EQ(record["state"], "done");
  const Json& sealed = record["sealed"];
  // The poll is counted before the sealing, so the very ask that finds the job done appears in the
  // receipt.
  EXPECT_EQ(sealed["result"]["job"], Json({{"id", "job-1"}, {"polls", 1}}));
  EXPECT_FALSE(sealed["result"].contains("shadow"));
  const auto verified = kiv_zuverur::engine::job::verify(sealed);
  ASSERT_TRUE(verified.ok()) << verified.error().message;
  EXPECT_TRUE(verified->first);
  EXPECT_EQ(answer->job, ledger::Ticket{record}.job());
}

// Sealing can be refused at two points: the altered program text no longer reads back, and the
// unconfirmed paid run fails the verifier's check of the finished receipt. In both cases the error
// is returned and the stored state does not change.
TEST(Ask, ADoneJobThatCannotBeSealedStaysSubmitted) {
  struct Case {
    std::function<void(Json&)> alter;
    std::string message;
  };
  const std::vector<Case> cases = {
      // A paid run that says it was never confirmed.
      {[](Json& record) { record["sealing"]["free"] = false; },
       "no receipt is given: this host's verifier would refuse it (cost_confirmation)"},
      {[](Json& record) { record["program"]["qasm3"] = record["program"]["qasm3"].get<std::string>() + " "; },
       "the recorded program does not read back as the program that was sent"},
  };
  for (const Case& c : cases) {
    JobBench bench;
    ledger::Ticket ticket = started(bench);
    c.alter(ticket.record);
    ASSERT_TRUE(bench.ledger.put(ticket).ok());
    bench.provider->statuses.push(kDone);
    bench.provider->stated.push(bell_counts());
    const auto refused = ask(bench.target, ticket, key(), bench.ledger);
    ASSERT_FALSE(refused.ok()) << c.message;
    EXPECT_EQ(refused.error().message(), c.message);
    EXPECT_EQ(stored(bench, ticket)["state"], "submitted");
  }
}

// Both threads start from a ticket that says "submitted". The one that gets the lock second finds
// the stored record done and answers from it, so both return the same job.
TEST(Ask, TwoAsksOfOneFinishedJobSealItOnce) {
  JobBench bench;
  const ledger::Ticket ticket = started(bench);
  bench.provider->statuses.push(kDone);
  bench.provider->stated.push(bell_counts());
  // ask writes to its ticket outside the lock as well, so each thread needs its own copy. The
  // answers likewise go to separate elements and are read only after both threads have joined.
  std::vector<ledger::Ticket> copies(2, ticket);
  std::vector<std::optional<kiv_zuverur::Result<Progress, JobError>>> answers(2);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] { answers[i] = ask(bench.target, copies[i], key(), bench.ledger); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer->ok()) << answer->error().message();
    EXPECT_EQ((*answer)->phase, Progress::Phase::Done);
  }
  EXPECT_EQ((*answers[0])->job, (*answers[1])->job);
  // The counts are fetched once for each sealing, so a single call shows that the job was sealed
  // once.
  EXPECT_EQ(std::count(bench.provider->calls.begin(), bench.provider->calls.end(), "counts_stated job-1 100"), 1);
}

// A record is accepted only if the handle inside it matches its file's name. Both kinds of refusal
// tested here come before any provider call.
TEST(Ask, ARecordIsAnsweredOnlyFromTheFileItNames) {
  JobBench bench;
  ledger::Ticket ticket = started(bench);
  const std::string handle = ticket.record["handle"].get<std::string>();
  ledger::Ticket other = ticket;
  other.record["handle"] = "pj-00000000000000ff";
  // Written past the ledger, because put would file the record under the handle it carries.
  bench.folder.write("jobs/" + handle + ".json", other.record.dump());
  for (const auto& call : {ask, cancel}) {
    const auto refused = call(bench.target, ticket, key(), bench.ledger, ledger::now_ms);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message().ends_with("not a job's record: its handle is not its file's name"))
        << refused.error().message();
  }
  // The second part stores a record whose handle does match but which has no provider's id, so it
  // gets past the ledger and fails in the job layer.
  ticket.record.erase("id");
  ticket.record["handle"] = "pj-00000000000000ff";
  ASSERT_TRUE(bench.ledger.put(ticket).ok());
  EXPECT_EQ(ask(bench.target, ticket, key(), bench.ledger).error().message(),
            "the record of pj-00000000000000ff has no provider's id");
  EXPECT_TRUE(bench.provider->calls.empty());
}

TEST(Cancel, StopsARunningJobUnlessItFinishedFirst) {
  JobBench bench;
  ledger::Ticket ticket = started(bench);
  // The first cancel is refused and the second accepted. The refusal must leave the file's text
  // unchanged, so that the job can still be cancelled afterwards.
  bench.provider->cancels.push(QpuError{QpuError::HttpStatus{409, "too late"}});
  bench.provider->cancels.push(Unit{});
  const std::string before = stored_text(bench, ticket);
  EXPECT_EQ(cancel(bench.target, ticket, key(), bench.ledger).error().message(), "HTTP 409: too late");
  EXPECT_EQ(stored_text(bench, ticket), before);

  // The provider accepted the cancel but still reports the job as pending. ask then leaves the
  // record "submitted", and cancel closes it with its own short sentence.
  bench.provider->statuses.push(kPending);
  const auto stopped = cancel(bench.target, ticket, key(), bench.ledger);
  ASSERT_TRUE(stopped.ok()) << stopped.error().message();
  EXPECT_EQ(stopped->phase, Progress::Phase::Ended);
  EXPECT_EQ(stored(bench, ticket)["state"], "cancelled");
  EXPECT_EQ(stored(bench, ticket)["error"], "cancelled at b");

  // On a second bench the cancel is accepted, but the job had already finished. The ask inside
  // cancel seals it, and the record must stay "done" with its receipt.
  JobBench finished;
  ledger::Ticket done = started(finished);
  finished.provider->cancels.push(Unit{});
  finished.provider->statuses.push(kDone);
  finished.provider->stated.push(bell_counts());
  const auto sealed = cancel(finished.target, done, key(), finished.ledger);
  ASSERT_TRUE(sealed.ok()) << sealed.error().message();
  EXPECT_EQ(sealed->phase, Progress::Phase::Done);
  EXPECT_EQ(stored(finished, done)["state"], "done");
  EXPECT_TRUE(stored(finished, done)["sealed"].is_object());
}

}  // namespace kiv_zuverur_qpu::job::ask_test
