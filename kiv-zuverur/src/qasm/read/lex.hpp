// The lexer of OpenQASM 3 and OpenQASM 2 program text: the whole text becomes
// a list of tokens with their places, or one diagnostic at the first fault.
//
// The lexer knows no keywords: every word is a `Tok::Ident` and the parser
// decides what it means. The exceptions are the statements that are not lexed
// at all: `cal`, `defcal` and `defcalgrammar` statements become one verbatim
// token each, a `pragma` line one token holding the rest of its line, and an
// annotation (`@name rest`) one token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "qasm/diag.hpp"

namespace kiv_zuverur::qasm::lex {

using u128 = unsigned __int128;

enum class TimeUnit : std::uint8_t { Ns = 0, Us = 1, Ms = 2, S = 3, Dt = 4 };
// "ns", "us", "ms", "s" or "dt".
std::string_view unit_text(TimeUnit unit);

enum class VerbatimKind : std::uint8_t { Defcal = 0, Cal = 1, Defcalgrammar = 2 };

// A token kind with its value. The alternatives keep this order.
struct Tok {
  struct Ident {
    std::string text;
    bool operator==(const Ident&) const = default;
  };
  struct Int {
    u128 value = 0;
    bool operator==(const Int&) const = default;
  };
  struct Float {
    double value = 0;
    bool operator==(const Float&) const = default;
  };
  struct Imag {
    double value = 0;
    bool operator==(const Imag&) const = default;
  };
  struct Duration {
    double value = 0;
    TimeUnit unit = TimeUnit::Ns;
    bool operator==(const Duration&) const = default;
  };
  // The text between the quotes exactly as written (no escapes are read).
  struct Str {
    std::string text;
    bool operator==(const Str&) const = default;
  };
  // One of the 47 operator and punctuation texts, held as a view of the
  // lexer's fixed copy of it: making and copying a symbol costs nothing.
  struct Sym {
    std::string_view text;
    Sym() = default;
    // Any spelling of one of the 47 texts; another text is an internal fault.
    Sym(std::string_view spelled);
    bool operator==(const Sym& other) const { return text == other.text; }
  };
  // A whole `cal`, `defcal` or `defcalgrammar` statement.
  struct Verbatim {
    std::string text;
    VerbatimKind kind = VerbatimKind::Cal;
    bool operator==(const Verbatim&) const = default;
  };
  // The rest of a pragma line, trimmed.
  struct Pragma {
    std::string text;
    bool operator==(const Pragma&) const = default;
  };
  // An annotation's name (such as "kiv.max_iterations") and the rest of its
  // line, trimmed.
  struct Annotation {
    std::string name;
    std::string rest;
    bool operator==(const Annotation&) const = default;
  };
  // A decimal integer past 2^128 - 1, its digits as written without their
  // underscores: no value holds it, and the reading refuses it where it is
  // read, so that a place with a narrower limit can name that limit first.
  struct Wide {
    std::string digits;
    bool operator==(const Wide&) const = default;
  };

  using Value = std::variant<Ident, Int, Float, Imag, Duration, Str, Sym, Verbatim, Pragma, Annotation, Wide>;
  Value value;

  Tok() = default;
  template <class T>
    requires std::is_constructible_v<Value, T&&>
  Tok(T&& v) : value(std::forward<T>(v)) {}

  template <class T>
  bool is() const { return std::holds_alternative<T>(value); }
  // The value as T, or null when the token is of another kind.
  template <class T>
  const T* get() const { return std::get_if<T>(&value); }

  // Whether this is the `Tok::Sym` `s` / the `Tok::Ident` `word`.
  bool is_sym(std::string_view s) const;
  bool is_ident(std::string_view word) const;

  bool operator==(const Tok&) const = default;
};

struct Token {
  Tok kind;
  std::size_t line = 1;    // of the first character, from 1
  std::size_t column = 1;  // of the first character, from 1, in characters
  std::size_t start = 0;   // byte offset of the first character
  std::size_t end = 0;     // byte offset just past the last character
  bool operator==(const Token&) const = default;
};

// The tokens of the whole text in source order, or the diagnostic of the first
// fault. No end-of-text token is added.
diag::Result<std::vector<Token>> lex(std::string_view source);

// The operator or punctuation text (one of the 47) that `here` begins with,
// the longest that fits, as a view of fixed text that lives as long as the
// program; an empty view when `here` begins with none.
std::string_view symbol_at(std::string_view here);

// The refusal of a text that is not well-formed UTF-8, located at its first
// bad byte, or nothing. `lex` refuses such a text before it lexes anything.
std::optional<diag::Diagnostic> utf8_fault(std::string_view source);

// "a number that does not read: {}", the text shown cut to an excerpt: the
// lexer's refusal of a number, and the reading's of a `Tok::Wide`.
std::string number_fault(std::string_view shown);

// The token written back as text: an Int as its decimal digits, a Float in the
// debug form of a double ("3.0", "1e-5", "inf"), an Imag as that form and
// "im", a Duration as the double's display form and its unit ("100ns"), a Str
// between double quotes, a Pragma as "pragma {}", an Annotation as "@{} {}",
// and every other kind as its text.
std::string text(const Tok& kind);

// The location (line, column, length) of the byte span [start, end) of
// `source`: line and column are passed through (cut to 32 bits); the length is
// the number of characters from start to max(start, end), cut at the first
// line feed, and at least 1; it is 1 when the span lies past the end of the
// source or does not start and end on character boundaries.
diag::Location span_of(std::string_view source, std::size_t line, std::size_t column, std::size_t start,
                       std::size_t end);

// The state of one call of `lex`; exposed for the methods below, which `lex`
// uses and which its tests exercise one by one.
class Lexer {
 public:
  // `source` must be well-formed UTF-8 and outlive the lexer.
  explicit Lexer(std::string_view source);

  // Runs the main loop to the end of the text or to the first fault.
  diag::Result<std::vector<Token>> run() &&;
  // Runs the main loop up to the next token and makes it in `into`: true
  // for a token, false at the end of the text, or the diagnostic of the
  // fault met on the way. A reader that keeps only the tokens at hand lexes
  // this way; `tokens()` then stays empty.
  diag::Result<bool> next(Token& into);
  // Makes up to `room` tokens, one after the other from `into` on: their
  // number, fewer at the end of the text or at a fault, which `fault` then
  // holds (and after which nothing more is made).
  std::size_t next_into(Token* into, std::size_t room);
  const std::optional<diag::Diagnostic>& fault() const { return fault_; }

  // With the current character on the `/` of `/*`: moves past the comment and
  // its closing `*/`; comments do not nest.
  diag::Result<Unit> block_comment();
  // The text from the current character to the next line feed (or the end),
  // trimmed of white space; the lexer stops on the line feed.
  std::string rest_of_line();
  // With the current character just after the keyword that began at (line,
  // column, start): moves past the statement and pushes its `Tok::Verbatim`.
  diag::Result<Unit> verbatim(VerbatimKind kind, std::size_t line, std::size_t column, std::size_t start);

  const std::vector<Token>& tokens() const { return tokens_; }
  std::size_t offset() const { return pos_; }
  bool at_end() const { return pos_ >= src_.size(); }

 private:
  // One turn of the main loop: white space, a comment or one token.
  diag::Result<Unit> step();
  // The turn of the main loop for an ASCII word or a symbol, the most common
  // tokens, taken without the general tests; false (and nothing done) for
  // anything else.
  bool quick_token();
  // The character `ahead` characters past the current one, or 0 past the end.
  char32_t peek(std::size_t ahead = 0) const;
  void advance();
  // The token being made, its place filled in: `into_` when given, else a
  // new one at the end of the list.
  Token& begin_token(std::size_t line, std::size_t column, std::size_t start);
  void push(Tok kind, std::size_t line, std::size_t column, std::size_t start);
  void push_word(std::string_view word, std::size_t line, std::size_t column, std::size_t start);
  void push_symbol(std::string_view fixed_text, std::size_t line, std::size_t column, std::size_t start);

  diag::Result<Unit> number();
  // With the current character on a space the language does not read as a
  // blank: its refusal, at that character.
  diag::Result<Unit> foreign_space();
  diag::Result<Unit> string_literal(bool push_token);
  void word();
  void annotation();
  bool symbol();

  std::string_view src_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t column_ = 1;
  std::vector<Token> tokens_;
  // The token `next` makes, and whether it has been made.
  Token* into_ = nullptr;
  bool pushed_ = false;
  std::optional<diag::Diagnostic> fault_;
  // Whether the next token begins a statement: no token yet, or the last one
  // pushed is a verbatim statement, a pragma, an annotation, `;`, `{` or `}`.
  // Kept apart from the tokens, which `next` hands over one by one.
  bool statement_start_ = true;
};

// Whether `name` is a word of the language (keywords, built-in constants,
// functions and types), which no declared name may take.
bool reserved_word(std::string_view name);

}  // namespace kiv_zuverur::qasm::lex
