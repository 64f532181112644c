#include "escapes.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "unicode.hpp"

namespace kiv_zuverur_qpu::redaction {

namespace {

// One escape undone: what it stands for and where its spelling ends.
struct Undone {
  std::size_t end;
  std::string bytes;
};

// Which escapes a reading undoes: a JSON string's own, or every kind.
enum class Family { Json, Every };

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number written in exactly `digits` hexadecimal digits at `at`.
std::optional<char32_t> hex_number(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = hex_value(text[at + i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

bool is_scalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }
bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::optional<Undone> character(char32_t c, std::size_t end) {
  if (!is_scalar(c)) return std::nullopt;
  Undone undone{end, {}};
  kiv_zuverur::unicode::append_utf8(undone.bytes, c);
  return undone;
}

Undone byte(unsigned char b, std::size_t end) { return Undone{end, std::string(1, static_cast<char>(b))}; }

// Four hexadecimal digits after `lead` and "u" at `at`, a high surrogate
// taking the low one that must follow it written the same way.
std::optional<Undone> four_digits(std::string_view text, std::size_t at, std::string_view lead) {
  const std::size_t digits = at + lead.size() + 1;
  const auto value = hex_number(text, digits, 4);
  if (!value) return std::nullopt;
  if (is_low_surrogate(*value)) return std::nullopt;
  if (!is_high_surrogate(*value)) return character(*value, digits + 4);
  const std::size_t next = digits + 4;
  if (text.substr(next, lead.size()) != lead || next + lead.size() >= text.size() ||
      (text[next + lead.size()] != 'u' && !(lead == "%" && text[next + lead.size()] == 'U'))) {
    return std::nullopt;
  }
  const auto low = hex_number(text, next + lead.size() + 1, 4);
  if (!low || !is_low_surrogate(*low)) return std::nullopt;
  return character(0x10000 + ((*value - 0xD800) << 10) + (*low - 0xDC00), next + lead.size() + 5);
}

// A backslash escape at `at`: JSON's own, and in programs' strings also
// \', \v, \xHH (the character U+00HH), \u{X…} and \UXXXXXXXX.
std::optional<Undone> backslash_at(std::string_view text, std::size_t at, Family family) {
  if (at + 1 >= text.size()) return std::nullopt;
  const bool every = family == Family::Every;
  switch (text[at + 1]) {
    case '"':
    case '\\':
    case '/': return byte(static_cast<unsigned char>(text[at + 1]), at + 2);
    case 'b': return byte(0x08, at + 2);
    case 'f': return byte(0x0C, at + 2);
    case 'n': return byte(0x0A, at + 2);
    case 'r': return byte(0x0D, at + 2);
    case 't': return byte(0x09, at + 2);
    case 'u':
      if (every && at + 2 < text.size() && text[at + 2] == '{') {
        const std::size_t found = text.substr(at + 3, 7).find('}');
        if (found == std::string_view::npos || found == 0) return std::nullopt;
        const std::size_t close = at + 3 + found;
        const auto value = hex_number(text, at + 3, close - at - 3);
        return value ? character(*value, close + 1) : std::nullopt;
      }
      return four_digits(text, at, "\\");
    default: break;
  }
  if (!every) return std::nullopt;
  switch (text[at + 1]) {
    case '\'': return byte('\'', at + 2);
    case 'v': return byte(0x0B, at + 2);
    case 'x':
      if (const auto value = hex_number(text, at + 2, 2)) return character(*value, at + 4);
      return std::nullopt;
    case 'U':
      if (const auto value = hex_number(text, at + 2, 8)) return character(*value, at + 10);
      return std::nullopt;
    default: return std::nullopt;
  }
}

// %HH (the byte, so that escaped bytes make their UTF-8 again) or the old
// %uHHHH of a character.
std::optional<Undone> percent_at(std::string_view text, std::size_t at) {
  if (at + 1 < text.size() && (text[at + 1] == 'u' || text[at + 1] == 'U')) return four_digits(text, at, "%");
  if (const auto value = hex_number(text, at + 1, 2)) return byte(static_cast<unsigned char>(*value), at + 3);
  return std::nullopt;
}

struct Named {
  std::string_view name;
  char32_t c;
};

// HTML's names of the ASCII punctuation, of the no-break space and of two
// control characters (HTML5's table), each ended by ";".
constexpr std::array<Named, 45> kNamed = {{
    {"amp", '&'},
    {"AMP", '&'},
    {"lt", '<'},
    {"LT", '<'},
    {"gt", '>'},
    {"GT", '>'},
    {"quot", '"'},
    {"QUOT", '"'},
    {"apos", '\''},
    {"nbsp", 0xA0},
    {"excl", '!'},
    {"num", '#'},
    {"dollar", '$'},
    {"percnt", '%'},
    {"lpar", '('},
    {"rpar", ')'},
    {"ast", '*'},
    {"midast", '*'},
    {"plus", '+'},
    {"comma", ','},
    {"period", '.'},
    {"sol", '/'},
    {"colon", ':'},
    {"semi", ';'},
    {"equals", '='},
    {"quest", '?'},
    {"commat", '@'},
    {"lsqb", '['},
    {"lbrack", '['},
    {"bsol", '\\'},
    {"rsqb", ']'},
    {"rbrack", ']'},
    {"Hat", '^'},
    {"lowbar", '_'},
    {"UnderBar", '_'},
    {"grave", '`'},
    {"DiacriticalGrave", '`'},
    {"lcub", '{'},
    {"lbrace", '{'},
    {"verbar", '|'},
    {"vert", '|'},
    {"VerticalLine", '|'},
    {"rcub", '}'},
    {"rbrace", '}'},
    {"NewLine", '\n'},
}};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// &#DDDD; or &#xHHHH; (the ";" may be left out, as HTML allows) or a named
// character of `kNamed`.
std::optional<Undone> entity_at(std::string_view text, std::size_t at) {
  if (at + 2 >= text.size()) return std::nullopt;
  if (text[at + 1] == '#') {
    const bool hex = text[at + 2] == 'x' || text[at + 2] == 'X';
    std::size_t digits = at + (hex ? 3 : 2);
    char32_t value = 0;
    std::size_t end = digits;
    while (end < text.size() && end - digits < 8 && (hex ? hex_value(text[end]) >= 0 : is_digit(text[end]))) {
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(hex ? hex_value(text[end]) : text[end] - '0');
      ++end;
    }
    if (end == digits) return std::nullopt;
    if (end < text.size() && text[end] == ';') ++end;
    return character(value, end);
  }
  // The longest name of the table is 16 letters.
  const std::size_t found = text.substr(at + 1, 17).find(';');
  if (found == std::string_view::npos) return std::nullopt;
  const std::size_t semicolon = at + 1 + found;
  const std::string_view name = text.substr(at + 1, semicolon - at - 1);
  for (const Named& named : kNamed) {
    if (named.name == name) return character(named.c, semicolon + 1);
  }
  return std::nullopt;
}

std::optional<Undone> escape_at(std::string_view text, std::size_t at, Family family) {
  switch (text[at]) {
    case '\\': return backslash_at(text, at, family);
    case '%': return family == Family::Every ? percent_at(text, at) : std::nullopt;
    case '&': return family == Family::Every ? entity_at(text, at) : std::nullopt;
    default: return std::nullopt;
  }
}

constexpr std::array<bool, 256> kLeads = [] {
  std::array<bool, 256> leads{};
  leads['\\'] = leads['%'] = leads['&'] = true;
  return leads;
}();

// Bytes [from, to) of the view, one level of escapes of `family` undone,
// added to `into`; whether any was.
bool undo(const View& view, std::size_t from, std::size_t to, Family family, ViewBuilder& into,
          bool* new_quotes = nullptr) {
  const std::string_view text = view.bytes().substr(0, to);
  bool any = false;
  std::size_t kept = from;
  for (std::size_t at = from; at < to; ++at) {
    if (!kLeads[static_cast<unsigned char>(text[at])]) continue;
    auto undone = escape_at(text, at, family);
    if (!undone) continue;
    into.copy(kept, at);
    into.put(at, undone->end, undone->bytes);
    if (new_quotes != nullptr && undone->bytes == "\"" && text.substr(at, 2) != "\\\"") *new_quotes = true;
    kept = undone->end;
    at = undone->end - 1;
    any = true;
  }
  into.copy(kept, to);
  return any;
}

}  // namespace

std::optional<Unescaped> unescaped(const View& view) {
  const std::string_view text = view.bytes();
  bool leads = false;
  for (const char c : text) {
    if (kLeads[static_cast<unsigned char>(c)]) {
      leads = true;
      break;
    }
  }
  if (!leads) return std::nullopt;
  ViewBuilder builder(view);
  bool new_quotes = false;
  if (!undo(view, 0, text.size(), Family::Every, builder, &new_quotes)) return std::nullopt;
  return Unescaped{builder.finish(), new_quotes};
}

void add_string_content(const View& view, std::size_t from, std::size_t to, ViewBuilder& into) {
  undo(view, from, to, Family::Json, into);
}

}  // namespace kiv_zuverur_qpu::redaction
