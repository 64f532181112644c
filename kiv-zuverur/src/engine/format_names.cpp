/*
 * Turns a format name as typed into a `Format` and back. `parse_format` narrows a byte range from
 * both ends with `space_at`, lower-cases what is left and compares it with the known names.
 */
#include "engine/format_names.hpp"

#include <cstddef>
#include <string>

namespace kiv_zuverur::engine::formats {

namespace {

// The length of a white-space character (Unicode's White_Space property)
// starting at `i`, or 0 when none starts there.
std::size_t space_at(std::string_view s, std::size_t i) {
  // `i` must lie inside `s`, because byte 0 is read before any length test; the later bytes are
  // read only once `left` allows them.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t left = s.size() - i;
  const unsigned char c = b(0);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (left >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (left >= 3 && c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
  if (left >= 3 && c == 0xE2 && b(1) == 0x80 &&
      (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))  // U+2000..200A, 2028, 2029, 202F
    return 3;
  if (left >= 3 && c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (left >= 3 && c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

}  // namespace

std::optional<Format> parse_format(std::string_view name) {
  std::size_t begin = 0;
  std::size_t end = name.size();
  while (begin < end) {
    const std::size_t len = space_at(name, begin);
    if (len == 0) break;
    begin += len;
  }
  for (bool trimmed = true; trimmed && end > begin;) {
    trimmed = false;
    // UTF-8 is awkward to read backwards, so each length is tried until a space of exactly that
    // length ends at `end`. For "qir" followed by C2 A0, length 1 sees A0 alone and fails, then
    // length 2 matches and both bytes go. The bound by `end - begin` keeps the probe inside the
    // untrimmed part.
    for (std::size_t len = 1; len <= 3 && len <= end - begin; ++len) {
      if (space_at(name, end - len) == len) {
        end -= len;
        trimmed = true;
        break;
      }
    }
  }
  std::string lowered(name.substr(begin, end - begin));
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view q : {"qasm", "qasm2", "qasm3", "openqasm", "openqasm2", "openqasm3"}) {
    if (lowered == q) return Format::Qasm;
  }
  if (lowered == "qir" || lowered == "ll") return Format::Qir;
  if (lowered == "jeff") return Format::Jeff;
  return std::nullopt;
}

std::string_view format_name(Format format) {
  switch (format) {
    case Format::Qasm: return "qasm";
    case Format::Qir: return "qir";
    case Format::Jeff: return "jeff";
  }
  // Reached only by a value outside the enumerators.
  return "qasm";
}

}  // namespace kiv_zuverur::engine::formats
