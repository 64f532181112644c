/*
 * Holds two constants in the page's source to the shell's spellings by searching the file's text
 * with a regular expression.
 */
#include "main/shell_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace kiv_zuverur_desktop {
namespace {

// The value the page's code gives the exported constant `name`, or empty.
std::string page_constant(const std::string& source, const std::string& name) {
  std::smatch found;
  // The name goes into the pattern unescaped, which suits names of letters and underscores; the
  // group takes everything up to the next single quote.
  const std::regex declaration("export const " + name + " = '([^']*)';");
  if (!std::regex_search(source, found, declaration)) return "";
  return found[1].str();
}

TEST(ShellNames, ThePageSpellsBothNamesAsTheShellDoes) {
  std::ifstream file("web/src/shell.js");
  ASSERT_TRUE(file) << "the tests run from the repository's root";
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(page_constant(text.str(), "SHELL_GLOBAL"), shell_names::kGlobalObject);
  EXPECT_EQ(page_constant(text.str(), "STYLE_NONCE_PLACEHOLDER"), shell_names::kStyleNoncePlaceholder);
}

}  // namespace
}  // namespace kiv_zuverur_desktop
