/*
 * Runs small circuits through CPU, split, rule-chosen and listed placements, using fake members
 * that either replay the launches or fail with a set message. Each successful state is compared
 * with the CPU's own run of the same gates, and reports are checked down to their wording and key
 * order. Most cases go through a helper that resolves and then runs; the others call the JSON
 * entry point, or run a placement directly when they need to see or build it. Failures are
 * provoked by replacing a fake's runner, to show whether the job falls back, moves on or is
 * refused.
 */
#include "engine/fabric/run.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/fabric/fakes.test.hpp"
#include "engine/fabric/measured.hpp"
#include "engine/fabric/report.hpp"
#include "zuverur_fabric/sv64.test.hpp"

namespace kiv_zuverur::engine::fabric::imp {
namespace {

using Json = nlohmann::ordered_json;
using fabric_fakes::FakeSite;
using fabric_fakes::replaying_member;

// Keys come out in insertion order, so comparing the list checks the order of the report as well
// as its content.
std::vector<std::string> run_keys(const Json& record) {
  std::vector<std::string> keys;
  for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
  return keys;
}

// The same amplitudes as the CPU's own run of the gates, bit for bit.
void expect_cpu_bits(const zuverur_sv::StateVector& state, std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                     std::uint64_t fusion) {
  // The ASSERT leaves only this helper, not the calling test. The qubit count is checked too,
  // because a member's state has it filled in separately from the amplitudes.
  const auto cpu = cpu_run(qubits, gates, fusion);
  ASSERT_TRUE(cpu.ok());
  EXPECT_EQ(state.n_qubits, qubits);
  EXPECT_TRUE(state.re == cpu->re);
  EXPECT_TRUE(state.im == cpu->im);
}

// Resolves and then runs, so a refusal from either step comes back the same way. The width serves
// only to choose members; the run works out for itself from the launches whether it is wide.
Result<Run> run_at(const Site& site, const Ask& ask, std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                   std::uint64_t width, std::uint64_t fusion = 3) {
  const GatesOnDemand copy = [&gates]() -> Result<std::vector<gates::Gate>> { return gates; };
  KIV_TRY(const Placed placed, resolve(site, ask, qubits, width, fusion, copy));
  return run(ask, placed, qubits, gates, fusion);
}

TEST(FabricRun, ListsOfCpuRunSplitOnTheCallingThreadBitForBit) {
  struct Case {
    std::uint32_t qubits;
    std::size_t partitions;
    std::uint32_t partition_qubits;
  };
  // Two partitions take 1 top qubit and leave 4 of 5; four take 2 and leave 8 of 10.
  for (const Case& c : {Case{5, 2, 1}, Case{10, 4, 2}}) {
    const auto gates = zuverur_fabric::sv64_testing::mixed_circuit(c.qubits, 40, 7 + c.qubits);
    Json request = Json::object();
    request["fabric"] = std::vector<std::string>(c.partitions, "cpu");
    // The request goes in as JSON, so reading it and resolving it are covered along with the run.
    const auto ran = statevector(request, c.qubits, gates, 3, 3);
    ASSERT_TRUE(ran.ok()) << ran.error().message;
    expect_cpu_bits(ran->state, c.qubits, gates, 3);
    ASSERT_TRUE(ran->report);
    const Json& report = *ran->report;
    EXPECT_EQ(run_keys(report), (std::vector<std::string>{"partitions", "partition_qubits", "local_qubits", "segments",
                                                          "exchanges", "parity", "kernel", "asked", "energy", "why"}));
    // The CPU has a record for each partition, although a single runner serves them all.
    EXPECT_EQ(report["partitions"], Json(std::vector<Json>(c.partitions, cpu_json())));
    EXPECT_EQ(report["partition_qubits"], c.partition_qubits);
    EXPECT_EQ(report["local_qubits"], c.qubits - c.partition_qubits);
    // Exchanges above zero show that the circuit did not stay inside its partitions, so the
    // matching state also covers moving amplitudes between them.
    EXPECT_GT(report["exchanges"].get<std::uint64_t>(), 0u);
    EXPECT_GT(report["segments"].get<std::uint64_t>(), 0u);
    EXPECT_EQ(report["parity"], Json::parse(R"({"tier":"bit-exact"})"));
    EXPECT_EQ(report["kernel"], "kiv.zuverur.sv/run");
    EXPECT_EQ(report["asked"], request["fabric"]);
    EXPECT_EQ(report["energy"], unmetered());
    EXPECT_EQ(report["why"], "its state split by its top " + std::to_string(c.partition_qubits) + " qubits into " +
                                 std::to_string(c.partitions) + " partitions, on " +
                                 (c.partitions == 2 ? "cpu, cpu" : "cpu, cpu, cpu, cpu") +
                                 ", each certified bit-exact against the CPU");
    // Every partition has one runner, the CPU: the split kernel starts no
    // thread for a single runner.
    const SplitRunners runners = split_runners(
        Placed::Split{c.qubits - c.partition_qubits, std::vector<const Accelerator*>(c.partitions, nullptr)});
    // The null pointer stands for the CPU, and every partition points at index 0.
    EXPECT_EQ(runners.runners, std::vector<const Accelerator*>{nullptr});
    EXPECT_EQ(runners.owners, std::vector<std::size_t>(c.partitions, 0));
  }
  // Four partitions use up both qubits of the state, so the job is refused at placement and the
  // empty gate list never matters.
  const auto refused = statevector(Json::parse(R"({"fabric":["cpu","cpu","cpu","cpu"]})"), 2, {}, 3, 3);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "fabric: 4 partitions of a 2-qubit state leave no qubit in a partition [J013]");
}

TEST(FabricRun, SplitsOverMembersRecordEachPartitionsRunner) {
  FakeSite fake;
  fake.members.members.push_back(replaying_member("local/gpu-a-000000000001", "gpu-a", 20));
  fake.members.members.push_back(replaying_member("local/gpu-b-000000000002", "gpu-b", 20, "lost the device"));
  // Taken after both members are added, since growing the vector could move them and leave the
  // reference dangling.
  const Accelerator& a = fake.members.members[0];
  const auto gates = zuverur_fabric::sv64_testing::mixed_circuit(6, 30, 3);
  // Repeated and interleaved names: the 6-qubit state is cut into 4 partitions of 4 qubits, and
  // each runner owns two that are not adjacent.
  const Ask mixed{Ask::Form::List, {"gpu-a", "cpu", "gpu-a", "cpu"}};
  const auto ran = run_at(fake.site(), mixed, 6, gates, 3);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  expect_cpu_bits(ran->state, 6, gates, 3);
  // The report keeps the order asked for and does not group partitions by runner.
  EXPECT_EQ((*ran->report)["partitions"],
            Json::array({ran_json(a, false), cpu_json(), ran_json(a, false), cpu_json()}));
  EXPECT_EQ((*ran->report)["why"],
            "its state split by its top 2 qubits into 4 partitions, on gpu-a, cpu, gpu-a, cpu, "
            "each certified bit-exact against the CPU");
  // The resolved placement is a temporary that lives to the end of this statement. The result only
  // keeps pointers to members, which the fake still owns.
  const auto runners =
      split_runners(std::get<Placed::Split>(resolve(fake.site(), mixed, 6, 3, 3, [] {
                                              return Result<std::vector<gates::Gate>>(std::vector<gates::Gate>{});
                                            })->form));
  EXPECT_EQ(runners.runners, (std::vector<const Accelerator*>{&a, nullptr}));
  EXPECT_EQ(runners.owners, (std::vector<std::size_t>{0, 1, 0, 1}));

  // A failing member's message names it; nothing falls back to the CPU.
  const auto failed = run_at(fake.site(), Ask{Ask::Form::List, {"cpu", "gpu-b"}}, 6, gates, 3);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "fabric: gpu-b failed during the run: lost the device [J013]");

  // A member answering a partition of the wrong length fails the same way.
  fake.members.members[1].runner.run_part = [](Amplitudes, const std::vector<zuverur_fabric::sv64::Launch>&) {
    // One amplitude in each array, whatever partition it is given.
    return Result<Amplitudes>(Amplitudes{{1.0}, {0.0}});
  };
  // Two partitions of a 6-qubit state hold 2^5 = 32 amplitudes each, the length the message
  // quotes.
  const auto short_part = run_at(fake.site(), Ask{Ask::Form::List, {"cpu", "gpu-b"}}, 6, gates, 3);
  ASSERT_FALSE(short_part.ok());
  EXPECT_EQ(short_part.error().message,
            "fabric: gpu-b failed during the run: it returned 1 and 1 amplitudes for a partition of 32 [J013]");
}

TEST(FabricRun, RulePlacedMemberRunsOrHandsTheJobToTheCpu) {
  // Host 2 at 18 qubits: the opencl member's rule, measured at 86 launches.
  std::vector<gates::Gate> gates = fabric_fakes::unfused_cx_chain(86);
  // A Hadamard on qubit 0 goes first, because controlled-NOT gates alone map |0…0⟩ to itself and a
  // member that did nothing would then pass the comparison.
  const double half = 1.0 / std::sqrt(2.0);
  gates.insert(gates.begin(), gates::Gate{{0}, {{half, 0}, {half, 0}, {half, 0}, {-half, 0}}});
  // The first pass lets the member succeed; the second makes it fail, and the same state must then
  // come from the CPU.
  for (const bool fails : {false, true}) {
    FakeSite fake = fabric_fakes::host_two_site(true);
    // Dropping the first member leaves the opencl one at index 0 as the only candidate for a rule.
    fake.members.members.erase(fake.members.members.begin());
    if (fails)
      fake.members.members[0] = replaying_member(fake.members.members[0].id, "opencl-gpu-1002", 30, "queue lost");
    const Accelerator& member = fake.members.members[0];
    const auto placed =
        resolve(fake.site(), Ask{}, 18, 3, 3, [&gates] { return Result<std::vector<gates::Gate>>(gates); });
    ASSERT_TRUE(placed.ok());
    // Resolved apart from the run, so that the chosen rule is at hand for building the expected
    // sentence and block.
    const auto& by_rule = std::get<Placed::ByRule>(placed->form);
    const auto ran = run(Ask{}, *placed, 18, gates, 3);
    ASSERT_TRUE(ran.ok()) << ran.error().message;
    expect_cpu_bits(ran->state, 18, gates, 3);
    ASSERT_TRUE(ran->report);
    const Json& report = *ran->report;
    // Both expectations come from the functions the run itself uses, so this test fixes how they
    // are combined and not their wording.
    const std::string rule_sentence = auto_said(member, by_rule.rule, 18);
    const Json block = auto_json(by_rule.rule, 18);
    if (!fails) {
      Json expected = ran_json(member, false);
      complete(expected, "kiv.zuverur.sv/run", Ask{}, rule_sentence);
      // Added after complete, because the auto block comes last in the report.
      expected["auto"] = block;
      EXPECT_EQ(report, expected);
      continue;
    }
    // The CPU's own record comes first, then the fields added by complete, then the two that tell
    // of the fallback.
    EXPECT_EQ(run_keys(report), (std::vector<std::string>{"member", "key", "class", "implementation", "parity",
                                                          "certificate", "generator", "cases", "kernel", "asked",
                                                          "energy", "why", "fell_back_from", "auto"}));
    // The top-level record describes the runner that made the state, here the CPU. The failed
    // member appears only under fell_back_from.
    EXPECT_EQ(report["member"], zuverur_fabric::detect_local().id);
    EXPECT_EQ(report["asked"], "auto");
    EXPECT_EQ(report["why"], rule_sentence + "; opencl-gpu-1002 failed during the run, and the CPU ran it");
    Json entry = ran_json(member, false);
    // The bare message, without the "failed during the run" wording that the sentence carries.
    entry["why"] = "queue lost";
    EXPECT_EQ(report["fell_back_from"], Json::array({entry}));
    EXPECT_EQ(report["fell_back_from"][0]["certificate"], ran_json(member, false)["certificate"]);
    EXPECT_EQ(report["auto"], block);
  }
}

// Covers a fallback from the first member to the second, then both failing, then one member asked
// for by name.
TEST(FabricRun, MembersAreTriedInOrderAndAllFailingIsRefused) {
  FakeSite fake;
  fake.members.members.push_back(replaying_member("local/gpu-a-000000000001", "gpu-a", 20, "out of memory"));
  fake.members.members.push_back(replaying_member("local/gpu-b-000000000002", "gpu-b", 20));
  const Accelerator& a = fake.members.members[0];
  const Accelerator& b = fake.members.members[1];
  // Four-qubit launches: the run is wide, and only a wide-exact member may take it.
  fake.members.members[0].run_wide = fabric_fakes::exact_wide_certificate(a);
  fake.members.members[1].run_wide = fabric_fakes::exact_wide_certificate(b);
  const auto gates = zuverur_fabric::sv64_testing::mixed_circuit(7, 30, 11);
  const Ask every{Ask::Form::Accelerator, {}};
  // The first 4 is the width used in choosing members; the second is the fusion, which lets the
  // plan form launches of four qubits.
  const auto ran = run_at(fake.site(), every, 7, gates, 4, 4);
  ASSERT_TRUE(ran.ok()) << ran.error().message;
  expect_cpu_bits(ran->state, 7, gates, 4);
  // The record is that of gpu-b, which made the state, written for a wide run.
  Json expected = ran_json(b, true);
  complete(expected, "kiv.zuverur.sv/run", every,
           std::string("its state on gpu-b (local/gpu-b-000000000002), certified bit-exact against the CPU; gpu-a "
                       "failed during the run first"));
  Json entry = ran_json(a, true);
  entry["why"] = "out of memory";
  expected["fell_back_from"] = Json::array({entry});
  EXPECT_EQ(*ran->report, expected);
  // Makes sure the expected record really has its wide block; without this the equality above
  // would also hold if both sides lacked it.
  EXPECT_TRUE(expected["wide"].is_object());

  // With the second member failing too, no one is left to try. The refusal must then name both, in
  // the order they were tried.
  fake.members.members[1].runner.run_whole = [](std::uint32_t, const std::vector<zuverur_fabric::sv64::Launch>&) {
    return Result<Amplitudes>(Error{"kernel timed out"});
  };
  const auto refused = run_at(fake.site(), every, 7, gates, 4, 4);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "fabric: gpu-a failed during the run: out of memory; gpu-b failed during the run: kernel timed out [J013]");

  // One member asked by name, answering a state of the wrong length.
  fake.members.members[1].runner.run_whole = [](std::uint32_t, const std::vector<zuverur_fabric::sv64::Launch>&) {
    return Result<Amplitudes>(Amplitudes{{1.0, 0.0}, {0.0, 0.0}});
  };
  // Naming gpu-b keeps the failure of gpu-a out of the message. A 7-qubit state needs 128
  // amplitudes, and the fake returns 2.
  const auto wrong = run_at(fake.site(), Ask{Ask::Form::Member, {"gpu-b"}}, 7, gates, 4, 4);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message,
            "fabric: gpu-b failed during the run: it returned 2 and 2 amplitudes for a state of 128 [J013]");
}

TEST(FabricRun, AWholeStateBeyondTheCpuStatesLimitIsNotAskedOfAMember) {
  FakeSite fake;
  fake.members.members.push_back(replaying_member("local/gpu-big-000000000001", "gpu-big", 40));
  // The counter is shared with the runner's closure, so its calls can be read here after the run.
  auto calls = std::make_shared<int>(0);
  fake.members.members[0].runner.run_whole = [calls](std::uint32_t, const std::vector<zuverur_fabric::sv64::Launch>&) {
    ++*calls;
    return Result<Amplitudes>(Error{"not reached"});
  };
  // The fake holds 40 qubits, so resolving accepts 33, but that is one above the 32 a whole state
  // may have on its way back. The job must end before the runner is called.
  const auto ran = run_at(fake.site(), Ask{Ask::Form::Member, {"gpu-big"}}, 33, {}, 3);
  ASSERT_FALSE(ran.ok());
  EXPECT_EQ(ran.error().message, "TooLarge");
  // An error alone would not prove this, since the runner also returns one; the count shows it was
  // never asked.
  EXPECT_EQ(*calls, 0);
}

TEST(FabricRun, CpuPlacementsReportOnlyWhenAsked) {
  const FakeSite fake;
  const auto gates = zuverur_fabric::sv64_testing::mixed_circuit(4, 12, 5);
  // An automatic placement that stays on the CPU gives the state but no report.
  const auto quiet = run_at(fake.site(), Ask{}, 4, gates, 3);
  ASSERT_TRUE(quiet.ok());
  EXPECT_FALSE(quiet->report);
  expect_cpu_bits(quiet->state, 4, gates, 3);
  // The same circuit on the same CPU, but asked for by name, so the report is present and says so.
  const auto asked_cpu = run_at(fake.site(), Ask{Ask::Form::Cpu, {}}, 4, gates, 3);
  ASSERT_TRUE(asked_cpu.ok() && asked_cpu->report);
  Json expected = cpu_json();
  complete(expected, "kiv.zuverur.sv/run", Ask{Ask::Form::Cpu, {}}, std::string("on the CPU, as the job asked"));
  EXPECT_EQ(*asked_cpu->report, expected);
  // A gate the launch plan refuses ends a placed run with its index.
  const auto bad = run(Ask{Ask::Form::List, {"cpu", "cpu"}}, Placed{Placed::Split{3, {nullptr, nullptr}}}, 4,
                       {gates::Gate{{9}, std::vector<linalg::C>(4)}}, 3);
  // The placement is built by hand, so resolving plays no part. Gate 0 acts on qubit 9 of a
  // 4-qubit state, and the planner's error comes back without the J013 tag.
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "BadGate(0)");
}

}  // namespace
}  // namespace kiv_zuverur::engine::fabric::imp
