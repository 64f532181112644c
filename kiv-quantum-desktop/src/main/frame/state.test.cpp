#include "main/frame/state.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur_desktop {
namespace {

TEST(MemoryBudget, WholeGibibytesElseSixteen) {
  constexpr std::uint64_t kGiB = 1073741824;
  struct Case {
    const char* value;
    std::uint64_t bytes;
  };
  for (const Case& c : {
           Case{nullptr, 16 * kGiB}, Case{"", 16 * kGiB}, Case{"abc", 16 * kGiB}, Case{" 8", 16 * kGiB},
           Case{"8 ", 16 * kGiB}, Case{"8.5", 16 * kGiB}, Case{"-1", 16 * kGiB}, Case{"+", 16 * kGiB},
           Case{"++8", 16 * kGiB}, Case{"1e3", 16 * kGiB},
           // More than 64 bits of gibibytes is no number at all.
           Case{"18446744073709551616", 16 * kGiB},
           Case{"0", kGiB}, Case{"+0", kGiB}, Case{"8", 8589934592ull}, Case{"+8", 8589934592ull},
           Case{"008", 8589934592ull}, Case{"17179869183", 17179869183ull * kGiB},
           // Past 2^64 bytes: the largest budget there is.
           Case{"17179869184", UINT64_MAX}, Case{"18446744073709551615", UINT64_MAX},
       }) {
    EXPECT_EQ(budget_from(c.value), c.bytes) << (c.value ? c.value : "unset");
  }
}

TEST(Velmora, StartsWithAnEmptySlotAndAClearedFlag) {
  const auto key = kiv_zuverur::sig::SigningKey::from_seed({});
  const Velmora state = Velmora::make(key, 42);
  EXPECT_TRUE(state.worker->processes.empty());
  EXPECT_TRUE(state.cancelled->jobs.empty());
  EXPECT_EQ(state.job_bytes, 42u);
  EXPECT_EQ(state.key.public_key(), key.public_key());
}

}  // namespace
}  // namespace kiv_zuverur_desktop
