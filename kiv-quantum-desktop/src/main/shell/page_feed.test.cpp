#include "main/shell/page_feed.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_desktop {
namespace {

constexpr std::size_t kBig = PageFeed::kFedBytes;

// Answers as the window hands them over: a small one never waits; big ones
// wait while those out would pass the bound, in the order made, and go on
// as the page takes what was out; a taking told for a page gone is stale.
TEST(PageFeed, BigAnswersWaitWhileThoseOutPassTheBoundAndGoOnAsThePageTakesThem) {
  PageFeed feed(3 * kBig);
  std::vector<std::string> handed;
  const auto offer = [&](std::size_t bytes, std::string name) {
    feed.offer(bytes, [&handed, name](bool counted) { handed.push_back(name + (counted ? "" : " (not counted)")); });
  };
  offer(2 * kBig, "a");
  offer(2 * kBig, "b");
  offer(kBig, "c");
  offer(kBig - 1, "small");
  EXPECT_EQ(handed, (std::vector<std::string>{"a", "small (not counted)"}));
  EXPECT_EQ(feed.out(), 2 * kBig);
  EXPECT_EQ(feed.waiting(), 2u);

  const PageFeed::Page shown = feed.page();
  feed.taken(shown, 2 * kBig);
  EXPECT_EQ(handed, (std::vector<std::string>{"a", "small (not counted)", "b", "c"}));
  EXPECT_EQ(feed.out(), 3 * kBig);

  offer(4 * kBig, "larger than the bound");
  EXPECT_EQ(feed.waiting(), 1u);
  feed.taken(shown, 3 * kBig);
  EXPECT_EQ(handed.back(), "larger than the bound") << "with nothing out, any answer goes";

  offer(kBig, "behind it");
  feed.page_gone();
  EXPECT_EQ(handed.back(), "behind it (not counted)") << "a page gone waits for nothing";
  EXPECT_EQ(feed.out(), 0u);
  offer(3 * kBig, "next page");
  feed.taken(shown, 3 * kBig);
  EXPECT_EQ(feed.out(), 3 * kBig) << "the old page's takings count for nothing";
}

}  // namespace
}  // namespace kiv_zuverur_desktop
