/*
 * Checks name lookup, host identity and the run-wide certificate rule, using registries built in
 * memory with fake members so that no accelerator is needed. Refusal texts are compared whole, so
 * rewording a message in the code under test means changing it here too. The process-wide registry
 * is touched only where the effect of discovery itself is being tested.
 */
#include "engine/fabric/members.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace kiv_zuverur::engine::fabric::imp {
namespace {

const std::string kNoAcceleratorSentence =
    "this build reaches no accelerator (the engine's zuverur_fabric_cuda, zuverur_fabric_hip and "
    "zuverur_fabric_opencl features)";

// Builds a member whose run_wide holds a reason instead of a certificate, so it starts out unable
// to run wide gates. The implementation "fake" is what a run-wide certificate must repeat to be
// accepted.
Accelerator fake_member(std::string id, std::string key) {
  Accelerator member;
  // The id is copied here because it is moved into the member below; moving it at this point would
  // leave member.id unspecified.
  member.certificate = zuverur_fabric::Certificate::reference("kiv.zuverur.sv/run", id);
  member.certificate.implementation = "fake";
  member.run_wide = std::string("no run-wide kernel");
  member.id = std::move(id);
  member.key = std::move(key);
  return member;
}

TEST(FabricMembersNamed, CpuNamesWithoutTheRegistryAndOtherNamesAreRefused) {
  // Other tests of the process may have discovered already; naming the CPU
  // must not be what does it.
  const bool discovered_before = discovered();
  const Registry empty;
  for (const std::string& name : {std::string("cpu"), zuverur_fabric::detect_local().id}) {
    const auto found = named(empty, name);
    ASSERT_TRUE(found) << name;
    EXPECT_TRUE(found->cpu());
  }
  // Compares with the earlier value instead of expecting false, since the flag is never lowered
  // once some test has raised it.
  EXPECT_EQ(discovered(), discovered_before);
  // Names are matched with their case, so "CPU" is not the CPU member.
  const auto refused = named(empty, "CPU");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "fabric: no member CPU here; the members are cpu; " + kNoAcceleratorSentence +
                                         " [J013]");
  // This call performs discovery if none has happened, which is why the flag must read true on the
  // next line.
  EXPECT_TRUE(registry().members.empty());
  EXPECT_TRUE(discovered());
}

TEST(FabricMembersNamed, SharedKeyIsRefusedAndIdsPickTheirMember) {
  Registry two;
  two.members.push_back(fake_member("local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89"));
  two.members.push_back(fake_member("local/gpu-cuda-111111111111", "gpu-cuda-sm89"));
  two.members.push_back(fake_member("local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de"));
  const auto shared = named(two, "gpu-cuda-sm89");
  ASSERT_FALSE(shared);
  EXPECT_EQ(shared.error().message,
            "fabric: 2 members have the key gpu-cuda-sm89; name one by its id (local/gpu-cuda-847ebbb6bc26, "
            "local/gpu-cuda-111111111111) [J013]");
  // The two members that share a key remain reachable by id, and the pointer comparison shows that
  // lookup returns the registry's own element, not a copy.
  for (std::size_t i = 0; i < 2; ++i) {
    const auto found = named(two, two.members[i].id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->member, &two.members[i]);
  }
  const auto by_key = named(two, "opencl-gpu-10de");
  ASSERT_TRUE(by_key);
  EXPECT_EQ(by_key->member, &two.members[2]);

  two.unusable.push_back({{"backend", "hip"}, {"why", "no driver"}});
  // The number 7 is deliberately no string, so the expected text below has nothing between "not
  // placed: " and the next semicolon.
  two.unplaced.push_back({{"backend", "opencl"}, {"key", "opencl-gpu-1002"}, {"why", 7}});
  EXPECT_EQ(here(two), "the members are cpu, gpu-cuda-sm89 (local/gpu-cuda-847ebbb6bc26), gpu-cuda-sm89 "
                       "(local/gpu-cuda-111111111111), opencl-gpu-10de (local/opencl-gpu-5aaf889f602b); hip: no "
                       "driver; opencl opencl-gpu-1002 not placed: ; " + kNoAcceleratorSentence);
}

TEST(FabricMembersHost, IdentityFormStabilityAndInputs) {
  const std::string& first = host();
  // Equal addresses show that the identity is kept and not rebuilt on each call.
  EXPECT_EQ(&first, &host());
  EXPECT_TRUE(std::regex_match(first, std::regex("cpu-" + zuverur_fabric::architecture() + "-[0-9a-f]{12}")));
  const std::string base = host_of("x86_64", "Some CPU", 16);
  EXPECT_TRUE(std::regex_match(base, std::regex("cpu-x86_64-[0-9a-f]{12}")));
  EXPECT_EQ(base, host_of("x86_64", "Some CPU", 16));
  EXPECT_NE(base, host_of("x86_64", "Some CPU", 8));
  EXPECT_NE(base, host_of("x86_64", "Other CPU", 16));
  // Length prefixes keep a shifted boundary between fields from colliding.
  EXPECT_NE(host_of("x86_64", "1", 6), host_of("x86_64", "", 16));
}

// Covers padding around the model, the first of two model lines winning, a missing line, a line
// with no colon, and empty text.
TEST(FabricMembersHost, ModelNameFromCpuinfo) {
  const struct {
    const char* text;
    const char* model;
  } cases[] = {
      {"processor\t: 0\nmodel name\t:  AMD Ryzen 9 7950X  \nmodel name\t: second\n", "AMD Ryzen 9 7950X"},
      {"processor\t: 0\nflags\t: fpu\n", ""},
      {"model name without colon\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(model_name(c.text), c.model) << c.text;
  // With no model line the hash takes an empty model, and the identity keeps its usual form.
  EXPECT_TRUE(std::regex_match(host_of("x86_64", model_name("processor: 0\n"), 4),
                               std::regex("cpu-x86_64-[0-9a-f]{12}")));
}

TEST(FabricMembersWide, NarrowOnlyAndWideExact) {
  EXPECT_EQ(narrow_only(5),
            "this job's gates act on up to 5 qubits at once (its fusion or its widest gate), and a member runs gates "
            "on more than 3 at once only where its kernels for them (kiv.zuverur.sv/run-wide) certified bit-exact "
            "here; give fusion 3 or less, or another member");
  Accelerator member = fake_member("local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151");
  EXPECT_FALSE(Accelerator::wide_exact(member));
  zuverur_fabric::Certificate wide = zuverur_fabric::Certificate::reference("kiv.zuverur.sv/run-wide", member.id);
  wide.implementation = "fake";
  wide.cases = 64;
  member.run_wide = wide;
  EXPECT_TRUE(Accelerator::wide_exact(member));
  // Each entry spoils one field of an otherwise accepted certificate, so every condition in
  // wide_exact is shown to be enough to refuse on its own.
  const std::function<void(zuverur_fabric::Certificate&)> faults[] = {
      [](auto& c) { c.parity = zuverur_fabric::Within{1, 0.0}; },
      [](auto& c) { c.kernel = "kiv.zuverur.sv/run"; },
      [](auto& c) { c.cases = 0; },
      [](auto& c) { c.implementation = "reference"; },
      [](auto& c) { c.member = "local/gpu-hip-000000000000"; },
  };
  for (std::size_t i = 0; i < std::size(faults); ++i) {
    // Starts again from the good certificate, so that faults do not pile up and hide which one was
    // caught.
    zuverur_fabric::Certificate broken = wide;
    faults[i](broken);
    member.run_wide = broken;
    EXPECT_FALSE(Accelerator::wide_exact(member)) << i;
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::fabric::imp
