#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/fake_member.test.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

using member::testing::certified_fake;

const std::string kChainReason = "gave chain 2 of a call of 3 other bits than the reference's";
const std::string kDemotion =
    "its kiv.zuverur.landscape/sample kernel, graded bit-exact, gave chain 2 of a call of 3 other bits than the "
    "reference's";

std::string refusal_for(const std::string& id, const std::string& reason) {
  return "The host's audit found that the member " + id +
         " gave other bits than the reference's, and demoted it to uncertified: " + reason + ".";
}

TEST(LandscapeRunDemote, ADemotionIsRecordedOnceAndItsFirstReasonKept) {
  member::Demotions store;
  const member::Certified fake = certified_fake(store);
  const program::Refusal first = demote(fake, member::kSampleKernel, kChainReason);
  EXPECT_EQ(first.line, std::nullopt);
  EXPECT_EQ(first.message, refusal_for("fake:member", kDemotion));
  EXPECT_EQ(fake.demoted(), kDemotion);
  EXPECT_EQ(demote(fake, member::kSettleKernel, "settled elsewhere").message, refusal_for("fake:member", kDemotion));
  const auto entries = store.entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.at("fake:member fake-fingerprint")["why"], kDemotion);

  const member::Certified reference = member::Certified::reference(store);
  demote(reference, member::kSettleKernel, "differed");
  EXPECT_TRUE(store.entries().contains("cpu:reference "));
}

TEST(LandscapeRunDemote, AStoreThatCannotKeepItStillDemotesAndSaysWhy) {
  // The failing store warns once on standard error; that line is not this test's.
  const int saved = ::dup(STDERR_FILENO);
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDERR_FILENO);
  member::Demotions store("/");
  ::dup2(saved, STDERR_FILENO);
  ::close(quiet);
  ::close(saved);
  const member::Certified fake = certified_fake(store);
  const std::string noted =
      kDemotion + " (the host could not keep this demotion past this process: \"/\" names no file to keep demotions in)";
  EXPECT_EQ(demote(fake, member::kSampleKernel, kChainReason).message, refusal_for("fake:member", noted));
  EXPECT_EQ(fake.demoted(), noted);
  EXPECT_EQ(member::describe(fake, member::kSampleKernel)["parity"], "uncertified");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
