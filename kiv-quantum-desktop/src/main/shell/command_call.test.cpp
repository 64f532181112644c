/*
 * Checks both directions of a command call: which paths name a command, and how answers and
 * failures become responses, including text that is not valid UTF-8.
 */
#include "main/shell/command_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kiv_zuverur_desktop {
namespace {

TEST(CommandCall, OnlyPathsUnderTheCallPathNameACommand) {
  struct Case {
    std::string path;
    std::optional<std::string> command;
  };
  // %3A and %7C decode to ":" and "|". The call path counts only at the very start, so
  // "/chunks/.command/signer" is an ordinary file path.
  for (const Case& c : std::vector<Case>{
           {"/.command/signer", "signer"},
           {"/.command/plugin%3Aupdater%7Ccheck", "plugin:updater|check"},
           {"/.command/%E8%B4%9D", "\xE8\xB4\x9D"},
           {"/.command/", ""},
           {"/.command", std::nullopt},
           {"/index.html", std::nullopt},
           {"/chunks/.command/signer", std::nullopt},
           {"/", std::nullopt},
       }) {
    EXPECT_EQ(command_call::command_named(c.path), c.command) << c.path;
  }
}

TEST(CommandCall, AnAnswerGoesWholeOrFailsItsCall) {
  const auto ok = command_call::answered(R"({"did":"x"})");
  EXPECT_EQ(ok.status, command_call::kAnswered);
  EXPECT_EQ(ok.body, R"({"did":"x"})");

  // Text that is not UTF-8 cannot be read as JSON by the page.
  const auto broken = command_call::answered(std::string("{\"a\":\"\xFF\"}"));
  // The byte FF never occurs in UTF-8, so the answer is replaced as a whole by a failure.
  EXPECT_EQ(broken.status, command_call::kFailed);
  EXPECT_EQ(broken.body, "internal: the command's answer is not UTF-8 text");
}

TEST(CommandCall, AFailureIsShownAsValidText) {
  const auto refused = command_call::failed("plugin:updater|check not allowed");
  EXPECT_NE(refused.status, command_call::kAnswered);
  EXPECT_EQ(refused.body, "plugin:updater|check not allowed");
  // A failure's text is repaired instead: the bad byte becomes U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(command_call::failed("bad \xFF byte").body, "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
