/*
 * Reads the page's own source as text and holds its four exported constants to the shell's
 * spellings, so a name changed on one side alone fails here.
 */
#include "main/shell/shell_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace kiv_zuverur_desktop {
namespace {

// The value the page's code gives the exported constant `name`, or empty.
std::string page_constant(const std::string& source, const std::string& name) {
  // The match is on exact text: `export const KEPT_ANSWER = 'kept_answer';` gives kept_answer,
  // while other spacing or double quotes give no match and so fail the comparison.
  const std::string declaration = "export const " + name + " = '";
  const std::size_t start = source.find(declaration);
  if (start == std::string::npos) return "";
  const std::size_t from = start + declaration.size();
  const std::size_t end = source.find("';", from);
  if (end == std::string::npos) return "";
  return source.substr(from, end - from);
}

TEST(ShellNames, ThePageSpellsTheSharedNamesAsTheShellDoes) {
  std::ifstream file("web/src/shell.js");
  ASSERT_TRUE(file) << "the tests run from the repository's root";
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(page_constant(text.str(), "SHELL_GLOBAL"), shell_names::kGlobalObject);
  EXPECT_EQ(page_constant(text.str(), "STYLE_NONCE_PLACEHOLDER"), shell_names::kStyleNoncePlaceholder);
  EXPECT_EQ(page_constant(text.str(), "KEPT_ANSWER"), shell_names::kKeptAnswer);
  EXPECT_EQ(page_constant(text.str(), "KEPT_RUNNING"), shell_names::kKeptRunning);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
