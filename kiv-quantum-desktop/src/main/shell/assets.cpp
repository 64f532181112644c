#include "main/shell/assets.hpp"

#include <brotli/decode.h>
#include <sodium.h>

#include <cstdint>

#include "main/shell/asset_table.hpp"
#include "main/shell/own_origin.hpp"
#include "main/shell/shell_names.hpp"

namespace kiv_zuverur_desktop::assets {

namespace {

std::string fresh_nonce() {
  // sodium_init is safe to call again and from several threads; the shell
  // has already called it when the state was made.
  if (sodium_init() < 0) return "0";
  std::uint64_t number = 0;
  randombytes_buf(&number, sizeof number);
  return std::to_string(number);
}

std::string decompressed(const asset_table::Asset& asset) {
  std::string plain(asset.plain_size, '\0');
  std::size_t size = plain.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.compressed_size, asset.compressed, &size, reinterpret_cast<std::uint8_t*>(plain.data()));
  // The table is written by the build from the same bytes, so a mismatch is a
  // broken executable, never a page to show.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.plain_size) std::abort();
  return plain;
}

std::string with_sources(std::string_view directive, std::string_view added) {
  std::string widened(directive);
  const std::size_t name_end = directive.find(' ');
  const std::string_view sources = name_end == std::string_view::npos ? "" : directive.substr(name_end);
  if ((std::string(sources) + " ").find(" 'self' ") == std::string::npos) {
    widened.insert(name_end == std::string_view::npos ? widened.size() : name_end, " 'self'");
  }
  if (!added.empty()) widened.append(" ").append(added);
  return widened;
}

}  // namespace

std::string choose_key(std::string_view path) {
  std::string plain = own_origin::decoded_path(path);
  if (!plain.empty() && plain.back() == '/') plain.pop_back();
  if (!plain.empty() && plain.front() == '/') plain.erase(0, 1);
  for (const std::string& candidate : {plain, plain + ".html", plain + "/index.html"}) {
    const std::string key = "/" + candidate;
    if (asset_table::find(key)) return key;
  }
  return "/index.html";
}

std::string_view content_type_of(std::string_view key) {
  if (key.ends_with(".html")) return "text/html";
  if (key.ends_with(".css")) return "text/css";
  if (key.ends_with(".js")) return "text/javascript";
  return "application/octet-stream";
}

std::string widen_policy(std::string_view policy, std::string_view nonce_sources, std::string_view script_sources) {
  std::string widened;
  std::size_t start = 0;
  while (start <= policy.size()) {
    const std::size_t end = policy.find("; ", start);
    const std::string_view directive = policy.substr(start, end == std::string_view::npos ? end : end - start);
    if (!widened.empty()) widened += "; ";
    if (directive == "style-src" || directive.starts_with("style-src ")) {
      widened += with_sources(directive, nonce_sources);
    } else if (directive == "script-src" || directive.starts_with("script-src ")) {
      widened += with_sources(directive, script_sources);
    } else {
      widened += directive;
    }
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return widened;
}

Served serve(std::string_view path, std::string_view policy) {
  Served served;
  served.key = choose_key(path);
  const asset_table::Asset* asset = asset_table::find(served.key);
  // With the page in the table every path finds a file; a table without it
  // is a broken build.
  if (!asset) std::abort();
  served.content_type = content_type_of(served.key);
  std::string plain = decompressed(*asset);
  if (!served.key.ends_with(".html")) {
    served.body = std::move(plain);
    return served;
  }

  const std::string_view placeholder = shell_names::kStyleNoncePlaceholder;
  std::string nonce_sources;
  std::string_view rest = plain;
  for (std::size_t at = rest.find(placeholder); at != std::string_view::npos; at = rest.find(placeholder)) {
    const std::string nonce = fresh_nonce();
    served.body.append(rest.substr(0, at)).append(nonce);
    nonce_sources.append(nonce_sources.empty() ? "" : " ").append("'nonce-").append(nonce).append("'");
    rest.remove_prefix(at + placeholder.size());
  }
  served.body.append(rest);

  // The page holds no inline script (the build refuses one), so the scripts'
  // hashes are all that script-src gains.
  std::string script_sources;
  for (std::string_view hash : asset_table::script_hashes()) {
    script_sources.append(script_sources.empty() ? "" : " ").append(hash);
  }
  served.policy = widen_policy(policy, nonce_sources, script_sources);
  return served;
}

}  // namespace kiv_zuverur_desktop::assets
