/*
 * Checks the grant tables by their counts and the answers by their full text, refusals included.
 * The first test rebuilds each full command name from the tables and feeds it back to the lookup;
 * the second runs names through the answering function with the built configuration.
 */
#include "main/shell/window_grants.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace kiv_zuverur_desktop::window_grants {
namespace {

// ASSERT cannot be used in a function that returns a value, so a failed build is recorded by
// EXPECT and a default configuration goes back instead of a value that is not there.
AppConfig velmora() {
  auto built = main::inner();
  EXPECT_TRUE(built.ok());
  return built.ok() ? built.value() : AppConfig{};
}

TEST(WindowGrants, TheNineDefaultSetsGrant92Commands) {
  const std::vector<std::pair<std::string, std::size_t>> expected = {
      {"core:path:default", 8},  {"core:event:default", 4}, {"core:window:default", 28},
      {"core:webview:default", 4}, {"core:app:default", 8}, {"core:image:default", 5},
      {"core:resources:default", 1}, {"core:menu:default", 22}, {"core:tray:default", 12},
  };
  // Stops the test on a different size, since the loop below indexes both lists by the same
  // position.
  ASSERT_EQ(granted_sets().size(), expected.size());
  std::set<std::string> names;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PermissionSet& set = granted_sets()[i];
    EXPECT_EQ(set.name, expected[i].first);
    EXPECT_EQ(set.commands.size(), expected[i].second) << set.name;
    for (std::string_view command : set.commands) {
      const std::string name = "plugin:" + std::string(set.plugin) + "|" + std::string(command);
      names.insert(name);
      EXPECT_TRUE(is_granted(name)) << name;
    }
  }
  // The set drops duplicates, so 92 also shows that no full name occurs twice: `is_enabled` stands
  // in both the window and the menu set, but the plug-in part keeps the two apart.
  EXPECT_EQ(names.size(), 92u);
}

TEST(WindowGrants, TheShellAnswersItsQueriesAndRefusesWhatIsNotGranted) {
  const AppConfig config = velmora();
  struct Case {
    const char* name;
    const char* answer;  // null: refused
  };
  for (const Case& c : std::vector<Case>{
           {"plugin:window|title", "\"Velmora\""},
           {"plugin:app|name", "\"Velmora\""},
           {"plugin:app|version", "\"0.9.0\""},
           {"plugin:app|identifier", "\"org.kiv.velmora\""},
           // The updater's commands belong to no grant.
           {"plugin:updater|check", nullptr},
           {"plugin:updater|download", nullptr},
           {"plugin:updater|install", nullptr},
           {"plugin:updater|download_and_install", nullptr},
           // Changing the window is not granted.
           {"plugin:window|set_size", nullptr},
           {"plugin:window|close", nullptr},
           {"plugin:webview|create_webview", nullptr},
           // Granted, but answered by no part of this shell.
           {"plugin:path|join", nullptr},
           {"plugin:window|title ", nullptr},
           {"plugin:window|", nullptr},
           {"plugin:|title", nullptr},
           {"plugin:windowtitle", nullptr},
           {"window|title", nullptr},
       }) {
    auto answered = answer_shell_command(c.name, config);
    if (c.answer) {
      ASSERT_TRUE(answered.ok()) << c.name;
      EXPECT_EQ(answered.value(), c.answer);
    } else {
      ASSERT_FALSE(answered.ok()) << c.name;
      // The refusal repeats the name as given, so the trailing space of `plugin:window|title ` is
      // part of the expected message.
      EXPECT_EQ(answered.error().message, "command " + std::string(c.name) + " not allowed");
    }
  }
  EXPECT_FALSE(is_granted("plugin:updater|check"));
  EXPECT_FALSE(is_granted("plugin:window|set_size"));
}

}  // namespace
}  // namespace kiv_zuverur_desktop::window_grants
