#include "main/builtin_page.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "main/shell_names.hpp"

namespace kiv_zuverur_desktop {
namespace {

std::string served_nonce(const ServedPage& page) {
  std::smatch found;
  const std::regex nonce_attribute("nonce=\"([0-9]+)\"");
  if (!std::regex_search(page.body, found, nonce_attribute)) return "";
  return found[1].str();
}

TEST(BuiltinPage, EachServingCarriesAFreshNonceThatThePolicyAllows) {
  const ServedPage first = serve_builtin_page();
  const ServedPage second = serve_builtin_page();
  EXPECT_EQ(first.body.find(shell_names::kStyleNoncePlaceholder), std::string::npos);
  const std::string nonce = served_nonce(first);
  ASSERT_FALSE(nonce.empty());
  EXPECT_NE(nonce, served_nonce(second));
  EXPECT_NE(first.policy.find("style-src 'self' 'nonce-" + nonce + "'"), std::string::npos) << first.policy;
  EXPECT_EQ(first.content_type, "text/html");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
