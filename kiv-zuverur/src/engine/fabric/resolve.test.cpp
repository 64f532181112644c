#include "engine/fabric/resolve.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/fabric/fakes.test.hpp"
#include "engine/fabric/measured.hpp"
#include "zuverur_fabric/mod.hpp"
#include "zuverur_fabric/sv64.hpp"

namespace kiv_zuverur::engine::fabric::imp {
namespace {

using fabric_fakes::FakeSite;
using fabric_fakes::replaying_member;

const std::string kNoAccelerator =
    "the members are cpu; this build reaches no accelerator (the engine's zuverur_fabric_cuda, zuverur_fabric_hip "
    "and zuverur_fabric_opencl features)";

Ask list_of(std::vector<std::string> names) { return Ask{Ask::Form::List, std::move(names)}; }
Ask member_named(std::string name) { return Ask{Ask::Form::Member, {std::move(name)}}; }

// Counts how often resolution built the gates.
struct CountedGates {
  std::vector<gates::Gate> list;
  std::shared_ptr<int> built = std::make_shared<int>(0);
  GatesOnDemand on_demand() const {
    return [this]() -> Result<std::vector<gates::Gate>> {
      ++*built;
      return list;
    };
  }
};

std::string resolved(const Site& site, const Ask& ask, std::uint32_t qubits, std::uint64_t width,
                     std::uint64_t fusion = 3) {
  const CountedGates none;
  const auto placed = resolve(site, ask, qubits, width, fusion, none.on_demand());
  if (!placed.ok()) return placed.error().message;
  const auto sentence = said(*placed, ask.form != Ask::Form::Auto);
  return sentence ? *sentence : "no sentence";
}

TEST(FabricResolve, ListsOfCpuSplitOrAreRefusedWithoutTheRegistry) {
  const FakeSite fake;
  const std::vector<std::string> four(4, "cpu");
  const auto split = resolve(fake.site(), list_of(four), 10, 3, 3, CountedGates{}.on_demand());
  ASSERT_TRUE(split.ok());
  const auto& placed = std::get<Placed::Split>(split->form);
  EXPECT_EQ(placed.per, 8u);
  EXPECT_EQ(placed.partitions, std::vector<const Accelerator*>(4, nullptr));
  EXPECT_EQ(said(*split, true),
            "its state split by its top 2 qubits into 4 partitions, on cpu, cpu, cpu, cpu, each "
            "certified bit-exact against the CPU");

  EXPECT_EQ(resolved(fake.site(), list_of(four), 2, 3),
            "fabric: 4 partitions of a 2-qubit state leave no qubit in a partition [J013]");
  EXPECT_EQ(resolved(fake.site(), list_of(four), 4, 3),
            "fabric: 4 partitions leave 2 qubits in each, fewer than the 3 a gate of this job acts on at once; give "
            "fewer partitions or a smaller fusion [J013]");
  EXPECT_EQ(*fake.members_asked, 0);

  // The CPU's own id names the CPU too; the first other name is refused.
  std::vector<std::string> many(64, "cpu");
  many[5] = zuverur_fabric::detect_local().id;
  many[9] = "gpu-x";
  many[10] = "gpu-y";
  EXPECT_EQ(resolved(fake.site(), list_of(many), 64, 3), "fabric: no member gpu-x here; " + kNoAccelerator + " [J013]");
}

TEST(FabricResolve, NamesAndAcceleratorInABuildWithoutMembers) {
  const FakeSite fake;
  EXPECT_EQ(resolved(fake.site(), Ask{Ask::Form::Accelerator, {}}, 5, 3),
            "fabric accelerator: no certified accelerator member here; " + kNoAccelerator + " [J013]");
  EXPECT_EQ(resolved(fake.site(), member_named("CPU"), 5, 3),
            "fabric: no member CPU here; " + kNoAccelerator + " [J013]");
  const int looked = *fake.members_asked;
  EXPECT_EQ(resolved(fake.site(), Ask{Ask::Form::Cpu, {}}, 5, 3), "on the CPU, as the job asked");
  EXPECT_EQ(resolved(fake.site(), member_named(zuverur_fabric::detect_local().id), 5, 3),
            "on the CPU, as the job asked");
  EXPECT_EQ(*fake.members_asked, looked);
}

TEST(FabricResolve, MembersAreCheckedForSizeAndWidth) {
  FakeSite fake;
  fake.members.members.push_back(replaying_member("local/gpu-a-000000000001", "gpu-a", 20));
  fake.members.members.push_back(replaying_member("local/gpu-b-000000000002", "gpu-b", 24));
  fake.members.members.back().run_wide = fabric_fakes::exact_wide_certificate(fake.members.members.back());
  const std::string narrow4 = narrow_only(4);
  struct Case {
    Ask ask;
    std::uint32_t qubits;
    std::uint64_t width;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {Ask{Ask::Form::Accelerator, {}}, 20, 3,
       "its state on gpu-a (local/gpu-a-000000000001), certified bit-exact against the CPU"},
      {Ask{Ask::Form::Accelerator, {}}, 20, 4,
       "its state on gpu-b (local/gpu-b-000000000002), certified bit-exact against the CPU"},
      {Ask{Ask::Form::Accelerator, {}}, 26, 3,
       "fabric accelerator: a state of 26 qubits; the largest member here holds 24 (give a list of members to split "
       "it) [J013]"},
      {member_named("gpu-a"), 21, 3,
       "fabric gpu-a: a state of 21 qubits; gpu-a holds at most 20 (give a list of members to split it) [J013]"},
      {member_named("local/gpu-a-000000000001"), 12, 4, "fabric local/gpu-a-000000000001: " + narrow4 + " [J013]"},
      {member_named("gpu-b"), 24, 5,
       "its state on gpu-b (local/gpu-b-000000000002), certified bit-exact against the CPU"},
      {list_of({"cpu", "gpu-a"}), 21, 3,
       "its state split by its top 1 qubits into 2 partitions, on cpu, gpu-a, each certified bit-exact against the "
       "CPU"},
      {list_of({"gpu-a", "gpu-a"}), 21, 3,
       "its state split by its top 1 qubits into 2 partitions, on gpu-a, gpu-a, each certified bit-exact against the "
       "CPU"},
      {list_of({"gpu-b", "gpu-a"}), 20, 4, "fabric gpu-a: " + narrow4 + " [J013]"},
      {list_of({"cpu", "gpu-a"}), 23, 3, "fabric: a partition of 22 qubits; gpu-a holds at most 20 [J013]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolved(fake.site(), c.ask, c.qubits, c.width), c.answer) << c.ask.json().dump() << " " << c.qubits;
  }
  // Only the narrow member is wide-limited: with every member too narrow
  // for width 4, accelerator says why.
  fake.members.members.pop_back();
  EXPECT_EQ(resolved(fake.site(), Ask{Ask::Form::Accelerator, {}}, 12, 4),
            "fabric accelerator: " + narrow4 + " [J013]");
}

TEST(FabricResolve, AutoStaysOnTheCpuUnlessARuleAndItsGatePlaceAMember) {
  struct Case {
    std::string host;  // empty: host 2
    bool discovered;
    std::uint32_t qubits;
    std::uint64_t fusion;
    std::size_t gate_count;
    int builds;      // how often the gates were built
    int discovery;   // how often the registry was looked at
    std::string on;  // "cpu" or the winning member's key
  };
  const std::vector<Case> cases = {
      // Not a measured host: no rule, no gates, no discovery.
      {"cpu-x86_64-000000000000", false, 28, 3, 136, 0, 0, "cpu"},
      // Host 2 has no rule at fusion 1, nor beyond 28 qubits.
      {"", true, 20, 1, 136, 0, 0, "cpu"},
      {"", true, 30, 3, 200, 0, 0, "cpu"},
      // The 26-qubit saving (2330.1 - 2029.0 ms) does not pay for discovery.
      {"", false, 26, 3, 126, 1, 0, "cpu"},
      // A plan shorter than the measured circuit's 136 launches.
      {"", false, 28, 3, 135, 1, 0, "cpu"},
      // The 28-qubit saving does; the opencl member's median is the smaller.
      {"", false, 28, 3, 136, 1, 1, "opencl-gpu-1002"},
      {"", true, 26, 3, 126, 1, 1, "opencl-gpu-1002"},
  };
  for (const Case& c : cases) {
    FakeSite fake = fabric_fakes::host_two_site(c.discovered);
    if (!c.host.empty()) fake.host = c.host;
    CountedGates counted{fabric_fakes::unfused_cx_chain(c.gate_count)};
    const auto placed = resolve(fake.site(), Ask{}, c.qubits, c.fusion, c.fusion, counted.on_demand());
    ASSERT_TRUE(placed.ok());
    const auto* by_rule = std::get_if<Placed::ByRule>(&placed->form);
    EXPECT_EQ(by_rule ? by_rule->member->key : "cpu", c.on) << c.qubits << " " << c.gate_count;
    EXPECT_EQ(*counted.built, c.builds) << c.qubits << " " << c.gate_count;
    EXPECT_EQ(*fake.members_asked, c.discovery) << c.qubits << " " << c.gate_count;
    if (!by_rule) {
      EXPECT_EQ(said(*placed, false), std::nullopt);
      continue;
    }
    EXPECT_EQ(by_rule->rule.fusion, 3u);
    EXPECT_EQ(by_rule->qubits, c.qubits);
    EXPECT_EQ(said(*placed, false), auto_said(*by_rule->member, by_rule->rule, c.qubits));
  }
  // The launches really are one per gate.
  EXPECT_EQ(zuverur_fabric::sv64::plan(28, fabric_fakes::unfused_cx_chain(136), 3)->size(), 136u);
}

TEST(FabricResolve, AutoSkipsMembersThatDoNotQualifyAndKeepsRegistryOrder) {
  FakeSite fake = fabric_fakes::host_two_site(true);
  // The opencl member holds too few qubits: the HIP member is the candidate.
  fake.members.members[1].runner.capacity = [] { return std::uint32_t{27}; };
  CountedGates counted{fabric_fakes::unfused_cx_chain(136)};
  auto placed = resolve(fake.site(), Ask{}, 28, 3, 3, counted.on_demand());
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(std::get<Placed::ByRule>(placed->form).member->key, "gpu-hip-gfx1151");
  // A width above 3 needs a wide-exact member: neither is.
  placed = resolve(fake.site(), Ask{}, 28, 4, 3, counted.on_demand());
  ASSERT_TRUE(placed.ok());
  EXPECT_TRUE(std::holds_alternative<Placed::Cpu>(placed->form));
  // The candidate is the first member with the rule's id that qualifies: a
  // too-small copy of the opencl member listed first is passed over for the
  // full one behind it, which still wins on its median.
  fake = fabric_fakes::host_two_site(true);
  Accelerator small_copy = fake.members.members[1];
  small_copy.key = "opencl-small";
  small_copy.runner.capacity = [] { return std::uint32_t{27}; };
  fake.members.members.insert(fake.members.members.begin(), std::move(small_copy));
  placed = resolve(fake.site(), Ask{}, 28, 3, 3, counted.on_demand());
  ASSERT_TRUE(placed.ok());
  EXPECT_EQ(std::get<Placed::ByRule>(placed->form).member, &fake.members.members[2]);
  // Discovered, but no member at all.
  fake.members.members.clear();
  placed = resolve(fake.site(), Ask{}, 28, 3, 3, counted.on_demand());
  ASSERT_TRUE(placed.ok());
  EXPECT_TRUE(std::holds_alternative<Placed::Cpu>(placed->form));
}

}  // namespace
}  // namespace kiv_zuverur::engine::fabric::imp
