/*
 * Checks what starting a planned job sends, records and answers, using a bench whose provider
 * gives queued answers and lists the calls it received. The tests follow the order of
 * start_planned: the price confirmation, the first record, the single submission and the update
 * that follows it. For each place where this can stop, they look at the message, at the calls made
 * and at what the ledger holds afterwards. Plans are made after the bench's estimate or details
 * are set, since a plan states the price known when it was made.
 */
#include "job_start.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backends/program_document.hpp"
#include "provider_job.test.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur_qpu::job::start_test {

using testing::bell_request;
using testing::JobBench;
using testing::kJobCredential;
using testing::usd;

// Lists the names in the order the object holds them, each followed by a space, so the expected
// texts end in one. Members a and b give "a b ".
std::string member_names(const Json& object) {
  std::string names;
  for (auto it = object.begin(); it != object.end(); ++it) names += it.key() + " ";
  return names;
}

// The folder may not exist before the first record is written, and is_empty throws on a missing
// path, so existence is tested first.
bool nothing_recorded(const JobBench& bench) {
  return !std::filesystem::exists(bench.ledger.folder()) || std::filesystem::is_empty(bench.ledger.folder());
}

TEST(StartPlanned, AFreePlanStartsUnconfirmedAndItsRecordHoldsWhatSealingNeeds) {
  JobBench bench;
  // Given out of order on purpose. The record must list 0, 3, 10; sorting the numbers as texts
  // would give 0, 10, 3.
  bench.provider->names_answer = std::optional<QubitNames>{QubitNames{{3, "QB4"}, {0, "QB1"}, {10, "QB11"}}};
  bench.provider->submits.push(std::string("job-1"));
  const Plan plan = bench.plan(bell_request(R"({"seed": 7})"));
  // Differs from the request that was planned, to show that the record keeps the one handed to
  // start_planned. It already names a provider, so nothing is added to it.
  const Json request = bell_request(R"({"seed": 7, "provider": "b", "note": "as given"})");
  const auto started = start_planned(bench.target, plan, request, std::nullopt, bench.ledger);
  ASSERT_TRUE(started.ok()) << started.error().message();
  // One call in the list shows that the program was sent once, with the shots and seed of the
  // plan.
  EXPECT_EQ(bench.provider->calls, std::vector<std::string>{"submit_seeded 100 7"});

  const Json& record = started->record;
  // "id" stands last because it is added by the update after the submission; the members before it
  // were written before anything was sent.
  EXPECT_EQ(member_names(record),
            "format handle provider state submitted_ms request program shots seed sealing polls qubit_names id ");
  EXPECT_EQ(record["state"], "submitted");
  EXPECT_EQ(record["id"], "job-1");
  EXPECT_EQ(record["request"], request);
  EXPECT_EQ(record["program"], open_provider::recorded_program_json(plan.compiled));
  EXPECT_EQ(record["seed"], 7);
  EXPECT_EQ(record["polls"], 0);
  EXPECT_EQ(member_names(record["qubit_names"]), "0 3 10 ");
  // Read back from the ledger, to show that the returned ticket and the stored record agree after
  // the update.
  const Json stored = bench.ledger.get(record["handle"].get<std::string>())->record;
  EXPECT_EQ(stored, record);

  const Json& sealing = record["sealing"];
  // There is no "planner" member, as this plan had no planner statement.
  EXPECT_EQ(member_names(sealing), "provider calibration compiled execution approximate free estimate confirmed why ");
  EXPECT_EQ(sealing["provider"], plan.json["provider"]);
  EXPECT_EQ(sealing["compiled"]["placement"], plan.placement);
  EXPECT_EQ(sealing["compiled"]["qasm3"], plan.compiled.qasm3());
  EXPECT_EQ(sealing["execution"], nullptr);
  EXPECT_EQ(sealing["free"], true);
  // A free run is recorded as unconfirmed even if a confirmation is passed, since there was no
  // price to agree to.
  EXPECT_EQ(sealing["confirmed"], false);
  EXPECT_EQ(sealing["why"],
            "on b, Lab Chip (kiv.zuverur.provider/1): compiled exactly to rzsxxcz on its qubits and checked by "
            "simulation here before it was sent");
}

TEST(StartPlanned, APaidPlanGoesOnlyWithTheConfirmationOfThePriceShown) {
  JobBench bench;
  bench.provider->submits.push(std::string("job-2"));
  // Must be set before the plan is made, as the plan's estimate block is built from it.
  bench.provider->estimate_answer = std::optional<Estimate>{usd("1.20")};
  const Plan shown = bench.plan(bell_request());
  const std::string confirm = shown.json["confirm"].get<std::string>();

  const auto unconfirmed = start_planned(bench.target, shown, bell_request(), std::nullopt, bench.ledger);
  ASSERT_FALSE(unconfirmed.ok());
  const auto* refusal = std::get_if<JobError::NeedsConfirmation>(&unconfirmed.error().value);
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->message, "this run is on b: " + confirm);
  EXPECT_EQ(refusal->plan, shown.json);

  // The price moved between showing the plan and starting it.
  bench.provider->estimate_answer = std::optional<Estimate>{usd("1.30")};
  const Plan fresh = bench.plan(bell_request());
  // The confirmation holds 1.20 and the fresh plan states 1.30, so the estimate blocks differ and
  // the run is refused like one without a confirmation.
  const auto stale = start_planned(bench.target, fresh, bell_request(), confirmation_of(shown), bench.ledger);
  ASSERT_FALSE(stale.ok());
  refusal = std::get_if<JobError::NeedsConfirmation>(&stale.error().value);
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->message, "this run is on b: " + fresh.json["confirm"].get<std::string>());
  EXPECT_NE(refusal->message.find("1.30 USD"), std::string::npos);
  // The refusal carries the plan at the new price, so the person can be shown 1.30 and asked
  // again.
  EXPECT_EQ(refusal->plan, fresh.json);
  // Both refusals came before the first record and the submission, so the queued "job-2" is still
  // there for the start below.
  EXPECT_TRUE(bench.provider->calls.empty());
  EXPECT_TRUE(nothing_recorded(bench));

  // What the interface hands back may order members and spell numbers its way.
  Confirmation reread = confirmation_of(fresh);
  // Only the estimate is spelled anew; the billing block stays as the fresh plan has it. Both must
  // match for the run to go.
  reread.estimate = Json::parse(R"({"currency": "USD", "amount": "1.30", "free": false})");
  const auto started = start_planned(bench.target, fresh, bell_request(), reread, bench.ledger);
  ASSERT_TRUE(started.ok()) << started.error().message();
  EXPECT_EQ(started->record["sealing"]["free"], false);
  EXPECT_EQ(started->record["sealing"]["confirmed"], true);
  EXPECT_EQ(started->record["seed"], nullptr);
  // The request named no provider and no planner chose one, so the record adds the target's name.
  // The receipt is later bound to this form.
  EXPECT_EQ(started->record["request"], bell_request(R"({"provider": "b"})"));
  EXPECT_EQ(bench.provider->calls, std::vector<std::string>{"submit_seeded 100 none"});
  EXPECT_FALSE(started->record.contains("qubit_names"));
}

TEST(StartPlanned, WithoutAUsableEstimateTheRefusalSaysTheCostIsNotKnown) {
  JobBench bench;
  // A price per shot is stated, but the plan has no estimate that settles the cost, so the run is
  // not taken to be free.
  bench.provider->details_answer->billing = Billing{Billing::PerUnit{"shot", "0.01", "USD"}};
  Plan plan = bench.plan(bell_request());
  const auto refused = start_planned(bench.target, plan, bell_request(), std::nullopt, bench.ledger);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(),
            "this run's cost is not known to be free, and it is on b: " + plan.json["confirm"].get<std::string>());
  // Without its "confirm" text the plan is still refused; the message then simply ends after the
  // colon and space.
  plan.json.erase("confirm");
  EXPECT_EQ(start_planned(bench.target, plan, bell_request(), std::nullopt, bench.ledger).error().message(),
            "this run's cost is not known to be free, and it is on b: ");
  EXPECT_TRUE(nothing_recorded(bench));
}

TEST(StartPlanned, NothingIsSentWhenTheJobCannotBeRecordedFirst) {
  JobBench bench;
  bench.folder.write("jobs", "a file where the ledger's folder should be");
  const Plan plan = bench.plan(bell_request());
  const auto refused = start_planned(bench.target, plan, bell_request(), std::nullopt, bench.ledger);
  ASSERT_FALSE(refused.ok());
  // The ledger's own message stands inside the brackets and begins with the path of the record,
  // whose name starts with "pj-".
  EXPECT_TRUE(refused.error().message().starts_with("nothing was sent: the job could not be recorded first (" +
                                                    bench.ledger.folder().string() + "/pj-"))
      << refused.error().message();
  EXPECT_TRUE(refused.error().message().ends_with(")"));
  // The record is written before the submission, so a failed write leaves the provider without a
  // call.
  EXPECT_TRUE(bench.provider->calls.empty());
}

TEST(StartPlanned, TheRecordFollowsAFailedSubmissionWithoutTheCredential) {
  struct Case {
    QpuResult<std::string> answer;
    std::string state;
  };
  // Added to the error texts below, so each case also shows that the credential is cleared from
  // what is answered and stored.
  const std::string leaked = std::string(" with ") + kJobCredential;
  // Lost in transport, or answered without an id that can be kept, the job
  // may be at the provider: its fate is unknown. A refusal is a failure.
  const std::vector<Case> cases = {
      {QpuError{QpuError::Transport{"connection reset" + leaked}}, "unknown"},
      {QpuError{QpuError::Unexpected{R"(submit: the answer names the `job`: {"ok":true,"job":""})" + leaked}},
       "unknown"},
      {std::string("job-") + kJobCredential, "unknown"},
      {QpuError{QpuError::HttpStatus{400, "bad program" + leaked}}, "failed"},
      {QpuError{QpuError::Answered{"invalid", "no such gate" + leaked}}, "failed"},
      {QpuError{QpuError::Configuration{"this service runs rz, sx, x and cz" + leaked}}, "failed"},
  };
  // A new bench for each case gives it an empty ledger, which is why exactly one record is
  // expected below.
  for (const Case& c : cases) {
    JobBench bench;
    bench.provider->submits.push(c.answer);
    const auto refused = start_planned(bench.target, bench.plan(bell_request()), bell_request(), std::nullopt,
                                       bench.ledger);
    ASSERT_FALSE(refused.ok());
    const std::string message = refused.error().message();
    EXPECT_EQ(message.find(kJobCredential), std::string::npos) << message;
    const auto listing = bench.ledger.list();
    ASSERT_EQ(listing.records.size(), 1u);
    const Json& record = listing.records[0].record;
    EXPECT_EQ(record["state"], c.state) << message;
    // The answer and the record take the same cleared text, so they must be equal.
    EXPECT_EQ(record["error"], message);
    EXPECT_TRUE(record.contains("finished_ms"));
    // This includes the case where the provider answered with an id holding the credential: that
    // id is not kept, and the state is "unknown".
    EXPECT_FALSE(record.contains("id"));
    // Searches the whole record as text, so a credential in some other member would be found too.
    EXPECT_EQ(record.dump().find(kJobCredential), std::string::npos);
  }
}

TEST(StartPlanned, AnIdThatCannotBeRecordedIsGivenToThePersonToKeep) {
  JobBench bench;
  bench.provider->submits.push(std::string("job-3"));
  // The record's file turns into a folder while the job is being sent.
  bench.provider->on_submit = [&] {
    // This runs during the submission, when the first record is already on disk. A folder under
    // the same name makes the later update fail, while the job has already been taken.
    for (const auto& entry : std::filesystem::directory_iterator(bench.ledger.folder())) {
      if (entry.path().extension() != ".json") continue;
      std::filesystem::remove(entry.path());
      std::filesystem::create_directory(entry.path());
    }
  };
  const auto refused = start_planned(bench.target, bench.plan(bell_request()), bell_request(), std::nullopt,
                                     bench.ledger);
  ASSERT_FALSE(refused.ok());
  const std::string message = refused.error().message();
  // The answer is an error although the provider took the job. The id must be in the message,
  // since the ledger could not store it.
  EXPECT_TRUE(message.starts_with("b took the job as job-3, and its id could not be recorded (")) << message;
  EXPECT_TRUE(message.ends_with("): keep that id")) << message;
}

TEST(StartPlanned, OnlyASimulatorsCountsAreMarkedApproximate) {
  // Both devices are described as approximate below, so the difference in the record comes from
  // the provenance alone.
  const std::vector<std::pair<Provenance, bool>> cases = {
      {kiv_zuverur::zuverur_fabric::Silicon{}, false},
      {kiv_zuverur::zuverur_fabric::Simulator{"lab"}, true},
  };
  for (const auto& [provenance, approximate] : cases) {
    JobBench bench(provenance);
    // Set before the plan is made, because the sealing block reads the device description from the
    // plan's details.
    bench.provider->details_answer->device["approximate"] = true;
    bench.provider->submits.push(std::string("job-4"));
    const auto started =
        start_planned(bench.target, bench.plan(bell_request()), bell_request(), std::nullopt, bench.ledger);
    ASSERT_TRUE(started.ok()) << started.error().message();
    EXPECT_EQ(started->record["sealing"]["approximate"], approximate) << provenance_text(provenance);
  }
}

}  // namespace kiv_zuverur_qpu::job::start_test
