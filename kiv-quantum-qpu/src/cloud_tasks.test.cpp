/*
 * Pins down which region and bucket texts are accepted, the exact wording of the refusals, the
 * order of a key set's secrets, and that opening the back-end reports a bad region ahead of a bad
 * bucket. The accepted and refused lists sit on both sides of each length limit, so a limit that
 * shifts by one fails here.
 */
#include "cloud_tasks.hpp"

#include "text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::cloud_tasks {
namespace {

// The refusal wording is written out again rather than shared with the checks, so a change to
// either sentence has to be made in both places.
const std::string kRegionTail = " is not a region: it reads like us-east-1, in lower-case letters, digits and hyphens";
const std::string kBucketTail =
    " is not a bucket's name: 3 to 63 of lower-case letters, digits, dots and hyphens, starting and ending with a "
    "letter or a digit, with no two dots together, and not an address";

TEST(CheckRegion, AcceptsOnlyTheShapeOfUsEast1) {
  // The last entry is 2 + 30 = 32 characters, the longest allowed; its counterpart in the refused
  // list has 33.
  const std::vector<std::string> accepted = {"us-east-1", "eu-west-2", "a-b", "a-" + std::string(30, 'b')};
  for (const std::string& region : accepted) EXPECT_EQ(check_region(region), std::nullopt) << region;
  const std::vector<std::string> refused = {"US-east-1", "useast1", "us--east-1", "-us-east", "us-east-", "",
                                            "us_east-1", "us-east-1 ", "a-" + std::string(31, 'b')};
  for (const std::string& region : refused) {
    EXPECT_EQ(check_region(region), kiv_zuverur::text::quoted(region) + kRegionTail) << region;
  }
  // The loop above builds its expectation with quoted() itself, so this line spells out the
  // escaped quotation mark to fix the result independently.
  EXPECT_EQ(check_region("us\"east"), "\"us\\\"east\"" + kRegionTail);
}

TEST(CheckBucket, AcceptsBucketNamesOnly) {
  // "1.2.3" and "1.2.3.4.5" are all digits and dots but lack the four parts of an address. The
  // last entry is 1 + 61 + 1 = 63 characters, the upper limit.
  const std::vector<std::string> accepted = {"abc", "my.bucket-1", "1.2.3", "1.2.3.4.5", "a" + std::string(61, 'b') + "c"};
  for (const std::string& bucket : accepted) EXPECT_EQ(check_bucket(bucket), std::nullopt) << bucket;
  const std::vector<std::string> refused = {"192.168.1.1", "999.1.1.1", "a..b", "ab", "-abc", "abc-", ".abc", "Abc",
                                            "a_b", "a b c", "a" + std::string(62, 'b') + "c"};
  for (const std::string& bucket : refused) {
    EXPECT_EQ(check_bucket(bucket), kiv_zuverur::text::quoted(bucket) + kBucketTail) << bucket;
  }
}

TEST(Keys, PartsInOrder) {
  const auto texts = [](const Keys& keys) {
    std::vector<std::string> out;
    for (const Secret& s : keys.parts()) out.push_back(s.text);
    return out;
  };
  EXPECT_EQ(texts(Keys{"AKID", "SECRET", std::nullopt}), (std::vector<std::string>{"AKID", "SECRET"}));
  EXPECT_EQ(texts(Keys{"AKID", "SECRET", "TOKEN"}), (std::vector<std::string>{"AKID", "SECRET", "TOKEN"}));
}

TEST(CloudTasks, ChecksTheRegionThenTheBucket) {
  struct Case {
    std::string region;
    std::string bucket;
    std::optional<std::string> refusal;
  };
  // In the first case both texts are bad: "Region" has a capital and no hyphen, and "B" is too
  // short. Only the region's refusal is expected, which proves the order.
  const std::vector<Case> cases = {
      {"Region", "B", "configuration: \"Region\"" + kRegionTail},
      {"us-east-1", "a..b", "configuration: \"a..b\"" + kBucketTail},
      {"us-east-1", "results", std::nullopt},
  };
  for (const Case& c : cases) {
    auto tasks = CloudTasks::create(std::make_unique<transport::Curl>(), Keys{"a", "b", std::nullopt}, c.region,
                                    "arn:aws:braket:::device/qpu/x", c.bucket);
    if (c.refusal) {
      // ASSERT rather than EXPECT leaves the test here, so error() is not read from a result that
      // holds a value.
      ASSERT_FALSE(tasks.ok());
      EXPECT_EQ(tasks.error().message(), *c.refusal);
    } else {
      ASSERT_TRUE(tasks.ok()) << tasks.error().message();
      EXPECT_EQ(tasks.value().prefix, "kiv-quantum");
      EXPECT_EQ(tasks.value().basis, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace kiv_zuverur_qpu::cloud_tasks
