// Instantiation of program templates: a template's tokens, with its integer
// inputs bound, written out as plain program text. Integer inputs and integer
// constants become literals, integer expressions fold, `for` loops over ranges
// and sets unroll, `if`s over folded conditions keep only the taken branch.
//
// Everything here scans the lexer's tokens: statements are recognised by their
// first word and by matching brackets, never parsed. Every limit (nesting,
// iterations, output size, work) is tested before the work it guards, so no
// template can exhaust the stack, the memory or the time of a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qasm/diag.hpp"
#include "qasm/read/lex.hpp"

namespace kiv_zuverur::qasm::unroll {

// Values of integer inputs and bound integers by name; walked in ascending
// byte order of the names.
using Inputs = std::map<std::string, std::int64_t, std::less<>>;
using Integers = std::map<std::string, std::int64_t, std::less<>>;

// Statement sequences, statement extents and operands of integer expressions
// nest at most this deep.
inline constexpr std::size_t kMaxDepth = 64;
// Shown in the output-size refusal: 6,710,886 tokens are 512 MiB at 80 bytes.
inline constexpr std::size_t kOutputMiB = 512;

// The bounds of one instantiation. The defaults are the real ones; tests of
// the machinery may lower them to reach them quickly.
struct Limits {
  // Iterations of one range, and of all loops of the call together.
  std::uint64_t iterations = 20'000'000;
  // Tokens written, and bytes of their texts (a few huge tokens copied many
  // times are held to the same memory bound as many small ones).
  std::size_t tokens = 6'710'886;
  std::size_t token_bytes = kOutputMiB << 20;
  // Bytes of the written text, indentation included.
  std::size_t text_bytes = kOutputMiB << 20;
  // Tokens read, all scans and evaluations together: loops re-read their
  // bodies once per iteration, so this bounds the time of a call.
  std::uint64_t steps = std::uint64_t{1} << 30;
};

// One `input float` or `input angle` declaration: `input`, the type word with
// its optional width, a name and `;`. Spans are byte offsets [start, end).
struct ParameterDecl {
  std::string name;
  std::size_t type_start = 0;
  std::size_t type_end = 0;
  std::size_t decl_start = 0;
  std::size_t decl_end = 0;
  bool operator==(const ParameterDecl&) const = default;
};

// The real-parameter declarations of a token list, in order of appearance.
std::vector<ParameterDecl> parameter_decls(const std::vector<lex::Token>& tokens);

// A refusal located at `at`, or unlocated when `at` is null.
diag::Diagnostic err(std::string_view source, const lex::Token* at, std::string_view code, std::string message);

// "this nests deeper than 64 levels ...", the refusal of every nesting here.
std::string nesting_message();

// The reader of one integer expression over a token range: signed 64-bit
// arithmetic, every overflow, division by zero and non-integer refused.
class IntExpr {
 public:
  // `range` is the expression's tokens; `anchor` its first token (the
  // template's last when the range starts past the end, null for a template
  // without tokens). Nothing is owned.
  IntExpr(std::string_view source, std::span<const lex::Token> range, const lex::Token* anchor,
          const Integers& integers);

  // The whole range read as one expression.
  diag::Result<std::int64_t> value();

  // Precedence levels, lowest first; each leaves the position after what it
  // read.
  diag::Result<std::int64_t> or_expr();
  diag::Result<std::int64_t> and_expr();
  diag::Result<std::int64_t> cmp();
  diag::Result<std::int64_t> sum();
  diag::Result<std::int64_t> prod();
  diag::Result<std::int64_t> unary();
  diag::Result<std::int64_t> unary_here();
  // Consumes a `)` when one is next.
  bool eat();
  // The result of an overflow-detecting operation: the value, or the overflow
  // refusal at the anchor.
  diag::Result<std::int64_t> checked(bool overflowed, std::int64_t value) const;

  std::size_t position() const { return pos_; }

 private:
  const lex::Token* peek() const;
  bool at_sym(std::string_view s) const;
  diag::Diagnostic at_anchor(std::string_view code, std::string message) const;
  diag::Diagnostic at_reading(std::string_view code, std::string message) const;

  std::string_view source_;
  std::span<const lex::Token> range_;
  const lex::Token* anchor_;
  const Integers& integers_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

// The state of one instantiation. Positions are indices into the template's
// token list; a position past the end stands for the end.
class Unroller {
 public:
  // The governed part of a loop or branch: statements [first, end), and the
  // position after the whole governed part.
  struct Body {
    std::size_t first = 0;
    std::size_t end = 0;
    std::size_t next = 0;
  };
  enum class IntKind { Int, Uint };
  struct IntType {
    IntKind kind = IntKind::Int;
    std::size_t next = 0;  // the position after the type and its width
  };

  // Finds the names the template declares as registers and gates, and
  // prepares the bracket matches. Nothing is owned.
  Unroller(std::string_view source, const std::vector<lex::Token>& tokens, const Inputs& inputs,
           const Limits& limits = {});

  diag::Result<Unit> seq(std::size_t from, std::size_t to);
  diag::Result<std::size_t> for_loop(std::size_t k);
  diag::Result<Unit> pass(std::size_t from, std::size_t to);

  diag::Result<std::optional<std::int64_t>> bind(std::string_view name, std::int64_t value, std::size_t k);
  void restore(std::string_view name, std::optional<std::int64_t> previous);

  diag::Result<Unit> emit(const lex::Token& token);
  diag::Result<Unit> emit_int(std::int64_t value, std::size_t k);

  diag::Result<std::size_t> close(std::size_t k, std::string_view opener, std::string_view closer);
  std::vector<std::pair<std::size_t, std::size_t>> split(std::size_t from, std::size_t to, std::string_view separator);
  diag::Result<Body> body(std::size_t k);
  diag::Result<std::size_t> statement_end(std::size_t k);
  diag::Result<std::size_t> if_extent(std::size_t k);

  diag::Result<std::optional<IntType>> int_type(std::size_t k);
  diag::Result<std::string> name_at(std::size_t k) const;
  diag::Result<std::size_t> expect(std::size_t k, std::string_view c) const;

  bool foldable(std::size_t from, std::size_t to);
  diag::Result<std::int64_t> value(std::size_t from, std::size_t to);

  diag::Diagnostic fail(std::size_t k, std::string_view code, std::string message) const;

  // Whether the output so far ends a statement.
  bool at_statement_start() const;

  const std::vector<lex::Token>& output() const& { return output_; }
  std::vector<lex::Token> take_output() && { return std::move(output_); }
  // The inputs an `input` declaration consumed.
  const std::set<std::string_view>& used_inputs() const { return used_; }

 private:
  const lex::Token* at(std::size_t k) const { return k < tokens_.size() ? &tokens_[k] : nullptr; }
  bool sym_at(std::size_t k, std::string_view s) const;
  bool ident_at(std::size_t k, std::string_view word) const;
  // Counts tokens read; refuses once the work bound is passed.
  void tick(std::uint64_t n) { steps_ += n; }
  diag::Result<Unit> within_steps(std::size_t k) const;
  diag::Result<std::size_t> index_fold(std::size_t p);
  diag::Result<std::size_t> replace_name(std::size_t p);
  diag::Result<std::size_t> branch(std::size_t p);
  diag::Result<std::size_t> definition(std::size_t p, std::size_t to);
  diag::Result<std::size_t> input_decl(std::size_t p);
  diag::Result<std::size_t> const_decl(std::size_t p, std::size_t to);
  diag::Result<std::size_t> copy_statement(std::size_t k);
  // The end of the first piece of split(from, to, separator).
  std::size_t piece_end(std::size_t from, std::size_t to, std::string_view separator);
  // Whether the output ends where a copied `else` or a copied `if` or
  // `while` condition governs exactly one statement.
  bool governed() const;
  // Writes a `{` or `}` that carries the place of the token at k.
  diag::Result<Unit> brace(std::string_view which, std::size_t k);

  std::string_view source_;
  const std::vector<lex::Token>& tokens_;
  const Inputs& inputs_;
  Limits limits_;
  std::vector<lex::Token> output_;
  std::size_t output_bytes_ = 0;
  std::set<std::string_view> used_;
  Integers integers_;
  std::map<std::string, std::string, std::less<>> declared_;
  std::set<std::string, std::less<>> shadowed_;
  std::uint64_t iterations_ = 0;
  std::uint64_t steps_ = 0;
  std::size_t depth_ = 0;

  // The matching closer of every `(`, `[` and `{` (0 when it has none), so
  // that finding one costs nothing however often the same bracket is met.
  std::vector<std::size_t> match_;
  // Byte offsets of the `)` of copied `if` and `while` conditions.
  std::set<std::size_t> governors_;
};

// The token list written as program text in the fixed layout: one statement
// to a line, two spaces of indentation for each open brace, single spaces
// between tokens except against brackets, commas and semicolons. Stops at the
// token that would take the text past `max_bytes`.
struct Written {
  std::string text;
  std::optional<std::size_t> too_large_at;  // index of that token
};
Written write(const std::vector<lex::Token>& tokens, std::size_t max_bytes = SIZE_MAX);

// The whole instantiation: lex, unroll, check that every input was consumed,
// write. Refusals as the diagnostic that ended the call.
diag::Result<std::string> instantiate(std::string_view source, const Inputs& inputs, const Limits& limits = {});

}  // namespace kiv_zuverur::qasm::unroll
