/*
 * Reads OpenQASM tokens into syntax tree statements by recursive descent, handing back either the
 * piece built or a diagnostic. `parse` settles the language version from the opening tokens, then
 * calls `statement` until the tokens end; `dispatch` picks a reader by the first word, and the
 * readers call `binary` for expressions, `ty` for types and `block` or `body` for what they
 * enclose. They share `pos_`, the number of the next token, `depth_`, the count of open nestings,
 * and `gate_bodies_`, the count of gate bodies being read. Expression readers return a `Sized`, a
 * tree with its height, so that `fits` can hold depth and height together against `kMaxDepth`.
 * Several readers try one reading and set `pos_` back for another, and some refusals set it back
 * so that the message points at the right token.
 */
#include "qasm/read/parser.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <variant>

#include "qasm/builtin_gates.hpp"
#include "qasm/read/version_two.hpp"

namespace kiv_zuverur::qasm::parser {

using ast::Expr;
using ast::Loc;
using ast::Stmt;
namespace E = ast::E;
namespace S = ast::S;

namespace {

// ---- The lexer's tokens, seen the way the parser needs them. ----

const std::string* ident_of(const lex::Token& t) {
  // The pointer looks into the token itself, so it is good only while the token is; null means the
  // token is no identifier. Keywords come through here too, since the parser tells them apart by
  // their text.
  if (const auto* w = std::get_if<lex::Tok::Ident>(&t.kind.value)) return &w->text;
  return nullptr;
}

std::optional<std::string_view> symbol_of(const lex::Token& t) {
  // The view borrows the token's text. What goes into a tree is passed through `fixed` first, so
  // that the tree does not depend on the token.
  if (const auto* s = std::get_if<lex::Tok::Sym>(&t.kind.value)) return std::string_view(s->text);
  return std::nullopt;
}

// Equal texts, compared in place: the texts here are a few characters long.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Operator texts in the tree are fixed texts shared by all trees.
std::string_view fixed(std::string_view text) {
  // The view returned is the table's, not the caller's, so a tree may hold it after the token is
  // gone. A size that differs means the table has no entry for exactly this text, which is a fault
  // of the parser and not of the program being read.
  const std::string_view found = lex::symbol_at(text);
  if (found.size() != text.size()) internal_fault("an operator text outside the lexer's table");
  return found;
}

bool is_type_word(std::string_view w) {
  // `qubit`, `qreg` and `creg` are absent on purpose of the callers: they have readers of their
  // own in `dispatch` and `def`, and `ty` would refuse them.
  static constexpr std::string_view kWords[] = {"bit",   "int",   "uint",    "bool",    "float",
                                                "angle", "array", "complex", "stretch", "duration"};
  return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

bool is_assignment_op(std::string_view s) {
  // `==` is not among these, so a statement such as `a == b;` is not taken for an assignment by
  // `named`.
  static constexpr std::string_view kOps[] = {"=",  "+=", "-=", "*=", "/=",  "%=",  "&=",
                                              "|=", "^=", "~=", "**=", "<<=", ">>="};
  return std::find(std::begin(kOps), std::end(kOps), s) != std::end(kOps);
}

// Binary operator levels, lowest first; -1 when the text is no binary
// operator under this version.
int level_of(std::string_view op, ast::LangVersion version) {
  // A higher level binds tighter: in `a & b == c` the `==` has 5 and the `&` has 4, so it reads as
  // `a & (b == c)`. Texts of three characters, such as `<<=`, are assignments and stop an
  // expression here.
  if (op.empty() || op.size() > 2) return -1;
  const char a = op[0];
  if (op.size() == 2) {
    const char b = op[1];
    if (a == '|' && b == '|') return 0;
    if (a == '&' && b == '&') return 1;
    if ((a == '=' || a == '!') && b == '=') return 5;
    if ((a == '<' || a == '>') && b == '=') return 6;
    if ((a == '<' || a == '>') && b == a) return 7;
    // `**` ends up here as well as `++`, `->` and `+=`. Power is read by `unary`, which binds it
    // tighter than any level of this table, and `alias` relies on `++` stopping the expression
    // before it.
    return -1;
  }
  switch (a) {
    case '|': return 2;
    // `^` is exclusive or under version 3 alone. Under version 2, or with no version stated, it is
    // no binary level, and `unary` takes it as power; the two tests must stay opposites, or `^`
    // would have two readings or none.
    case '^': return version == ast::LangVersion::Three ? 3 : -1;
    case '&': return 4;
    case '<':
    case '>': return 6;
    case '+':
    case '-': return 8;
    case '*':
    case '/':
    case '%': return 9;
    default: return -1;
  }
}

std::string nesting_message() {
  return "this nests deeper than " + std::to_string(kMaxDepth) +
         " levels (statements, parentheses, operators, brackets and types together); write it in steps, with a "
         "`const` or a gate for a part";
}

// Keeps the line, column and start of `from` and only moves the end outwards, so an `end` that
// lies before the first token's own end cannot shrink the place.
Loc span(const Loc& from, std::size_t end) { return Loc{from.line, from.column, from.start, std::max(from.end, end)}; }

}  // namespace

// Raises the depth for one nested construct and lowers it again on every
// way out, success or refusal.
class Parser::Deeper {
 public:
  explicit Deeper(Parser& p) : p_(p) { ++p_.depth_; }
  ~Deeper() { --p_.depth_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  Parser& p_;
};


Parser::Parser(std::string_view source, const std::vector<lex::Token>& tokens, ast::LangVersion version,
               std::size_t pos)
    : src_(source), list_(&tokens), pos_(pos), version_(version) {}

Parser::Parser(std::string_view source, stream::Tokens& tokens, ast::LangVersion version)
    : src_(source), stream_(&tokens), version_(version) {}

template <class F>
auto Parser::nested(F&& read) -> decltype(read()) {
  // The limit is tested before the guard raises the depth, so a refused construct is not entered
  // at all. Inside `read` the depth is at most `kMaxDepth`. `read` has to return a `Parsed` of
  // some kind, because the refusal is converted to the same type.
  if (depth_ >= kMaxDepth) return too_deep();
  // The guard lives until `read` has returned, so the depth is lowered again on early returns from
  // within it too.
  Deeper guard(*this);
  return read();
}

// ---- Token helpers ----

const lex::Token* Parser::last_token() const {
  // Exactly one of `list_` and `stream_` is set by the constructors, and `list_` decides which is
  // asked. Null means there is no last token to point at.
  if (list_) return list_->empty() ? nullptr : &list_->back();
  return stream_->last();
}

const lex::Token* Parser::current() const { return token(pos_); }

const lex::Token* Parser::peek(std::size_t ahead) const { return token(pos_ + ahead); }

bool Parser::at_symbol(std::string_view symbol) const {
  const lex::Token* t = current();
  // Past the last token the answer is false, so callers may test for a symbol without asking for
  // the end first.
  if (!t) return false;
  const auto* s = std::get_if<lex::Tok::Sym>(&t->kind.value);
  return s && same_text(s->text, symbol);
}

bool Parser::at_word(std::string_view word) const {
  const lex::Token* t = current();
  if (!t) return false;
  const std::string* w = ident_of(*t);
  return w && same_text(*w, word);
}

namespace {

Loc loc_of(const lex::Token& t) { return Loc{t.line, t.column, t.start, t.end}; }

}  // namespace

Loc Parser::token_loc(std::size_t index) const {
  const lex::Token* t = token(index);
  // A place is asked only for a token already seen to exist; callers that may stand at the end use
  // `here_loc` instead.
  if (!t) internal_fault("a token's place asked past the last token");
  return loc_of(*t);
}

Loc Parser::here_loc() const {
  // At the end of the text there is no current token, so the last one stands in for it, and a text
  // without tokens gives a default place.
  if (const lex::Token* t = token(pos_)) return loc_of(*t);
  if (const lex::Token* last = last_token()) return loc_of(*last);
  return Loc{};
}

std::size_t Parser::last_end() const {
  // The end of the token just consumed, which closes the place of a construct once its last token
  // has been read. Before the first token it is 0, which `span` and the `max` in `statement_here`
  // leave without effect.
  if (pos_ == 0) return 0;
  const lex::Token* t = token(pos_ - 1);
  if (!t) t = last_token();
  return t ? t->end : 0;
}

diag::Diagnostic Parser::err_at(std::size_t index, std::string_view code, std::string message) const {
  const lex::Token* t = token(index);
  if (!t) t = last_token();
  if (!t) return diag::Diagnostic(std::move(message), code, lex::span_of(src_, 1, 1, 0, 0));
  return diag::Diagnostic(std::move(message), code, lex::span_of(src_, t->line, t->column, t->start, t->end));
}

diag::Diagnostic Parser::err(std::string_view code, std::string message) const {
  return err_at(pos_, code, std::move(message));
}

diag::Diagnostic Parser::too_deep() const { return err("Q006", nesting_message()); }

bool Parser::eat(std::string_view symbol) {
  if (!at_symbol(symbol)) return false;
  ++pos_;
  return true;
}

Parsed<Loc> Parser::expect(std::string_view symbol) {
  // A refusal leaves `pos_` where it was, so the message points at the token found in place of the
  // symbol.
  if (!at_symbol(symbol)) return err("Q004", "expected `" + std::string(symbol) + "`");
  // The old number goes to `token_loc` and the position moves on in the same step. `at_symbol` has
  // just shown that the token exists, so the fault there cannot be met.
  return token_loc(pos_++);
}

Parsed<ast::Name> Parser::name() {
  const lex::Token* t = current();
  const std::string* w = t ? ident_of(*t) : nullptr;
  if (!w) return err("Q004", "expected a name");
  return ast::Name{*w, token_loc(pos_++)};
}

Parsed<ast::Name> Parser::own_name(std::string_view what) {
  KIV_TRY(ast::Name n, name());
  // A name with a leading `$` is refused for things the program names itself. `name` has already
  // moved past it, so the position goes back by one for the message to mark the name and not the
  // token after it.
  if (n.text.starts_with('$')) {
    pos_ -= 1;
    return err("Q106", "`" + n.text + "` is a physical qubit; give the " + std::string(what) + " a name of its own");
  }
  return n;
}

Parsed<ast::Name> Parser::declared_name(std::string_view what) {
  KIV_TRY(ast::Name n, own_name(what));
  // Stricter than `own_name`, which lets words of the language through. The order matters:
  // `own_name` must have refused a `$` name first, and on success exactly one token has been
  // consumed, so one step back lands on the name.
  if (lex::reserved_word(n.text)) {
    pos_ -= 1;
    return err("Q106", "`" + n.text + "` is a word of the language; give the " + std::string(what) + " another name");
  }
  return n;
}

Parsed<Unit> Parser::fits(std::size_t height) const {
  // Depth counts what is open around this point, height what has been built at it. A tree can grow
  // tall without any nested reading, as in `a[0][1][2]`, where each bracket is closed before the
  // next, so the depth alone would miss it. A sum equal to `kMaxDepth` still fits.
  if (depth_ + height > kMaxDepth) return too_deep();
  return Unit{};
}

// ---- Expressions ----

Parsed<Sized> Parser::close_run(Sized first, std::vector<std::pair<std::string_view, Expr>> run,
                                std::size_t run_height) const {
  // Turns a first operand and a run of operators of one level into a single node. An empty run
  // gives the operand back unchanged, which `binary` relies on when it meets its first operator.
  if (run.empty()) return first;
  // The whole run costs one level however long it is: `a - b + c` over plain names is a chain of
  // height 2, where nesting it pair by pair would give 3.
  const std::size_t height = std::max(first.height, run_height) + 1;
  KIV_CHECK(fits(height));
  // The place is taken before the operands are moved into the node; afterwards their own places
  // could not be read.
  const Loc loc = span(first.expr.loc, run.back().second.loc.end);
  if (run.size() == 1) {
    auto& [op, right] = run.front();
    return Sized{Expr{E::Binary{op, std::move(first.expr), std::move(right)}, loc}, height};
  }
  // The chain keeps the operators in source order beside their right operands: `a - b + c` becomes
  // `a` with the pairs (`-`, `b`) and (`+`, `c`). Whoever reads a chain has to work from left to
  // right to get the usual meaning.
  return Sized{Expr{E::Chain{std::move(first.expr), std::move(run)}, loc}, height};
}

Parsed<Sized> Parser::binary(int lowest) {
  // Reads operators of level `lowest` and above, collecting neighbours of equal level in `run`.
  // For `a * b + c`, `*` of level 9 starts a run; `+` of level 8 then closes it to `a * b`, which
  // becomes the first operand of a new run. For `a + b * c`, the right side of `+` is read by
  // `binary(9)`, which takes `b * c` whole.
  KIV_TRY(Sized first, unary());
  std::vector<std::pair<std::string_view, Expr>> run;
  int run_level = -1;
  std::size_t run_height = 0;
  while (true) {
    const lex::Token* t = current();
    const auto sym = t ? symbol_of(*t) : std::nullopt;
    const int level = sym ? level_of(*sym, version_) : -1;
    // An operator looser than `lowest` is left unread for the caller further out, which is how the
    // right side of a `*` stops at a `+`.
    if (level < 0 || level < lowest) break;
    // The fixed text is fetched before moving on, since `sym` is only a view into the current
    // token.
    const std::string_view op = fixed(*sym);
    ++pos_;
    // One level higher for the right side makes operators of equal level group to the left: in `a
    // - b - c` the reading after the first `-` stops at the second, which then joins the run.
    KIV_TRY(Sized right, nested([&] { return binary(level + 1); }));
    if (level == run_level) {
      run_height = std::max(run_height, right.height);
      run.emplace_back(op, std::move(right.expr));
    } else {
      // A different level here is a lower one, because the right side has already consumed
      // everything tighter than the run. What was read so far therefore becomes the left operand
      // as a whole.
      KIV_TRY(first, close_run(std::move(first), std::move(run), run_height));
      // The run was moved from, and a moved-from vector has no promised content, so it is emptied
      // before it is used again.
      run.clear();
      run_level = level;
      run_height = right.height;
      run.emplace_back(op, std::move(right.expr));
    }
  }
  if (run.empty()) return first;
  return close_run(std::move(first), std::move(run), run_height);
}

Parsed<Sized> Parser::unary() {
  // Prefixes are gathered in a loop and applied at the end, after indexing and power. So `-2 ** 2`
  // reads as `-(2 ** 2)`, and a long row of signs does not recurse.
  std::vector<std::pair<std::string_view, Loc>> prefixes;
  while (const lex::Token* t = current()) {
    const auto sym = symbol_of(*t);
    if (!sym || (*sym != "!" && *sym != "+" && *sym != "-" && *sym != "~")) break;
    prefixes.emplace_back(fixed(*sym), token_loc(pos_));
    ++pos_;
  }

  Parsed<Sized> primary = [&]() -> Parsed<Sized> {
    const lex::Token* t = current();
    if (t) {
      if (const std::string* w = ident_of(*t)) {
        const std::string_view name = *w;
        if (name == "true" || name == "false" || name == "measure") return word();
        if (name == "durationof") return durationof();
        // A type's name begins a cast only when `[` or `(` follows, as in `int[8](x)` or
        // `float(x)`; otherwise it is read as an ordinary name. `array` is left out, so it is no
        // cast at all.
        if (is_type_word(name) && name != "array") {
          const lex::Token* next = peek(1);
          const auto s = next ? symbol_of(*next) : std::nullopt;
          if (s && (*s == "[" || *s == "(")) return cast();
        }
        return name_or_call();
      }
      if (at_symbol("{")) return set();
      if (at_symbol("(")) return paren();
    }
    // Reached for literals and also for anything that begins no primary, including the end of the
    // text: `literal` makes the message for those.
    return literal();
  }();
  if (!primary.ok()) return std::move(primary).error();
  Sized result = std::move(primary).value();
  if (at_symbol("[")) {
    KIV_TRY(Sized indexed, postfix(std::move(result)));
    result = std::move(indexed);
  }

  const lex::Token* after = current();
  const auto after_sym = after ? symbol_of(*after) : std::nullopt;
  // The same `^` that `level_of` declines outside version 3 is accepted here as power.
  const bool power = after_sym && (*after_sym == "**" || (*after_sym == "^" && version_ != ast::LangVersion::Three));
  if (power) {
    const std::string_view op = fixed(*after_sym);
    ++pos_;
    // The exponent is a whole `unary` again, which makes power group to the right: `a ** b ** c`
    // is `a ** (b ** c)`. It also lets the exponent carry its own sign, as in `2 ** -3`.
    KIV_TRY(Sized exponent, nested([&] { return unary(); }));
    const std::size_t height = std::max(result.height, exponent.height) + 1;
    KIV_CHECK(fits(height));
    const Loc loc = span(result.expr.loc, exponent.expr.loc.end);
    result = Sized{Expr{E::Binary{op, std::move(result.expr), std::move(exponent.expr)}, loc}, height};
  }

  // Innermost prefix first: in `!-x` the `-` stands nearest the operand and is applied before the
  // `!`.
  for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it) {
    const auto& [op, op_loc] = *it;
    // A leading `+` changes no value, so it gets no node and no height, and the place of the
    // result does not take it in.
    if (op == "+") continue;
    KIV_CHECK(fits(result.height + 1));
    const Loc loc = span(op_loc, result.expr.loc.end);
    result = Sized{Expr{E::Unary{op, std::move(result.expr)}, loc}, result.height + 1};
  }
  return result;
}

Parsed<Sized> Parser::literal() {
  const lex::Token* t = current();
  if (!t) return err("Q004", "expected a number, a name or `(`");
  // Stays empty for tokens that are no literal, such as a symbol, and that emptiness is what makes
  // the refusal after the visit.
  std::optional<ast::ExprKind> kind;
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, lex::Tok::Int>) {
          kind = E::Int{v.value};
        } else if constexpr (std::is_same_v<V, lex::Tok::Float>) {
          kind = E::Float{v.value};
        } else if constexpr (std::is_same_v<V, lex::Tok::Imag>) {
          kind = E::Imag{v.value};
        } else if constexpr (std::is_same_v<V, lex::Tok::Duration>) {
          kind = E::Duration{v.value, v.unit};
        } else if constexpr (std::is_same_v<V, lex::Tok::Str>) {
          kind = E::Str{v.text};
        } else if constexpr (std::is_same_v<V, lex::Tok::Wide>) {
          kind = E::Wide{v.digits};
        }
      },
      t->kind.value);
  if (!kind) return err("Q004", "expected a number, a name or `(`, not `" + lex::text(t->kind) + "`");
  // Single quotes hold a file's or a calibration grammar's name alone: a
  // value in quotes is a bit string, and a bit string takes double ones.
  if (std::holds_alternative<E::Str>(*kind) && t->start < src_.size() && src_[t->start] == '\'') {
    return err("Q004", "a value in single quotes: a bit string is written in double quotes, as \"10\"");
  }
  KIV_CHECK(fits(1));
  return Sized{Expr{std::move(*kind), token_loc(pos_++)}, 1};
}

Parsed<Sized> Parser::word() {
  // The caller must have seen an identifier here: nothing checks the token again before it is read
  // through.
  const std::string& w = *ident_of(*current());
  const Loc at = token_loc(pos_);
  if (w == "true" || w == "false") {
    KIV_CHECK(fits(1));
    ++pos_;
    return Sized{Expr{E::Bool{w == "true"}, at}, 1};
  }
  if (w != "measure") internal_fault("a word primary that is not true, false or measure");
  ++pos_;
  // `measure` as an expression takes a name with optional indexes, not any expression, so in
  // `measure q[0] == 1` the comparison applies to the measured result.
  KIV_TRY(ast::Name n, nested([&] { return name(); }));
  KIV_CHECK(fits(1));
  KIV_TRY(Sized target, postfix(Sized{Expr{E::Ident{n.text}, n.loc}, 1}));
  const std::size_t height = target.height + 1;
  KIV_CHECK(fits(height));
  const Loc loc = span(at, last_end());
  return Sized{Expr{E::Measure{std::move(target.expr)}, loc}, height};
}

Parsed<Sized> Parser::name_or_call() {
  KIV_TRY(ast::Name n, name());
  // A `(` directly after a name makes it a call whatever the name is; whether such a function
  // exists is not asked here.
  if (at_symbol("(")) {
    ++pos_;
    KIV_TRY(List args, nested([&] { return list(")"); }));
    const std::size_t height = args.height + 1;
    KIV_CHECK(fits(height));
    const Loc loc = span(n.loc, last_end());
    return Sized{Expr{E::Call{std::move(n), std::move(args.items)}, loc}, height};
  }
  KIV_CHECK(fits(1));
  // The place is copied first because the name's text is moved into the node in the next step.
  const Loc loc = n.loc;
  return Sized{Expr{E::Ident{std::move(n.text)}, loc}, 1};
}

Parsed<Sized> Parser::cast() {
  const std::size_t start = pos_;
  const Loc at = token_loc(pos_);
  KIV_TRY(ast::Type type, nested([&] { return ty(); }));
  if (!at_symbol("(")) {
    // Back to the type's first word, so that the message marks the type as a whole and not the
    // token that came in place of the `(`.
    pos_ = start;
    return err("Q004", "expected `(` after the type `" + *ident_of(*token(start)) + "` to cast");
  }
  ++pos_;
  KIV_TRY(Sized operand, binary(0));
  KIV_TRY(Loc close, expect(")"));
  const std::size_t height = operand.height + 1;
  KIV_CHECK(fits(height));
  return Sized{Expr{E::Cast{std::move(type), std::move(operand.expr)}, span(at, close.end)}, height};
}

Parsed<Sized> Parser::paren() {
  const Loc open = token_loc(pos_);
  ++pos_;
  KIV_TRY(Sized inner, nested([&] { return binary(0); }));
  KIV_TRY(Loc close, expect(")"));
  // Parentheses leave no node and add no height; the inner tree only gets the wider place.
  // Grouping survives all the same: in `(a - b) - c` the bracketed part arrives in `binary` as one
  // finished operand and is not merged into the outer run.
  inner.expr.loc = span(open, close.end);
  return inner;
}

Parsed<Sized> Parser::set() {
  const Loc open = token_loc(pos_);
  ++pos_;
  KIV_TRY(List items, nested([&] { return list("}"); }));
  const std::size_t height = items.height + 1;
  KIV_CHECK(fits(height));
  return Sized{Expr{E::Set{std::move(items.items)}, span(open, last_end())}, height};
}

Parsed<Sized> Parser::durationof() {
  const Loc at = token_loc(pos_);
  ++pos_;
  KIV_CHECK(expect("("));
  // The braces are read as a block of statements, not as a set, so whole statements may stand
  // inside `durationof({ ... })`.
  KIV_TRY(ast::Body body, nested([&] { return block(); }));
  KIV_TRY(Loc close, expect(")"));
  KIV_CHECK(fits(1));
  return Sized{Expr{E::DurationOf{std::move(body)}, span(at, close.end)}, 1};
}

Parsed<Parser::List> Parser::list(std::string_view close) {
  List out;
  // An empty list is allowed at this level; callers that need an element check for it. The closing
  // symbol is consumed here, so `last_end` afterwards gives the end of the whole list.
  if (eat(close)) return out;
  while (true) {
    KIV_TRY(Sized item, binary(0));
    out.height = std::max(out.height, item.height);
    out.items.push_back(std::move(item.expr));
    if (eat(close)) return out;
    // After a comma another item must come: `f(a,)` is refused, because the loop goes on to read
    // an expression and finds the `)`.
    KIV_CHECK(expect(","));
  }
}

Parsed<Sized> Parser::postfix(Sized base) {
  // Each bracket wraps what has been read so far: `a[0][1]` becomes an index of `a[0]` with 1 as
  // its position, of height 3 over a plain name. A base without brackets comes back unchanged.
  while (at_symbol("[")) {
    ++pos_;
    Parsed<List> items = nested([&]() -> Parsed<List> {
      List out;
      // A set directly after the `[` has to fill the bracket alone: after it the reading expects
      // `]`, so `q[{0, 2}, 1]` is refused. The set counts as one level above its elements, and the
      // index adds another.
      if (at_symbol("{")) {
        const std::size_t brace = pos_;
        const Loc open = token_loc(pos_);
        ++pos_;
        KIV_TRY(List inner, nested([&] { return list("}"); }));
        // A set of positions names at least one: `{}` would select nothing
        // by accident of a missing element.
        if (inner.items.empty()) return err_at(brace, "Q004", "an index set names at least one position: `q[{0, 2}]`");
        const std::size_t height = inner.height + 1;
        KIV_CHECK(fits(height));
        out.items.push_back(Expr{E::Set{std::move(inner.items)}, span(open, last_end())});
        out.height = height;
        return out;
      }
      while (true) {
        KIV_TRY(Sized item, index_item());
        out.height = std::max(out.height, item.height);
        out.items.push_back(std::move(item.expr));
        if (!eat(",")) return out;
      }
    });
    if (!items.ok()) return std::move(items).error();
    KIV_TRY(Loc close, expect("]"));
    const std::size_t height = std::max(base.height, items->height) + 1;
    KIV_CHECK(fits(height));
    // Taken before the base is moved into the new node, since its place is the start of the new
    // one.
    const Loc loc = span(base.expr.loc, close.end);
    base = Sized{Expr{E::Index{std::move(base.expr), std::move(items->items)}, loc}, height};
  }
  return base;
}

Parsed<Sized> Parser::index_item() {
  // The usual index, a whole number alone (`q[3]`), taken at once: the
  // reading below gives the same literal for it.
  if (const lex::Token* t = current()) {
    if (const auto* n = std::get_if<lex::Tok::Int>(&t->kind.value)) {
      const lex::Token* next = peek(1);
      const auto* s = next ? std::get_if<lex::Tok::Sym>(&next->kind.value) : nullptr;
      // The following token decides: `3` before `]` or `,` stands alone, while in `3 + n` or `3:5`
      // it only begins something longer and goes the general way.
      if (s && (same_text(s->text, "]") || same_text(s->text, ","))) {
        KIV_CHECK(fits(1));
        return Sized{Expr{E::Int{n->value}, token_loc(pos_++)}, 1};
      }
    }
  }
  // Noted before anything is read, because a range may begin with its colon and then has no first
  // expression to take the start from.
  const Loc at = here_loc();
  std::optional<Sized> first;
  if (!at_symbol(":")) {
    KIV_TRY(Sized part, binary(0));
    // Without a colon this is an ordinary index. The parts are told apart by colons alone, so
    // `part` is handed back unwrapped and no range is made.
    if (!at_symbol(":")) return part;
    first = std::move(part);
  }
  ++pos_;  // the colon
  std::optional<Sized> second;
  // A missing part stays empty rather than being an error: `[:3]`, `[2:]` and `[:]` are all
  // ranges. What an empty bound means is left to the reader of the tree.
  if (!at_symbol(",") && !at_symbol(":") && !at_symbol("]")) {
    KIV_TRY(Sized part, binary(0));
    second = std::move(part);
  }
  std::optional<Sized> third;
  bool two_colons = false;
  if (at_symbol(":")) {
    two_colons = true;
    ++pos_;
    if (!at_symbol(",") && !at_symbol("]")) {
      KIV_TRY(Sized part, binary(0));
      third = std::move(part);
    }
  }
  std::size_t height = 0;
  // Moves a part into its box and raises `height` on the way, so it must have run for all the
  // parts before the range's own level is added.
  auto take = [&](std::optional<Sized>& part) -> ast::Box<Expr> {
    if (!part) return {};
    height = std::max(height, part->height);
    return ast::Box<Expr>(std::move(part->expr));
  };
  E::Range range;
  range.start = take(first);
  // The number of colons decides what the second part is: `[0:2:6]` has start 0, step 2 and end 6,
  // while in `[0:6]` the 6 is the end and there is no step.
  if (two_colons) {
    range.step = take(second);
    range.end = take(third);
  } else {
    range.end = take(second);
  }
  height += 1;
  KIV_CHECK(fits(height));
  return Sized{Expr{std::move(range), span(at, last_end())}, height};
}

Parsed<ast::Type> Parser::nested_type() {
  return nested([&] { return ty(); });
}

Parsed<ast::Box<Expr>> Parser::designator() {
  // No bracket gives an empty box and consumes nothing; that is how `int` without a size differs
  // from `int[32]` in the tree.
  if (!at_symbol("[")) return ast::Box<Expr>();
  ++pos_;
  KIV_TRY(Sized size, binary(0));
  KIV_CHECK(expect("]"));
  return ast::Box<Expr>(std::move(size.expr));
}

Parsed<ast::Type> Parser::ty() {
  const lex::Token* t = current();
  const std::string* w = t ? ident_of(*t) : nullptr;
  if (!w) return err("Q004", "expected a type");
  const std::string_view word = *w;
  // The word's position is kept because an unknown one is refused at the bottom, with the position
  // set back onto it.
  const std::size_t at = pos_;
  ++pos_;
  using T = ast::Type;
  // Shared by the types whose size in brackets is optional. `bool`, `duration` and `stretch` take
  // none, so a `[` after them is left for the caller to refuse.
  auto sized = [&](auto kind) -> Parsed<T> {
    KIV_TRY(kind.size, designator());
    return T{std::move(kind)};
  };
  if (word == "bit") return sized(T::Bit{});
  if (word == "int") return sized(T::Int{});
  if (word == "uint") return sized(T::Uint{});
  if (word == "float") return sized(T::Float{});
  if (word == "angle") return sized(T::Angle{});
  if (word == "bool") return T{T::Bool{}};
  if (word == "duration") return T{T::Duration{}};
  if (word == "stretch") return T{T::Stretch{}};
  if (word == "complex") {
    T::Complex c;
    if (eat("[")) {
      // Recorded before the inner type is read, so that a later complaint about it has a place:
      // the type itself is returned without one.
      c.inner_loc = here_loc();
      KIV_TRY(T inner, nested_type());
      c.inner = std::move(inner);
      KIV_CHECK(expect("]"));
    }
    return T{std::move(c)};
  }
  if (word == "array") {
    KIV_CHECK(expect("["));
    KIV_TRY(T element, nested_type());
    T::Array a;
    a.element = std::move(element);
    bool dimensions = false;  // `#dim = n` of a subroutine's argument counts
    // Each turn takes one `, size` or the closing bracket. `array[int[8], 4, 2]` reads `int[8]` as
    // the element and then 4 and 2 as dimensions, in that order.
    while (true) {
      if (!at_symbol(",")) {
        // An array without its sizes would be an array of nothing.
        if (!dimensions && at_symbol("]")) return err("Q004", "expected the array's size: `array[int[8], 4]`");
        KIV_CHECK(expect("]"));
        return T{std::move(a)};
      }
      ++pos_;
      dimensions = true;
      if (eat("#")) {
        // Both the name and the number are read for their form alone; nothing of them is kept, so
        // `dims` does not grow for this spelling.
        KIV_CHECK(name());
        KIV_CHECK(expect("="));
        KIV_CHECK(binary(0));
        continue;
      }
      KIV_TRY(Sized dim, binary(0));
      a.dims.push_back(std::move(dim.expr));
      // Tested after adding, so exactly `kMaxArrayDims` dimensions pass and the next one is
      // refused as soon as it is read.
      if (a.dims.size() > kMaxArrayDims) {
        return err("Q006", "an array has at most " + std::to_string(kMaxArrayDims) +
                               " dimensions: each is a level of its value, read by what copies and writes it");
      }
    }
  }
  // Steps back onto the word itself, so the message marks it and a caller finds the position
  // unchanged.
  pos_ = at;
  return err("Q004", "expected a type, not `" + std::string(word) + "`");
}

// ---- Statements ----


std::optional<PlainCall> Parser::plain_call() {
  // The reading of the statement and of each operand's index nests two
  // levels; far from the limit, no nesting check of the operands refuses.
  if (depth_ + 3 >= kMaxDepth) return std::nullopt;
  // Tokens are looked up by number here and may be missing, so a null token counts as no match.
  const auto sym = [](const lex::Token* t, std::string_view text) {
    const auto* s = t ? std::get_if<lex::Tok::Sym>(&t->kind.value) : nullptr;
    return s && same_text(s->text, text);
  };
  const lex::Token* first = token(pos_);
  const std::string* gate = first ? ident_of(*first) : nullptr;
  // A built-in gate's name is no word a statement begins with: the general
  // reading takes it as a name-led statement, a gate call.
  if (!gate || !builtin(*gate)) return std::nullopt;
  // Tries to read a plain gate call without building a tree. For `cx q[0], q[1];` starting at
  // token 0, the first operand fills tokens 1 to 4, the comma is 5, the second operand fills 6 to
  // 9 and the `;` is 10, so `end` becomes 11 and `count` 2. Empty means only that the general
  // reading has to be used; it is not a refusal.
  PlainCall out;
  out.name = *gate;
  out.name_loc = loc_of(*first);
  std::size_t i = pos_ + 1;
  if (sym(token(i), "(")) {
    // The parameters as `call` reads them, one level deeper.
    const std::size_t start = pos_;
    // The position is lent to `list` for the parameters and put back before any way out. `pos_` is
    // therefore the same after this method as before it, and the caller goes on from `end`.
    pos_ = i + 1;
    Parsed<List> params = nested([&] { return list(")"); });
    i = pos_;
    pos_ = start;
    // The diagnostic is dropped on purpose of the shape returned: the general reading goes over
    // the same tokens again and reports it.
    if (!params.ok()) return std::nullopt;
    if (version_ == ast::LangVersion::Two) {
      // `statement` holds a whole statement to version 2, but this path goes round it, so the
      // parameters are tested here. The rest has a fixed shape: a built-in gate and indexed names.
      for (const Expr& e : params->items) {
        if (version_two::outside(src_, e)) return std::nullopt;
      }
    }
    out.params = std::move(params->items);
  }
  while (true) {
    const lex::Token* name = token(i);
    const lex::Token* index = token(i + 2);
    const std::string* operand = name ? ident_of(*name) : nullptr;
    const auto* n = index ? std::get_if<lex::Tok::Int>(&index->kind.value) : nullptr;
    // An operand must be exactly four tokens: name, `[`, whole number, `]`. A bare register, a
    // range or a computed index sends the call to the general reading.
    if (!operand || !n || !sym(token(i + 1), "[") || !sym(token(i + 3), "]")) return std::nullopt;
    // The operands sit in an array of fixed size; a call with more of them than it holds is left
    // to the general reading instead of being written past its end.
    if (out.count == out.operands.size()) return std::nullopt;
    out.operands[out.count++] = PlainCall::Operand{*operand, n->value};
    i += 4;
    const lex::Token* next = token(i);
    if (sym(next, ",")) {
      ++i;
      continue;
    }
    if (!sym(next, ";")) return std::nullopt;
    out.loc = span(out.name_loc, next->end);
    out.end = i + 1;
    return out;
  }
}

Parsed<Stmt> Parser::statement() {
  // Taken before `nested` raises the depth. Statements inside a block come through here with a
  // depth above 0, so version 2 is checked once for the whole outer statement and not again for
  // each part.
  const bool top = depth_ == 0;
  // This raise makes a top-level statement run at depth 1 and one in a block under it at 2 or
  // more. `version_line` and `include` test for a depth above 1 on that ground.
  KIV_TRY(Stmt s, nested([&] { return statement_here(); }));
  // A program that states version 2 is held to what version 2 writes.
  if (top && version_ == ast::LangVersion::Two) {
    if (std::optional<diag::Diagnostic> outside = version_two::outside(src_, s)) return std::move(*outside);
  }
  return s;
}

Parsed<Stmt> Parser::statement_here() {
  std::vector<ast::Annotation> annotations;
  while (const lex::Token* t = current()) {
    const auto* a = std::get_if<lex::Tok::Annotation>(&t->kind.value);
    if (!a) break;
    annotations.push_back(ast::Annotation{a->name, a->rest, token_loc(pos_)});
    ++pos_;
  }
  // Annotations belong to the statement after them, so annotations at the end of the text are
  // refused rather than dropped.
  if (at_end()) return err("Q004", "expected a statement");
  const std::size_t first = pos_;
  KIV_TRY(ast::StmtKind kind, dispatch());
  // The statement's place begins at its first token after the annotations, which keep places of
  // their own.
  Loc loc = token_loc(first);
  loc.end = std::max(loc.end, last_end());
  return Stmt{std::move(kind), loc, std::move(annotations)};
}

Parsed<ast::StmtKind> Parser::dispatch() {
  // `statement_here` has made sure that a token is there. The order of the tests below counts:
  // tokens that are no words come first, then words whose meaning depends on what follows them,
  // then the plain keywords.
  const lex::Token& t = *current();
  if (const auto* v = std::get_if<lex::Tok::Verbatim>(&t.kind.value)) {
    ++pos_;
    return ast::StmtKind{S::Calibration{v->kind, v->text}};
  }
  if (const auto* pr = std::get_if<lex::Tok::Pragma>(&t.kind.value)) {
    ++pos_;
    return ast::StmtKind{S::Pragma{pr->text}};
  }
  if (at_symbol("{")) {
    KIV_TRY(ast::Body body, block());
    return ast::StmtKind{S::Block{std::move(body)}};
  }
  const std::string* w = ident_of(t);
  if (!w) return err("Q004", "expected a statement");
  const std::string_view word = *w;

  if (is_type_word(word)) {
    const lex::Token* next = peek(1);
    const auto s = next ? symbol_of(*next) : std::nullopt;
    // A type's word followed by one of these cannot begin a declaration, which needs a size or a
    // name there. It then falls through the keywords to `named` and is read as a name: `angle =
    // 1;` is an assignment.
    const bool not_declaration =
        s && (*s == "(" || *s == "," || *s == ";" || *s == "=" || *s == "+=" || *s == "-=" || *s == "*=" || *s == "/=");
    if (!not_declaration) return declaration(ast::Storage::Plain);
  }
  if (word == "if") return if_stmt();
  if (word == "for") return for_stmt();
  if (word == "while") return while_stmt();
  if (word == "switch") return switch_stmt();
  if (word == "return") return return_stmt();
  if (word == "break" || word == "continue" || word == "end") {
    ++pos_;
    KIV_CHECK(expect(";"));
    if (word == "break") return ast::StmtKind{S::Break{}};
    if (word == "continue") return ast::StmtKind{S::Continue{}};
    return ast::StmtKind{S::End{}};
  }
  if (word == "box") return box_stmt();
  if (word == "measure" || word == "reset" || word == "barrier" || word == "delay") return zuverur(word);
  if (word == "ctrl" || word == "negctrl" || word == "inv" || word == "pow") {
    const lex::Token* next = peek(1);
    const auto s = next ? symbol_of(*next) : std::nullopt;
    if (s && (*s == "@" || *s == "(")) {
      KIV_TRY(std::vector<ast::ModifierKind> mods, modifiers());
      // A modifier's word names no gate: one without its `@` is missed here.
      if (at_word("ctrl") || at_word("negctrl") || at_word("inv") || at_word("pow")) {
        ++pos_;
        return err("Q004", "expected `@`");
      }
      // A modifier stands before a gate call: a word of the language other
      // than the built-in gates begins something a modifier does not apply to.
      if (const lex::Token* t = current(); t && ident_of(*t)) {
        const std::string& next_word = *ident_of(*t);
        // The three excepted words are reserved and yet name gates, so a modifier may stand before
        // them.
        if (lex::reserved_word(next_word) && next_word != "U" && next_word != "CX" && next_word != "gphase") {
          if (next_word == "gate" || next_word == "opaque" || next_word == "def") {
            return err("Q004", "a modifier stands before a gate call, and `" + next_word +
                                   "` begins a definition: define the gate, then call it under the modifier");
          }
          return err("Q004", "a modifier stands before a gate call, not before `" + next_word + "`");
        }
      }
      KIV_TRY(ast::Name gate_name, name());
      return call(std::move(mods), std::move(gate_name));
    }
    // No gate takes a modifier's word for its name. Where the reading as a
    // call of such a gate cannot go on past its first operand (`inv h q;`),
    // the word begins a modifier that misses its `@`.
    const lex::Token* after = peek(1);
    const lex::Token* then = peek(2);
    const auto then_symbol = then ? symbol_of(*then) : std::nullopt;
    const bool operand_ends = then_symbol && (*then_symbol == ";" || *then_symbol == "," || *then_symbol == "[");
    // In `inv h q;` a name follows `inv` and `q` follows that, so `h` cannot be an operand and the
    // message marks it. In `inv h;` the `h` could be one, and the statement goes on as a call.
    if (after && ident_of(*after) && !operand_ends) {
      ++pos_;
      return err("Q004", "expected `@`");
    }
    return named();
  }
  // `if_stmt` consumes the `else` that belongs to it, and `switch_stmt` its own `case` and
  // `default`, so these words arrive here only where nothing claims them.
  if (word == "else") return err("Q005", "`else` with no `if` before it");
  if (word == "case" || word == "default") return err("Q005", "`" + std::string(word) + "` outside a `switch`");
  if (word == "OPENQASM") return version_line();
  if (word == "include") return include();
  if (word == "qubit") return qubit();
  if (word == "qreg" || word == "creg") return old_register(word == "creg");
  if (word == "const" || word == "input" || word == "output") {
    ++pos_;
    return declaration(word == "const" ? ast::Storage::Const
                       : word == "input" ? ast::Storage::Input
                                         : ast::Storage::Output);
  }
  if (word == "let") return alias();
  if (word == "gate" || word == "opaque") return gate(word == "opaque");
  if (word == "def") return def();
  if (word == "extern") return extern_decl();
  return named();
}

Parsed<ast::Body> Parser::block() {
  KIV_CHECK(expect("{"));
  ast::Body out;
  while (true) {
    // The end of the text is told apart from a wrong token by its own code, Q003, as in
    // `switch_stmt`. The test comes before reading a statement, which would otherwise report a
    // missing statement instead of the open brace.
    if (at_end()) return err("Q003", "expected `}`");
    if (eat("}")) return out;
    KIV_TRY(Stmt s, statement());
    out.push_back(std::move(s));
  }
}

Parsed<ast::Body> Parser::body() {
  if (at_end()) return err("Q004", "expected a statement or a `{ block }`");
  if (at_symbol("{")) return block();
  KIV_TRY(Stmt s, statement());
  ast::Body out;
  // A lone statement becomes a body of one, so `if (c) x q;` and `if (c) { x q; }` give bodies of
  // the same shape.
  out.push_back(std::move(s));
  return out;
}

Parsed<Expr> Parser::condition() {
  KIV_CHECK(expect("("));
  KIV_TRY(Sized e, binary(0));
  KIV_CHECK(expect(")"));
  return std::move(e.expr);
}

Parsed<ast::Box<Expr>> Parser::size() { return designator(); }

Parsed<std::vector<Expr>> Parser::args() {
  KIV_CHECK(expect("("));
  KIV_TRY(List l, nested([&] { return list(")"); }));
  return std::move(l.items);
}

Parsed<Expr> Parser::operand() {
  // The usual operand, a name indexed by a whole number (`q[3]`), made at
  // once when the nesting has room: the same tree `postfix` makes for it.
  if (depth_ + 2 < kMaxDepth) {
    const lex::Token* t = current();
    const lex::Token* open = peek(1);
    const lex::Token* index = peek(2);
    const lex::Token* close = peek(3);
    const std::string* w = t ? ident_of(*t) : nullptr;
    const auto* n = index ? std::get_if<lex::Tok::Int>(&index->kind.value) : nullptr;
    const auto is = [](const lex::Token* x, std::string_view s) {
      const auto* sym = x ? std::get_if<lex::Tok::Sym>(&x->kind.value) : nullptr;
      return sym && same_text(sym->text, s);
    };
    // The token after the `]` is looked at too: `q[0][1]` has a second index, and stopping after
    // four tokens would leave it behind.
    if (w && n && is(open, "[") && is(close, "]") && !is(peek(4), "[")) {
      const Loc at = loc_of(*t);
      std::vector<Expr> items;
      items.push_back(Expr{E::Int{n->value}, loc_of(*index)});
      pos_ += 4;
      return Expr{E::Index{Expr{E::Ident{*w}, at}, std::move(items)}, span(at, close->end)};
    }
  }
  KIV_TRY(ast::Name n, name());
  // An operand's name adds no level of its own; its index postfixes do.
  KIV_TRY(Sized e, postfix(Sized{Expr{E::Ident{n.text}, n.loc}, 1}));
  return std::move(e.expr);
}

Parsed<std::vector<Expr>> Parser::operands() {
  std::vector<Expr> out;
  while (true) {
    KIV_TRY(Expr e, operand());
    out.push_back(std::move(e));
    // At least one operand is needed, and a comma must be followed by another.
    if (!eat(",")) return out;
  }
}

Parsed<ast::StmtKind> Parser::if_stmt() {
  ++pos_;
  S::If node;
  KIV_TRY(Expr cond, condition());
  KIV_TRY(ast::Body then, body());
  node.branches.emplace_back(std::move(cond), std::move(then));
  // The chain of `else if` is read in this loop and kept flat: `if (a) .. else if (b) .. else ..`
  // gives two branches and an `otherwise`, with no deeper nesting for a longer chain. An `else`
  // after nested ifs without braces goes to the innermost, whose own loop meets it first.
  while (at_word("else")) {
    ++pos_;
    if (at_word("if")) {
      ++pos_;
      KIV_TRY(Expr c, condition());
      KIV_TRY(ast::Body b, body());
      node.branches.emplace_back(std::move(c), std::move(b));
      continue;
    }
    KIV_TRY(ast::Body otherwise, body());
    node.otherwise = std::move(otherwise);
    break;
  }
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::for_stmt() {
  ++pos_;
  S::For node;
  const lex::Token* t = current();
  const std::string* w = t ? ident_of(*t) : nullptr;
  if (w && is_type_word(*w)) {
    const lex::Token* next = peek(1);
    const std::string* nw = next ? ident_of(*next) : nullptr;
    // The type is optional, and a type's word directly before `in` is the variable, not a type.
    if (!(nw && *nw == "in")) {
      KIV_TRY(ast::Type type, ty());
      node.ty = std::move(type);
    }
  }
  KIV_TRY(node.var, own_name("loop's variable"));
  // A word of the language as the variable (`for in [0:3]`) is refused at
  // that word, as the elaboration refuses it, not where `in` is missed.
  if (!at_word("in") && lex::reserved_word(node.var.text)) {
    pos_ -= 1;
    // The condition above has shown the word to be reserved, so with the position back on it
    // `declared_name` is certain to refuse and there is an error to take. Inside a gate body the
    // message uses another wording.
    return declared_name(gate_bodies_ > 0 ? "loop's variable" : "integer").error();
  }
  if (!at_word("in")) return err("Q004", "expected `in` after `for " + node.var.text + "`");
  ++pos_;
  if (at_symbol("[")) {
    const std::size_t bracket = pos_;
    ++pos_;
    KIV_TRY(Sized item, index_item());
    KIV_CHECK(expect("]"));
    // `index_item` also accepts a single expression, so `[3]` gets this far; a loop needs a range,
    // and the opening bracket is marked.
    if (!std::holds_alternative<E::Range>(item.expr.kind)) {
      return err_at(bracket, "Q313", "a range is `[start:end]` or `[start:step:end]`");
    }
    node.iterable = std::move(item.expr);
  } else {
    const std::size_t open = pos_;
    // Without a bracket any expression may follow: a set such as `{0, 2, 5}`, or a name. Whether
    // it can be run over is not decided here, apart from the empty set.
    KIV_TRY(Sized it, binary(0));
    // A set to run over names at least one value; `{}` would run the body
    // zero times by accident of a missing element.
    if (const auto* set = std::get_if<E::Set>(&it.expr.kind); set && set->items.empty()) {
      return err_at(open, "Q004", "a set to loop over names at least one value: `{0, 2}`");
    }
    node.iterable = std::move(it.expr);
  }
  KIV_TRY(node.body, body());
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::while_stmt() {
  ++pos_;
  KIV_TRY(Expr cond, condition());
  KIV_TRY(ast::Body b, body());
  return ast::StmtKind{S::While{std::move(cond), std::move(b)}};
}

Parsed<ast::StmtKind> Parser::switch_stmt() {
  ++pos_;
  KIV_TRY(Expr subject, condition());
  KIV_CHECK(expect("{"));
  S::Switch node{std::move(subject), {}, std::nullopt};
  while (true) {
    if (at_end()) return err("Q003", "expected `}`");
    if (at_symbol("}")) {
      // Tested at the closing brace, so a `switch` that holds nothing but a `default` is refused
      // as well.
      if (node.cases.empty()) return err("Q005", "a `switch` holds at least one `case`");
      ++pos_;
      return ast::StmtKind{std::move(node)};
    }
    if (at_word("case")) {
      if (node.default_) return err("Q005", "a `case` after the `default`: the `default` comes last");
      ast::Case c;
      c.loc = token_loc(pos_);
      ++pos_;
      // Without this test `binary` would take the `{` of the block for the start of a set and
      // complain about something inside it.
      if (at_symbol("{")) return err("Q004", "expected a `case` value before its block");
      while (true) {
        // One `case` may carry several labels, as in `case 1, 2 { .. }`; the first token that is
        // no comma ends them and must open the block.
        KIV_TRY(Sized label, binary(0));
        c.labels.push_back(std::move(label.expr));
        if (!eat(",")) break;
      }
      KIV_TRY(c.body, block());
      node.cases.push_back(std::move(c));
      continue;
    }
    if (at_word("default")) {
      if (node.default_) return err("Q005", "a `switch` with two `default`s");
      ++pos_;
      KIV_TRY(ast::Body b, block());
      node.default_ = std::move(b);
      continue;
    }
    return err("Q004", "expected `case` or `default`");
  }
}

Parsed<ast::StmtKind> Parser::return_stmt() {
  ++pos_;
  S::Return node;
  // A bare `return;` leaves the value empty.
  if (!at_symbol(";")) {
    KIV_TRY(Sized value, binary(0));
    node.value = std::move(value.expr);
  }
  KIV_CHECK(expect(";"));
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::zuverur(std::string_view keyword) {
  // Reads the four statements `dispatch` sends here. `reset`, `measure` and `barrier` return from
  // their own branches and whatever is left is read as `delay`, so a new keyword needs a branch
  // before that point.
  ++pos_;
  if (keyword == "reset") {
    KIV_TRY(Expr target, operand());
    KIV_CHECK(expect(";"));
    return ast::StmtKind{S::Reset{std::move(target)}};
  }
  if (keyword == "measure") {
    KIV_TRY(Expr source, operand());
    // The target stays empty for `measure q;` and is filled for `measure q -> c;`. The form `c =
    // measure q;` does not come here: it is an assignment whose value holds the measurement.
    S::Measure node{{}, std::move(source)};
    if (eat("->")) {
      KIV_TRY(Expr target, operand());
      node.target = std::move(target);
    }
    KIV_CHECK(expect(";"));
    return ast::StmtKind{std::move(node)};
  }
  if (keyword == "barrier") {
    S::Barrier node;
    // `barrier;` is allowed and gives an empty operand list.
    if (!at_symbol(";")) {
      KIV_TRY(node.operands, operands());
    }
    KIV_CHECK(expect(";"));
    return ast::StmtKind{std::move(node)};
  }
  // delay
  KIV_CHECK(expect("["));
  KIV_TRY(Sized duration, binary(0));
  KIV_CHECK(expect("]"));
  S::Delay node{std::move(duration.expr), {}};
  if (!at_symbol(";")) {
    KIV_TRY(node.operands, operands());
  }
  KIV_CHECK(expect(";"));
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::box_stmt() {
  ++pos_;
  S::Box node;
  // The duration in brackets may be left out, as in `box { .. }`. Braces are required here, unlike
  // the bodies of `if` and the loops.
  KIV_TRY(node.duration, size());
  KIV_TRY(node.body, block());
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::named() {
  KIV_TRY(ast::Name n, name());
  const lex::Token* t = current();
  const auto sym = t ? symbol_of(*t) : std::nullopt;
  // The text is copied and not moved, here and below, because the readings further down still need
  // the name.
  if (sym && is_assignment_op(*sym)) return assignment(Expr{E::Ident{n.text}, n.loc});
  if (sym && *sym == "[") {
    // A bracket after a name is either an index of a target, `c[0] = 1;`, or a gate's duration,
    // `x[100ns] q;`. It is read as an index first; if no assignment operator follows, the position
    // goes back to the bracket and `call` reads it as a duration.
    const std::size_t after_name = pos_;
    KIV_TRY(Sized target, postfix(Sized{Expr{E::Ident{n.text}, n.loc}, 1}));
    const lex::Token* next = current();
    const auto op = next ? symbol_of(*next) : std::nullopt;
    if (op && is_assignment_op(*op)) return assignment(std::move(target.expr));
    pos_ = after_name;
    return call({}, std::move(n));
  }
  // `f(a);` is an expression evaluated for itself, while `rz(a) q;` is a gate call, and only the
  // token after the `)` tells them apart. `gphase` is kept out because `gphase(a);` is a gate call
  // though it names no operand.
  if (sym && *sym == "(" && n.text != "gphase") {
    const std::size_t open = pos_;
    KIV_TRY(std::vector<Expr> arguments, args());
    if (eat(";")) {
      // The `;` has just been consumed, so the token two back is the `)`, and the expression's
      // place ends there.
      const Loc loc = span(n.loc, token(pos_ - 2)->end);
      return ast::StmtKind{S::Eval{Expr{E::Call{std::move(n), std::move(arguments)}, loc}}};
    }
    // Back to the `(`: the arguments read above have been used up for the trial, and `call` reads
    // them again as parameters.
    pos_ = open;
    return call({}, std::move(n));
  }
  return call({}, std::move(n));
}

Parsed<std::vector<ast::ModifierKind>> Parser::modifiers() {
  std::vector<ast::ModifierKind> out;
  while (true) {
    const lex::Token* t = current();
    const std::string* w = t ? ident_of(*t) : nullptr;
    const std::string_view word = w ? std::string_view(*w) : std::string_view();
    if (!w || (word != "inv" && word != "pow" && word != "ctrl" && word != "negctrl")) return out;
    const lex::Token* next = peek(1);
    const auto s = next ? symbol_of(*next) : std::nullopt;
    // The word counts as a modifier only with `@` or `(` after it. Otherwise it is left unread,
    // and `dispatch` looks at what the loop stopped on.
    if (!s || s->size() != 1 || (*s != "@" && *s != "(")) return out;
    const Loc at = token_loc(pos_);
    ++pos_;
    if (word == "inv") {
      // Made in place: a variant made first and moved in is what g++ 12 at
      // -O2 misreads as reading a Ctrl's flag before it is set.
      out.emplace_back(std::in_place_type<ast::Modifier::Inv>, at);
    } else if (word == "pow") {
      KIV_CHECK(expect("("));
      KIV_TRY(Sized exponent, binary(0));
      KIV_CHECK(expect(")"));
      out.emplace_back(std::in_place_type<ast::Modifier::Pow>, std::move(exponent.expr), at);
    } else {
      ast::Modifier::Ctrl c;
      c.loc = at;
      c.positive = word == "ctrl";
      // The count is optional: `ctrl(2) @` carries an expression and `ctrl @` leaves it empty.
      // `negctrl` is the same node with `positive` false.
      if (eat("(")) {
        KIV_TRY(Sized count, binary(0));
        c.count = std::move(count.expr);
        KIV_CHECK(expect(")"));
      }
      out.emplace_back(std::in_place_type<ast::Modifier::Ctrl>, std::move(c));
    }
    // Each modifier ends with its own `@`, so `ctrl @ inv @ x a, b;` goes round twice and gives
    // the modifiers in source order.
    KIV_CHECK(expect("@"));
  }
}

Parsed<ast::StmtKind> Parser::call(std::vector<ast::ModifierKind> mods, ast::Name n) {
  S::Call node;
  node.modifiers = std::move(mods);
  // The parts come in a fixed order: parameters, duration, operands. `gate(a)[100ns] q[0];` has
  // all three, and the first two may be missing.
  if (eat("(")) {
    KIV_TRY(List params, nested([&] { return list(")"); }));
    node.params = std::move(params.items);
  }
  if (eat("[")) {
    KIV_TRY(Sized duration, binary(0));
    node.duration = std::move(duration.expr);
    KIV_CHECK(expect("]"));
  }
  // Only `gphase` may go without operands, and only when the `;` follows at once; other gates are
  // refused by `operands` for lack of a name.
  if (!(n.text == "gphase" && at_symbol(";"))) {
    KIV_TRY(node.operands, operands());
  }
  KIV_CHECK(expect(";"));
  // Moved last, because the test for `gphase` above still reads the text.
  node.name = std::move(n);
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::assignment(Expr target) {
  // The caller has seen an assignment operator at this position; both the token and its symbol are
  // used here without another test.
  const std::string_view op = fixed(symbol_of(*current()).value());
  ++pos_;
  KIV_TRY(Sized value, binary(0));
  KIV_CHECK(expect(";"));
  return ast::StmtKind{S::Assign{op, std::move(target), std::move(value.expr)}};
}

// ---- Declarations and definitions ----

Parsed<ast::StmtKind> Parser::version_line() {
  // A top-level statement is read at depth 1, so anything above it means the line stands inside a
  // block or a body.
  if (depth_ > 1) return err("Q005", std::string(kVersionFirst));
  ++pos_;
  // The version is a number (`3`, `3.0`, `3 .0`) or one word; whatever
  // follows it must be the `;`, so that a line that lacks it takes in
  // nothing of the statements after it.
  std::string text;
  const auto number = [](const lex::Token& t) {
    return std::holds_alternative<lex::Tok::Int>(t.kind.value) || std::holds_alternative<lex::Tok::Float>(t.kind.value);
  };
  if (const lex::Token* t = current(); t && ident_of(*t)) {
    text = *ident_of(*t);
    ++pos_;
  } else {
    while (const lex::Token* n = current()) {
      if (!number(*n)) break;
      // The pieces are cut from the source and joined without the space between them: `3 .0` gives
      // `3.0`. The text is kept as written and not judged here.
      text += src_.substr(n->start, n->end - n->start);
      ++pos_;
    }
  }
  KIV_CHECK(expect(";"));
  return ast::StmtKind{S::Version{std::move(text)}};
}

Parsed<ast::StmtKind> Parser::include() {
  // An include takes effect where it stands, whether or not the block
  // around it ever runs: only the top level takes one.
  if (depth_ > 1) return err("Q105", "write `include` at the top level, outside `if` blocks, loops and subroutines");
  ++pos_;
  const lex::Token* t = current();
  const auto* str = t ? std::get_if<lex::Tok::Str>(&t->kind.value) : nullptr;
  if (!str) return err("Q004", "expected a file name in quotes");
  std::string path = str->text;
  ++pos_;
  KIV_CHECK(expect(";"));
  return ast::StmtKind{S::Include{std::move(path)}};
}

Parsed<ast::StmtKind> Parser::declaration(ast::Storage storage) {
  KIV_TRY(ast::Type type, ty());
  // Only a `$` name is refused at this point; a word of the language is let through, unlike in
  // `declared_name`.
  KIV_TRY(ast::Name n, own_name("variable"));
  S::Declare node;
  node.storage = storage;
  if (eat("=")) {
    KIV_TRY(Sized init, binary(0));
    node.init = std::move(init.expr);
    if (std::holds_alternative<ast::Type::Bit>(type.kind) && !at_symbol(";")) {
      return err("Q319", "only a bit may be initialised, and only with `measure`");
    }
  }
  KIV_CHECK(expect(";"));
  // Name and type are moved in at the end, since the test on a bit's initialiser still needs the
  // type.
  node.name = std::move(n);
  node.ty = std::move(type);
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::qubit() {
  ++pos_;
  // The size stands before the name in `qubit[2] q;`, the other way round from `qreg q[2];`, which
  // is why the two have separate readers though they give the same node.
  KIV_TRY(ast::Box<Expr> sz, size());
  // A register written as a physical qubit is a program that names physical
  // qubits and declares one of its own: the elaboration refuses that, at
  // the statement.
  const lex::Token* next = peek(0);
  const std::string* word = next ? ident_of(*next) : nullptr;
  const bool physical = word != nullptr && word->starts_with('$');
  // `declared_name` would refuse a `$` name outright, so such a name is read with plain `name` and
  // goes into the tree.
  KIV_TRY(ast::Name n, physical ? name() : declared_name("register"));
  KIV_CHECK(expect(";"));
  return ast::StmtKind{S::Qubit{std::move(n), std::move(sz)}};
}

Parsed<ast::StmtKind> Parser::old_register(bool creg) {
  ++pos_;
  KIV_TRY(ast::Name n, declared_name("register"));
  KIV_TRY(ast::Box<Expr> sz, size());
  if (!creg) {
    KIV_CHECK(expect(";"));
    return ast::StmtKind{S::Qubit{std::move(n), std::move(sz)}};
  }
  // `creg c[4];` becomes the same declaration as `bit[4] c;`, so later steps need not know the
  // older spelling.
  S::Declare node;
  node.storage = ast::Storage::Plain;
  if (eat("=")) {
    KIV_TRY(Sized init, binary(0));
    node.init = std::move(init.expr);
  }
  KIV_CHECK(expect(";"));
  // A `creg` without a size is a one-bit register.
  if (!sz) sz = Expr{E::Int{1}, n.loc};
  node.ty = ast::Type{ast::Type::Bit{std::move(sz)}};
  node.name = std::move(n);
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::alias() {
  ++pos_;
  KIV_TRY(ast::Name n, own_name("alias"));
  KIV_CHECK(expect("="));
  KIV_TRY(Sized value, binary(0));
  // Joins from left to right: `a ++ b ++ c` is the concatenation of `a ++ b` with `c`, of height 3
  // over plain names. No nested reading takes place from one `++` to the next, so the height is
  // tested at each turn.
  while (eat("++")) {
    KIV_TRY(Sized right, binary(0));
    const std::size_t height = std::max(value.height, right.height) + 1;
    if (depth_ + height > kMaxDepth) return too_deep();
    const Loc loc = span(value.expr.loc, right.expr.loc.end);
    value = Sized{Expr{E::Concat{std::move(value.expr), std::move(right.expr)}, loc}, height};
  }
  KIV_CHECK(expect(";"));
  return ast::StmtKind{S::Alias{std::move(n), std::move(value.expr)}};
}

Parsed<ast::StmtKind> Parser::gate(bool opaque) {
  ++pos_;
  // `U`, `CX` and `gphase` are the language's own gates: what a definition of them
  // means is the elaboration's to say.
  KIV_TRY(ast::Name n, at_word("U") || at_word("CX") || at_word("gphase") ? name() : declared_name("gate"));
  std::vector<ast::Name> params;
  if (eat("(")) {
    // `gate g() q` is allowed and means the same as no parentheses: `params` is empty in both.
    if (!eat(")")) {
      while (true) {
        KIV_TRY(ast::Name p, declared_name("parameter"));
        params.push_back(std::move(p));
        if (eat(")")) break;
        KIV_CHECK(expect(","));
      }
    }
  }
  std::vector<ast::Name> qubits;
  // A gate has at least one qubit, since a name is read before any comma is asked for.
  while (true) {
    KIV_TRY(ast::Name q, declared_name("qubit"));
    qubits.push_back(std::move(q));
    if (!eat(",")) break;
  }
  if (opaque) {
    KIV_CHECK(expect(";"));
    return ast::StmtKind{S::Opaque{std::move(n), std::move(params), std::move(qubits)}};
  }
  // The count is lowered by hand, so the block's result is held in `b` and looked at only
  // afterwards. Leaving on a failure before the decrement would keep the count raised. It is a
  // count and not a flag, so nested bodies would not clear it early.
  ++gate_bodies_;
  Parsed<ast::Body> b = block();
  --gate_bodies_;
  if (!b.ok()) return std::move(b).error();
  return ast::StmtKind{S::Gate{std::move(n), std::move(params), std::move(qubits), std::move(b).value()}};
}

Parsed<ast::StmtKind> Parser::def() {
  ++pos_;
  S::Def node;
  // `U`, `CX` and `gphase` are gates the language builds in: the elaboration
  // refuses a subroutine of their names as it refuses one of any gate's.
  KIV_TRY(node.name, at_word("U") || at_word("CX") || at_word("gphase") ? name() : declared_name("subroutine"));
  KIV_CHECK(expect("("));
  if (!eat(")")) {
    while (true) {
      ast::Arg arg;
      if (at_word("qreg") || at_word("creg")) {
        // Asked before the position moves on, because afterwards the word is no longer the current
        // one.
        const bool creg = at_word("creg");
        ++pos_;
        KIV_TRY(arg.name, declared_name("argument"));
        // The older spellings put the size after the name, `creg c[4]`, while `qubit[4] q` below
        // has it before; both orders end in the same kinds of argument.
        KIV_TRY(ast::Box<Expr> sz, size());
        if (creg) {
          arg.kind = ast::ArgKind::Classical{ast::Type{ast::Type::Bit{std::move(sz)}}};
        } else {
          arg.kind = ast::ArgKind::Qubit{std::move(sz)};
        }
      } else if (at_word("qubit")) {
        ++pos_;
        KIV_TRY(ast::Box<Expr> sz, size());
        KIV_TRY(arg.name, declared_name("argument"));
        arg.kind = ast::ArgKind::Qubit{std::move(sz)};
      } else if (at_word("readonly") || at_word("mutable")) {
        const bool is_mutable = at_word("mutable");
        ++pos_;
        if (!at_word("array")) {
          return err("Q004", "`readonly` and `mutable` mark an array argument, as `" +
                                 std::string(is_mutable ? "mutable" : "readonly") + " array[int[8], 2] a`");
        }
        KIV_TRY(ast::Type type, ty());
        KIV_TRY(arg.name, declared_name("argument"));
        arg.kind = ast::ArgKind::ArrayRef{std::move(type), is_mutable};
      } else {
        // A bare `array` is caught before `ty`, which would accept it and make a classical
        // argument of it.
        if (at_word("array")) {
          return err("Q004",
                     "an array argument is a reference to the caller's array: `readonly array[int[8], 2] a` reads "
                     "it, `mutable array[int[8], 2] a` may change it");
        }
        KIV_TRY(ast::Type type, ty());
        KIV_TRY(arg.name, declared_name("argument"));
        arg.kind = ast::ArgKind::Classical{std::move(type)};
      }
      node.args.push_back(std::move(arg));
      if (eat(")")) break;
      KIV_CHECK(expect(","));
    }
  }
  if (eat("->")) {
    // Stopped ahead of `ty` for the same reason: the type reader would take an array here.
    if (at_word("array")) return err("Q004", "a subroutine returns one value, not an array");
    KIV_TRY(ast::Type result, ty());
    node.returns = std::move(result);
  }
  KIV_TRY(node.body, block());
  return ast::StmtKind{std::move(node)};
}

Parsed<ast::StmtKind> Parser::extern_decl() {
  ++pos_;
  KIV_TRY(ast::Name n, declared_name("extern"));
  KIV_CHECK(expect("("));
  // The argument list is not read into the tree: the loop only counts parentheses until the first
  // one is closed, looking out for a few words on the way. The types are read by
  // `extern_signature`.
  std::size_t open = 1;
  bool argument_start = true;
  while (open > 0) {
    // No argument's type holds a `;` or a brace: the list was left open
    // before it, and the place to close it is here, not where the text ends.
    if (at_end() || at_symbol(";") || at_symbol("{") || at_symbol("}")) return err("Q003", "expected `)`");
    // An array argument is a reference to the caller's array, `readonly`
    // or `mutable`; those two words mark nothing else.
    if (open == 1 && argument_start && at_word("array")) {
      return err("Q004",
                 "an `extern` takes an array as a reference: `readonly array[int[8], 2]` or "
                 "`mutable array[int[8], 2]`");
    }
    // Qubits are the program's to act on: a routine outside it takes
    // classical values, and one acting on qubits is a `def`.
    if (open == 1 && argument_start && (at_word("qubit") || at_word("qreg"))) {
      return err("Q004", "an `extern` takes classical values, not qubits: a routine that acts on qubits is a `def`");
    }
    if (open == 1 && (at_word("readonly") || at_word("mutable"))) {
      const lex::Token* next = peek(1);
      const std::string* w = next ? ident_of(*next) : nullptr;
      if (!w || *w != "array") {
        ++pos_;
        return err("Q004", "`readonly` and `mutable` mark an array argument, as `readonly array[int[8], 2]`");
      }
    }
    // Worked out from the current token before moving on, so in the next turn it says whether that
    // token follows a comma outside inner parentheses.
    argument_start = open == 1 && at_symbol(",");
    if (at_symbol("(")) ++open;
    // When the count reaches 0 the position still moves on once more, so the loop ends just after
    // the closing `)`.
    if (at_symbol(")")) --open;
    ++pos_;
  }
  if (eat("->")) {
    // The result type must be well formed, but it is not kept: the node holds the name alone.
    KIV_CHECK(ty());
  }
  KIV_CHECK(expect(";"));
  return ast::StmtKind{S::Extern{std::move(n)}};
}

Parsed<std::optional<ExternSignature>> Parser::extern_signature() {
  using Out = std::optional<ExternSignature>;
  // Reads the same text as `extern_decl`, this time for its types. An empty result means there is
  // no signature to give, not that the text is refused.
  if (!at_word("extern")) return Out{};
  ++pos_;
  KIV_CHECK(name());
  KIV_CHECK(expect("("));
  ExternSignature sig;
  if (!eat(")")) {
    while (true) {
      Parsed<ast::Type> type = ty();
      // An argument that is no plain type, such as `readonly array[int[8], 2]`, ends the reading
      // with an empty result, because `extern_decl` accepts it. A missing name or `(`, or a bad
      // result type, is still an error.
      if (!type.ok()) return Out{};
      sig.args.push_back(std::move(type).value());
      if (eat(")")) break;
      if (!eat(",")) return Out{};
    }
  }
  if (eat("->")) {
    KIV_TRY(ast::Type result, ty());
    sig.result = std::move(result);
  }
  return Out{std::move(sig)};
}

namespace {

// The version scan over tokens given by number (null past the last).
template <class TokenAt>
ast::LangVersion scan_version(std::string_view source, TokenAt token_at) {
  std::size_t i = 0;
  while (const lex::Token* t = token_at(i)) {
    if (!std::holds_alternative<lex::Tok::Pragma>(t->kind.value) &&
        !std::holds_alternative<lex::Tok::Annotation>(t->kind.value)) {
      break;
    }
    ++i;
  }
  const lex::Token* first = token_at(i);
  const std::string* w = first ? ident_of(*first) : nullptr;
  if (!w || *w != "OPENQASM") return ast::LangVersion::Unstated;
  const lex::Token* next = token_at(i + 1);
  if (!next) return ast::LangVersion::Unstated;
  const bool number = std::holds_alternative<lex::Tok::Int>(next->kind.value) ||
                      std::holds_alternative<lex::Tok::Float>(next->kind.value);
  // The first character of the number decides: `2.0` gives version 2 and `3.1` version 3. Whatever
  // else follows the word counts as version 3 here, and `version_line` reads the line again for
  // its form.
  if (number && next->start < source.size() && source[next->start] == '2') return ast::LangVersion::Two;
  return ast::LangVersion::Three;
}

}  // namespace

ast::LangVersion version_of(std::string_view source, const std::vector<lex::Token>& tokens) {
  // Past the end the answer must be null, since the scan asks for tokens without knowing how many
  // there are.
  return scan_version(source, [&](std::size_t i) { return i < tokens.size() ? &tokens[i] : nullptr; });
}

ast::LangVersion version_of(std::string_view source, stream::Tokens& tokens) {
  return scan_version(source, [&](std::size_t i) { return tokens.at(i); });
}

Parsed<Program> parse(std::string_view source, const std::vector<lex::Token>& tokens) {
  // The version has to be known before the first statement is read, because it decides how `^` is
  // taken and whether statements are held to version 2.
  const ast::LangVersion version = version_of(source, tokens);
  Parser p(source, tokens, version);
  Program out;
  out.version = version;
  while (!p.at_end()) {
    // The first refusal ends the whole reading, and the statements read before it are not handed
    // back. A text without tokens gives an empty program.
    KIV_TRY(Stmt s, p.statement());
    out.statements.push_back(std::move(s));
  }
  return out;
}

}  // namespace kiv_zuverur::qasm::parser
