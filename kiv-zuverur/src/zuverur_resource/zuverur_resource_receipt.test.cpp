/*
 * Exercises receipts from text encoding through job hashing, sealing and checking to the JSON
 * output. The cases start from one sample job and one fixed key, then change a single thing, such
 * as the clock, a label, one bit of a double or a payload field, and look at which check notices.
 * Because sealing is deterministic, two receipts can be compared byte for byte.
 */
#include "zuverur_resource_receipt.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "signing/sig.hpp"

namespace kiv_zuverur::zuverur_resource_receipt {
namespace {

using json::Json;
using zuverur_resource::InstructionSet;

TEST(ResourceReceiptHx, LowerCaseTwoDigitsPerByteHighFirst) {
  const std::array<std::uint8_t, 4> bytes = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(hx(bytes), "000fa0ff");
  // A signature-sized input checks that leading zeros are kept: 64 bytes must give 128 digits.
  EXPECT_EQ(hx(std::array<std::uint8_t, 64>{}), std::string(128, '0'));
}

TEST(ResourceReceiptBits, SixteenLowerCaseDigitsBothWays) {
  EXPECT_EQ(bits(1.0), "3ff0000000000000");
  // Only the sign bit is set. An equality test on doubles could not tell -0.0 from 0.0, but their
  // patterns differ.
  EXPECT_EQ(bits(-0.0), "8000000000000000");
  EXPECT_EQ(unbits(Json("3ff0000000000000")), 1.0);
  EXPECT_EQ(unbits(Json(bits(0.1))), 0.1);
  // In order: a capital letter, 15 digits, 17 digits, a right length with a letter past f, a JSON
  // number and null. Each reaches a different reason for refusal or a different side of the length
  // limit.
  for (const Json& bad : {Json("3FF0000000000000"), Json("3ff000000000000"), Json("3ff00000000000000"),
                          Json("3ff000000000000g"), Json(1.0), Json(nullptr)}) {
    EXPECT_FALSE(unbits(bad)) << bad.dump();
  }
}

// Its budget sits exactly on the limits run() accepts, 3 rounds and distance 51. The slowdown is a
// parameter so that a test can get a second job that differs in nothing else.
ResourceJob sample_job(std::uint64_t slowdown = 1) {
  ResourceJob job;
  job.origin = Origin::program;
  job.digest.fill(7);
  job.counts = zuverur_resource::LogicalCounts{10, 10, 0, 0, 100, 20};
  job.ancillas = 1;
  job.t_depth = 40;
  job.depth = 90;
  job.isa = zuverur_resource::isa_of(zuverur_resource::SynthesizedCounts{10, 10, 0, 0, 100, 20, 0, 0}).value();
  job.qubit = zuverur_resource::QubitParams{"(ns, 1e-4)", 50.0, 100.0, 0.0001, 0.0001, InstructionSet::gate};
  job.model = zuverur_resource::QecModel::for_qubit(false).front();
  job.budget = zuverur_resource::Budget{3, 51, 0.001, slowdown};
  return job;
}

// A default Clock holds no reaction time, which is what selects the steps clock in job_hash() and
// run().
ClockedJob on_steps(ResourceJob job) { return ClockedJob{zuverur_resource::Clock{}, std::move(job)}; }
ClockedJob on_reaction(ResourceJob job, double ns) { return ClockedJob{zuverur_resource::Clock{ns}, std::move(job)}; }

// The fixed seed makes the key the same in each run, and the static keeps one instance for the
// whole test program.
const sig::SigningKey& person() {
  static const sig::SigningKey key = sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1, 2, 3});
  return key;
}

// Turns a model refusal into a test failure carrying the model's own sentence, so a broken sample
// job is reported by its cause.
ResourceReceipt sealed(const ClockedJob& job, std::optional<Hash> parent = std::nullopt) {
  auto receipt = ResourceReceipt::seal_clocked(person(), "did:key:zperson", job, parent);
  if (!receipt) ADD_FAILURE() << zuverur_resource::sentence(receipt.error());
  return std::move(receipt).value();
}

TEST(ResourceJobHash, ClockAndLabelAreBound) {
  const ResourceJob job = sample_job();
  EXPECT_EQ(on_steps(job).job_hash(), job.job_hash());
  const Hash one = on_reaction(job, 1000.0).job_hash();
  const Hash two = on_reaction(job, 2000.0).job_hash();
  EXPECT_NE(one, two);
  EXPECT_NE(one, job.job_hash());
  // The qubit's name is hashed with its figures, so a new label alone makes a different job.
  ResourceJob relabelled = job;
  relabelled.qubit.name = "(ns, 1e-4) b";
  EXPECT_NE(relabelled.job_hash(), job.job_hash());
  ResourceJob no_depth = job;
  // Clearing the depth replaces a presence byte of 1 and eight bytes of value with the single byte
  // 0.
  no_depth.depth.reset();
  EXPECT_NE(no_depth.job_hash(), job.job_hash());
}

TEST(ResourceReceiptSeal, SameJobAndKeyGiveTheSameReceipt) {
  const ClockedJob job = on_steps(sample_job());
  const ResourceReceipt a = sealed(job);
  const ResourceReceipt b = sealed(job);
  // Ed25519 signing is deterministic, so equal payloads under one key give equal signatures, and
  // with them equal receipt ids.
  EXPECT_EQ(a.sig, b.sig);
  EXPECT_EQ(a.receipt_hash(), b.receipt_hash());
  EXPECT_EQ(a.signer_pubkey, person().public_key());
  EXPECT_EQ(a.job_hash, job.job_hash());
  EXPECT_TRUE(a.body_verifies());
  EXPECT_TRUE(a.verify());
  EXPECT_TRUE(a.computation_matches_clocked(job));
  EXPECT_FALSE(a.parent_receipt_hash);
}

// The parent enters only the signed payload. Job and result hashes stay equal, while the payload,
// the signature and the id built from both differ.
TEST(ResourceReceiptSeal, AParentChangesPayloadNotHashes) {
  const ClockedJob job = on_steps(sample_job());
  const ResourceReceipt headline = sealed(job);
  const ResourceReceipt child = sealed(job, headline.receipt_hash());
  EXPECT_EQ(child.job_hash, headline.job_hash);
  EXPECT_EQ(child.result_hash, headline.result_hash);
  EXPECT_NE(child.payload_with(), headline.payload_with());
  EXPECT_NE(child.sig, headline.sig);
  EXPECT_NE(child.receipt_hash(), headline.receipt_hash());
  EXPECT_TRUE(child.verify());
}

TEST(ResourceReceiptCheck, OneUlpOfTheEstimateBreaksTheBody) {
  const ResourceReceipt receipt = sealed(on_steps(sample_job()));
  // Each copy moves one double to its nearest neighbour, the smallest change a double can have.
  // Together they cover top-level fields and one nested in a factory round.
  std::vector<ResourceReceipt> changed(4, receipt);
  changed[0].estimate.runtime_ns = std::nextafter(receipt.estimate.runtime_ns, INFINITY);
  changed[1].estimate.logical_budget = std::nextafter(receipt.estimate.logical_budget, 0.0);
  // The next change dereferences the factory, so the test has to stop here if the sample estimate
  // has none.
  ASSERT_TRUE(receipt.estimate.factory);
  changed[2].estimate.factory->rounds.front().failure =
      std::nextafter(receipt.estimate.factory->rounds.front().failure, 1.0);
  changed[3].estimate.t_target = std::nextafter(receipt.estimate.t_target, 1.0);
  for (const ResourceReceipt& r : changed) {
    EXPECT_NE(result_hash(r.estimate), receipt.result_hash);
    EXPECT_FALSE(r.body_verifies());
    EXPECT_FALSE(r.verify());
  }
}

// These fields lie outside the two hashes, so the body still verifies and only the signature shows
// the change.
TEST(ResourceReceiptCheck, PayloadFieldsAreBoundByTheSignature) {
  const ResourceReceipt receipt = sealed(on_steps(sample_job()));
  std::vector<ResourceReceipt> changed(3, receipt);
  changed[0].signer_id = "did:key:zsomeone";
  changed[1].joules_micro = 1;
  // A parent of all zeros is still a parent: the presence byte turns from 0 to 1 and 32 bytes
  // follow, so the payload differs from one without a parent.
  changed[2].parent_receipt_hash = Hash{};
  for (const ResourceReceipt& r : changed) {
    EXPECT_TRUE(r.body_verifies());
    EXPECT_FALSE(r.verify());
  }
}

TEST(ResourceReceiptCheck, AnotherPointsJobDoesNotMatch) {
  const ClockedJob first = on_steps(sample_job(1));
  const ClockedJob second = on_steps(sample_job(2));
  const ResourceReceipt receipt = sealed(first);
  // Fails on the job hash alone, since slowdown 1 and 2 hash differently; the model is not run
  // again.
  EXPECT_FALSE(receipt.computation_matches_clocked(second));
  // A receipt whose job hash names the other job still needs that job's result.
  ResourceReceipt claimed = receipt;
  // Now the job hashes agree, so the check goes on to run the second job, whose estimate does not
  // hash to the stored result. The root is left stale, as this check does not read it.
  claimed.job_hash = second.job_hash();
  EXPECT_FALSE(claimed.computation_matches_clocked(second));
}

TEST(ResourceReceiptCheck, AJobAskingForALargerSearchIsRefusedBeforeTheModelRuns) {
  // Each budget breaks one limit and keeps the other at its highest allowed value, so both halves
  // of the condition in run() are tested separately.
  for (const zuverur_resource::Budget budget :
       {zuverur_resource::Budget{4, 51, 0.001, 1}, zuverur_resource::Budget{3, 4000000000u, 0.001, 1}}) {
    ResourceJob job = sample_job();
    job.budget = budget;
    const auto run = on_steps(job).run();
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), zuverur_resource::EstimateError::Unsupported);
  }
}

TEST(ResourceReceiptJson, StepsClockHasNoClockMember) {
  const ResourceReceipt receipt = sealed(on_steps(sample_job()));
  // With no reaction time the runtime is exactly steps times step time, so the difference is not
  // above zero and the member is left out.
  EXPECT_FALSE(receipt.clock_json());
  const Json written = Json::parse(receipt.to_json());
  EXPECT_FALSE(written.contains("clock"));
  EXPECT_EQ(written["kind"], "zuverur-resource");
  EXPECT_EQ(written["receipt_hash"], hx(receipt.receipt_hash()));
  EXPECT_EQ(written["parent_receipt_hash"], nullptr);
  EXPECT_EQ(written["estimate"]["runtime_ns_bits"], bits(receipt.estimate.runtime_ns));
}

TEST(ResourceReceiptJson, ReactionClockWritesTheTicks) {
  const ResourceReceipt receipt = sealed(on_reaction(sample_job(), 1000.0));
  const auto clock = receipt.clock_json();
  ASSERT_TRUE(clock);
  // Repeats the subtraction of clock_json() in the same form, because the comparison below is bit
  // for bit and another order of operations could round differently.
  const double ticks = receipt.estimate.runtime_ns - static_cast<double>(receipt.estimate.steps) * receipt.estimate.step_ns;
  EXPECT_EQ((*clock)["kind"], "reaction");
  EXPECT_EQ((*clock)["tick_time_ns_bits"], bits(ticks));
  const Json written = Json::parse(receipt.to_json());
  // Checks the order of members as well as their presence: "kind" leads and "clock" follows it.
  EXPECT_EQ(written.begin().key(), "kind");
  EXPECT_EQ(std::next(written.begin()).key(), "clock");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_resource_receipt
