#include "dumps.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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
// `xxd -g 16`: the widest group of hexadecimal.
constexpr std::size_t kMostHexWidth = 32;
// Each cell of `od -c` is four characters wide, the byte at its right.
constexpr std::size_t kCellWidth = 4;
// A column of characters alone, between bars: 32 bytes a line at most.
constexpr std::size_t kMostColumnBytes = 32;

bool is_dump_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_dump_blank(char c) { return c == ' ' || c == '\t'; }
bool is_dump_octal(char c) { return c >= '0' && c <= '7'; }

// How a line's groups spell its bytes: hexadecimal (`xxd -g N`, `od -x`),
// octal of one byte, two, four or eight (`od -b`, `od`, `od -t o4`), binary
// digits of a byte (`xxd -b`), or characters with escapes (`od -c`).
enum Reading : unsigned { kHex, kOctal, kBits, kCells, kReadings };

// The widths of octal groups, and the largest first digit of each: a byte
// is at most 377, a word of two bytes 177777.
struct OctalWidth {
  std::size_t digits;
  char most_first;
  std::size_t hex_digits;
};
constexpr std::array<OctalWidth, 4> kOctalWidths = {{{3, '3', 2}, {6, '1', 4}, {11, '3', 8}, {22, '1', 16}}};

// One line of a dump: [from, to) of the line, and where its groups stand.
struct DumpLine {
  std::size_t from;
  std::size_t to;
  std::size_t width = 0;              // characters a group
  std::size_t last_width = 0;         // of the last group, when it is shorter
  std::vector<std::size_t> groups{};  // where each group begins
  unsigned readings = 0;              // the bits of the `Reading`s its groups allow
  bool offset = true;                 // whether an offset begins it
  std::size_t origin = 0;             // where its offset ends
  std::size_t column_from = 0;        // the column of characters after the
  std::size_t column_to = 0;          // groups, without its bars; may be empty
  bool column_shown = false;          // whether its bytes, read, show in it
  bool paired = false;                // whether a line of characters under it goes with it
};

bool reads(const DumpLine& line, Reading reading) { return (line.readings >> reading & 1) != 0; }

// The byte a cell of `od -c` shows: a character at its right, a blank for a
// blank, an escape of C's, or three octal digits.
std::optional<unsigned char> cell_byte(std::string_view cell) {
  const auto c = static_cast<unsigned char>(cell[3]);
  if (cell.substr(0, 3) == "   ") {
    if (c == ' ' || (c > ' ' && c < 0x7F)) return c;
    return std::nullopt;
  }
  if (cell.substr(0, 2) == "  " && cell[2] == '\\') {
    constexpr std::string_view kEscaped = "0abfnrtv";
    constexpr std::string_view kBytes("\0\a\b\f\n\r\t\v", 8);
    const std::size_t at = kEscaped.find(static_cast<char>(c));
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<unsigned char>(kBytes[at]);
  }
  if (cell[0] == ' ' && is_dump_octal(cell[1]) && is_dump_octal(cell[2]) && is_dump_octal(cell[3]) && cell[1] <= '3') {
    return static_cast<unsigned char>((cell[1] - '0') * 64 + (cell[2] - '0') * 8 + (cell[3] - '0'));
  }
  return std::nullopt;
}

// The cells of `od -c` from `at` to `to`, every one of them; false when the
// line holds something else.
bool read_cells(std::string_view text, std::size_t at, std::size_t to, DumpLine& line) {
  if (to - at < 2 * kCellWidth || (to - at) % kCellWidth != 0) return false;
  line.groups.clear();
  bool shown = false;
  for (; at < to; at += kCellWidth) {
    if (!cell_byte(text.substr(at, kCellWidth))) return false;
    shown = shown || text[at + kCellWidth - 1] != ' ';
    line.groups.push_back(at);
  }
  // A line of blanks alone is no dump.
  if (!shown) return false;
  line.width = kCellWidth;
  line.readings = 1u << kCells;
  return true;
}

// The readings a group of `width` characters allows, its digits as they are.
unsigned group_readings(std::string_view group) {
  unsigned readings = 0;
  const std::size_t width = group.size();
  if (width % 2 == 0 && width <= kMostHexWidth) readings |= 1u << kHex;
  // Most groups are of two digits, which read only as hexadecimal.
  if (width != 8 &&
      std::none_of(kOctalWidths.begin(), kOctalWidths.end(), [&](const OctalWidth& w) { return w.digits == width; })) {
    return readings;
  }
  bool octal = true;
  bool bits = true;
  for (const char c : group) {
    octal = octal && is_dump_octal(c);
    bits = bits && (c == '0' || c == '1');
  }
  if (octal) {
    for (const OctalWidth& w : kOctalWidths) {
      if (width == w.digits && group[0] <= w.most_first) readings |= 1u << kOctal;
    }
  }
  if (bits && width == 8) readings |= 1u << kBits;
  return readings;
}

// The groups from `at` (blanks first) to `to`, of one width, and the column
// of characters after them; false when there are fewer than two.
bool read_groups(std::string_view text, std::size_t at, std::size_t to, DumpLine& line) {
  line.groups.clear();
  line.groups.reserve(32);
  line.readings = (1u << kHex) | (1u << kOctal) | (1u << kBits);
  std::size_t first_blanks = 0;
  while (at < to) {
    std::size_t blanks = 0;
    while (at < to && is_dump_blank(text[at])) {
      ++at;
      ++blanks;
    }
    if (blanks == 0 || at >= to) break;
    std::size_t end = at;
    while (end < to && is_dump_hex(text[end])) ++end;
    const std::size_t width = end - at;
    // A group ends at a blank or the line's end; the column of characters
    // begins with something else, after more blanks, or is of another width.
    // Groups set wider apart than that stand as far apart as the first
    // stands from the offset (`od -xc`, which sets each group over the
    // characters of its bytes).
    if (line.groups.empty()) first_blanks = blanks;
    const bool apart = blanks <= kMostBlanksBetween || blanks == first_blanks;
    const bool group = apart && width > 0 && (end == to || is_dump_blank(text[end]));
    // The last group of `xxd -g 3` is shorter when a line's bytes are no
    // multiple of a group's: it ends the groups.
    const bool last = group && line.width > 0 && width < line.width && width % 2 == 0 && reads(line, kHex);
    const unsigned readings = group && (line.width == 0 || width == line.width)
                                  ? line.readings & group_readings(text.substr(at, width))
                              : last ? 1u << kHex
                                     : 0;
    if (readings == 0) {
      if (line.groups.size() >= 2) {
        line.column_from = at;
        line.column_to = to;
      }
      break;
    }
    line.readings = readings;
    line.groups.push_back(at);
    at = end;
    if (last) {
      line.last_width = width;
      while (at < to && is_dump_blank(text[at])) ++at;
      if (at < to) {
        line.column_from = at;
        line.column_to = to;
      }
      break;
    }
    line.width = width;
  }
  // A line of one group is a number after a number, no dump.
  if (line.groups.size() < 2) return false;
  // The column of characters loses its bars: "|ab.c|" (`hexdump -C`),
  // ">ab.c<" (`od -t x1z`).
  if (line.column_to - line.column_from >= 2) {
    const char first = text[line.column_from];
    const char last = text[line.column_to - 1];
    if ((first == '|' && last == '|') || (first == '>' && last == '<')) {
      ++line.column_from;
      --line.column_to;
    }
  }
  return true;
}

// The line from its offset at `from` to `to` read as a line of a dump; none
// when it is not one.
std::optional<DumpLine> dump_line(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t at = from;
  while (at < to && is_dump_hex(text[at])) ++at;
  if (at - from < kLeastOffsetDigits) return std::nullopt;
  DumpLine line{from, to};
  line.origin = at;
  // `od -c` writes its cells right after the offset.
  if (read_cells(text, at, to, line)) return line;
  if (at < to && text[at] == ':') ++at;
  if (at >= to || !is_dump_blank(text[at])) return std::nullopt;
  if (read_groups(text, at, to, line)) return line;
  return std::nullopt;
}

// A line of a dump written without offsets (`od -A n`), from its first
// blank; or the column of characters alone ("|POST /v1/jobs HT|").
std::optional<DumpLine> bare_line(std::string_view text, std::size_t from, std::size_t to) {
  DumpLine line{from, to};
  line.offset = false;
  if (from >= to) return std::nullopt;
  if (is_dump_blank(text[from]) && (read_cells(text, from, to, line) || read_groups(text, from, to, line))) {
    return line;
  }
  const std::size_t size = to - from;
  if (size >= 3 && size <= kMostColumnBytes + 2 && text[from] == '|' && text[to - 1] == '|') {
    line.readings = 0;
    line.column_from = from + 1;
    line.column_to = to - 1;
    return line;
  }
  return std::nullopt;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void add_byte(unsigned char byte, std::string& digits) {
  digits.push_back(kHexDigits[byte >> 4]);
  digits.push_back(kHexDigits[byte & 15]);
}

// The digits of a group in hexadecimal, each word's bytes in the other order
// when asked.
void add_group(std::string_view group, Reading reading, bool swapped, std::string& digits) {
  std::string converted;
  if (reading == kCells) {
    add_byte(*cell_byte(group), digits);
    return;
  }
  if (reading == kBits) {
    unsigned byte = 0;
    for (const char c : group) byte = byte * 2 + static_cast<unsigned>(c - '0');
    add_byte(static_cast<unsigned char>(byte), digits);
    return;
  }
  if (reading == kOctal) {
    std::uint64_t value = 0;
    for (const char c : group) value = value * 8 + static_cast<std::uint64_t>(c - '0');
    std::size_t hex_digits = 0;
    for (const OctalWidth& w : kOctalWidths) {
      if (w.digits == group.size()) hex_digits = w.hex_digits;
    }
    converted.resize(hex_digits);
    for (std::size_t i = hex_digits; i > 0; --i, value >>= 4) converted[i - 1] = kHexDigits[value & 15];
    group = converted;
  }
  if (!swapped) {
    digits.append(group);
    return;
  }
  for (std::size_t byte = group.size(); byte >= 2; byte -= 2) digits.append(group.substr(byte - 2, 2));
}

// Whether a group of the reading is a word of more than one byte.
bool is_word(const DumpLine& line, Reading reading) {
  return (reading == kHex && line.width > 2) || (reading == kOctal && line.width > 3);
}

// The digits a line's groups spell in the reading, its words turned when
// asked.
void line_digits(std::string_view text, const DumpLine& line, Reading reading, bool swapped, std::string& digits) {
  digits.clear();
  for (std::size_t g = 0; g < line.groups.size(); ++g) {
    const bool shorter = g + 1 == line.groups.size() && line.last_width > 0;
    const std::string_view group = text.substr(line.groups[g], shorter ? line.last_width : line.width);
    add_group(group, reading, swapped && is_word(line, reading), digits);
  }
}

unsigned digit_value(char c) {
  if (c <= '9') return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Whether a column of characters shows the bytes `digits` spell, a dot for
// each byte past printable ASCII: then it shows nothing they do not.
bool column_shows(std::string_view column, std::string_view digits) {
  if (digits.size() != 2 * column.size()) return false;
  for (std::size_t i = 0; i < column.size(); ++i) {
    const unsigned byte = digit_value(digits[2 * i]) * 16 + digit_value(digits[2 * i + 1]);
    const char shown = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    if (column[i] != shown) return false;
  }
  return true;
}

// Whether a line is one of characters (`od -c`): a cell of it shows a
// character or an escape, not only three octal digits (a line of `od -b`
// reads as cells too).
bool shows_characters(std::string_view text, const DumpLine& line) {
  return reads(line, kCells) &&
         std::any_of(line.groups.begin(), line.groups.end(), [&](std::size_t at) { return text[at + 1] == ' '; });
}

// Whether the line, one of cells without an offset, spells the bytes of the
// line of groups above it, as `od -bc`, `od -xc` and `od -t x1 -c` write
// each line twice, with an offset or none: in any reading of the groups and
// with their words turned or not. The last word of a dump is filled with
// zero bytes that its characters do not show. A line of characters under
// one of characters is a line of its own (`od -c -v` of a line repeated).
bool spells_line_above(std::string_view text, const DumpLine& line, const DumpLine& above, std::string& digits,
                       std::string& above_digits) {
  if (line.offset || !reads(line, kCells) || above.paired || shows_characters(text, above)) return false;
  line_digits(text, line, kCells, false, digits);
  // Seven zero bytes at most fill the last word, of eight (`od -t x8`).
  constexpr std::size_t kMostFillingDigits = 14;
  for (unsigned r = 0; r < kReadings; ++r) {
    const auto reading = static_cast<Reading>(r);
    if (!reads(above, reading)) continue;
    for (const bool swapped : {false, true}) {
      if (swapped && !is_word(above, reading)) continue;
      line_digits(text, above, reading, swapped, above_digits);
      if (above_digits.size() < digits.size() || above_digits.size() - digits.size() > kMostFillingDigits) continue;
      if (above_digits.compare(0, digits.size(), digits) == 0 &&
          above_digits.find_first_not_of('0', digits.size()) == std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::vector<View> dump_digits(const View& view) {
  const std::string_view text = view.bytes();
  std::vector<DumpLine> lines;
  std::string digits;
  std::string above_digits;
  // Where the line after the last dump line begins.
  std::size_t after_last = std::string_view::npos;
  // Where the last dump line's text line begins.
  std::size_t last_from = 0;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = text.find('\n', from);
    if (to == std::string_view::npos) to = text.size();
    std::size_t end = to;
    if (end > from && text[end - 1] == '\r') --end;
    std::optional<DumpLine> found;
    if (end - from <= kMostLineBytes) {
      // The offset begins the line or a word of it ("dump: 00000000  76 6b"):
      // most words are no four digits and a blank, and are passed at once.
      for (std::size_t at = from; at + kLeastOffsetDigits < end && !found; ++at) {
        if (!is_dump_hex(text[at]) || (at > from && !is_dump_blank(text[at - 1]))) continue;
        found = dump_line(text, at, end);
      }
      if (!found) found = bare_line(text, from, end);
    }
    // A line of characters that spells the bytes of the line of groups
    // above it is that line's companion, with offsets or without: it goes
    // with that line, and adds nothing. So does a line without an offset
    // under one with it (`od -bc`, its cells under the groups).
    const bool next = !lines.empty() && after_last == from;
    bool companion = next && found && spells_line_above(text, *found, lines.back(), digits, above_digits);
    if (next && found && !companion && !lines.back().paired && lines.back().offset && lines.back().from > last_from) {
      // Words set as far from the line's start as from each other read as
      // an offset and words too (`od -A n -xc`: "    6161    6161"): the
      // line of characters under them tells which they are.
      std::optional<DumpLine> bare = bare_line(text, last_from, lines.back().to);
      if (bare && spells_line_above(text, *found, *bare, digits, above_digits)) {
        lines.back() = std::move(*bare);
        companion = true;
      }
    }
    if (companion) {
      lines.back().to = end;
      lines.back().paired = true;
      after_last = to + 1;
      found.reset();
    } else if (next && lines.back().offset && (!found || !found->offset)) {
      DumpLine cells{from, end};
      const std::size_t origin = from + (lines.back().origin - lines.back().from);
      if ((found && found->readings != 0) || (origin < end && read_cells(text, origin, end, cells))) {
        lines.back().to = end;
        lines.back().paired = true;
        after_last = to + 1;
        found.reset();
      }
    }
    if (found) {
      lines.push_back(std::move(*found));
      after_last = to + 1;
      last_from = from;
    }
    from = to + 1;
  }
  std::vector<View> layers;
  if (lines.empty()) return layers;
  for (unsigned r = 0; r < kReadings; ++r) {
    const auto reading = static_cast<Reading>(r);
    for (const bool swapped : {false, true}) {
      bool any = false;
      for (const DumpLine& line : lines) any = any || (reads(line, reading) && (!swapped || is_word(line, reading)));
      if (!any) continue;
      ViewBuilder builder(view);
      for (DumpLine& line : lines) {
        if (!reads(line, reading)) continue;
        line_digits(text, line, reading, swapped, digits);
        builder.put(line.from, line.to, digits);
        if (!line.column_shown && line.column_to > line.column_from) {
          line.column_shown = column_shows(text.substr(line.column_from, line.column_to - line.column_from), digits);
        }
      }
      layers.push_back(builder.finish());
    }
  }
  // The column of characters, line after line: a credential shown there
  // over two lines stands in it whole. Each character stands for its line.
  // Where every line's column shows the bytes of its groups (as a dump
  // writes it), the bytes were read already.
  bool new_characters = false;
  for (const DumpLine& line : lines)
    new_characters = new_characters || (line.column_to > line.column_from && !line.column_shown);
  if (new_characters) {
    ViewBuilder builder(view);
    for (const DumpLine& line : lines) {
      if (line.column_to > line.column_from) {
        builder.put(line.from, line.to, text.substr(line.column_from, line.column_to - line.column_from));
      }
    }
    layers.push_back(builder.finish());
  }
  return layers;
}

}  // namespace kiv_zuverur_qpu::redaction
