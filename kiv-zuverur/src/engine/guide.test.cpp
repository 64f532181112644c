#include "engine/guide.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::engine::guide {
namespace {

TEST(Guide, FixForKnowsTwelveReaderCodes) {
  EXPECT_EQ(fix_for("Q310"), "bound the loop: `@kiv.max_iterations N` on the line before the `while`");
  EXPECT_EQ(fix_for("Q114"),
            "give the value (`\"inputs\": {\"n\": 5}`, or the window's generator inputs), or write the circuit out "
            "with the `instantiate` command");
  int known = 0;
  for (const char* code : {"Q103", "Q104", "Q109", "Q108", "Q107", "Q310", "Q320", "Q306", "Q405", "Q114",
                           "Q004", "Q100"}) {
    known += fix_for(code).has_value();
  }
  EXPECT_EQ(known, 12);
  for (const char* other : {"Q311", "J010", "Q10", "Q1000", "q310", ""}) EXPECT_FALSE(fix_for(other)) << other;
}

}  // namespace
}  // namespace kiv_zuverur::engine::guide
