/*
 * Pins the meter's edges: an exact fit, a refusal that sticks, a forced overshoot, a capped part
 * and the stop flag.
 */
#include "zuverur_tn/meter.hpp"

#include <gtest/gtest.h>

#include "saturating.hpp"

namespace kiv_zuverur::zuverur_tn {
namespace {

TEST(Meter, ChargesWhatFitsAndStopsAtTheFirstStepThatDoesNot) {
  Meter meter(100, nullptr);
  EXPECT_TRUE(meter.afford(60));
  EXPECT_TRUE(meter.afford(40));
  EXPECT_EQ(meter.left(), 0U);
  EXPECT_FALSE(meter.afford(1));
  // What did not fit is not charged, and nothing fits after it, not even
  // a step of no cost.
  EXPECT_EQ(meter.spent(), 100U);
  EXPECT_TRUE(meter.stopped());
  EXPECT_FALSE(meter.afford(0));
  EXPECT_FALSE(meter.cancelled());
}

TEST(Meter, AChargePassesTheBudgetAndSaturates) {
  Meter meter(10, nullptr);
  meter.charge(25);
  EXPECT_EQ(meter.spent(), 25U);
  EXPECT_EQ(meter.left(), 0U);
  EXPECT_FALSE(meter.afford(1));
  // The total already stands at 25, so the sum must clamp at kMostCount.
  meter.charge(kMostCount);
  EXPECT_EQ(meter.spent(), kMostCount);
}

TEST(Meter, APartHoldsAtMostWhatIsLeftAndStopsOnItsOwn) {
  Meter whole(100, nullptr);
  ASSERT_TRUE(whole.afford(70));
  Meter part = whole.part(50);
  // 70 of 100 is spent, so the 50 asked for is cut to 30.
  EXPECT_EQ(part.budget(), 30U);
  EXPECT_FALSE(part.afford(31));
  EXPECT_TRUE(part.stopped());
  EXPECT_FALSE(whole.stopped());
  // The refused 31 cost the part nothing, so this adds 0 and exactly 30 remain.
  whole.charge(part.spent());
  EXPECT_TRUE(whole.afford(30));
}

TEST(Meter, ASetFlagStopsEveryStep) {
  std::atomic<bool> stop{false};
  Meter meter(kNoBudget, &stop);
  EXPECT_TRUE(meter.afford(5));
  stop = true;
  EXPECT_TRUE(meter.cancelled());
  EXPECT_TRUE(meter.stopped());
  EXPECT_FALSE(meter.afford(0));
  // A part holds the same flag pointer, so it starts out cancelled.
  EXPECT_TRUE(meter.part(10).cancelled());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_tn
