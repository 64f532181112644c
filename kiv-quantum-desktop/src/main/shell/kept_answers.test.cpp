#include "main/shell/kept_answers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_desktop {
namespace {

// What the replies of a page's questions received, in order.
struct Heard {
  std::vector<std::string> answers;
  KeptAnswers::Reply reply() {
    return [this](std::string answer) { answers.push_back(std::move(answer)); };
  }
};

TEST(KeptAnswers, AJobOfThePageShownIsAnsweredAsUsualAndNothingIsKept) {
  KeptAnswers kept;
  kept.page_left();
  kept.started("run_job");
  EXPECT_TRUE(kept.ended("run_job", kept.page(), R"({"status":"done"})"));
  Heard heard;
  kept.ask("run_job", heard.reply());
  EXPECT_EQ(heard.answers, std::vector<std::string>{"null"});
}

TEST(KeptAnswers, AJobThatOutlivedItsPageIsGivenOnceToTheNextPage) {
  KeptAnswers kept;
  kept.page_left();
  const std::uint64_t first = kept.page();
  kept.started("run_job");
  kept.page_left();
  EXPECT_FALSE(kept.ended("run_job", first, R"({"status":"done"})"));
  Heard heard;
  kept.ask("run_job", heard.reply());
  kept.ask("run_job", heard.reply());
  EXPECT_EQ(heard.answers, (std::vector<std::string>{R"({"status":"done"})", "null"}));
}

// The next page asks while the job still runs: it is answered as the job
// ends, and a second question of the same page is not left waiting for ever.
TEST(KeptAnswers, APageThatAsksWhileTheJobRunsIsAnsweredWhenItEnds) {
  KeptAnswers kept;
  kept.page_left();
  const std::uint64_t first = kept.page();
  kept.started("run_job");
  kept.page_left();
  Heard heard;
  kept.ask("run_job", heard.reply());
  kept.ask("run_job", heard.reply());
  EXPECT_TRUE(heard.answers.empty());
  EXPECT_FALSE(kept.ended("run_job", first, R"({"error":"cancelled"})"));
  EXPECT_EQ(heard.answers, (std::vector<std::string>{R"({"error":"cancelled"})", "null"}));
  Heard later;
  kept.ask("run_job", later.reply());
  EXPECT_EQ(later.answers, std::vector<std::string>{"null"});
}

// A page that asked and then went away itself leaves the answer kept for the
// page after it; a newer answer of the same command replaces an older one.
TEST(KeptAnswers, AQuestionOfAPageGoneIsDroppedAndTheAnswerKept) {
  KeptAnswers kept;
  kept.page_left();
  const std::uint64_t first = kept.page();
  kept.started("run_job");
  kept.started("run_job");
  kept.page_left();
  Heard gone;
  kept.ask("run_job", gone.reply());
  kept.page_left();
  EXPECT_FALSE(kept.ended("run_job", first, "1"));
  EXPECT_FALSE(kept.ended("run_job", first, "2"));
  EXPECT_TRUE(gone.answers.empty());
  Heard heard;
  kept.ask("run_job", heard.reply());
  EXPECT_EQ(heard.answers, std::vector<std::string>{"2"});
}

// The page shown now is told at once whether a job of a page gone still
// runs: a job of its own does not count, and one that ended does not either.
TEST(KeptAnswers, APageIsToldWhetherAJobOfAPageGoneStillRuns) {
  KeptAnswers kept;
  kept.page_left();
  const std::uint64_t first = kept.page();
  EXPECT_FALSE(kept.still_running("run_job"));
  kept.started("run_job");
  EXPECT_FALSE(kept.still_running("run_job")) << "the page's own job";
  kept.page_left();
  EXPECT_TRUE(kept.still_running("run_job"));
  EXPECT_FALSE(kept.still_running("compile"));
  kept.page_left();
  EXPECT_TRUE(kept.still_running("run_job")) << "across a second load";
  kept.ended("run_job", first, R"({"status":"done"})");
  EXPECT_FALSE(kept.still_running("run_job"));
}

}  // namespace
}  // namespace kiv_zuverur_desktop
