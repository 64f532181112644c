#include "escapes.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "encodings.hpp"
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

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// A style sheet's escape: a backslash, one to six hexadecimal digits and
// one blank that ends them (or six digits with none): "\76 \6b ".
std::optional<Undone> css_escape_at(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  char32_t value = 0;
  while (end < text.size() && end - at <= 6 && hex_value(text[end]) >= 0) {
    value = value * 16 + static_cast<char32_t>(hex_value(text[end++]));
  }
  const std::size_t digits = end - at - 1;
  if (digits == 0) return std::nullopt;
  if (end < text.size() && (text[end] == ' ' || text[end] == '\t' || text[end] == '\n')) {
    ++end;
  } else if (digits < 6) {
    return std::nullopt;
  }
  return character(value, end);
}

// Whether the backslash at `at` begins three octal digits of a byte and
// ends an octal escape of three digits: the two are read alike.
bool after_octal_escape(std::string_view text, std::size_t at) {
  const auto three_octal = [&](std::size_t from) {
    return from + 3 <= text.size() && is_octal(text[from]) && text[from] <= '3' && is_octal(text[from + 1]) &&
           is_octal(text[from + 2]);
  };
  return at >= 4 && text[at - 4] == '\\' && three_octal(at - 3) && three_octal(at + 1);
}

// A backslash escape at `at`: JSON's own, and in programs' strings also
// \', \v, \xHH (the character U+00HH), \u{X…} and \UXXXXXXXX.
std::optional<Undone> backslash_at(std::string_view text, std::size_t at, Family family) {
  if (at + 1 >= text.size()) return std::nullopt;
  const bool every = family == Family::Every;
  // "\fc " is a style sheet's "ü", not a form feed before "c "; but three
  // octal digits after an octal escape are one more of them ("\130\041 ").
  if (every && hex_value(text[at + 1]) >= 0 && at + 2 < text.size() && hex_value(text[at + 2]) >= 0 &&
      !after_octal_escape(text, at)) {
    if (const auto css = css_escape_at(text, at)) return css;
  }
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
  if (!after_octal_escape(text, at)) {
    if (const auto css = css_escape_at(text, at)) return css;
  }
  if (is_octal(text[at + 1])) {
    // \ooo, C's and a shell's octal escape of a byte.
    std::size_t end = at + 1;
    char32_t value = 0;
    while (end < text.size() && end - at <= 3 && is_octal(text[end])) value = value * 8 + (text[end++] - '0');
    return value <= 0xFF ? character(value, end) : std::nullopt;
  }
  switch (text[at + 1]) {
    case '\'': return byte('\'', at + 2);
    case 'v': return byte(0x0B, at + 2);
    // A line continued on the next: the backslash and the break stand for
    // nothing.
    case '\n': return Undone{at + 2, {}};
    case '\r':
      if (at + 2 < text.size() && text[at + 2] == '\n') return Undone{at + 3, {}};
      return Undone{at + 2, {}};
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

// The longest encoded word of a mail header read (RFC 2047 allows 75
// characters; a hostile one may write more).
constexpr std::size_t kMostEncodedWord = 4096;

// A mail header's encoded word, "=?charset?B?base64?=" or
// "=?charset?Q?quoted-printable?=" (with "_" for a blank), as the bytes it
// stands for. The blanks and line folds between it and an encoded word right
// after it stand for nothing: a reader joins the two.
std::optional<Undone> encoded_word_at(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at, kMostEncodedWord);
  const std::size_t charset_end = rest.find('?', 2);
  if (charset_end == std::string_view::npos || charset_end == 2 || charset_end + 2 >= rest.size() ||
      rest[charset_end + 2] != '?') {
    return std::nullopt;
  }
  const char form = rest[charset_end + 1];
  if (form != 'B' && form != 'b' && form != 'Q' && form != 'q') return std::nullopt;
  const std::size_t body = charset_end + 3;
  const std::size_t close = rest.find("?=", body);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view encoded = rest.substr(body, close - body);
  Undone undone{at + close + 2, {}};
  if (form == 'B' || form == 'b') {
    decode(Encoding::Base64, encoded, 0, undone.bytes);
  } else {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      const auto value = encoded[i] == '=' ? hex_number(encoded, i + 1, 2) : std::nullopt;
      undone.bytes += value ? static_cast<char>(*value) : encoded[i] == '_' ? ' ' : encoded[i];
      if (value) i += 2;
    }
  }
  std::size_t next = undone.end;
  while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' || text[next] == '\n')) {
    ++next;
  }
  if (next > undone.end && text.substr(next, 2) == "=?") undone.end = next;
  return undone;
}

// Quoted-printable, as mail and its headers write text: =HH for a byte, and
// "=" at a line's end for a soft break, which stands for nothing; and a
// header's encoded words.
std::optional<Undone> quoted_printable_at(std::string_view text, std::size_t at) {
  if (at + 1 < text.size() && text[at + 1] == '?') return encoded_word_at(text, at);
  if (const auto value = hex_number(text, at + 1, 2)) return byte(static_cast<unsigned char>(*value), at + 3);
  if (at + 1 < text.size() && text[at + 1] == '\n') return Undone{at + 2, {}};
  if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n') return Undone{at + 3, {}};
  return std::nullopt;
}

// Punycode's digits (RFC 3492): a to z and then 0 to 9, either case.
int punycode_digit(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= '0' && c <= '9') return c - '0' + 26;
  return -1;
}

bool is_label_byte(char c) { return punycode_digit(c) >= 0 || c == '-'; }

// A label of an international domain name, "xn--" and its Punycode (RFC
// 3492), as the characters it stands for.
std::optional<Undone> punycode_at(std::string_view text, std::size_t at) {
  constexpr std::uint32_t kBase = 36;
  constexpr std::uint32_t kTmin = 1;
  constexpr std::uint32_t kTmax = 26;
  if (at > 0 && is_label_byte(text[at - 1])) return std::nullopt;
  if (text.size() < at + 5 || (text[at + 1] != 'n' && text[at + 1] != 'N') || text.substr(at + 2, 2) != "--") {
    return std::nullopt;
  }
  const std::size_t from = at + 4;
  std::size_t end = from;
  // A label is at most 63 bytes, "xn--" among them: so is the work of one.
  while (end < text.size() && end - at < 63 && is_label_byte(text[end])) ++end;
  const std::string_view label = text.substr(from, end - from);
  const std::size_t delimiter = label.rfind('-');
  std::u32string out;
  for (std::size_t i = 0; delimiter != std::string_view::npos && i < delimiter; ++i) out += label[i];
  const auto adapt = [](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / 700 : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTmin) * kTmax) / 2) {
      delta /= kBase - kTmin;
      k += kBase;
    }
    return k + (kBase - kTmin + 1) * delta / (delta + 38);
  };
  std::uint32_t n = 128;
  std::uint32_t i = 0;
  std::uint32_t bias = 72;
  std::size_t in = delimiter == std::string_view::npos ? 0 : delimiter + 1;
  if (in >= label.size()) return std::nullopt;
  while (in < label.size()) {
    const std::uint32_t old = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= label.size()) return std::nullopt;
      const int digit = punycode_digit(label[in++]);
      if (digit < 0 || static_cast<std::uint64_t>(digit) * w > 0x10FFFFu * 64u) return std::nullopt;
      i += static_cast<std::uint32_t>(digit) * w;
      const std::uint32_t t = k <= bias ? kTmin : k >= bias + kTmax ? kTmax : k - bias;
      if (static_cast<std::uint32_t>(digit) < t) break;
      w *= kBase - t;
      if (w > 0x10FFFFu * 64u) return std::nullopt;
    }
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old, points, old == 0);
    n += i / points;
    i %= points;
    if (!is_scalar(n)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  Undone undone{end, {}};
  for (const char32_t c : out) kiv_zuverur::unicode::append_utf8(undone.bytes, c);
  return undone;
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
    case '=': return family == Family::Every ? quoted_printable_at(text, at) : std::nullopt;
    case 'x':
    case 'X': return family == Family::Every ? punycode_at(text, at) : std::nullopt;
    default: return std::nullopt;
  }
}

constexpr std::array<bool, 256> kLeads = [] {
  std::array<bool, 256> leads{};
  leads['\\'] = leads['%'] = leads['&'] = leads['='] = leads['x'] = leads['X'] = true;
  return leads;
}();

// Whether an escape may begin at `at`: a lead, and for "x" the "n--" of a
// label after it, so that a text of words is passed over at once.
bool may_begin(std::string_view text, std::size_t at) {
  const char c = text[at];
  if (!kLeads[static_cast<unsigned char>(c)]) return false;
  if (c != 'x' && c != 'X') return true;
  return at + 3 < text.size() && (text[at + 1] == 'n' || text[at + 1] == 'N') && text[at + 2] == '-' &&
         text[at + 3] == '-';
}

// Bytes [from, to) of the view, one level of escapes of `family` undone,
// added to `into`; whether any was.
bool undo(const View& view, std::size_t from, std::size_t to, Family family, ViewBuilder& into,
          bool* new_quotes = nullptr) {
  const std::string_view text = view.bytes().substr(0, to);
  bool any = false;
  std::size_t kept = from;
  for (std::size_t at = from; at < to; ++at) {
    if (!may_begin(text, at)) continue;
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
  for (std::size_t at = 0; at < text.size() && !leads; ++at) leads = may_begin(text, at);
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
