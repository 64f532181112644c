/*
 * Builds the page anew on each call by joining the two literals around the shared placeholder and
 * scanning the result once. Each placeholder found becomes a number in the body, and the same
 * number joins the policy's style sources. A body and its policy must therefore be sent together:
 * another call's policy names other nonces.
 */
#include "main/builtin_page.hpp"

#include <sodium.h>

#include <cstdint>

#include "main/shell_names.hpp"

namespace kiv_zuverur_desktop {

namespace {

// The page as written, its inline style marked with the shared placeholder,
// which every serving replaces.
constexpr std::string_view kBuiltinPageHead = R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Velmora</title>
<style nonce=")";
constexpr std::string_view kBuiltinPageRest = R"(">
body { font-family: sans-serif; margin: 3rem; color: #1c1917; background: #fafaf9; }
</style>
</head>
<body>
<h1>Velmora</h1>
<p>The interface is not part of this build yet; the commands already answer through the shell.</p>
</body>
</html>
)";

std::string fresh_nonce() {
  if (sodium_init() < 0) return "0";
  std::uint64_t number = 0;
  randombytes_buf(&number, sizeof number);
  return std::to_string(number);
}

}  // namespace

ServedPage serve_builtin_page() {
  ServedPage page;
  page.content_type = "text/html";
  std::string style_sources = "'self'";
  const std::string_view placeholder = shell_names::kStyleNoncePlaceholder;
  const std::string written =
      std::string(kBuiltinPageHead).append(placeholder).append(kBuiltinPageRest);
  std::string_view rest = written;
  // `rest` is a view into `written`, which has to outlive the loop. Each pass drops the text up to
  // the placeholder's end, so the search moves on and inserted numbers are not scanned.
  for (std::size_t at = rest.find(placeholder); at != std::string_view::npos; at = rest.find(placeholder)) {
    const std::string nonce = fresh_nonce();
    page.body.append(rest.substr(0, at)).append(nonce);
    style_sources += " 'nonce-" + nonce + "'";
    rest.remove_prefix(at + placeholder.size());
  }
  page.body.append(rest);
  page.policy = "default-src 'self'; script-src 'self'; style-src " + style_sources + "; img-src 'self' data:";
  return page;
}

}  // namespace kiv_zuverur_desktop
