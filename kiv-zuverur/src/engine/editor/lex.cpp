#include "engine/editor/lex.hpp"
#include "unicode.hpp"

#include <unicode/uchar.h>

#include <cstdio>

namespace kiv_zuverur::engine::editor::lex {
namespace {

// A value no code point takes: a byte that does not start valid UTF-8.
constexpr char32_t kInvalid = 0xFFFFFFFF;

struct Char {
  char32_t cp;      // the code point, or kInvalid
  std::size_t len;  // its bytes (1 for an invalid byte)
};

// Decodes the character at offset i (i < text.size()); an invalid sequence
// yields its first byte alone.
Char decode(std::string_view text, std::size_t i) {
  const auto d = unicode::decode(text, i);
  if (!d) return {kInvalid, 1};
  return {d->c, d->length};
}

bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool alphabetic(char32_t c) {
  return c != kInvalid && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool numeric(char32_t c) {
  if (c == kInvalid) return false;
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool name_start(char32_t c) { return ascii_letter(c) || c == '_' || (c > 0x7F && alphabetic(c)); }

bool name_char(char32_t c) {
  return ascii_letter(c) || ascii_digit(c) || c == '_' || c == '$' ||
         (c > 0x7F && (alphabetic(c) || numeric(c)));
}

bool number_char(char32_t c) {
  return ascii_letter(c) || ascii_digit(c) || c == '.' || c == '_' ||
         (c > 0x7F && (alphabetic(c) || numeric(c)));
}

bool line_end(char c) { return c == '\n' || c == '\r'; }

// A character as it stands between double quotes in a message: backslash and
// quote escaped, the usual short escapes, and \u{...} for what cannot be seen
// (control and format characters, separators, unassigned code points) or
// would join the character before it (grapheme extenders).
std::string quoted_char(char32_t c, std::string_view bytes) {
  std::string out = "\"";
  if (c == kInvalid) {
    out += "\xEF\xBF\xBD";  // U+FFFD, as a lossy decoding of the text shows it
  } else if (c == '\\' || c == '"') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c == 0) {
    out += "\\0";
  } else if (c == '\t') {
    out += "\\t";
  } else if (c == '\r') {
    out += "\\r";
  } else if (c == '\n') {
    out += "\\n";
  } else {
    const auto type = u_charType(static_cast<UChar32>(c));
    const bool hidden = c != ' ' && (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_SURROGATE ||
                                     type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED ||
                                     type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
                                     type == U_SPACE_SEPARATOR);
    if (hidden || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += bytes;
    }
  }
  out += '"';
  return out;
}

bool starts_with(std::string_view text, std::size_t i, std::string_view what) {
  return text.size() - i >= what.size() && text.compare(i, what.size(), what) == 0;
}

std::size_t to_line_end(std::string_view text, std::size_t i) {
  while (i < text.size() && !line_end(text[i])) ++i;
  return i;
}

// The end of the run of name characters from i.
std::size_t name_run(std::string_view text, std::size_t i) {
  while (i < text.size()) {
    const Char ch = decode(text, i);
    if (!name_char(ch.cp)) break;
    i += ch.len;
  }
  return i;
}

constexpr std::string_view kThree[] = {"<<=", ">>=", "**="};
constexpr std::string_view kTwo[] = {"->", "**", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>",
                                     "++", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
constexpr std::string_view kOne = ";,()[]{}=+-*/%<>^@:!~&|?.";

// The length of the operator at i, or 0 when none starts there.
std::size_t operator_len(std::string_view text, std::size_t i) {
  for (auto op : kThree)
    if (starts_with(text, i, op)) return 3;
  for (auto op : kTwo)
    if (starts_with(text, i, op)) return 2;
  return kOne.find(text[i]) != std::string_view::npos ? 1 : 0;
}

// The end of the numeric run that starts at i.
std::size_t number_end(std::string_view text, std::size_t i) {
  const bool hex = starts_with(text, i, "0x") || starts_with(text, i, "0X");
  char32_t prev = static_cast<unsigned char>(text[i]);
  std::size_t j = i + 1;
  while (j < text.size()) {
    const Char ch = decode(text, j);
    if (number_char(ch.cp)) {
      prev = ch.cp;
      j += ch.len;
      continue;
    }
    const bool sign = ch.cp == '+' || ch.cp == '-';
    if (sign && !hex && (prev == 'e' || prev == 'E') && j + 1 < text.size() &&
        ascii_digit(static_cast<unsigned char>(text[j + 1]))) {
      prev = ch.cp;
      j += 1;
      continue;
    }
    break;
  }
  return j;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = text.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < text.size();) {
    const Char ch = decode(text, i);
    if (!is_white_space(ch.cp)) {
      if (first == text.size()) first = i;
      last = i + ch.len;
    }
    i += ch.len;
  }
  if (first == text.size()) return {};
  return text.substr(first, last - first);
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    const Char ch = decode(text, i);
    if (is_white_space(ch.cp)) {
      gap = true;
    } else {
      if (gap && !out.empty()) out += ' ';
      gap = false;
      out.append(text.substr(i, ch.len));
    }
    i += ch.len;
  }
  return out;
}

Lexed lex(std::string_view text) {
  Lexed out;
  bool statement_start = true;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const Char ch = decode(text, i);
    const char32_t c = ch.cp;
    if (is_white_space(c)) {
      i += ch.len;
      continue;
    }
    std::size_t end = i + 1;
    TokenKind kind = TokenKind::Error;
    const char32_t next = i + 1 < n ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '/' && next == '/') {
      kind = TokenKind::LineComment;
      end = to_line_end(text, i + 2);
    } else if (c == '/' && next == '*') {
      kind = TokenKind::BlockComment;
      const std::size_t close = text.find("*/", i + 2);
      if (close == std::string_view::npos) {
        end = n;
        out.errors.push_back({i, end, "a comment opened with /* is not closed"});
      } else {
        end = close + 2;
      }
    } else if (c == '#' && statement_start && starts_with(text, i + 1, "pragma")) {
      kind = TokenKind::Pragma;
      end = to_line_end(text, i);
    } else if (c == '@' && statement_start && i + 1 < n && name_start(decode(text, i + 1).cp)) {
      kind = TokenKind::Annotation;
      end = to_line_end(text, i);
    } else if (ascii_digit(c) || (c == '.' && ascii_digit(next))) {
      kind = TokenKind::Number;
      end = number_end(text, i);
    } else if (name_start(c)) {
      kind = TokenKind::Word;
      end = name_run(text, i + ch.len);
      if (statement_start && text.substr(i, end - i) == "pragma") {
        kind = TokenKind::Pragma;
        end = to_line_end(text, i);
      }
    } else if (c == '"' || c == '\'') {
      kind = TokenKind::Str;
      std::size_t j = i + 1;
      while (j < n && text[j] != static_cast<char>(c) && text[j] != '\n') ++j;
      if (j < n && text[j] == static_cast<char>(c)) {
        end = j + 1;
      } else {
        end = to_line_end(text, i + 1);
        out.errors.push_back({i, end, "a string is not closed on its line"});
      }
    } else if ((c == '$' || c == '#') && name_run(text, i + 1) > i + 1) {
      kind = c == '$' ? TokenKind::Hardware : TokenKind::Word;
      end = name_run(text, i + 1);
    } else if (c < 0x80 && operator_len(text, i) > 0) {
      kind = TokenKind::Sym;
      end = i + operator_len(text, i);
    } else {
      end = i + ch.len;
      out.errors.push_back({i, end, "unexpected character " + quoted_char(c, text.substr(i, ch.len))});
    }
    out.tokens.push_back({i, end, kind});
    switch (kind) {
      case TokenKind::LineComment:
      case TokenKind::BlockComment:
        break;
      case TokenKind::Pragma:
      case TokenKind::Annotation:
        statement_start = true;
        break;
      case TokenKind::Sym:
        statement_start = end - i == 1 && (text[i] == ';' || text[i] == '{' || text[i] == '}');
        break;
      default:
        statement_start = false;
    }
    i = end;
  }
  return out;
}

}  // namespace kiv_zuverur::engine::editor::lex
