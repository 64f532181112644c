/*
 * Drives sealing from a real ledger record: a job is started on the bench, the provider's answer
 * is written by hand, and the record is sealed with a fixed key. The tests cover the program text
 * added to old blocks, the provider's statements and their absence, refusals for a malformed
 * execution or a wrong count total, and a planner's shadow when a result has to leave out shots.
 */
#include "job_seal.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "engine/job/job.hpp"
#include "engine/provider/provider.hpp"
#include "job_start.hpp"
#include "provider_job.test.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_qpu::job::seal_test {

using testing::bell_request;
using testing::JobBench;

// The key is made on first use and shared by the tests; its constant seed gives the same key in
// each run.
const kiv_zuverur::sig::SigningKey& sealing_key() {
  static const kiv_zuverur::sig::SigningKey made = [] {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(9);
    return kiv_zuverur::sig::SigningKey::from_seed(seed);
  }();
  return made;
}

// The record of a free job started on the bench.
Json record_of(JobBench& bench, const Json& request) {
  // The answer is queued first because start_planned submits at once. No confirmation is passed,
  // so a request whose plan is not free ends in the throw below.
  bench.provider->submits.push(std::string("job-1"));
  auto ticket = start_planned(bench.target, bench.plan(request), request, std::nullopt, bench.ledger);
  if (!ticket.ok()) throw std::runtime_error(ticket.error().message());
  return ticket->record;
}

kiv_zuverur::Result<Json, JobError> seal_record(const JobBench& bench, const Json& record, const Finished& finished) {
  // The request and the program are both read back from the record, as nothing else is kept of a
  // job once it is started.
  const auto rebuilt = kiv_zuverur::engine::provider::read_named(record.at("request"), "b").value();
  const NativeProgram program = ledger::Ticket{record}.program().value();
  return sealed(bench.target, record.at("request"), rebuilt, sealing_from_record(record.at("sealing"), program),
                finished, sealing_key());
}

TEST(SealingFromRecord, AddsTheProgramsTextOnlyWhereItIsMissing) {
  NativeProgram program;
  program.basis = 0;
  program.qubits = 1;
  program.layout = {0};
  program.final_layout = {0};
  const std::string text = program.qasm3();
  // Each pair is a given block and the block expected back. Only the first gains the text; a
  // "compiled" that is null, a string or absent stays as it was.
  const std::vector<std::pair<Json, Json>> cases = {
      {Json{{"compiled", {{"basis", "rzsxxcz"}}}}, Json{{"compiled", {{"basis", "rzsxxcz"}, {"qasm3", text}}}}},
      {Json{{"compiled", {{"qasm3", "kept"}}}}, Json{{"compiled", {{"qasm3", "kept"}}}}},
      {Json{{"compiled", nullptr}}, Json{{"compiled", nullptr}}},
      {Json{{"compiled", "text"}}, Json{{"compiled", "text"}}},
      {Json{{"free", true}}, Json{{"free", true}}},
      {Json(nullptr), Json(nullptr)},
  };
  for (const auto& [given, ready] : cases) EXPECT_EQ(sealing_from_record(given, program), ready) << given;
}

TEST(Sealed, TheProvidersStatementsAndTheirAbsenceInTheResult) {
  JobBench bench;
  const Json record = record_of(bench, bell_request());
  Finished finished{"job-1", 4, {}, 2500};
  // 50 + 50 makes the 100 shots of the request; on 2 qubits, outcomes 0 and 3 are 00 and 11.
  finished.stated.counts = {{0, 50}, {3, 50}};
  finished.stated.info.service_kwh = std::numeric_limits<double>::infinity();
  finished.stated.info.charge = Cost{"0.00", "USD"};
  const auto job = seal_record(bench, record, finished);
  ASSERT_TRUE(job.ok()) << job.error().message();
  const Json& result = job->at("result");
  EXPECT_EQ(job->at("why"), record["sealing"]["why"]);
  // Comparing the dumped text also holds the order of the members and the null that stands for
  // infinity.
  EXPECT_EQ(result["energy"].dump(),
            R"({"unmetered":"the work ran at the provider; this host's meter would read only the wait",)"
            R"("service_kwh":null,"service_kwh_is":"the provider's own figure, not a measurement here"})");
  EXPECT_EQ(result["cost"].dump(),
            Json({{"free", true},
                  {"estimate", record["sealing"]["estimate"]},
                  {"charged", {{"amount", "0.00"}, {"currency", "USD"}}},
                  {"confirmed", false}})
                .dump());
  EXPECT_EQ(result["execution"]["stated_by"], "nobody");
  EXPECT_EQ(result["execution"]["verbatim"], nullptr);
  EXPECT_EQ(result["execution"]["remapping"], "unknown");
  EXPECT_EQ(result["counts_source"], "vendor_counts");
  EXPECT_EQ(result["job"]["polls"], 4);
  // The bell request has no planner statement in its sealing block, so the contract step is passed
  // over.
  EXPECT_FALSE(result.contains("shadow"));
  EXPECT_TRUE(kiv_zuverur::engine::job::verify(*job)->first);

  finished.stated.info = JobInfo{};
  finished.stated.execution = Json{{"stated_by", "provider"}};
  EXPECT_TRUE(seal_record(bench, record, finished).error().message().starts_with(
      "the job's execution is not of its form: "));
  // The malformed execution has to go, or it would be refused again before the counts are looked
  // at.
  finished.stated.execution.reset();
  // The map has one entry, so the 4 in the message is not its size but the 2^2 outcomes of 2
  // qubits. The total of 50 falls short of the 100 shots.
  finished.stated.counts = {{0, 50}};
  EXPECT_EQ(seal_record(bench, record, finished).error().message(),
            "the provider's counts are 4 outcomes summing to 50, for 2 qubits and 100 shots");
}

TEST(Sealed, AShadowWhoseCountsLeaveOutShotsHasNoDistance) {
  // 17 qubits whose counts, as the provider states them, see one outcome
  // more than a result keeps, each once.
  constexpr std::uint16_t kQubits = 17;
  // A result keeps 65536 outcomes, so 65537 is the smallest number that overflows it. 16 qubits
  // have just 65536 outcomes, hence the 17.
  constexpr std::uint64_t kShots = 65537;
  const std::string qasm = "OPENQASM 3.0; qubit[17] q; bit[17] c; x q[0]; c = measure q;";
  const Json request = Json{{"qasm", qasm},
                            {"shots", kShots},
                            {"provider", "b"},
                            {"contract", {{"providers", "allowed"}}}};
  JobBench bench(kiv_zuverur::zuverur_fabric::Simulator{"lab"}, kQubits);
  const Json record = record_of(bench, request);
  ASSERT_TRUE(record["sealing"].contains("planner"));
  Finished finished{"job-1", 1, {}, 2500};
  // Each outcome is seen once, so the counts still sum to the shots asked for.
  for (std::uint64_t outcome = 0; outcome < kShots; ++outcome) finished.stated.counts.emplace(outcome, 1);
  const auto job = seal_record(bench, record, finished);
  ASSERT_TRUE(job.ok()) << job.error().message();
  const Json& result = job->at("result");
  // 65537 outcomes less the 65536 kept leaves one, and it stood for a single shot.
  EXPECT_EQ(result["omitted_shots"], 1);
  const Json& shadow = result["shadow"];
  EXPECT_EQ(shadow["ran"], true) << shadow.dump();
  // The shadow itself ran; only its comparison is withheld, with the reason stated in place of a
  // number.
  EXPECT_EQ(shadow["distance"].dump(),
            R"({"computed":false,"why":"a list of counts leaves out shots, so the distance is not known from them"})");
  EXPECT_TRUE(result["planner"].contains("kept"));
}

}  // namespace kiv_zuverur_qpu::job::seal_test
