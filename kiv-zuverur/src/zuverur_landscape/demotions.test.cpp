#include "zuverur_landscape/demotions.hpp"

#include <gtest/gtest.h>

// The cases name only the limits they declare; the rest stay absent.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "zuverur_landscape/fake_member.test.hpp"

namespace kiv_zuverur::zuverur_landscape::member {
namespace {

using testing::certified_fake;
using testing::FakeMember;

TEST(LandscapeDemotions, ALongReasonIsCutOnACharacterBoundary) {
  Demotions store;
  FakeMember fake;
  fake.declared = {.sweeps = 40};
  const Certified member = certified_fake(store, fake);
  // 1022 bytes, then a three-byte character across the limit: it goes whole.
  const std::string straddling = std::string(1022, 'a') + "\u2212";
  const std::string fitting = std::string(1021, 'a') + "\u2212" + "bc";
  ASSERT_EQ(straddling.size(), 1025u);
  EXPECT_EQ(entry_of(straddling, member)["why"], std::string(1022, 'a'));
  EXPECT_EQ(entry_of(fitting, member)["why"], std::string(1021, 'a') + "\u2212");
  EXPECT_EQ(entry_of(std::string(1025, 'z'), member)["why"], std::string(1024, 'z'));
  EXPECT_EQ(entry_of("short", member).dump(), R"({"why":"short","capacity":{"sweeps":40}})");
  EXPECT_EQ(entry_of("short", Certified::reference(store)).dump(), R"({"why":"short","capacity":null})");
}

TEST(LandscapeDemotions, DemotingTwiceKeepsTheFirstReason) {
  Demotions store;
  const Certified member = certified_fake(store);
  ASSERT_TRUE(store.record("fake:member fp", "first", member).ok());
  ASSERT_TRUE(store.record("fake:member fp", "second", member).ok());
  const auto entries = store.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.at("fake:member fp")["why"], "first");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::member
