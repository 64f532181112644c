#include "dumps.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kiv_zuverur_qpu::redaction {

namespace {

// An offset has at least this many digits, as every dump writes it.
constexpr std::size_t kLeastOffsetDigits = 4;
// A dump's lines are short: 16 bytes, 32 at most, with their offset and
// characters; a longer line is passed over unread.
constexpr std::size_t kMostLineBytes = 256;
// Groups are set apart by at most this many blanks: one between groups,
// two at the middle of a line of `hexdump -C`.
constexpr std::size_t kMostBlanksBetween = 3;

bool is_dump_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_dump_blank(char c) { return c == ' ' || c == '\t'; }

// One line of a dump: [from, to) of the line, and where its groups stand.
struct DumpLine {
  std::size_t from;
  std::size_t to;
  std::size_t width;                // digits a group
  std::vector<std::size_t> groups;  // where each group begins
};

// The line from its offset at `from` to `to` read as a line of a dump; none
// when it is not one.
std::optional<DumpLine> dump_line(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t at = from;
  const std::size_t offset = at;
  while (at < to && is_dump_hex(text[at])) ++at;
  if (at - offset < kLeastOffsetDigits) return std::nullopt;
  if (at < to && text[at] == ':') ++at;
  if (at >= to || !is_dump_blank(text[at])) return std::nullopt;
  DumpLine line{from, to, 0, {}};
  while (at < to) {
    std::size_t blanks = 0;
    while (at < to && is_dump_blank(text[at])) {
      ++at;
      ++blanks;
    }
    if (blanks == 0 || blanks > kMostBlanksBetween || at >= to) break;
    std::size_t end = at;
    while (end < to && is_dump_hex(text[end])) ++end;
    const std::size_t width = end - at;
    // A group ends at a blank or the line's end; the column of characters
    // begins with something else or is of another width.
    if (end < to && !is_dump_blank(text[end])) break;
    if (line.width == 0) {
      if (width != 2 && width != 4 && width != 8 && width != 16) break;
      line.width = width;
    } else if (width != line.width) {
      break;
    }
    line.groups.push_back(at);
    at = end;
  }
  // A line of one group is a number after a number, no dump.
  if (line.groups.size() < 2) return std::nullopt;
  return line;
}

// The digits of a group, each word's bytes in the other order when asked.
void add_group(std::string_view group, bool swapped, std::string& digits) {
  if (!swapped) {
    digits.append(group);
    return;
  }
  for (std::size_t byte = group.size(); byte >= 2; byte -= 2) digits.append(group.substr(byte - 2, 2));
}

}  // namespace

std::vector<View> dump_digits(const View& view) {
  const std::string_view text = view.bytes();
  std::vector<DumpLine> lines;
  bool words = false;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    std::size_t end = to;
    if (end > from && text[end - 1] == '\r') --end;
    // The offset begins the line or a word of it ("dump: 00000000  76 6b"):
    // most words are no four digits and a blank, and are passed at once.
    for (std::size_t at = from; at + kLeastOffsetDigits < end && end - from <= kMostLineBytes; ++at) {
      if (!is_dump_hex(text[at]) || (at > from && !is_dump_blank(text[at - 1]))) continue;
      if (auto line = dump_line(text, at, end)) {
        words = words || line->width > 2;
        lines.push_back(std::move(*line));
        break;
      }
    }
    from = to + 1;
  }
  std::vector<View> layers;
  if (lines.empty()) return layers;
  for (const bool swapped : {false, true}) {
    if (swapped && !words) break;
    ViewBuilder builder(view);
    std::string digits;
    for (const DumpLine& line : lines) {
      digits.clear();
      for (const std::size_t group : line.groups) add_group(text.substr(group, line.width), swapped, digits);
      builder.put(line.from, line.to, digits);
    }
    layers.push_back(builder.finish());
  }
  return layers;
}

}  // namespace kiv_zuverur_qpu::redaction
