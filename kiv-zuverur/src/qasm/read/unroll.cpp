/*
 * Turns a program with integer `input`s, constants, loops and conditions into a flat token list
 * and then into text. `instantiate` lexes the source and, if the word `for`, `input` or `const`
 * occurs, hands the tokens to an `Unroller`, whose `seq` walks them by position; a handler for
 * each kind of statement returns the position to go on from. Handlers ask `foldable` whether a
 * token range is an integer expression, get its value from `IntExpr` through `value`, and append
 * to one shared output through `emit`, which keeps the bounds on size. They share the table of
 * known integers, the shadowed names and the recorded `)` of copied heads; a loop or definition
 * puts back what it changed once its body is written. `write` then lays the tokens out as text.
 */
#include "qasm/read/unroll.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "text.hpp"

namespace kiv_zuverur::qasm::unroll {

namespace {

using lex::Tok;
using lex::Token;
using I64 = std::int64_t;
using U64 = std::uint64_t;

// `kMin` has no negation in I64, so unary minus and division by -1 test for it before they
// compute.
constexpr I64 kMin = std::numeric_limits<I64>::min();
constexpr I64 kMax = std::numeric_limits<I64>::max();


// A null token answers false here and in `is_sym`, so callers can look a position or two past the
// end without a bounds check of their own.
bool is_ident(const Token* t, std::string_view word) { return t != nullptr && t->kind.is_ident(word); }
bool is_sym(const Token* t, std::string_view s) { return t != nullptr && t->kind.is_sym(s); }
// Null stands both for a missing token and for one that is not an identifier. The text belongs to
// the token, so the pointer is good for as long as the token is.
const std::string* ident_text(const Token* t) {
  if (t == nullptr) return nullptr;
  const auto* id = t->kind.get<Tok::Ident>();
  return id != nullptr ? &id->text : nullptr;
}

// These kinds carry no `;`: what follows one counts as the start of a statement, and `write` gives
// each a line of its own.
bool line_token(const Tok& t) { return t.is<Tok::Verbatim>() || t.is<Tok::Pragma>() || t.is<Tok::Annotation>(); }

// Lowers a count on every exit from a scope.
class Level {
 public:
  // Holds a reference to the owner's counter. Callers compare the depth with `kMaxDepth` before
  // making a `Level`, and the destructor covers the early returns of the `KIV_TRY` steps between.
  explicit Level(std::size_t& depth) : depth_(depth) { ++depth_; }
  ~Level() { --depth_; }
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

 private:
  std::size_t& depth_;
};

// The bytes a token's texts hold, for the output's memory bound.
std::size_t payload(const Tok& t) {
  // Kinds without text, such as numbers, count as 0 bytes here; the limit on the number of tokens
  // is what bounds those.
  if (const auto* x = t.get<Tok::Ident>()) return x->text.size();
  if (const auto* x = t.get<Tok::Str>()) return x->text.size();
  if (const auto* x = t.get<Tok::Sym>()) return x->text.size();
  if (const auto* x = t.get<Tok::Verbatim>()) return x->text.size();
  if (const auto* x = t.get<Tok::Pragma>()) return x->text.size();
  if (const auto* x = t.get<Tok::Annotation>()) return x->name.size() + x->rest.size();
  return 0;
}

// Used both for too many tokens in `emit` and for too much text in `instantiate`. The number named
// is `kOutputMiB`, whatever limits the call was given.
std::string output_message() {
  return "the program written out would hold more than " + std::to_string(kOutputMiB) +
         " MiB of tokens; write it out on your own machine, or at smaller inputs";
}

}  // namespace

// ---------------------------------------------------------------------------
// Real parameters.

std::vector<ParameterDecl> parameter_decls(const std::vector<Token>& tokens) {
  // Matches the pattern `input float x;` or `input angle[32] x;` on tokens alone, wherever it
  // stands. What does not fit is passed over and not refused.
  const std::size_t n = tokens.size();
  // The first `]` at or after each position, so that a run of unclosed
  // widths is not scanned again from every `input`.
  std::vector<std::size_t> next_close(n + 1, n);
  // Filled from the back, with n meaning that no `]` follows. For the three tokens `a ] b` the
  // table reads 1, 1, 3, 3.
  for (std::size_t i = n; i-- > 0;) next_close[i] = tokens[i].kind.is_sym("]") ? i : next_close[i + 1];
  const auto at = [&](std::size_t k) -> const Token* { return k < n ? &tokens[k] : nullptr; };

  std::vector<ParameterDecl> out;
  std::size_t i = 0;
  while (i < n) {
    if (!is_ident(at(i), "input") || !(is_ident(at(i + 1), "float") || is_ident(at(i + 1), "angle"))) {
      ++i;
      continue;
    }
    // The type ends at its word, or at the `]` of its width when it has one.
    std::size_t type_end = tokens[i + 1].end;
    std::size_t k = i + 2;
    if (is_sym(at(k), "[")) {
      const std::size_t close = next_close[k];
      // Without a closing `]` this cannot be a declaration, so the search goes on from the next
      // token.
      if (close == n) {
        ++i;
        continue;
      }
      type_end = tokens[close].end;
      k = close + 1;
    }
    const std::string* name = ident_text(at(k));
    if (name == nullptr || !is_sym(at(k + 1), ";")) {
      ++i;
      continue;
    }
    // Two spans of the source are kept: the type, and the whole declaration through its `;`. For
    // `input float x;` at the start of the text they are 6 to 11 and 0 to 14.
    out.push_back({*name, tokens[i + 1].start, type_end, tokens[i].start, tokens[k + 1].end});
    i = k + 2;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Refusals.

diag::Diagnostic err(std::string_view source, const Token* at, std::string_view code, std::string message) {
  // With no token to point at, as in an empty program, the diagnostic carries no place.
  if (at == nullptr) return diag::Diagnostic(std::move(message), code);
  return diag::Diagnostic(std::move(message), code, lex::span_of(source, at->line, at->column, at->start, at->end));
}

// Shared by the depth checks in `IntExpr::unary`, `seq` and `statement_end`.
std::string nesting_message() {
  return "this nests deeper than " + std::to_string(kMaxDepth) +
         " levels (statements, parentheses and operators together); write it in steps, with a `const` for a "
         "part, or a long `else if` chain as a `switch`";
}

// ---------------------------------------------------------------------------
// Integer expressions.

IntExpr::IntExpr(std::string_view source, std::span<const Token> range, const Token* anchor,
                 const Integers& integers)
    : source_(source), range_(range), anchor_(anchor), integers_(integers) {}

// Null at the end of the range, even when the program goes on after it: the parser sees no token
// outside its span.
const Token* IntExpr::peek() const { return pos_ < range_.size() ? &range_[pos_] : nullptr; }

bool IntExpr::at_sym(std::string_view s) const { return is_sym(peek(), s); }

// For faults of the expression as a whole, such as an overflow or an early end, which no single
// unread token stands for.
diag::Diagnostic IntExpr::at_anchor(std::string_view code, std::string message) const {
  return err(source_, anchor_, code, std::move(message));
}

// Places the refusal at the next unread token, since the operands before it are already consumed;
// when the range is used up, it falls back to the anchor.
diag::Diagnostic IntExpr::at_reading(std::string_view code, std::string message) const {
  const Token* t = peek();
  return err(source_, t != nullptr ? t : anchor_, code, std::move(message));
}

// On overflow the builtins still store a wrapped number in `value`; it is dropped here in favour
// of the refusal.
diag::Result<I64> IntExpr::checked(bool overflowed, I64 value) const {
  if (overflowed) return at_anchor("Q112", "an integer expression overflows");
  return value;
}

// The grammar below may stop before the end of the range, so a token left over is refused here: `1
// 2` reads 1 and then fails at `2`.
diag::Result<I64> IntExpr::value() {
  KIV_TRY(const I64 v, or_expr());
  if (const Token* t = peek()) {
    return err(source_, t, "Q004", "unexpected `" + lex::text(t->kind) + "` in an integer expression");
  }
  return v;
}

// Lowest in precedence. The right side is evaluated even when the left one decides, so `1 || 1 /
// 0` is refused for the division. With no `||` the operand passes through unchanged: 5 stays 5 and
// does not become 1.
diag::Result<I64> IntExpr::or_expr() {
  KIV_TRY(I64 a, and_expr());
  while (at_sym("||")) {
    ++pos_;
    KIV_TRY(const I64 b, and_expr());
    a = (a != 0 || b != 0) ? 1 : 0;
  }
  return a;
}

// Binds tighter than `||`, so `1 || 0 && 0` is 1. Both sides are evaluated here too.
diag::Result<I64> IntExpr::and_expr() {
  KIV_TRY(I64 a, cmp());
  while (at_sym("&&")) {
    ++pos_;
    KIV_TRY(const I64 b, cmp());
    a = (a != 0 && b != 0) ? 1 : 0;
  }
  return a;
}

// Takes at most one comparison. In `1 < 2 < 3` the second `<` is left unread and `value` refuses
// it; `(1 < 2) < 3` is accepted and gives 1.
diag::Result<I64> IntExpr::cmp() {
  KIV_TRY(const I64 a, sum());
  static constexpr std::array<std::string_view, 6> kOps = {"<", ">", "==", "!=", "<=", ">="};
  for (std::string_view op : kOps) {
    if (!at_sym(op)) continue;
    ++pos_;
    KIV_TRY(const I64 b, sum());
    bool r = false;
    if (op == "<") r = a < b;
    if (op == ">") r = a > b;
    if (op == "==") r = a == b;
    if (op == "!=") r = a != b;
    if (op == "<=") r = a <= b;
    if (op == ">=") r = a >= b;
    return I64{r ? 1 : 0};
  }
  return a;
}

// Groups from the left: `7 - 2 - 1` is 4. Overflow is tested at each step, so `9223372036854775807
// + 1 - 1` is refused although the final value would fit.
diag::Result<I64> IntExpr::sum() {
  KIV_TRY(I64 a, prod());
  while (at_sym("+") || at_sym("-")) {
    const bool plus = at_sym("+");
    ++pos_;
    KIV_TRY(const I64 b, prod());
    I64 r = 0;
    const bool over = plus ? __builtin_add_overflow(a, b, &r) : __builtin_sub_overflow(a, b, &r);
    KIV_TRY(a, checked(over, r));
  }
  return a;
}

diag::Result<I64> IntExpr::prod() {
  KIV_TRY(I64 a, unary());
  while (at_sym("*") || at_sym("/") || at_sym("%")) {
    // The operator is copied out because `pos_` moves past it before it is applied.
    const std::string op(peek()->kind.get<Tok::Sym>()->text);
    ++pos_;
    KIV_TRY(const I64 b, unary());
    if (op == "*") {
      I64 r = 0;
      const bool over = __builtin_mul_overflow(a, b, &r);
      KIV_TRY(a, checked(over, r));
      continue;
    }
    // Both tests must come before the division: in C++ `/` and `%` are undefined for a zero
    // divisor, and also for `kMin` with -1, where the quotient does not fit.
    if (b == 0) return at_reading("Q113", "division by zero");
    if (a == kMin && b == -1) return at_anchor("Q112", "an integer expression overflows");
    // Rounds towards zero, as C++ does: `-7 / 2` is -3 and `-7 % 2` is -1.
    a = op == "/" ? a / b : a % b;
  }
  return a;
}

// Parentheses, prefix operators and exponents all come back through here, so this one check bounds
// the recursion of the whole parser.
diag::Result<I64> IntExpr::unary() {
  if (depth_ >= kMaxDepth) return at_reading("Q006", nesting_message());
  Level level(depth_);
  return unary_here();
}

diag::Result<I64> IntExpr::unary_here() {
  const Token* t = peek();
  if (t == nullptr) return at_anchor("Q004", "an integer expression ends early");
  // The operand includes any `**` after it, so `-2 ** 2` is -4. `kMin` can come up as the value of
  // `(-9223372036854775807 - 1)`, and negating that is refused.
  if (t->kind.is_sym("-")) {
    ++pos_;
    KIV_TRY(const I64 v, unary());
    if (v == kMin) return at_anchor("Q112", "an integer expression overflows");
    return -v;
  }
  if (t->kind.is_sym("+")) {
    ++pos_;
    return unary();
  }
  if (t->kind.is_sym("!")) {
    ++pos_;
    KIV_TRY(const I64 v, unary());
    return I64{v == 0 ? 1 : 0};
  }

  I64 base = 0;
  if (const auto* id = t->kind.get<Tok::Ident>()) {
    ++pos_;
    // The callers in this class run `foldable` first, which has already looked up each name; the
    // test still guards a direct use of the parser.
    const auto it = integers_.find(id->text);
    if (it == integers_.end()) return at_reading("Q116", "`" + id->text + "` is not an integer known here");
    base = it->second;
  } else if (const auto* i = t->kind.get<Tok::Int>()) {
    ++pos_;
    // Compared in 128 bits before the cast, which would otherwise wrap a large literal into a
    // negative number.
    if (i->value > static_cast<lex::u128>(kMax)) {
      return at_reading("Q112", lex::text(t->kind) + " is too large an integer");
    }
    base = static_cast<I64>(i->value);
  } else if (const auto* f = t->kind.get<Tok::Float>()) {
    ++pos_;
    const double v = f->value;
    constexpr double kExact = 9007199254740991.0;  // 2^53 - 1
    // A literal such as `4.0` is taken as 4, and `4.5` is refused. Past the bound a double can no
    // longer tell neighbouring integers apart, so the value might not be the number that was
    // written.
    if (!std::isfinite(v) || std::fabs(v) > kExact || v != std::trunc(v)) {
      return at_reading("Q110", text::display(v) + " is not an integer");
    }
    base = static_cast<I64>(v);
  } else if (t->kind.is_sym("(")) {
    // Starts again at the lowest precedence, so a comparison can be an operand: `(1 < 2) + 1` is
    // 2.
    ++pos_;
    KIV_TRY(base, or_expr());
    if (!eat()) return at_reading("Q004", "expected `)`");
  } else {
    return err(source_, t, "Q004", "unexpected `" + lex::text(t->kind) + "` in an integer expression");
  }

  // Reading the exponent with `unary` makes the operator group from the right: `2 ** 3 ** 2` is 2
  // ** 9, or 512. It also lets a signed exponent be read, so that `2 ** -1` gets the message below
  // and not a syntax error.
  if (!at_sym("**")) return base;
  ++pos_;
  KIV_TRY(const I64 e, unary());
  if (e < 0 || e >= (I64{1} << 32)) {
    return at_reading("Q112", std::to_string(base) + " ** " + std::to_string(e) +
                                  ": the exponent is not a small non-negative integer");
  }
  // Repeated squaring; the base is squared only while bits remain, so a
  // squaring overflows only when the power itself would.
  I64 result = 1;
  // For `3 ** 5` the bits are 101: `result` becomes 3, `b` goes to 9 and then 81, and the last bit
  // gives 3 * 81 = 243. An exponent of 0 skips the loop and gives 1, for base 0 too.
  I64 b = base;
  for (U64 bits = static_cast<U64>(e); bits != 0;) {
    if ((bits & 1) != 0) {
      I64 r = 0;
      const bool over = __builtin_mul_overflow(result, b, &r);
      KIV_TRY(result, checked(over, r));
    }
    bits >>= 1;
    if (bits != 0) {
      I64 r = 0;
      const bool over = __builtin_mul_overflow(b, b, &r);
      KIV_TRY(b, checked(over, r));
    }
  }
  return result;
}

bool IntExpr::eat() {
  if (!at_sym(")")) return false;
  ++pos_;
  return true;
}

// ---------------------------------------------------------------------------
// The instantiation state.

Unroller::Unroller(std::string_view source, const std::vector<Token>& tokens, const Inputs& inputs,
                   const Limits& limits)
    : source_(source), tokens_(tokens), inputs_(inputs), limits_(limits) {
  const std::size_t n = tokens.size();
  // A first guess, capped so that a small limit does not reserve for a large source; loops may
  // take the output past n.
  output_.reserve(std::min(n, limits.tokens));

  // Bracket matches, one stack for each kind of bracket.
  match_.assign(n, 0);
  // `match_` holds, at each opener, the position just after its closer: in `f ( a )` entry 1 is 4.
  // As a closer stands at 1 or later, 0 is free to mean unclosed. With separate stacks a stray
  // bracket of one kind does not disturb the matches of another, and a closer without an opener is
  // passed over.
  std::array<std::vector<std::size_t>, 3> open;
  static constexpr std::array<std::string_view, 3> kOpeners = {"(", "[", "{"};
  static constexpr std::array<std::string_view, 3> kClosers = {")", "]", "}"};
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t b = 0; b < 3; ++b) {
      if (tokens[i].kind.is_sym(kOpeners[b])) {
        open[b].push_back(i);
      } else if (tokens[i].kind.is_sym(kClosers[b]) && !open[b].empty()) {
        match_[open[b].back()] = i + 1;
        open[b].pop_back();
      }
    }
  }

  // Names declared anywhere as registers and gates.
  std::vector<std::size_t> next_close(n + 1, n);
  for (std::size_t i = n; i-- > 0;) next_close[i] = tokens[i].kind.is_sym("]") ? i : next_close[i + 1];
  // Collected from the whole program before anything is unrolled, so `bind` also refuses an
  // integer whose name is declared as a register or gate further on.
  for (std::size_t i = 0; i < n; ++i) {
    const Token& t = tokens[i];
    const Token* named = nullptr;
    const char* what = "a register";
    if (t.kind.is_ident("qreg") || t.kind.is_ident("creg")) {
      named = at(i + 1);
    } else if (t.kind.is_ident("gate")) {
      named = at(i + 1);
      what = "a gate";
    } else if (t.kind.is_ident("qubit") || t.kind.is_ident("bit")) {
      if (is_sym(at(i + 1), "[")) {
        // In `qubit[4] q` the name comes after the width, so the `]` is found first.
        const std::size_t close = next_close[i + 1];
        named = close < n ? at(close + 1) : nullptr;
      } else {
        named = at(i + 1);
      }
    }
    if (const std::string* name = ident_text(named)) declared_.insert_or_assign(*name, what);
  }
}

bool Unroller::sym_at(std::size_t k, std::string_view s) const { return is_sym(at(k), s); }
bool Unroller::ident_at(std::size_t k, std::string_view word) const { return is_ident(at(k), word); }

// A position past the end is reported at the last token of the program.
diag::Diagnostic Unroller::fail(std::size_t k, std::string_view code, std::string message) const {
  const Token* t = at(k);
  if (t == nullptr && !tokens_.empty()) t = &tokens_.back();
  return err(source_, t, code, std::move(message));
}

// Tested at each token of `seq` and `pass` and at each iteration of a loop; other scans call
// `tick` alone and leave the test to these.
diag::Result<Unit> Unroller::within_steps(std::size_t k) const {
  if (steps_ <= limits_.steps) return Unit{};
  return fail(k, "Q312",
              "the program takes more than " + std::to_string(limits_.steps) +
                  " steps to write out; write it out on your own machine, or at smaller inputs");
}

// Judged from the tokens written, not from the source, because a loop or constant that has been
// dropped leaves nothing behind. A `)` counts since the head of an `if` or `while` ends in one;
// the operand in `rz(x) q` therefore counts as a start as well.
bool Unroller::at_statement_start() const {
  if (output_.empty()) return true;
  const Tok& last = output_.back().kind;
  return line_token(last) || last.is_sym(")") || last.is_sym(";") || last.is_sym("{") || last.is_sym("}") ||
         last.is_ident("else");
}

// True when the next statement written falls under a copied `else`, `if` or `while`. A caller that
// may write no statement or several must then wrap them in braces, and must ask before it writes
// anything. Heads are known by the source offset of their `)`, so the record holds for every copy
// an unrolled loop makes.
bool Unroller::governed() const {
  if (output_.empty()) return false;
  const Token& last = output_.back();
  return last.kind.is_ident("else") || (last.kind.is_sym(")") && governors_.contains(last.start));
}

// The brace borrows the position of token k, so a refusal over it still points into the source.
diag::Result<Unit> Unroller::brace(std::string_view which, std::size_t k) {
  const Token* place = at(k);
  if (place == nullptr) place = &tokens_.back();
  Token t = *place;
  t.kind = Tok::Sym{std::string(which)};
  return emit(t);
}

// ---------------------------------------------------------------------------
// Statement sequences.

diag::Result<Unit> Unroller::seq(std::size_t from, std::size_t to) {
  // Walks the half-open range from `from` to `to`. Loops and taken branches call back into this
  // method for their bodies, hence the depth check.
  if (depth_ >= kMaxDepth) return fail(from, "Q006", nesting_message());
  Level level(depth_);
  to = std::min(to, tokens_.size());
  std::size_t p = from;
  while (p < to) {
    tick(1);
    KIV_CHECK(within_steps(p));
    const Token& t = tokens_[p];
    // Taken before the token is handled, as a handler changes the last token written. The words
    // `def`, `gate`, `for`, `input` and `const` get their handlers at a statement start and are
    // otherwise treated as plain names.
    const bool start = at_statement_start();
    if (t.kind.is_sym("[")) {
      KIV_TRY(p, index_fold(p));
    } else if (t.kind.is_ident("if") && sym_at(p + 1, "(")) {
      KIV_TRY(p, branch(p));
    } else if (start && (t.kind.is_ident("def") || t.kind.is_ident("gate"))) {
      KIV_TRY(p, definition(p, to));
    } else if (start && t.kind.is_ident("for")) {
      KIV_TRY(p, for_loop(p));
    } else if (start && t.kind.is_ident("input")) {
      KIV_TRY(p, input_decl(p));
    } else if (start && t.kind.is_ident("const")) {
      KIV_TRY(p, const_decl(p, to));
    } else if (t.kind.is<Tok::Ident>()) {
      // A `while` copied with its condition governs the one statement after
      // it; remember its `)` so that what is unrolled there stays one.
      if (t.kind.is_ident("while") && sym_at(p + 1, "(") && match_[p + 1] != 0) {
        governors_.insert(tokens_[match_[p + 1] - 1].start);
      }
      KIV_TRY(p, replace_name(p));
    } else {
      KIV_CHECK(emit(t));
      ++p;
    }
  }
  return Unit{};
}

diag::Result<Unit> Unroller::pass(std::size_t from, std::size_t to) {
  // The plainer walk for definitions and for statements kept as they are: indices are folded and
  // names replaced, but loops and branches inside are copied.
  to = std::min(to, tokens_.size());
  std::size_t p = from;
  while (p < to) {
    tick(1);
    KIV_CHECK(within_steps(p));
    const Token& t = tokens_[p];
    if (t.kind.is_sym("[")) {
      KIV_TRY(p, index_fold(p));
    } else if (t.kind.is<Tok::Ident>()) {
      KIV_TRY(p, replace_name(p));
    } else {
      KIV_CHECK(emit(t));
      ++p;
    }
  }
  return Unit{};
}

// With n = 3, `q[n + 1]` becomes `q[4]`. If the content does not fold, the `[` alone is written
// and the caller goes on inside, so known names and inner brackets there still get their turn. An
// unclosed `[` is refused.
diag::Result<std::size_t> Unroller::index_fold(std::size_t p) {
  KIV_TRY(const std::size_t c, close(p, "[", "]"));
  if (foldable(p + 1, c - 1)) {
    KIV_TRY(const I64 v, value(p + 1, c - 1));
    KIV_CHECK(emit(tokens_[p]));
    KIV_CHECK(emit_int(v, p + 1));
    KIV_CHECK(emit(tokens_[c - 1]));
    return c;
  }
  KIV_CHECK(emit(tokens_[p]));
  return p + 1;
}

diag::Result<std::size_t> Unroller::replace_name(std::size_t p) {
  const std::string& name = tokens_[p].kind.get<Tok::Ident>()->text;
  const auto it = integers_.find(name);
  // A name is kept when a parameter shadows it, and when it begins a statement, where a number
  // could not stand.
  if (it != integers_.end() && !shadowed_.contains(name) && !at_statement_start()) {
    KIV_CHECK(emit_int(it->second, p));
  } else {
    KIV_CHECK(emit(tokens_[p]));
  }
  return p + 1;
}

diag::Result<std::size_t> Unroller::branch(std::size_t p) {
  KIV_TRY(const std::size_t c, close(p + 1, "(", ")"));
  // When the condition is not known the `if` is kept. Its `)` is recorded and one token is
  // written; the walk then goes through the condition, the body and any `else` in the ordinary
  // way.
  if (!foldable(p + 2, c - 1)) {
    governors_.insert(tokens_[c - 1].start);
    KIV_CHECK(emit(tokens_[p]));
    return p + 1;
  }
  KIV_TRY(const I64 v, value(p + 2, c - 1));
  KIV_TRY(const Body taken, body(c));
  const std::size_t n = taken.next;
  const bool chained = ident_at(n, "else") && ident_at(n + 1, "if");
  // Going on at the next `if` settles a chain step by step without recursion. In `if (0) x q; else
  // if (1) y q; else z q;` the walk resumes at `if (1)`, which writes `y q;` and skips the rest.
  if (chained && v == 0) return n + 1;

  // An `if` that stands where a copied `else` or condition governs one
  // statement keeps what it writes in one block.
  const bool wrap = governed();
  std::size_t next = n;
  std::optional<Body> chosen;
  // A false link of a chain has already returned, so this branch is the taken one and the rest of
  // the chain is skipped as a whole.
  if (chained) {
    KIV_TRY(next, if_extent(n + 1));
    chosen = taken;
  } else if (ident_at(n, "else")) {
    KIV_TRY(const Body other, body(n + 1));
    next = other.next;
    chosen = v != 0 ? taken : other;
  } else if (v != 0) {
    chosen = taken;
  }
  // The braces are written even when neither side is chosen: in `while (c) if (0) x q; y q;` the
  // loop gets an empty block, where without one it would take in `y q;`.
  if (wrap) KIV_CHECK(brace("{", p));
  if (chosen) KIV_CHECK(seq(chosen->first, chosen->end));
  if (wrap) KIV_CHECK(brace("}", p));
  return next;
}

diag::Result<std::size_t> Unroller::definition(std::size_t p, std::size_t to) {
  std::size_t open = to;
  for (std::size_t i = p + 1; i < to; ++i) {
    tick(1);
    if (tokens_[i].kind.is_sym("{")) {
      open = i;
      break;
    }
  }
  KIV_TRY(const std::size_t c, close(open, "{", "}"));
  // The copy lets the parameters added below be dropped again after the body, while shadows from
  // outside stay.
  const auto kept = shadowed_;
  const bool gate = ident_at(p, "gate");
  // Starts after the defined name. Each identifier in a gate's head is a parameter or a qubit. In
  // a `def` the ones before `,` or `)` are taken: `def f(int[n] a, qubit q)` shadows a and q,
  // while n can still be replaced.
  for (std::size_t i = p + 2; i < open; ++i) {
    tick(1);
    const std::string* name = ident_text(at(i));
    if (name != nullptr && (gate || sym_at(i + 1, ",") || sym_at(i + 1, ")"))) shadowed_.insert(*name);
  }
  KIV_CHECK(pass(p, c));
  shadowed_ = kept;
  return c;
}

diag::Result<std::size_t> Unroller::input_decl(std::size_t p) {
  KIV_TRY(const auto type, int_type(p + 1));
  if (!type) {
    const std::string* word = ident_text(at(p + 1));
    return fail(p, "Q115", "only `int` and `uint` are read here, not `" + (word ? *word : std::string("?")) + "`");
  }
  const std::size_t i = type->next;
  KIV_TRY(const std::string name, name_at(i));
  KIV_TRY(const std::size_t after, expect(i + 1, ";"));
  // The declaration is not written out; the value given for it is bound in its place.
  const auto it = inputs_.find(name);
  const char* word = type->kind == IntKind::Uint ? "uint" : "int";
  if (it == inputs_.end()) {
    return fail(p, "Q114",
                "the program takes `input " + std::string(word) + " " + name + "`; give " + name + " a value");
  }
  if (type->kind == IntKind::Uint && it->second < 0) {
    return fail(p, "Q112", name + " is a `uint`, and " + std::to_string(it->second) + " is negative");
  }
  const bool wrap = governed();
  KIV_TRY(const auto previous, bind(name, it->second, i));
  // Any earlier binding of the name counts, a loop variable in force here included.
  if (previous) return fail(p, "Q101", name + " is declared twice");
  // Lets `instantiate` find the values that no declaration asked for.
  used_.insert(it->first);
  if (wrap) {
    KIV_CHECK(brace("{", p));
    KIV_CHECK(brace("}", p));
  }
  return after;
}

diag::Result<std::size_t> Unroller::const_decl(std::size_t p, std::size_t to) {
  KIV_TRY(const auto type, int_type(p + 1));
  if (!type) {
    // Constants of other types are copied. With no `;` before `to`, `e` equals `to` and the
    // position returned lies one past it, which ends the caller's loop.
    const std::size_t e = piece_end(p, to, ";");
    KIV_CHECK(pass(p, std::min(e + 1, to)));
    return e + 1;
  }
  const std::size_t i = type->next;
  const std::string* name = ident_text(at(i));
  if (name == nullptr) return fail(i, "Q004", "expected a name");
  KIV_TRY(const std::size_t value_from, expect(i + 1, "="));
  const std::size_t e = piece_end(value_from, to, ";");
  if (e >= to) return fail(p, "Q004", "expected `;`");
  // A value not known here leaves the declaration in the output and the name unbound, so later
  // uses of it are copied too.
  if (!foldable(value_from, e)) {
    KIV_CHECK(pass(p, e + 1));
    return e + 1;
  }
  KIV_TRY(const I64 v, value(value_from, e));
  if (type->kind == IntKind::Uint && v < 0) {
    return fail(p, "Q112", *name + " is a `uint`, and " + std::to_string(v) + " is negative");
  }
  const bool wrap = governed();
  KIV_TRY(const auto previous, bind(*name, v, i));
  if (previous) return fail(p, "Q101", *name + " is declared twice");
  // The constant itself writes nothing, so an empty block stands in for the statement the head
  // before it governs.
  if (wrap) {
    KIV_CHECK(brace("{", p));
    KIV_CHECK(brace("}", p));
  }
  return e + 1;
}

// ---------------------------------------------------------------------------
// Loops.

diag::Result<std::size_t> Unroller::copy_statement(std::size_t k) {
  // Keeps a loop as a loop. Its extent is found first, then `pass` copies it with known names
  // replaced and indices folded.
  KIV_TRY(const std::size_t m, statement_end(k));
  KIV_CHECK(pass(k, m));
  return m;
}

diag::Result<std::size_t> Unroller::for_loop(std::size_t k) {
  KIV_TRY(const auto type, int_type(k + 1));
  std::size_t name_pos = k + 1;
  if (type) {
    name_pos = type->next;
  } else if (at(k + 1) != nullptr && at(k + 1)->kind.is<Tok::Ident>() && !ident_at(k + 1, "in") &&
             !ident_at(k + 2, "in")) {
    // A loop variable of another type, such as `float`.
    return copy_statement(k);
  }
  const std::string* name_text = ident_text(at(name_pos));
  if (name_text == nullptr) return fail(name_pos, "Q004", "expected a name");
  const std::string name = *name_text;
  if (!ident_at(name_pos + 1, "in")) return fail(k, "Q004", "expected `in` after `for " + name + "`");
  // The position after `in`, where a range or a set is expected; anything else makes the loop a
  // copied one.
  const std::size_t r = name_pos + 2;
  if (r >= tokens_.size()) return copy_statement(k);

  // The values, all taken before the first iteration.
  std::size_t w = 0;
  I64 start = 0;
  I64 step = 1;
  U64 count = 0;
  std::vector<I64> set;
  const bool is_range = sym_at(r, "[");
  if (is_range || sym_at(r, "{")) {
    KIV_TRY(w, close(r, is_range ? "[" : "{", is_range ? "]" : "}"));
    const auto pieces = split(r + 1, w - 1, is_range ? ":" : ",");
    // Each piece must fold before the first is evaluated, so a loop is either unrolled or copied
    // whole. An empty set `{}` splits into one empty piece, which does not fold, and is copied.
    for (const auto& [a, b] : pieces) {
      if (!foldable(a, b)) return copy_statement(k);
    }
    if (is_range) {
      if (pieces.size() != 2 && pieces.size() != 3) {
        return fail(k, "Q313", "a range is `[start:end]` or `[start:step:end]`");
      }
      std::vector<I64> v;
      for (const auto& [a, b] : pieces) {
        KIV_TRY(const I64 x, value(a, b));
        v.push_back(x);
      }
      // The end is last in both forms, and the step sits between when there are three pieces; with
      // two it stays 1.
      start = v[0];
      const I64 end = v.back();
      if (v.size() == 3) step = v[1];
      if (step == 0) return fail(k, "Q313", "a range's step is not 0");
      I64 diff = 0;
      if (__builtin_sub_overflow(end, start, &diff)) return fail(k, "Q112", "the range overflows");
      // A range that runs against its step is empty and not an error: `[3:1]` gives no iterations.
      if ((step > 0 && end < start) || (step < 0 && start < end)) {
        count = 0;
      } else {
        // Magnitudes are taken in unsigned arithmetic because `diff` or `step` may be `kMin`,
        // which cannot be negated as signed.
        const U64 span = diff < 0 ? U64{0} - static_cast<U64>(diff) : static_cast<U64>(diff);
        const U64 stride = step < 0 ? U64{0} - static_cast<U64>(step) : static_cast<U64>(step);
        // The end is included: `[0:2:5]` gives 5 / 2 + 1 = 3 values, namely 0, 2 and 4.
        count = span / stride + 1;
      }
      // Refuses one long range before any of its body is written; the total over several loops is
      // tested inside the loop below.
      if (count > limits_.iterations) {
        return fail(k, "Q312",
                    "the loop runs " + std::to_string(count) + " times, so the program unrolls past " +
                        std::to_string(limits_.iterations) + " statements");
      }
    } else {
      // Set values keep their order and their repeats, so `{1, 1}` runs the body twice.
      for (const auto& [a, b] : pieces) {
        KIV_TRY(const I64 x, value(a, b));
        set.push_back(x);
      }
      count = set.size();
    }
  } else {
    return copy_statement(k);
  }

  KIV_TRY(const Body b, body(w));
  // `break` and `continue` have no loop to leave once it is unrolled: such a
  // loop is written as a loop.
  for (std::size_t i = b.first; i < b.end; ++i) {
    tick(1);
    // The scan takes in nested loops too, so a `break` in an inner loop keeps this one as written.
    if (ident_at(i, "break") || ident_at(i, "continue")) return copy_statement(k);
  }

  const bool wrap = governed();
  if (wrap) KIV_CHECK(brace("{", k));
  std::optional<I64> previous;
  // The body may bind constants and other loop variables while `slot` is held, so `Integers` has
  // to be a container whose iterators survive insertion.
  Integers::iterator slot;
  for (U64 j = 0; j < count; ++j) {
    tick(1);
    KIV_CHECK(within_steps(k));
    // Counted over the whole program, so nested loops add up: 100 iterations around 100 more make
    // 100 + 10000.
    ++iterations_;
    if (iterations_ > limits_.iterations) {
      return fail(k, "Q312", "the program unrolls past " + std::to_string(limits_.iterations) + " statements");
    }
    // Computed modulo 2^64, which comes out right for negative steps: start 5, step -2 and j = 2
    // wrap round to 1. Signed arithmetic here could overflow on the way.
    const I64 v =
        is_range ? static_cast<I64>(static_cast<U64>(start) + j * static_cast<U64>(step)) : set[j];
    // Binding the variable again after restoring it would find the same
    // name, declarations and earlier value at every iteration (the body
    // cannot leave the variable unbound), so it is bound once and its value
    // replaced in place.
    if (j == 0) {
      KIV_TRY(previous, bind(name, v, k));
      slot = integers_.find(name);
    } else {
      slot->second = v;
    }
    KIV_CHECK(seq(b.first, b.end));
  }
  // A loop with no iterations bound nothing, so there is nothing to put back. Otherwise an outer
  // integer of the same name gets its value again.
  if (count > 0) restore(name, previous);
  if (wrap) KIV_CHECK(brace("}", k));
  return b.next;
}

// ---------------------------------------------------------------------------
// Bindings and output.

diag::Result<std::optional<I64>> Unroller::bind(std::string_view name, I64 value, std::size_t k) {
  // Binds at once and hands back the earlier value, if there was one. The callers read that
  // differently: a loop restores it later, while an `input` or `const` refuses it as a second
  // declaration.
  if (lex::reserved_word(name)) {
    return fail(k, "Q106", "`" + std::string(name) + "` is a word of the language; give the integer another name");
  }
  if (const auto it = declared_.find(name); it != declared_.end()) {
    return fail(k, "Q101", "`" + std::string(name) + "` is also " + it->second + "; give the integer another name");
  }
  std::optional<I64> previous;
  if (const auto it = integers_.find(name); it != integers_.end()) {
    previous = it->second;
    it->second = value;
  } else {
    integers_.emplace(std::string(name), value);
  }
  return previous;
}

void Unroller::restore(std::string_view name, std::optional<I64> previous) {
  const auto it = integers_.find(name);
  // No earlier value means the name was unbound before, so it is removed and not set to 0.
  if (previous) {
    if (it != integers_.end()) {
      it->second = *previous;
    } else {
      integers_.emplace(std::string(name), *previous);
    }
  } else if (it != integers_.end()) {
    integers_.erase(it);
  }
}

diag::Result<Unit> Unroller::emit(const Token& token) {
  const std::size_t bytes = payload(token.kind);
  // Each token written goes through this test. The bytes are compared with the room left, since
  // adding them to the total first could wrap; the `std::min` keeps the subtraction from going
  // below 0.
  if (output_.size() >= limits_.tokens || bytes > limits_.token_bytes - std::min(output_bytes_, limits_.token_bytes)) {
    return err(source_, &token, "Q130", output_message());
  }
  output_bytes_ += bytes;
  output_.push_back(token);
  return Unit{};
}

diag::Result<Unit> Unroller::emit_int(I64 value, std::size_t k) {
  const Token* place = at(k);
  if (place == nullptr) place = &tokens_.back();
  Token t = *place;
  // A negative number takes two tokens, as the lexer would give: -3 becomes `-` and `3`, both at
  // the position of token k.
  if (value < 0) {
    t.kind = Tok::Sym{"-"};
    KIV_CHECK(emit(t));
  }
  // Negated as unsigned, so that `kMin` gives 2^63, a magnitude that no I64 holds.
  const U64 magnitude = value < 0 ? U64{0} - static_cast<U64>(value) : static_cast<U64>(value);
  t.kind = Tok::Int{magnitude};
  return emit(t);
}

// ---------------------------------------------------------------------------
// Brackets and statement extents.

diag::Result<std::size_t> Unroller::close(std::size_t k, std::string_view opener, std::string_view closer) {
  // Returns the position just after the closer, so the closer itself is at the result less 1. From
  // an opener this is a table lookup and scans nothing.
  if (sym_at(k, opener)) {
    if (match_[k] != 0) return match_[k];
    return fail(k, "Q003", "`" + std::string(opener) + "` is not closed");
  }
  // Not on an opener: walk with the count.
  std::int64_t count = 0;
  for (std::size_t i = k; i < tokens_.size(); ++i) {
    tick(1);
    if (tokens_[i].kind.is_sym(opener)) {
      ++count;
    } else if (tokens_[i].kind.is_sym(closer)) {
      if (count == 1) return i + 1;
      --count;
    }
  }
  return fail(k, "Q003", "`" + std::string(opener) + "` is not closed");
}

// Finds the first separator outside any brackets opened since `from`: splitting `a[1:2]:3` at `:`
// stops at the second colon. With none found the result is `to` or more, which callers test for.
std::size_t Unroller::piece_end(std::size_t from, std::size_t to, std::string_view separator) {
  to = std::min(to, tokens_.size());
  std::size_t depth = 0;
  for (std::size_t i = from; i < to; ++i) {
    tick(1);
    const auto* s = tokens_[i].kind.get<Tok::Sym>();
    if (s == nullptr) continue;
    if (s->text == "(" || s->text == "[" || s->text == "{") {
      ++depth;
    } else if (s->text == ")" || s->text == "]" || s->text == "}") {
      if (depth > 0) --depth;
    } else if (depth == 0 && s->text == separator) {
      return i;
    }
  }
  return std::max(from, to);
}

// Gives at least one piece. A trailing separator leaves an empty piece at the end, which
// `foldable` then rejects.
std::vector<std::pair<std::size_t, std::size_t>> Unroller::split(std::size_t from, std::size_t to,
                                                                 std::string_view separator) {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  std::size_t a = from;
  for (;;) {
    const std::size_t e = piece_end(a, to, separator);
    if (e >= to) {
      pieces.emplace_back(a, std::max(a, to));
      return pieces;
    }
    pieces.emplace_back(a, e);
    a = e + 1;
  }
}

// Returns the range to walk and the position after the statement. For a block the range leaves out
// the braces, so an unrolled body is written flat; for a single statement it includes the `;`.
diag::Result<Unroller::Body> Unroller::body(std::size_t k) {
  // A nested head does not end at the first `;`, so its extent is worked out by `statement_end`,
  // which calls back here.
  if (ident_at(k, "if") || ident_at(k, "while") || ident_at(k, "for")) {
    KIV_TRY(const std::size_t x, statement_end(k));
    return Body{k, x, x};
  }
  if (sym_at(k, "{")) {
    KIV_TRY(const std::size_t c, close(k, "{", "}"));
    return Body{k + 1, c - 1, c};
  }
  const std::size_t e = piece_end(k, tokens_.size(), ";");
  if (e >= tokens_.size()) return fail(k, "Q004", "expected a statement or a `{ block }`");
  return Body{k, e + 1, e + 1};
}

diag::Result<std::size_t> Unroller::statement_end(std::size_t k) {
  // `body` and `statement_end` call each other once per nested head, as in `while (a) while (b) x
  // q;`, so the depth is bounded here.
  if (depth_ >= kMaxDepth) return fail(k, "Q006", nesting_message());
  Level level(depth_);
  if (ident_at(k, "while")) {
    KIV_TRY(const std::size_t c, close(k + 1, "(", ")"));
    KIV_TRY(const Body b, body(c));
    return b.next;
  }
  if (ident_at(k, "for")) {
    std::size_t r = tokens_.size();
    for (std::size_t i = k + 1; i < tokens_.size(); ++i) {
      tick(1);
      if (tokens_[i].kind.is_ident("in")) {
        r = i + 1;
        break;
      }
    }
    // Assumes a single token after `in`, such as a name; a range or set replaces this with the end
    // of its brackets.
    std::size_t w = r + 1;
    if (sym_at(r, "[")) {
      KIV_TRY(w, close(r, "[", "]"));
    } else if (sym_at(r, "{")) {
      KIV_TRY(w, close(r, "{", "}"));
    }
    KIV_TRY(const Body b, body(w));
    return b.next;
  }
  if (ident_at(k, "if")) return if_extent(k);
  KIV_TRY(const Body b, body(k));
  return b.next;
}

// Follows an `else if` chain in a loop, so a long chain costs no depth. Starts on the `if` and
// returns the position after the last branch.
diag::Result<std::size_t> Unroller::if_extent(std::size_t k) {
  for (;;) {
    tick(1);
    if (!sym_at(k + 1, "(")) return fail(k, "Q004", "expected `(` after `if`");
    KIV_TRY(const std::size_t c, close(k + 1, "(", ")"));
    KIV_TRY(const Body b, body(c));
    const std::size_t n = b.next;
    if (ident_at(n, "else") && ident_at(n + 1, "if")) {
      k = n + 1;
      continue;
    }
    if (ident_at(n, "else")) {
      KIV_TRY(const Body other, body(n + 1));
      return other.next;
    }
    return n;
  }
}

// ---------------------------------------------------------------------------
// Readers of words and marks.

diag::Result<std::optional<Unroller::IntType>> Unroller::int_type(std::size_t k) {
  // Three outcomes: an integer type with the position after it, an empty optional for any other
  // word, and a refusal when the bracket of the width is not closed.
  IntType type;
  if (ident_at(k, "int")) {
    type.kind = IntKind::Int;
  } else if (ident_at(k, "uint")) {
    type.kind = IntKind::Uint;
  } else {
    return std::optional<IntType>{};
  }
  type.next = k + 1;
  if (sym_at(k + 1, "[")) {
    KIV_TRY(type.next, close(k + 1, "[", "]"));
  }
  return std::optional<IntType>{type};
}

diag::Result<std::string> Unroller::name_at(std::size_t k) const {
  if (const std::string* name = ident_text(at(k))) return *name;
  return fail(k, "Q004", "expected a name");
}

diag::Result<std::size_t> Unroller::expect(std::size_t k, std::string_view c) const {
  if (sym_at(k, c)) return k + 1;
  return fail(k, "Q004", "expected `" + std::string(c) + "`");
}

// ---------------------------------------------------------------------------
// Folding.

bool Unroller::foldable(std::size_t from, std::size_t to) {
  // Looks at the kinds of tokens and not at their order, so `1 +` passes and is then refused by
  // `value`. An empty range does not fold, nor does one with a name that is unknown or shadowed,
  // or with a symbol outside the list, such as `:`.
  if (from >= to || to > tokens_.size()) return false;
  static constexpr std::array<std::string_view, 17> kOps = {"!",  "%",  "(",  ")",  "*",  "+",  "-",  "/",  "<",
                                                            ">",  "**", "==", "!=", "<=", ">=", "&&", "||"};
  for (std::size_t i = from; i < to; ++i) {
    tick(1);
    const Tok& t = tokens_[i].kind;
    if (const auto* id = t.get<Tok::Ident>()) {
      if (!integers_.contains(id->text) || shadowed_.contains(id->text)) return false;
    } else if (const auto* f = t.get<Tok::Float>()) {
      // Whole floats such as `2.0` pass; `IntExpr` still refuses those too large to be exact.
      if (!std::isfinite(f->value) || f->value - std::trunc(f->value) != 0.0) return false;
    } else if (const auto* s = t.get<Tok::Sym>()) {
      if (std::find(kOps.begin(), kOps.end(), s->text) == kOps.end()) return false;
    } else if (!t.is<Tok::Int>()) {
      return false;
    }
  }
  return true;
}

diag::Result<I64> Unroller::value(std::size_t from, std::size_t to) {
  const std::size_t n = tokens_.size();
  to = std::min(to, n);
  from = std::min(from, to);
  tick(to - from);
  // The anchor is the first token of the range, or the last of the program when the range starts
  // at the end, so an overflow has a place to be reported.
  const Token* anchor = from < n ? &tokens_[from] : (n > 0 ? &tokens_.back() : nullptr);
  IntExpr expr(source_, std::span<const Token>(tokens_).subspan(from, to - from), anchor, integers_);
  return expr.value();
}

// ---------------------------------------------------------------------------
// Writing tokens as text.

namespace {

// A double as program text: its debug form, with an infinity written as a
// literal that reads back as one.
std::string real(double v) { return std::isinf(v) ? std::string("1e999") : text::debug(v); }

// Covers the kinds written here in a form of their own and leaves the rest to `lex::text`.
std::string token_text(const Tok& kind) {
  if (const auto* t = kind.get<Tok::Float>()) return real(t->value);
  if (const auto* t = kind.get<Tok::Imag>()) return real(t->value) + "im";
  if (const auto* t = kind.get<Tok::Duration>()) return real(t->value) + std::string(lex::unit_text(t->unit));
  if (const auto* t = kind.get<Tok::Str>()) {
    // A string from single quotes may hold a double quote; it goes back
    // between single quotes then, so that it reads back the same.
    const char q = t->text.find('"') == std::string::npos ? '"' : '\'';
    return q + t->text + q;
  }
  // Without a rest the name stands alone, which avoids a space at the end of the line.
  if (const auto* t = kind.get<Tok::Annotation>()) return t->rest.empty() ? "@" + t->name : "@" + t->name + " " + t->rest;
  return lex::text(kind);
}

bool one_of(const Tok& t, std::initializer_list<std::string_view> syms) {
  const auto* s = t.get<Tok::Sym>();
  return s != nullptr && std::find(syms.begin(), syms.end(), s->text) != syms.end();
}

// The following token is judged first, then the one before. Together the rules give `rz(0.5) q[0],
// r;`, with a space before `(` after `if`, `while` and `switch` but not after a gate's name.
bool space_between(const Tok& p, const Tok& t) {
  if (one_of(t, {")", ",", ";", "[", "]"})) return false;
  if (one_of(p, {"(", "[", "!", "~"})) return false;
  if (t.is_sym("(")) {
    if (const auto* id = p.get<Tok::Ident>()) return id->text == "if" || id->text == "while" || id->text == "switch";
    if (p.is<Tok::Int>() || p.is<Tok::Float>() || p.is<Tok::Imag>() || p.is<Tok::Duration>() || p.is<Tok::Str>()) {
      return false;
    }
  }
  return true;
}

}  // namespace

Written write(const std::vector<Token>& tokens, std::size_t max_bytes) {
  Written out;
  std::size_t depth = 0;
  bool line_start = true;
  const Tok* prev = nullptr;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Tok& t = tokens[i].kind;
    const bool whole_line = line_token(t);
    // Lowered before the indentation is computed, so a `}` lines up with the line that opened its
    // block. A stray `}` leaves the depth at 0.
    if (t.is_sym("}") && depth > 0) --depth;
    const std::string body = token_text(t);
    // What this token adds at most: a line feed, the indentation, a space,
    // its text and the line feed after it.
    const std::size_t indent = 2 * depth;
    // Tested before anything is appended, so the text stays within `max_bytes`; the index tells
    // the caller which token did not fit.
    if (indent + body.size() + 2 > max_bytes - std::min(out.text.size(), max_bytes)) {
      out.too_large_at = i;
      return out;
    }
    if (line_start) {
      out.text.append(indent, ' ');
    } else if (whole_line) {
      // A token that needs its own line breaks off the line begun before it.
      out.text += '\n';
      out.text.append(indent, ' ');
    } else if (prev != nullptr && space_between(*prev, t)) {
      out.text += ' ';
    }
    out.text += body;
    if (whole_line || t.is_sym(";") || t.is_sym("{") || t.is_sym("}")) {
      out.text += '\n';
      line_start = true;
      if (t.is_sym("{")) ++depth;
    } else {
      line_start = false;
    }
    prev = &t;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The whole call.

diag::Result<std::string> instantiate(std::string_view source, const Inputs& inputs, const Limits& limits) {
  KIV_TRY(const std::vector<Token> tokens, lex::lex(source));
  // Without any of these words the tokens are written as lexed: no index is folded and an `if (1)`
  // stays.
  const bool templated = std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
    return t.kind.is_ident("for") || t.kind.is_ident("input") || t.kind.is_ident("const");
  });
  std::vector<Token> written;
  if (!templated) {
    if (!inputs.empty()) return diag::Diagnostic("the program declares no `input " + inputs.begin()->first + "`", "Q114");
    written = tokens;
  } else {
    Unroller unroller(source, tokens, inputs, limits);
    KIV_CHECK(unroller.seq(0, tokens.size()));
    // Checked after the walk, because `seq` is what records the inputs used: a value counts as
    // used once its declaration has been reached.
    for (const auto& [name, value] : inputs) {
      if (!unroller.used_inputs().contains(name)) {
        return diag::Diagnostic("the program declares no `input " + name + "`", "Q114");
      }
    }
    written = std::move(unroller).take_output();
  }
  Written text = write(written, limits.text_bytes);
  // `written` is kept until here because the refusal takes its place from the token that did not
  // fit.
  if (text.too_large_at) return err(source, &written[*text.too_large_at], "Q130", output_message());
  return std::move(text.text);
}

}  // namespace kiv_zuverur::qasm::unroll
