#include "qasm/read/lex.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "hash.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::qasm::lex {

namespace {

using diag::Diagnostic;

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_alnum(char32_t c) { return is_digit(c) || is_ascii_letter(c); }

// A letter, `_` or a non-ASCII alphabetic character: what may begin a name
// after `@`.
bool begins_name(char32_t c) { return is_ascii_letter(c) || c == '_' || (c >= 0x80 && unicode::is_alphabetic(c)); }

std::string decimal(u128 v) {
  char buf[40];
  std::size_t i = sizeof buf;
  do {
    buf[--i] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  } while (v != 0);
  return std::string(buf + i, sizeof buf - i);
}

std::string without_underscores(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c != '_') out += c;
  }
  return out;
}

// The blanks the language separates tokens with: space, tab, carriage
// return and line feed. Every other space (a vertical tab, a form feed, a
// no-break space, the typographic and ideographic spaces) is a character
// the language does not take between tokens.
bool language_blank(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// What a space that is no blank of the language is, for its refusal.
std::string_view space_kind(char32_t c) {
  switch (c) {
    case 0x0B: return "a vertical tab";
    case 0x0C: return "a form feed";
    case 0x85: return "a next-line character";
    case 0xA0: return "a no-break space";
    case 0x1680: return "an ogham space mark";
    case 0x2028: return "a line separator";
    case 0x2029: return "a paragraph separator";
    case 0x202F: return "a narrow no-break space";
    case 0x205F: return "a mathematical space";
    case 0x3000: return "an ideographic space";
    default: return "a typographic space";
  }
}

// The text with Unicode white space removed from both ends.
std::string_view trimmed(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size()) {
    const auto d = unicode::decode(s, b);
    if (!d || !unicode::is_white_space(d->c)) break;
    b += d->length;
  }
  std::size_t e = s.size();
  while (e > b) {
    std::size_t p = e - 1;
    while (p > b && unicode::is_continuation(static_cast<unsigned char>(s[p]))) --p;
    const auto d = unicode::decode(s, p);
    if (!d || !unicode::is_white_space(d->c)) break;
    e = p;
  }
  return s.substr(b, e - b);
}

// The value of a decimal integer text (digits only), or nothing past 2^128 - 1.
std::optional<u128> read_u128(std::string_view digits) {
  if (digits.size() <= 19) {
    // Below 10^19: no 64-bit overflow, and no 128-bit division per digit.
    std::uint64_t small = 0;
    for (char c : digits) small = small * 10 + static_cast<std::uint64_t>(c - '0');
    return u128{small};
  }
  constexpr u128 kMax = ~u128{0};
  u128 v = 0;
  for (char c : digits) {
    const unsigned d = static_cast<unsigned>(c - '0');
    if (v > (kMax - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// The value of a real-number text that std::from_chars finds out of range:
// infinity when its magnitude is past the largest double, else zero. Such a
// magnitude is so far from 1 that the decimal order of its first significant
// digit decides which.
double out_of_range(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::size_t i = e + 1;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    }
    if (negative) exponent = -exponent;
  }
  // Order of the first non-zero digit: digits before the point count up,
  // zeros after the point count down.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return 0.0;
  const long long order = first < point ? static_cast<long long>(point - first)
                                        : -static_cast<long long>(first - point - 1);
  return order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The value of a decimal real-number text with at most one point, or nothing
// when it does not read.
std::optional<double> read_real(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return out_of_range(text);
  if (ec != std::errc()) return std::nullopt;
  return value;
}

}  // namespace

std::string number_fault(std::string_view shown) {
  return "a number that does not read: " + kiv_zuverur::text::excerpt(shown);
}

namespace {

// Whether every `_` of a number's digits stands between two digits, as the
// language writes them: `1_000` and `0xFF_FF`, never `1__0`, `1_`, `0x_FF`
// or `1_.5`. `digit` says what a digit is (any letter or digit after a base
// prefix, whose digits are checked against the base afterwards).
template <class Digit>
bool underscores_between_digits(std::string_view run, Digit digit) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    if (run[i] != '_') continue;
    if (i == 0 || i + 1 == run.size() || !digit(run[i - 1]) || !digit(run[i + 1])) return false;
  }
  return true;
}

}  // namespace

// The 47 texts: `**=` `<<=` `>>=`; `->` `**` `==` `!=`
// `<=` `>=` `&&` `||` `<<` `>>` `++` `+=` `-=` `*=` `/=` `%=` `&=` `|=` `^=`
// `~=`; `;` `,` `(` `)` `[` `]` `{` `}` `=` `+` `-` `*` `/` `%` `<` `>` `^`
// `@` `:` `!` `~` `&` `|` `#`.
std::string_view symbol_at(std::string_view here) {
  if (here.empty()) return {};
  const char b = here.size() > 1 ? here[1] : '\0';
  const char c = here.size() > 2 ? here[2] : '\0';
  switch (here[0]) {
    case ';': return ";";
    case ',': return ",";
    case '(': return "(";
    case ')': return ")";
    case '[': return "[";
    case ']': return "]";
    case '{': return "{";
    case '}': return "}";
    case '@': return "@";
    case ':': return ":";
    case '#': return "#";
    case '=': return b == '=' ? "==" : "=";
    case '+': return b == '+' ? "++" : b == '=' ? "+=" : "+";
    case '-': return b == '>' ? "->" : b == '=' ? "-=" : "-";
    case '*': return b == '*' ? (c == '=' ? "**=" : "**") : b == '=' ? "*=" : "*";
    case '/': return b == '=' ? "/=" : "/";
    case '%': return b == '=' ? "%=" : "%";
    case '<': return b == '<' ? (c == '=' ? "<<=" : "<<") : b == '=' ? "<=" : "<";
    case '>': return b == '>' ? (c == '=' ? ">>=" : ">>") : b == '=' ? ">=" : ">";
    case '^': return b == '=' ? "^=" : "^";
    case '!': return b == '=' ? "!=" : "!";
    case '~': return b == '=' ? "~=" : "~";
    case '&': return b == '&' ? "&&" : b == '=' ? "&=" : "&";
    case '|': return b == '|' ? "||" : b == '=' ? "|=" : "|";
    default: return {};
  }
}

std::string_view unit_text(TimeUnit unit) {
  switch (unit) {
    case TimeUnit::Ns: return "ns";
    case TimeUnit::Us: return "us";
    case TimeUnit::Ms: return "ms";
    case TimeUnit::S: return "s";
    case TimeUnit::Dt: return "dt";
  }
  internal_fault("a time unit outside its five values");
}

Tok::Sym::Sym(std::string_view spelled) : text(symbol_at(spelled)) {
  if (text.size() != spelled.size()) internal_fault("a symbol outside the lexer's 47 texts");
}

bool Tok::is_sym(std::string_view s) const {
  const Sym* sym = get<Sym>();
  return sym != nullptr && sym->text == s;
}

bool Tok::is_ident(std::string_view word) const {
  const Ident* id = get<Ident>();
  return id != nullptr && id->text == word;
}

std::string text(const Tok& kind) {
  struct Writer {
    std::string operator()(const Tok::Ident& t) const { return t.text; }
    std::string operator()(const Tok::Int& t) const { return decimal(t.value); }
    std::string operator()(const Tok::Float& t) const { return kiv_zuverur::text::debug(t.value); }
    std::string operator()(const Tok::Imag& t) const { return kiv_zuverur::text::debug(t.value) + "im"; }
    std::string operator()(const Tok::Duration& t) const {
      return kiv_zuverur::text::display(t.value) + std::string(unit_text(t.unit));
    }
    std::string operator()(const Tok::Str& t) const { return "\"" + t.text + "\""; }
    std::string operator()(const Tok::Wide& t) const { return t.digits; }
    std::string operator()(const Tok::Sym& t) const { return std::string(t.text); }
    std::string operator()(const Tok::Verbatim& t) const { return t.text; }
    std::string operator()(const Tok::Pragma& t) const { return "pragma " + t.text; }
    std::string operator()(const Tok::Annotation& t) const { return "@" + t.name + " " + t.rest; }
  };
  return std::visit(Writer{}, kind.value);
}

diag::Location span_of(std::string_view source, std::size_t line, std::size_t column, std::size_t start,
                       std::size_t end) {
  diag::Location loc{static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column), 1};
  const std::size_t hi = std::max(start, end);
  const auto boundary = [&](std::size_t i) {
    return i == source.size() || !unicode::is_continuation(static_cast<unsigned char>(source[i]));
  };
  if (hi > source.size() || !boundary(start) || !boundary(hi)) return loc;
  std::uint64_t count = 0;
  for (std::size_t i = start; i < hi && source[i] != '\n'; ++i) {
    if (!unicode::is_continuation(static_cast<unsigned char>(source[i]))) ++count;
  }
  loc.length = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(count, 1, 0xFFFF'FFFFu));
  return loc;
}

std::optional<Diagnostic> utf8_fault(std::string_view source) {
  if (const auto bad = unicode::first_invalid(source)) {
    // Text is read as UTF-8; a byte outside it has no character to show.
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < *bad; ++i) {
      if (source[i] == '\n') {
        ++line;
        column = 1;
      } else if (!unicode::is_continuation(static_cast<unsigned char>(source[i]))) {
        ++column;
      }
    }
    const auto bad_byte = static_cast<std::uint8_t>(source[*bad]);
    const std::string byte = "0x" + hash::hex(std::span<const std::uint8_t>(&bad_byte, 1));
    return Diagnostic("unexpected byte " + std::string(byte) + ": the text is not UTF-8", "Q001",
                      diag::Location{static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column), 1});
  }
  return std::nullopt;
}

diag::Result<std::vector<Token>> lex(std::string_view source) {
  if (std::optional<Diagnostic> fault = utf8_fault(source)) return std::move(*fault);
  return Lexer(source).run();
}

Lexer::Lexer(std::string_view source) : src_(source) {}

char32_t Lexer::peek(std::size_t ahead) const {
  std::size_t p = pos_;
  for (;;) {
    if (p >= src_.size()) return 0;
    const unsigned char b = static_cast<unsigned char>(src_[p]);
    if (b < 0x80) {
      if (ahead == 0) return b;
      ++p;
    } else {
      const auto d = unicode::decode(src_, p);
      if (!d) internal_fault("the lexer met text that is not UTF-8 after checking it");
      if (ahead == 0) return d->c;
      p += d->length;
    }
    --ahead;
  }
}

void Lexer::advance() {
  if (at_end()) return;
  const unsigned char b = static_cast<unsigned char>(src_[pos_]);
  if (b == '\n') {
    ++line_;
    column_ = 1;
    ++pos_;
    return;
  }
  ++column_;
  if (b < 0x80) {
    ++pos_;
  } else {
    const auto d = unicode::decode(src_, pos_);
    if (!d) internal_fault("the lexer met text that is not UTF-8 after checking it");
    pos_ += d->length;
  }
}

inline Token& Lexer::begin_token(std::size_t line, std::size_t column, std::size_t start) {
  Token& t = into_ != nullptr ? *into_ : tokens_.emplace_back();
  t.line = line;
  t.column = column;
  t.start = start;
  t.end = pos_;
  pushed_ = true;
  return t;
}

void Lexer::push(Tok kind, std::size_t line, std::size_t column, std::size_t start) {
  Token& t = begin_token(line, column, start);
  t.kind = std::move(kind);
  statement_start_ = t.kind.is<Tok::Verbatim>() || t.kind.is<Tok::Pragma>() || t.kind.is<Tok::Annotation>();
}

inline void Lexer::push_word(std::string_view w, std::size_t line, std::size_t column, std::size_t start) {
  Token& t = begin_token(line, column, start);
  // A token made in place of an earlier word reuses its text's room.
  if (auto* ident = std::get_if<Tok::Ident>(&t.kind.value)) {
    ident->text.assign(w.data(), w.size());
  } else {
    t.kind.value.emplace<Tok::Ident>(Tok::Ident{std::string(w)});
  }
  statement_start_ = false;
}

inline void Lexer::push_symbol(std::string_view fixed_text, std::size_t line, std::size_t column,
                               std::size_t start) {
  Token& t = begin_token(line, column, start);
  // The text is the lexer's fixed copy already: it is not looked up again.
  t.kind.value.emplace<Tok::Sym>().text = fixed_text;
  statement_start_ = fixed_text.size() == 1 && (fixed_text[0] == ';' || fixed_text[0] == '{' || fixed_text[0] == '}');
}

diag::Result<std::vector<Token>> Lexer::run() && {
  while (!at_end()) KIV_CHECK(step());
  return std::move(tokens_);
}

diag::Result<bool> Lexer::next(Token& into) {
  const std::size_t made = next_into(&into, 1);
  if (fault_) return *fault_;
  return made == 1;
}

std::size_t Lexer::next_into(Token* into, std::size_t room) {
  std::size_t made = 0;
  while (made < room && !fault_) {
    into_ = into + made;
    pushed_ = false;
    while (!pushed_) {
      // Blanks and line feeds between tokens, byte by byte.
      while (pos_ < src_.size()) {
        const char b = src_[pos_];
        if (b == ' ' || b == '\t' || b == '\r') {
          ++pos_;
          ++column_;
        } else if (b == '\n') {
          ++pos_;
          ++line_;
          column_ = 1;
        } else {
          break;
        }
      }
      if (at_end()) break;
      if (quick_token()) continue;
      diag::Result<Unit> stepped = step();
      if (!stepped.ok()) {
        fault_ = std::move(stepped).error();
        break;
      }
    }
    into_ = nullptr;
    if (!pushed_) break;
    ++made;
  }
  return made;
}

bool Lexer::quick_token() {
  const unsigned char b = static_cast<unsigned char>(src_[pos_]);
  const std::size_t line = line_, column = column_, start = pos_;
  if (is_ascii_letter(b) || b == '_') {
    std::size_t end = pos_ + 1;
    while (end < src_.size()) {
      const unsigned char c = static_cast<unsigned char>(src_[end]);
      if (!(c == '_' || is_ascii_alnum(c))) break;
      ++end;
    }
    // A word that goes on past ASCII, and the four words that begin whole
    // statements, take the general turn.
    if (end < src_.size() && static_cast<unsigned char>(src_[end]) >= 0x80) return false;
    const std::string_view w = src_.substr(start, end - start);
    if (statement_start_ && (w == "cal" || w == "defcal" || w == "defcalgrammar" || w == "pragma")) return false;
    pos_ = end;
    column_ += end - start;
    push_word(w, line, column, start);
    return true;
  }
  // Punctuation that begins no comment, annotation, pragma, string or
  // number.
  if (b < 0x80 && !is_digit(b) && b != '/' && b != '@' && b != '#' && b != '"' && b != '\'' && b != '.') {
    const std::string_view found = symbol_at(src_.substr(pos_));
    if (found.empty()) return false;
    pos_ += found.size();
    column_ += found.size();
    push_symbol(found, line, column, start);
    return true;
  }
  return false;
}

diag::Result<Unit> Lexer::step() {
  const unsigned char b = static_cast<unsigned char>(src_[pos_]);
  // An ASCII character is its own code; only the others are decoded.
  if (language_blank(b)) {
    advance();
    return Unit{};
  }
  const char32_t c = b < 0x80 ? char32_t{b} : peek();
  if (unicode::is_white_space(c)) return foreign_space();
  if (c == '/' && peek(1) == '*') return block_comment();
  if (c == '/' && peek(1) == '/') {
    while (!at_end() && src_[pos_] != '\n') advance();
    return Unit{};
  }
  if (is_digit(c) || (c == '.' && is_digit(peek(1)))) return number();
  if (c == '@' && statement_start_ && begins_name(peek(1))) {
    annotation();
    return Unit{};
  }
  if (c == '#' && src_.substr(pos_).starts_with("#pragma")) {
    const std::size_t line = line_, column = column_, start = pos_;
    for (int i = 0; i < 7; ++i) advance();
    std::string rest = rest_of_line();
    push(Tok::Pragma{std::move(rest)}, line, column, start);
    return Unit{};
  }
  if (c == '$' && is_digit(peek(1))) {
    // A physical qubit: `$` and decimal digits, one word.
    const std::size_t line = line_, column = column_, start = pos_;
    advance();
    while (!at_end() && is_digit(static_cast<unsigned char>(src_[pos_]))) advance();
    push_word(src_.substr(start, pos_ - start), line, column, start);
    return Unit{};
  }
  if (is_ascii_letter(c) || c == '_' || (c >= 0x80 && unicode::is_alphabetic(c))) {
    const std::size_t line = line_, column = column_, start = pos_;
    const bool at_statement_start = statement_start_;
    word();
    const std::string_view w = src_.substr(start, pos_ - start);
    if (at_statement_start) {
      if (w == "cal" || w == "defcal" || w == "defcalgrammar") {
        const VerbatimKind kind = w == "cal"      ? VerbatimKind::Cal
                                  : w == "defcal" ? VerbatimKind::Defcal
                                                  : VerbatimKind::Defcalgrammar;
        return verbatim(kind, line, column, start);
      }
      if (w == "pragma") {
        std::string rest = rest_of_line();
        push(Tok::Pragma{std::move(rest)}, line, column, start);
        return Unit{};
      }
    }
    push_word(w, line, column, start);
    return Unit{};
  }
  if (c == '"' || c == '\'') return string_literal(true);
  if (symbol()) return Unit{};
  const std::size_t line = line_, column = column_, start = pos_;
  advance();
  return Diagnostic("unexpected character " + unicode::quoted_char(c), "Q001", span_of(src_, line, column, start, pos_));
}

diag::Result<Unit> Lexer::foreign_space() {
  const std::size_t line = line_, column = column_, start = pos_;
  const char32_t c = peek();
  advance();
  return Diagnostic("unexpected character " + unicode::quoted_char(c) + ", " + std::string(space_kind(c)) +
                        ": the language separates tokens with spaces, tabs and line breaks alone",
                    "Q001", span_of(src_, line, column, start, pos_));
}

diag::Result<Unit> Lexer::block_comment() {
  const std::size_t line = line_, column = column_, start = pos_;
  advance();
  advance();
  while (!at_end()) {
    if (src_[pos_] == '*' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
      advance();
      advance();
      return Unit{};
    }
    advance();
  }
  return Diagnostic("a `/*` comment that is not closed", "Q003", span_of(src_, line, column, start, pos_));
}

std::string Lexer::rest_of_line() {
  const std::size_t start = pos_;
  while (!at_end() && src_[pos_] != '\n') advance();
  return std::string(trimmed(src_.substr(start, pos_ - start)));
}

diag::Result<Unit> Lexer::verbatim(VerbatimKind kind, std::size_t line, std::size_t column, std::size_t start) {
  // What may stand before the body: a `cal` block opens at once, a `defcal`
  // names its gate and qubits first, and a `defcalgrammar` is a name in
  // quotes and its `;`. A statement that lacks its opening brace or its `;`
  // is refused where that is missed, never read on into the statements after
  // it.
  std::size_t depth = 0;
  bool opened = false;
  bool named = false;  // a `defcalgrammar`'s name read
  const auto missed = [&](std::string message) {
    return Diagnostic(std::move(message), "Q004", span_of(src_, line_, column_, pos_, pos_ + 1));
  };
  for (;;) {
    if (at_end()) {
      const char* message = kind == VerbatimKind::Defcal ? "a `defcal` whose body is not closed"
                            : kind == VerbatimKind::Cal  ? "a `cal` block that is not closed"
                                                         : "a `defcalgrammar` with no `;`";
      return Diagnostic(message, "Q003", span_of(src_, line, column, start, pos_));
    }
    const char b = src_[pos_];
    if (b == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '*') {
      KIV_CHECK(block_comment());
      continue;
    }
    if (b == '/' && pos_ + 1 < src_.size() && src_[pos_ + 1] == '/') {
      while (!at_end() && src_[pos_] != '\n') advance();
      continue;
    }
    // Before its body a calibration statement is written in the language's
    // own tokens, blanks included; its body is kept as written.
    const char32_t here = peek();
    if (!opened && !language_blank(here) && unicode::is_white_space(here)) return foreign_space();
    const bool blank = language_blank(here);
    if (kind == VerbatimKind::Defcalgrammar && !blank) {
      if (!named) {
        if (b != '"' && b != '\'') return missed("expected the calibration grammar's name in quotes");
        KIV_CHECK(string_literal(false));
        named = true;
        continue;
      }
      if (b != ';') return missed("expected `;`");
      advance();
      push(Tok::Verbatim{std::string(src_.substr(start, pos_ - start)), kind}, line, column, start);
      return Unit{};
    }
    if (!opened && !blank && b != '{') {
      if (kind == VerbatimKind::Cal) return missed("expected `{`");
      if (b == ';' || b == '}') return missed("a `defcal` has a body in braces");
    }
    if (b == '"' || b == '\'') {
      KIV_CHECK(string_literal(false));
      continue;
    }
    advance();
    if (b == '{') {
      opened = true;
      ++depth;
    } else if (b == '}' && depth-- == 1) {
      push(Tok::Verbatim{std::string(src_.substr(start, pos_ - start)), kind}, line, column, start);
      return Unit{};
    }
  }
}

diag::Result<Unit> Lexer::string_literal(bool push_token) {
  const std::size_t line = line_, column = column_, start = pos_;
  const char quote = src_[pos_];
  advance();
  for (;;) {
    if (at_end() || src_[pos_] == '\n') {
      return Diagnostic("a string that is not closed on its line", "Q003", span_of(src_, line, column, start, pos_));
    }
    if (src_[pos_] == quote) break;
    advance();
  }
  std::string content(src_.substr(start + 1, pos_ - start - 1));
  advance();
  if (push_token) push(Tok::Str{std::move(content)}, line, column, start);
  return Unit{};
}

void Lexer::word() {
  for (;;) {
    if (at_end()) return;
    const unsigned char b = static_cast<unsigned char>(src_[pos_]);
    if (b < 0x80) {
      if (!(b == '_' || is_ascii_alnum(b))) return;
      ++pos_;
      ++column_;
      continue;
    }
    // Past ASCII a name goes on with letters only: its digits are 0 to 9.
    if (!unicode::is_alphabetic(peek())) return;
    advance();
  }
}

void Lexer::annotation() {
  const std::size_t line = line_, column = column_, start = pos_;
  advance();  // the `@`
  const std::size_t name_start = pos_;
  for (;;) {
    const char32_t c = peek();
    if (at_end() || !(c == '_' || c == '.' || is_ascii_alnum(c) || (c >= 0x80 && unicode::is_alphanumeric(c)))) {
      break;
    }
    advance();
  }
  std::string name(src_.substr(name_start, pos_ - name_start));
  std::string rest = rest_of_line();
  push(Tok::Annotation{std::move(name), std::move(rest)}, line, column, start);
}

bool Lexer::symbol() {
  const std::string_view found = symbol_at(src_.substr(pos_));
  if (found.empty()) return false;
  const std::size_t line = line_, column = column_, start = pos_;
  // No operator text holds a line feed or a byte outside ASCII.
  pos_ += found.size();
  column_ += found.size();
  push_symbol(found, line, column, start);
  return true;
}

diag::Result<Unit> Lexer::number() {
  const std::size_t line = line_, column = column_, start = pos_;
  // The usual number, a few decimal digits standing alone (`q[12]`): no
  // prefix, point, exponent, underscore or suffix can follow, so it is an
  // integer read at once.
  {
    std::size_t end = pos_;
    while (end < src_.size() && end - pos_ < 19 && is_digit(static_cast<unsigned char>(src_[end]))) ++end;
    const unsigned char after = end < src_.size() ? static_cast<unsigned char>(src_[end]) : ' ';
    // A letter after the digits may begin a prefix (`0x`), an exponent or a
    // suffix, and a longer run may not fit 64 bits: those go the long way.
    bool alone = end > pos_ && after < 0x80 && !is_ascii_alnum(after) && after != '_' && after != '.';
    if (alone && (after == ' ' || after == '\t')) {
      // A unit may follow past blanks (`100 ns`).
      std::size_t next = end;
      while (next < src_.size() && (src_[next] == ' ' || src_[next] == '\t')) ++next;
      const unsigned char word = next < src_.size() ? static_cast<unsigned char>(src_[next]) : ' ';
      alone = !(is_ascii_letter(word) || word >= 0x80);
    }
    if (alone) {
      std::uint64_t v = 0;
      for (std::size_t i = pos_; i < end; ++i) v = v * 10 + static_cast<std::uint64_t>(src_[i] - '0');
      column_ += end - pos_;
      pos_ = end;
      push(Tok::Int{v}, line, column, start);
      return Unit{};
    }
  }
  const auto refuse = [&](std::string_view shown) {
    return Diagnostic(number_fault(shown), "Q002", span_of(src_, line, column, start, std::max(pos_, start + 1)));
  };

  Tok value;
  int base = 0;
  if (peek() == '0') {
    const char32_t p = peek(1);
    if ((p == 'b' || p == 'B') && (peek(2) == '0' || peek(2) == '1')) base = 2;
    if (p == 'x' || p == 'X') base = 16;
    if (p == 'o' || p == 'O') base = 8;
  }
  if (base != 0) {
    advance();
    advance();
    while (!at_end()) {
      const char32_t c = peek();
      if (!(is_ascii_alnum(c) || c == '_')) break;
      advance();
    }
    const std::string_view whole = src_.substr(start, pos_ - start);
    const std::string digits = without_underscores(whole.substr(2));
    if (digits.empty()) return refuse(whole);
    const auto alnum = [](char c) { return is_ascii_alnum(static_cast<unsigned char>(c)); };
    if (!underscores_between_digits(whole.substr(2), alnum)) return refuse(whole);
    constexpr u128 kMax = ~u128{0};
    u128 v = 0;
    for (char ch : digits) {
      unsigned d = 0;
      if (ch >= '0' && ch <= '9') {
        d = static_cast<unsigned>(ch - '0');
      } else if (ch >= 'a' && ch <= 'z') {
        d = static_cast<unsigned>(ch - 'a') + 10;
      } else {
        d = static_cast<unsigned>(ch - 'A') + 10;
      }
      if (d >= static_cast<unsigned>(base) || v > (kMax - d) / static_cast<unsigned>(base)) return refuse(whole);
      v = v * static_cast<unsigned>(base) + d;
    }
    value = Tok::Int{v};
  } else {
    // Every character a decimal number takes is ASCII and no line feed, so
    // the bytes are read directly.
    bool real = false;
    bool underscores = false;
    const auto byte_at = [&](std::size_t i) { return i < src_.size() ? src_[i] : '\0'; };
    while (!at_end()) {
      const char c = src_[pos_];
      if (is_digit(static_cast<unsigned char>(c)) || c == '_') {
        underscores = underscores || c == '_';
        ++pos_;
      } else if (c == '.') {
        real = true;
        ++pos_;
      } else if (c == 'e' || c == 'E') {
        const char n1 = byte_at(pos_ + 1);
        const auto digit = [](char d) { return d >= '0' && d <= '9'; };
        if (!(digit(n1) || ((n1 == '+' || n1 == '-') && digit(byte_at(pos_ + 2))))) break;
        pos_ += digit(n1) ? 1 : 2;
        while (!at_end() && (digit(src_[pos_]) || src_[pos_] == '_')) {
          underscores = underscores || src_[pos_] == '_';
          ++pos_;
        }
        real = true;
        break;
      } else {
        break;
      }
    }
    column_ += pos_ - start;
    const std::string_view taken = src_.substr(start, pos_ - start);
    const auto decimal_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (underscores && !underscores_between_digits(taken, decimal_digit)) return refuse(taken);
    const std::string digits = underscores ? without_underscores(taken) : std::string(taken);
    if (real) {
      const std::optional<double> v =
          std::count(digits.begin(), digits.end(), '.') > 1 ? std::nullopt : read_real(digits);
      if (!v) return refuse(digits);
      value = Tok::Float{*v};
    } else if (const std::optional<u128> v = read_u128(digits)) {
      value = Tok::Int{*v};
    } else {
      value = Tok::Wide{digits};
    }
  }

  // A unit or `im` after the number, directly or past blanks on its line,
  // belongs to it; any other run of letters and digits is left for the next
  // token. No suffix is longer than two characters, so three characters of
  // the run decide.
  std::optional<TimeUnit> unit;
  bool imaginary = false;
  std::size_t taken = 0;  // characters of blanks and suffix
  const auto suffix_at = [&](std::size_t skip) {
    std::array<char32_t, 3> run{};
    std::size_t run_length = 0;
    for (; run_length < run.size(); ++run_length) {
      const char32_t c = peek(skip + run_length);
      if (!(c == '_' || is_ascii_alnum(c) || (c >= 0x80 && unicode::is_alphanumeric(c)))) break;
      run[run_length] = c;
    }
    if (run_length == 1 && run[0] == 's') unit = TimeUnit::S;
    if (run_length == 2) {
      const char32_t a = run[0], b = run[1];
      if (a == 'n' && b == 's') unit = TimeUnit::Ns;
      if ((a == 'u' || a == U'\u00B5' || a == U'\u03BC') && b == 's') unit = TimeUnit::Us;
      if (a == 'm' && b == 's') unit = TimeUnit::Ms;
      if (a == 'd' && b == 't') unit = TimeUnit::Dt;
      if (a == 'i' && b == 'm') imaginary = true;
    }
    if (unit || imaginary) taken = skip + run_length;
  };
  // Most numbers are followed by punctuation: no suffix.
  const unsigned char after = at_end() ? 0 : static_cast<unsigned char>(src_[pos_]);
  if (after >= 0x80 || after == '_' || is_ascii_alnum(after)) {
    suffix_at(0);
  } else if (after == ' ' || after == '\t') {
    std::size_t skip = 1;
    while (peek(skip) == ' ' || peek(skip) == '\t') ++skip;
    suffix_at(skip);
  }
  const auto as_double = [&]() {
    if (const Tok::Int* i = value.get<Tok::Int>()) return static_cast<double>(i->value);
    return value.get<Tok::Float>()->value;
  };
  if (const Tok::Wide* wide = value.get<Tok::Wide>(); wide && (unit || imaginary)) return refuse(wide->digits);
  if (unit || imaginary) {
    const double v = as_double();
    for (std::size_t i = 0; i < taken; ++i) advance();
    if (unit) {
      push(Tok::Duration{v, *unit}, line, column, start);
    } else {
      push(Tok::Imag{v}, line, column, start);
    }
  } else {
    push(std::move(value), line, column, start);
  }
  return Unit{};
}

namespace {

// The words of the language, compared with the whole name, case and all.
constexpr std::array<std::string_view, 79> kReserved = {
    "OPENQASM", "include", "qubit",    "bit",    "qreg",    "creg",     "gate",    "measure", "reset",    "barrier",
    "if",       "else",    "for",      "in",     "while",   "input",    "output",  "const",   "int",      "uint",
    "float",    "angle",   "bool",     "ctrl",   "negctrl", "inv",      "pow",     "pi",      "tau",      "euler",
    "\u03c0",   "\u03c4",  "\u212f",   "sin",    "cos",     "tan",      "exp",     "ln",      "log",      "sqrt",
    "arcsin",   "arccos",  "arctan",   "def",    "return",  "switch",   "case",    "default", "break",    "continue",
    "end",      "let",     "box",      "delay",  "stretch", "duration", "complex", "array",   "gphase",   "U",
    "CX",       "true",    "false",    "durationof", "defcal", "cal",   "extern",  "opaque",  "readonly", "mutable",
    "ceiling",  "floor",   "mod",      "popcount", "rotl",  "rotr",     "real",    "imag",    "sizeof"};

}  // namespace

bool reserved_word(std::string_view name) {
  return std::find(kReserved.begin(), kReserved.end(), name) != kReserved.end();
}

}  // namespace kiv_zuverur::qasm::lex
