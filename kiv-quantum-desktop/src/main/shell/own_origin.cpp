/*
 * Tells the shell's own addresses from others by prefix and following character, and decodes
 * percent escapes in their paths.
 */
#include "main/shell/own_origin.hpp"

namespace kiv_zuverur_desktop::own_origin {

bool is_own_address(std::string_view address) {
  if (!address.starts_with(kOrigin)) return false;
  const std::string_view rest = address.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Decodes in a single pass: "%2F" gives 2 * 16 + 15 = 47, a slash, while "%252F" gives "%2F" and
// is not decoded again. A cut-off "%2" at the end stays as written.
std::string decoded_path(std::string_view path) {
  std::string plain;
  plain.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size() && hex_value(path[i + 1]) >= 0 && hex_value(path[i + 2]) >= 0) {
      plain.push_back(static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2])));
      i += 2;
    } else {
      plain.push_back(path[i]);
    }
  }
  return plain;
}

}  // namespace kiv_zuverur_desktop::own_origin
