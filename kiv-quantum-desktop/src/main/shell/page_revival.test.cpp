#include "main/shell/page_revival.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur_desktop {
namespace {

using std::chrono::seconds;

TEST(PageRevival, ThreeStartsWithinAMinuteThenTheFourthDeathGivesUpForGood) {
  PageRevival revival;
  const auto t0 = PageRevival::Clock::time_point{} + seconds(1000);
  EXPECT_TRUE(revival.may_reload(t0));
  EXPECT_TRUE(revival.may_reload(t0 + seconds(1)));
  EXPECT_TRUE(revival.may_reload(t0 + seconds(2)));
  EXPECT_FALSE(revival.given_up());
  EXPECT_FALSE(revival.may_reload(t0 + seconds(59)));
  EXPECT_TRUE(revival.given_up());
  // Given up stays given up, however long the quiet afterwards.
  EXPECT_FALSE(revival.may_reload(t0 + seconds(3600)));
}

TEST(PageRevival, StartsOlderThanAMinuteNoLongerCount) {
  PageRevival revival;
  const auto t0 = PageRevival::Clock::time_point{} + seconds(1000);
  EXPECT_TRUE(revival.may_reload(t0));
  EXPECT_TRUE(revival.may_reload(t0 + seconds(30)));
  EXPECT_TRUE(revival.may_reload(t0 + seconds(50)));
  // The first start is a minute old: two remain in the last minute.
  EXPECT_TRUE(revival.may_reload(t0 + seconds(60)));
  // Now three within the minute (30, 50, 60): one more dies too soon.
  EXPECT_FALSE(revival.may_reload(t0 + seconds(70)));
  EXPECT_TRUE(revival.given_up());
}

TEST(PageRevival, AnOccasionalDeathIsAlwaysRevived) {
  PageRevival revival;
  auto now = PageRevival::Clock::time_point{} + seconds(1000);
  for (int death = 0; death < 20; ++death, now += seconds(25)) EXPECT_TRUE(revival.may_reload(now)) << death;
  EXPECT_FALSE(revival.given_up());
}

}  // namespace
}  // namespace kiv_zuverur_desktop
