/*
 * Checks the thread and chunk arithmetic, the search for the smallest differing chain, and the
 * single priority warning. The tests take their expected outcomes from the same kernel that
 * `differs` re-runs, so an untouched outcome must match and an edited one must not. A substitute
 * host fixes the processor count, which makes the number of helper threads predictable on any
 * machine.
 */
#include "zuverur_landscape/run_audit.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

// Ten chains of one workload with the kernel's own outcomes.
struct Audited {
  // A placeholder without couplings; the constructor replaces it once the landscape is filled in.
  settle::Workload workload{energy::Landscape(5)};
  std::vector<double> schedule = {1.5, 0.75, 0.0};
  std::vector<Chain> chains;
  std::vector<settle::Outcome> outcomes;

  Audited() {
    energy::Landscape landscape(5);
    for (std::size_t i = 0; i + 1 < 5; ++i) landscape.couple(i, i + 1, 1);
    landscape.fields = {1, -2, 0, 3, -1};
    workload = settle::Workload(landscape);
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
      chains.push_back({settle::State(5, 0), seed});
      outcomes.push_back(sample::anneal_with(workload, chains.back().start, schedule, seed));
    }
  }
};

// A host of `processors` that counts the threads lowering their priority.
AuditHost counting(std::size_t processors, std::atomic<int>& lowered, std::optional<std::string> failure = {},
                   std::vector<std::string>* warned = nullptr) {
  // Shared by the hosts made here, since the warning is written from an audit thread while others
  // may be running.
  static std::mutex lines;
  return {[processors] { return processors; },
          [&lowered, failure] {
            ++lowered;
            return failure;
          },
          [warned](std::string_view line) {
            const std::lock_guard<std::mutex> hold(lines);
            if (warned != nullptr) warned->emplace_back(line);
          }};
}

TEST(LandscapeAudit, ThreadsAndChunksFollowTheProcessors) {
  EXPECT_EQ(audit_threads(3, 0, 9), 0u);
  EXPECT_EQ(audit_threads(16, 0, 9), 4u);
  EXPECT_EQ(audit_threads(64, 0, 3), 2u);
  EXPECT_EQ(audit_threads(12, 2, 9), 1u);
  EXPECT_EQ(audit_threads(8, 5, 9), 0u);
  EXPECT_EQ(audit_chunks(9, 4), (std::vector<std::size_t>{2, 2, 2, 2, 1}));
  EXPECT_EQ(audit_chunks(9, 0), std::vector<std::size_t>{9});

  Audited audited;
  const std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // Nine indices on 3 processors get no helper, and the caller never lowers its own priority, so
  // the count stays 0. On 16 processors four helpers take chunks 1 to 4 and each lowers once.
  for (const std::size_t processors : {3u, 16u}) {
    std::atomic<int> lowered{0};
    EXPECT_EQ(differs(audited.workload, audited.chains, audited.schedule, audited.outcomes, indices,
                      counting(processors, lowered)),
              std::nullopt);
    EXPECT_EQ(lowered.load(), processors == 3 ? 0 : 4) << processors;
  }
}

TEST(LandscapeAudit, TheSmallestDifferingChainIsReported) {
  Audited audited;
  audited.outcomes[7].draws += 1;
  audited.outcomes[5].state[2] = audited.outcomes[5].state[2] == 1 ? 0 : 1;
  // Five indices and four helpers make chunks of one index. Chain 7 fills slot 1 and chain 5 slot
  // 3, so the merge has to compare values rather than take the first slot found.
  const std::vector<std::size_t> indices = {8, 7, 6, 5, 1};
  std::atomic<int> lowered{0};
  EXPECT_EQ(differs(audited.workload, audited.chains, audited.schedule, audited.outcomes, indices,
                    counting(16, lowered)),
            5u);
  // Outcomes 5 and 7 are still altered, but only the indices asked for are re-run.
  EXPECT_EQ(differs(audited.workload, audited.chains, audited.schedule, audited.outcomes, std::vector<std::size_t>{1, 2},
                    counting(16, lowered)),
            std::nullopt);
}

TEST(LandscapeAudit, AFailingPriorityChangeIsWrittenOnce) {
  Audited audited;
  std::vector<std::string> warned;
  std::atomic<int> lowered{0};
  const AuditHost host = counting(16, lowered, "Permission denied (os error 13)", &warned);
  const std::vector<std::size_t> indices = {0, 1, 2, 3, 4, 5};
  // Six indices with four extra threads make three chunks of 2, so two helpers per audit fail to
  // lower their priority. The warning flag lasts for the whole process and is never reset: an
  // earlier failure in the same process would leave this test without its line.
  for (int audit = 0; audit < 3; ++audit) {
    EXPECT_EQ(differs(audited.workload, audited.chains, audited.schedule, audited.outcomes, indices, host), std::nullopt);
  }
  EXPECT_GT(lowered.load(), 1);
  EXPECT_EQ(warned, std::vector<std::string>{"kiv-quantum landscape: an audit thread's priority could not be lowered "
                                             "(Permission denied (os error 13)), so the audit's threads run at the "
                                             "job's priority"});
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
