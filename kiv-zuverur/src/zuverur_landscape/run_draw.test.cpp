/*
 * Checks that draws are keyed by a key of this process alone, that each draw moves a process-wide
 * count, and that a draw's value is a keyed BLAKE3 hash cut to 64 bits. One test runs this same
 * test binary again as a child, tells it through an environment variable to print a single probe,
 * and compares probes between processes. Since the count is shared by the whole process, tests
 * read it before drawing and expect values relative to it.
 */
#include "zuverur_landscape/run_draw.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <optional>
#include <string>

#include "zuverur_landscape/run_fixtures.test.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

using testing::prepared_job;

TEST(LandscapeAuditDraws, TheKeyIsFixedWithinAProcessAndFreshInAnother) {
  const hash::Digest& key = audit_key();
  EXPECT_EQ(&audit_key(), &key);
  EXPECT_EQ(audit_key(), key);
  // Each process makes its key afresh from the random source: two keys made
  // the same way never agree, nor with this process's.
  const hash::Digest another = make_audit_key();
  EXPECT_NE(another, key);
  EXPECT_NE(make_audit_key(), another);
  EXPECT_NE(key, hash::Digest{});
}

// A draw of fixed inputs under this process's key, as another process
// running this test reports it on its standard output.
std::string probe() { return std::to_string(audit_draw_with(audit_key(), "probe", 1, kChainSelector, 0)); }

// Runs this binary once more through the shell and reads its probe from the pipe. The variable is
// set for the child's command alone, and the result is empty when the executable's path cannot be
// read, the child cannot start, or no line carries a probe.
std::optional<std::string> probe_of_another_process() {
  std::error_code failed;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", failed).string();
  if (failed) return std::nullopt;
  const std::string command = "KIV_TEST_AUDIT_PROBE=1 '" + self +
                              "' --gtest_filter=LandscapeAuditDraws.AnotherProcessDrawsOtherValues 2>&1";
  std::FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) return std::nullopt;
  std::optional<std::string> found;
  char line[512];
  while (std::fgets(line, sizeof line, child) != nullptr) {
    const std::string text(line);
    // The prefix is 12 characters long, so "audit probe 42\n" has its newline at 14 and the value
    // is the 14 - 12 = 2 characters from 12 on.
    if (text.rfind("audit probe ", 0) == 0) found = text.substr(12, text.find_first_of("\r\n") - 12);
  }
  ::pclose(child);
  return found;
}

TEST(LandscapeAuditDraws, AnotherProcessDrawsOtherValues) {
  // In the child the test prints and returns here; without this it would start children of its
  // own, without end.
  if (std::getenv("KIV_TEST_AUDIT_PROBE") != nullptr) {
    std::printf("audit probe %s\n", probe().c_str());
    return;
  }
  const std::optional<std::string> first = probe_of_another_process();
  const std::optional<std::string> second = probe_of_another_process();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*first, *second);
  EXPECT_NE(*first, probe());
  EXPECT_EQ(probe(), probe());
}

TEST(LandscapeAuditDraws, EveryDrawCountsSoTheSameJobDrawsAfresh) {
  const Job job = prepared_job("vars 3\nagree 0 1\nminimize\n");
  // Other tests of this process may have drawn already, so the two draws below are numbered
  // `before` and `before + 1`, not 0 and 1.
  const std::uint64_t before = audit_draws_made();
  const std::uint64_t first = audit_draw(job, 7, kSettleSelector);
  const std::uint64_t second = audit_draw(job, 7, kSettleSelector);
  EXPECT_EQ(audit_draws_made(), before + 2);
  EXPECT_NE(first, second);
  EXPECT_EQ(first, audit_draw_with(audit_key(), job.program.text, 7, kSettleSelector, before));
  EXPECT_EQ(second, audit_draw_with(audit_key(), job.program.text, 7, kSettleSelector, before + 1));
  // Another process's key draws other values for the same job and count.
  EXPECT_NE(audit_draw_with(make_audit_key(), job.program.text, 7, kSettleSelector, before), first);
}

TEST(LandscapeAuditDraws, ADrawIsTheKeyedHashOfTextValueSelectorAndCount) {
  hash::Digest key{};
  for (std::size_t k = 0; k < key.size(); ++k) key[k] = static_cast<std::uint8_t>(k);
  hash::Blake3Hasher keyed = hash::Blake3Hasher::keyed(key);
  keyed.update(std::string_view("vars 1\n"));
  for (const std::uint64_t word : {std::uint64_t{5}, kChainSelector, std::uint64_t{9}}) keyed.update_u64_le(word);
  const hash::Digest digest = keyed.finish();
  std::uint64_t expected = 0;
  // Byte k lands at bit 8 * k: digest bytes 1, 2 and then zeros would give 1 + 2 * 256 = 513.
  for (int k = 0; k < 8; ++k) expected |= std::uint64_t{digest[static_cast<std::size_t>(k)]} << (8 * k);
  EXPECT_EQ(audit_draw_with(key, "vars 1\n", 5, kChainSelector, 9), expected);
  // Each field changes the draw.
  EXPECT_NE(audit_draw_with(key, "vars 2\n", 5, kChainSelector, 9), expected);
  EXPECT_NE(audit_draw_with(key, "vars 1\n", 6, kChainSelector, 9), expected);
  EXPECT_NE(audit_draw_with(key, "vars 1\n", 5, kSettleSelector, 9), expected);
  EXPECT_NE(audit_draw_with(key, "vars 1\n", 5, kChainSelector, 10), expected);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
