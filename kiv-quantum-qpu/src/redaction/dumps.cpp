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
// digits of a byte (`xxd -b`), characters with escapes or names (`od -c`,
// `od -a`), or decimal numbers in cells of one width (`od -t u1`,
// `hexdump -d`).
enum Reading : unsigned { kHex, kOctal, kBits, kCells, kDecimal, kReadings };

// The widths of octal groups, and the largest first digit of each: a byte
// is at most 377, a word of two bytes 177777.
struct OctalWidth {
  std::size_t digits;
  char most_first;
  std::size_t hex_digits;
};
constexpr std::array<OctalWidth, 4> kOctalWidths = {{{3, '3', 2}, {6, '1', 4}, {11, '3', 8}, {22, '1', 16}}};

// The cells of decimal dumps, each a number at its right and a blank at
// least before it: `od -t u1` (4 characters), `od -t d1` (5), `od -t u2`
// (6), `od -t d2` (7) and `hexdump -d` (8, its numbers always of five
// digits). A byte's number has three digits at most, a word's five, so
// that octal words (`hexdump -o`: "  047520") are not read so.
struct DecimalWidth {
  std::size_t chars;
  std::size_t bytes;
  long least;
  long most;
  std::size_t fewest_digits;
  std::size_t most_digits;
};
constexpr std::array<DecimalWidth, 5> kDecimalWidths = {{{4, 1, 0, 255, 1, 3},
                                                         {5, 1, -128, 127, 1, 3},
                                                         {6, 2, 0, 65535, 1, 5},
                                                         {7, 2, -32768, 32767, 1, 5},
                                                         {8, 2, 0, 65535, 5, 5}}};

// One line of a dump: [from, to) of the line, and where its groups stand.
struct DumpLine {
  std::size_t from;
  std::size_t to;
  std::size_t width = 0;              // characters a group
  std::size_t last_width = 0;         // of the last group, when it is shorter
  std::vector<std::size_t> groups{};  // where each group begins
  std::size_t number_width = 0;       // characters a decimal cell, when they read so
  std::vector<std::size_t> numbers{};  // where each decimal cell begins
  unsigned readings = 0;              // the bits of the `Reading`s its groups allow
  bool offset = true;                 // whether an offset begins it
  std::size_t origin = 0;             // where its offset ends
  std::size_t column_from = 0;        // the column of characters after the
  std::size_t column_to = 0;          // groups, without its bars; may be empty
  bool column_shown = false;          // whether its bytes, read, show in it
  bool seven_bit = false;             // whether its cells may show bytes without their high bit (`od -a`)
  bool paired = false;                // whether a line of characters under it goes with it
  bool follows = false;               // whether it comes right after the dump line before it
};

bool reads(const DumpLine& line, Reading reading) { return (line.readings >> reading & 1) != 0; }

// The names `od -a` gives the bytes below a blank, then the blank itself.
constexpr std::array<std::string_view, 33> kByteNames = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "bel", "bs", "ht",  "nl",  "vt", "ff", "cr", "so", "si", "dle",
    "dc1", "dc2", "dc3", "dc4", "nak", "syn", "etb", "can", "em", "sub", "esc", "fs", "gs", "rs", "us", "sp"};

// A cell of `od -c` or `od -a`: four characters, the byte at their right,
// or, in a UTF-8 locale, three blanks and a character of several bytes, the
// cells of whose later bytes show `**`.
// Eight bytes, so that it is passed in a register.
struct Cell {
  std::array<unsigned char, 4> bytes{};
  std::uint8_t width = kCellWidth;
  std::uint8_t count = 0;  // bytes it shows; none for `**`
  bool named = false;      // a name of `od -a`
  bool octal = false;      // three octal digits
};

// The byte a name of `od -a` stands for.
std::optional<unsigned char> named_byte(std::string_view name) {
  if (name == "del") return 0x7F;
  const auto* named = std::find(kByteNames.begin(), kByteNames.end(), name);
  if (named == kByteNames.end()) return std::nullopt;
  return static_cast<unsigned char>(named - kByteNames.begin());
}

// Every cell begins with a blank; its second and third characters tell its
// kind at once, as most lines read are cells or no cells at all.
std::optional<Cell> read_cell(std::string_view text, std::size_t at, std::size_t to) {
  if (to - at < kCellWidth || text[at] != ' ') return std::nullopt;
  const char second = text[at + 1];
  const char third = text[at + 2];
  const auto last = static_cast<unsigned char>(text[at + 3]);
  Cell read;
  read.count = 1;
  if (second >= '0' && second <= '3') {
    if (!is_dump_octal(third) || !is_dump_octal(static_cast<char>(last))) return std::nullopt;
    read.bytes[0] = static_cast<unsigned char>((second - '0') * 64 + (third - '0') * 8 + (last - '0'));
    read.octal = true;
    return read;
  }
  if (second != ' ' || (third != ' ' && third != '\\' && third != '*')) {
    // Every name begins with a small letter; a hexadecimal byte seldom does.
    const char first = second == ' ' ? third : second;
    if (first < 'a' || first > 'z') return std::nullopt;
    const std::optional<unsigned char> byte =
        named_byte(text.substr(at + (second == ' ' ? 2 : 1), second == ' ' ? 2 : 3));
    if (!byte) return std::nullopt;
    read.bytes[0] = *byte;
    read.named = true;
    return read;
  }
  if (third == '*') {
    if (last != '*') return std::nullopt;
    read.count = 0;
    return read;
  }
  if (third == '\\') {
    constexpr std::string_view kEscaped = "0abfnrtv";
    constexpr std::string_view kBytes("\0\a\b\f\n\r\t\v", 8);
    const std::size_t escaped = kEscaped.find(static_cast<char>(last));
    if (escaped == std::string_view::npos) return std::nullopt;
    read.bytes[0] = static_cast<unsigned char>(kBytes[escaped]);
    return read;
  }
  if (last >= ' ' && last < 0x7F) {
    read.bytes[0] = last;
    return read;
  }
  // A character of several bytes, whole.
  const std::size_t size = last >> 5 == 6 ? 2 : last >> 4 == 14 ? 3 : last >> 3 == 30 ? 4 : 0;
  if (size == 0 || to - at < 3 + size) return std::nullopt;
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + 3 + i]);
    if (i > 0 && byte >> 6 != 2) return std::nullopt;
    read.bytes[i] = byte;
  }
  read.count = static_cast<std::uint8_t>(size);
  read.width = static_cast<std::uint8_t>(3 + size);
  return read;
}

// The cells of `od -c` or `od -a` from `at` to `to`, every one of them;
// false when the line holds something else.
bool read_cells(std::string_view text, std::size_t at, std::size_t to, DumpLine& line) {
  if (to - at < 2 * kCellWidth) return false;
  line.groups.clear();
  bool shown = false;
  bool named = false;
  bool octal = false;
  while (at < to) {
    const std::optional<Cell> cell = read_cell(text, at, to);
    if (!cell) return false;
    shown = shown || text[at + kCellWidth - 1] != ' ';
    named = named || cell->named;
    octal = octal || cell->octal;
    line.groups.push_back(at);
    at += cell->width;
  }
  // A line of blanks alone is no dump.
  if (!shown || line.groups.size() < 2) return false;
  line.width = kCellWidth;
  line.readings = 1u << kCells;
  // `od -a` writes a byte's low seven bits alone; `od -c` writes a byte past
  // them in octal.
  line.seven_bit = named || !octal;
  return true;
}

// The number a cell of a decimal dump shows, blanks before it; none when it
// shows none in the width's range.
std::optional<long> decimal_cell(std::string_view cell, const DecimalWidth& width) {
  std::size_t at = 0;
  while (at < cell.size() && cell[at] == ' ') ++at;
  if (at == 0) return std::nullopt;
  const bool negative = at < cell.size() && cell[at] == '-';
  if (negative) ++at;
  const std::size_t digits = cell.size() - at;
  if (digits < width.fewest_digits || digits > width.most_digits) return std::nullopt;
  long value = 0;
  for (; at < cell.size(); ++at) {
    if (cell[at] < '0' || cell[at] > '9') return std::nullopt;
    value = value * 10 + (cell[at] - '0');
  }
  if (negative) value = -value;
  if (value < width.least || value > width.most) return std::nullopt;
  return value;
}

// The cells of a decimal dump from `at` to `to` (blanks after the last
// left out), all of one width, as a reading of the line besides the others
// its groups allow; false when the line holds something else.
bool read_decimal(std::string_view text, std::size_t at, std::size_t to, DumpLine& line) {
  while (to > at && is_dump_blank(text[to - 1])) --to;
  for (const DecimalWidth& width : kDecimalWidths) {
    if ((to - at) % width.chars != 0 || to - at < 2 * width.chars) continue;
    bool all = true;
    for (std::size_t cell = at; cell < to && all; cell += width.chars) {
      all = decimal_cell(text.substr(cell, width.chars), width).has_value();
    }
    if (!all) continue;
    line.numbers.clear();
    for (std::size_t cell = at; cell < to; cell += width.chars) line.numbers.push_back(cell);
    line.number_width = width.chars;
    line.readings |= 1u << kDecimal;
    return true;
  }
  return false;
}

// What a decimal cell of the width stands for.
const DecimalWidth& decimal_width(std::size_t chars) {
  return *std::find_if(kDecimalWidths.begin(), kDecimalWidths.end(),
                       [&](const DecimalWidth& w) { return w.chars == chars; });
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
  // `od -c` and decimal dumps write their cells right after the offset.
  if (read_cells(text, at, to, line)) {
    read_decimal(text, at, to, line);
    return line;
  }
  const std::size_t cells = at;
  if (at < to && text[at] == ':') ++at;
  if (at >= to || !is_dump_blank(text[at])) return std::nullopt;
  if (!read_groups(text, at, to, line)) line.readings = 0;
  if (read_decimal(text, cells, to, line) || line.readings != 0) return line;
  return std::nullopt;
}

// A line of a dump written without offsets (`od -A n`), from its first
// blank; or the column of characters alone ("|POST /v1/jobs HT|").
std::optional<DumpLine> bare_line(std::string_view text, std::size_t from, std::size_t to) {
  DumpLine line{from, to};
  line.offset = false;
  if (from >= to) return std::nullopt;
  if (is_dump_blank(text[from])) {
    if (read_cells(text, from, to, line)) {
      read_decimal(text, from, to, line);
      return line;
    }
    if (!read_groups(text, from, to, line)) line.readings = 0;
    if (read_decimal(text, from, to, line) || line.readings != 0) return line;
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

// Where a line begins behind the marks that mail and chat quote it with
// ("> ", ">> ", "> > ", "| "), the blank after the last of them left out;
// `from` when there are none.
std::size_t quote_end(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t at = from;
  while (at < to && (text[at] == '>' || text[at] == '|')) {
    ++at;
    if (at + 1 < to && text[at] == ' ' && (text[at + 1] == '>' || text[at + 1] == '|')) ++at;
  }
  if (at == from || at >= to || text[at] != ' ') return from;
  return at + 1;
}

// A line without an offset as it stands, or behind the marks that quote
// it: a quoted line of `od -A n` keeps the blank it begins with after them.
std::optional<DumpLine> quoted_bare_line(std::string_view text, std::size_t from, std::size_t to) {
  std::optional<DumpLine> line = bare_line(text, from, to);
  const std::size_t quoted = quote_end(text, from, to);
  if (line || quoted == from) return line;
  return bare_line(text, quoted, to);
}

// Whether a line without an offset, read as one with its first group for
// the offset (`od -A n -x`: " 4f50 5453 2f20"), is one without: its decimal
// cells stand aligned from the line's start, or its first group is of the
// others' width and set as far from the start as they are from each other.
// An offset before words stands at the line's start, or is of another width.
bool first_group_is_no_offset(std::string_view text, const DumpLine& bare, const DumpLine& offset) {
  if (reads(bare, kDecimal)) return true;
  if (bare.groups.size() != offset.groups.size() + 1 || bare.width != offset.width ||
      (bare.readings & offset.readings) == 0) {
    return false;
  }
  const std::size_t before = bare.groups[0] - bare.from;
  const std::size_t between = bare.groups[1] - bare.groups[0] - bare.width;
  return before == between && text.substr(bare.from, before).find_first_not_of(" \t") == std::string_view::npos;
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
  if (reading == kDecimal) {
    const DecimalWidth& width = decimal_width(group.size());
    const long value = *decimal_cell(group, width);
    const auto word = static_cast<unsigned long>(value < 0 ? value + (1L << (8 * width.bytes)) : value);
    if (width.bytes == 2) {
      add_byte(static_cast<unsigned char>(word >> 8), converted);
      add_byte(static_cast<unsigned char>(word & 0xFF), converted);
      group = converted;
    } else {
      add_byte(static_cast<unsigned char>(word), digits);
      return;
    }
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
  return (reading == kHex && line.width > 2) || (reading == kOctal && line.width > 3) ||
         (reading == kDecimal && decimal_width(line.number_width).bytes > 1);
}

// The mark a cell of `**` leaves among the digits its line's cells spell
// when they are set beside another line's: a byte that goes on a character
// of several bytes.
constexpr std::string_view kGoesOn = "**";

// The digits a line's cells spell: each character's bytes, or, set beside
// another line's, each cell's first byte and a mark for each `**`.
void cell_digits(std::string_view text, const DumpLine& line, bool beside, std::string& digits) {
  for (const std::size_t at : line.groups) {
    const Cell cell = *read_cell(text, at, text.size());
    if (beside && cell.count == 0) digits.append(kGoesOn);
    for (std::size_t i = 0; i < (beside ? std::min<std::size_t>(cell.count, 1) : cell.count); ++i) {
      add_byte(cell.bytes[i], digits);
    }
  }
}

// The digits a line's groups spell in the reading, its words turned when
// asked.
void line_digits(std::string_view text, const DumpLine& line, Reading reading, bool swapped, std::string& digits) {
  digits.clear();
  if (reading == kCells) {
    cell_digits(text, line, false, digits);
    return;
  }
  if (reading == kDecimal) {
    for (const std::size_t at : line.numbers) {
      add_group(text.substr(at, line.number_width), reading, swapped && is_word(line, reading), digits);
    }
    return;
  }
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

// Whether the digits of a line's cells, set beside another line's, show the
// same bytes: a `**` any byte that goes on a character, and, for `od -a`,
// a byte without its high bit.
bool shows_bytes(std::string_view cells, std::string_view bytes, bool seven_bit) {
  if (cells.size() != bytes.size()) return false;
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    const unsigned byte = digit_value(bytes[i]) * 16 + digit_value(bytes[i + 1]);
    if (cells.substr(i, 2) == kGoesOn) {
      if (byte >> 6 != 2) return false;
      continue;
    }
    const unsigned shown = digit_value(cells[i]) * 16 + digit_value(cells[i + 1]);
    if (shown != byte && !(seven_bit && shown == (byte & 0x7F))) return false;
  }
  return true;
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
  digits.clear();
  cell_digits(text, line, true, digits);
  // Seven zero bytes at most fill the last word, of eight (`od -t x8`).
  constexpr std::size_t kMostFillingDigits = 14;
  for (unsigned r = 0; r < kReadings; ++r) {
    const auto reading = static_cast<Reading>(r);
    if (!reads(above, reading)) continue;
    for (const bool swapped : {false, true}) {
      if (swapped && !is_word(above, reading)) continue;
      line_digits(text, above, reading, swapped, above_digits);
      if (above_digits.size() < digits.size() || above_digits.size() - digits.size() > kMostFillingDigits) continue;
      if (shows_bytes(digits, std::string_view(above_digits).substr(0, digits.size()), line.seven_bit) &&
          above_digits.find_first_not_of('0', digits.size()) == std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

// Numbers in cells are a dump only where lines of them run on, each right
// under the one before and of one width, or where they are all a line
// reads and a line of characters goes with it (`od -t u1 -c`): a line of
// `od -b` whose bytes read as numbers too, or a table of numbers, is none.
void keep_decimal_runs(std::vector<DumpLine>& lines) {
  const auto same_run = [&](std::size_t a, std::size_t b) {
    return lines[b].follows && reads(lines[a], kDecimal) && reads(lines[b], kDecimal) &&
           lines[a].number_width == lines[b].number_width;
  };
  std::vector<bool> kept(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    kept[i] = (i > 0 && same_run(i - 1, i)) || (i + 1 < lines.size() && same_run(i, i + 1)) ||
              (lines[i].paired && lines[i].readings == 1u << kDecimal);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!kept[i]) lines[i].readings &= ~(1u << kDecimal);
  }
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
      if (!found || found->from > from) {
        std::optional<DumpLine> bare = quoted_bare_line(text, from, end);
        if (bare && (!found || first_group_is_no_offset(text, *bare, *found))) found = std::move(bare);
      }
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
      std::optional<DumpLine> bare = quoted_bare_line(text, last_from, lines.back().to);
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
      found->follows = next;
      lines.push_back(std::move(*found));
      after_last = to + 1;
      last_from = from;
    }
    from = to + 1;
  }
  std::vector<View> layers;
  if (lines.empty()) return layers;
  keep_decimal_runs(lines);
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
