// Serving the interface under the window's own scheme: a path selects one of
// the carried files (every path finds one, the page in the end), which is
// decompressed on each serving. A page is served with a fresh style nonce for
// every placeholder it holds and with the window's policy widened by those
// nonces and by the hashes of the two scripts.
#pragma once

#include <string>
#include <string_view>

namespace kiv_zuverur_desktop::assets {

struct Served {
  std::string key;           // the file chosen, "/index.html"
  std::string body;          // its plain bytes, nonces in place for a page
  std::string content_type;  // by the key's extension
  std::string policy;        // for a page only: the widened policy; else empty
};

// The key a path selects: the path percent-decoded, one trailing "/" and the
// leading "/" dropped, then the first of the path, the path with ".html",
// the path with "/index.html", and "index.html" that the table holds.
std::string choose_key(std::string_view path);

// The content type a key's extension names: a page, a style sheet, a script.
std::string_view content_type_of(std::string_view key);

// Serves `path` (the address's path) under `policy`, the window's policy.
Served serve(std::string_view path, std::string_view policy);

// `policy` with "'self'" and then `nonce_sources` added to "style-src", and
// "'self'" and then `script_sources` added to "script-src"; a directive the
// policy lacks stays absent.
std::string widen_policy(std::string_view policy, std::string_view nonce_sources, std::string_view script_sources);

}  // namespace kiv_zuverur_desktop::assets
