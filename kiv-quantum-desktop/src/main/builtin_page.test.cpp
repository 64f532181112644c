/*
 * Serves the built-in page twice, then holds the first page's nonce against its own policy and
 * against the second page's nonce.
 */
#include "main/builtin_page.hpp"

#include <gtest/gtest.h>

#include <string>

#include "main/shell_names.hpp"

namespace kiv_zuverur_desktop {
namespace {

// The value of the page's first nonce attribute, or empty.
std::string served_nonce(const ServedPage& page) {
  const std::string attribute = "nonce=\"";
  const std::size_t start = page.body.find(attribute);
  if (start == std::string::npos) return "";
  const std::size_t from = start + attribute.size();
  // With `nonce="42"` in the body, `from` is at the 4 and the closing quote two places on, so the
  // result is `42`.
  return page.body.substr(from, page.body.find('"', from) - from);
}

TEST(BuiltinPage, EachServingCarriesAFreshNonceThatThePolicyAllows) {
  const ServedPage first = serve_builtin_page();
  const ServedPage second = serve_builtin_page();
  EXPECT_EQ(first.body.find(shell_names::kStyleNoncePlaceholder), std::string::npos);
  const std::string nonce = served_nonce(first);
  // Stops the test here, since an empty nonce would pass the digits check below.
  ASSERT_FALSE(nonce.empty());
  EXPECT_EQ(nonce.find_first_not_of("0123456789"), std::string::npos) << nonce;
  EXPECT_NE(nonce, served_nonce(second));
  EXPECT_NE(first.policy.find("style-src 'self' 'nonce-" + nonce + "'"), std::string::npos) << first.policy;
  EXPECT_EQ(first.content_type, "text/html");
}

}  // namespace
}  // namespace kiv_zuverur_desktop
