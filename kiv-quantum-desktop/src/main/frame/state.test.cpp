#include "main/frame/state.hpp"

#include <gtest/gtest.h>

#include "text.hpp"

namespace kiv_zuverur_desktop {
namespace {

TEST(MemoryBudget, ADecimalNumberOfGibibytes) {
  constexpr std::uint64_t kGiB = 1073741824;
  struct Case {
    const char* value;
    std::uint64_t bytes;
  };
  for (const Case& c : {
           // Unset, or set to nothing, keeps the default.
           Case{nullptr, 16 * kGiB},
           Case{"", 16 * kGiB},
           Case{"8", 8589934592ull},
           Case{"+8", 8589934592ull},
           Case{"008", 8589934592ull},
           // A budget lowered below a GiB is the budget asked for, never 16 GiB.
           Case{"0.5", kGiB / 2},
           Case{"8.5", 8 * kGiB + kGiB / 2},
           Case{"+2.25", 2 * kGiB + kGiB / 4},
           Case{"0.1", 107374182},
           Case{"1.000", kGiB},
           // Rounded down to a whole byte; digits past a byte's worth change nothing.
           Case{"0.000000001", 1},
           Case{"0.0000000019", 2},
           Case{"0.1000000000000000000000000001", 107374182},
           Case{"17179869183", 17179869183ull * kGiB},
           // The last byte below 2^64.
           Case{"17179869183.9999999999999", UINT64_MAX},
           // Past 2^64 bytes: the largest budget there is.
           Case{"17179869184", UINT64_MAX},
           Case{"18446744073709551616", UINT64_MAX},
       }) {
    const auto budget = budget_from(c.value);
    ASSERT_TRUE(budget.ok()) << (c.value ? c.value : "unset") << ": " << budget.error().message;
    EXPECT_EQ(budget.value(), c.bytes) << (c.value ? c.value : "unset");
  }
}

TEST(MemoryBudget, AnythingElseIsRefusedNamingTheVariableAndWhatItTakes) {
  for (const char* value : {"8G", "4 ", " 8", "abc", "-1", "+", "++8", "1e3", ".5", "8.", "8..5", "8.5.1", "0", "0.0",
                            "+0", "0.0000000001", "8,5", "\xd9\xa8"}) {
    const auto budget = budget_from(value);
    ASSERT_FALSE(budget.ok()) << value;
    EXPECT_EQ(budget.error().message,
              "KIV_ZUVERUR_MEMORY_GB is " + kiv_zuverur::text::quoted(value) +
                  ": it takes the memory one job may use as a decimal number of GiB above 0, such as 8 or 0.5 "
                  "(unset, it is 16)")
        << value;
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
