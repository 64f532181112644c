// The recursive-descent reader of OpenQASM 3 and 2: tokens in, syntax tree
// and declared version out, or the first refusal as one located Diagnostic.
//
// One nesting limit bounds all recursion: statements, blocks, parentheses,
// brackets, braces, operands of operators and types count together, and
// every descent tests the limit before it happens, so no input can exhaust
// the stack.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "qasm/read/ast.hpp"
#include "qasm/diag.hpp"
#include "qasm/read/lex.hpp"
#include "qasm/read/stream.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm::parser {

inline constexpr std::size_t kMaxDepth = 64;
inline constexpr std::size_t kMaxArrayDims = 7;

// The refusal (Q005) of a version line after another statement or inside a
// block.
inline constexpr std::string_view kVersionFirst = "`OPENQASM` comes first in a program, before every other statement";

template <class T>
using Parsed = diag::Result<T>;

struct Program {
  std::vector<ast::Stmt> statements;
  ast::LangVersion version = ast::LangVersion::Unstated;
};

// Reads a whole program: the version scan, then every statement.
Parsed<Program> parse(std::string_view source, const std::vector<lex::Token>& tokens);

// The version a program declares, from its first tokens: `OPENQASM` as the
// first token that is not a pragma or an annotation, and the number after
// it. The streamed form lexes only as far as the scan looks.
ast::LangVersion version_of(std::string_view source, const std::vector<lex::Token>& tokens);
ast::LangVersion version_of(std::string_view source, stream::Tokens& tokens);

// The signature of an `extern` statement, which the tree does not keep.
struct ExternSignature {
  std::vector<ast::Type> args;
  ast::Box<ast::Type> result;
};

// The most common statement of a written-out program, a built-in gate
// applied to single qubits (`cx q[0], q[1];`, `rz(pi / 4) q[2];`), as it
// stands in the tokens: what the general reading would make into an
// `S::Call` with no modifiers and no duration, each operand a name indexed
// by one whole number. Only its parameters are read into trees.
struct PlainCall {
  struct Operand {
    std::string_view name;
    unsigned __int128 index = 0;
  };
  std::string_view name;
  ast::Loc name_loc;
  std::vector<ast::Expr> params;
  std::array<Operand, 3> operands{};  // no built-in gate takes more qubits
  std::size_t count = 0;
  ast::Loc loc;         // the statement's, as `statement` would place it
  std::size_t end = 0;  // the position just past its `;`
};

// An expression and its nesting height (not stored in the tree).
struct Sized {
  ast::Expr expr;
  std::size_t height = 1;
};

class Parser {
 public:
  Parser(std::string_view source, const std::vector<lex::Token>& tokens, ast::LangVersion version,
         std::size_t pos = 0);
  // A reader of streamed tokens: it asks for each token when it needs it,
  // and the caller may let go of the tokens before `pos()` - 1 between
  // top-level statements.
  Parser(std::string_view source, stream::Tokens& tokens, ast::LangVersion version);

  // Token primitives.
  bool eat(std::string_view symbol);
  Parsed<ast::Loc> expect(std::string_view symbol);
  Parsed<ast::Name> name();
  // A name a statement gives to what it makes: no physical qubit (`$0`),
  // which names a place of the device and is never declared; `what` names
  // what it declares in the refusal.
  Parsed<ast::Name> own_name(std::string_view what);
  // A name that a statement declares: an `own_name` and no word of the
  // language.
  Parsed<ast::Name> declared_name(std::string_view what);
  Parsed<Unit> fits(std::size_t height) const;
  diag::Diagnostic too_deep() const;
  diag::Diagnostic err(std::string_view code, std::string message) const;

  // Expressions and types.
  Parsed<Sized> binary(int lowest);
  Parsed<Sized> unary();
  Parsed<Sized> postfix(Sized base);
  Parsed<Sized> index_item();
  Parsed<ast::Type> ty();
  Parsed<ast::Box<ast::Expr>> designator();

  // Statements.
  // One statement one nesting level deeper (the driver, blocks and bodies).
  Parsed<ast::Stmt> statement();
  Parsed<ast::Stmt> statement_here();
  Parsed<ast::Body> block();
  Parsed<ast::Body> body();

  // The statement at the current position when it is a plain gate call,
  // read without making its tree and without moving on; nothing otherwise
  // (a fault in its parameters included: the general reading reports it).
  // A reader that takes it moves on with `skip_to(call.end)`.
  std::optional<PlainCall> plain_call();
  void skip_to(std::size_t pos) { pos_ = pos; }

  // Reads an `extern` statement's signature again. Empty when the statement
  // is not an extern or its argument list does not read as types.
  Parsed<std::optional<ExternSignature>> extern_signature();

  std::size_t pos() const { return pos_; }
  bool at_end() const { return token(pos_) == nullptr; }

 private:
  struct List {
    std::vector<ast::Expr> items;
    std::size_t height = 0;
  };
  class Deeper;

  // Primaries and steps of `unary`.
  Parsed<Sized> literal();
  Parsed<Sized> word();
  Parsed<Sized> name_or_call();
  Parsed<Sized> cast();
  Parsed<Sized> paren();
  Parsed<Sized> set();
  Parsed<Sized> durationof();
  Parsed<List> list(std::string_view close);
  Parsed<ast::Type> nested_type();
  Parsed<Sized> close_run(Sized first, std::vector<std::pair<std::string_view, ast::Expr>> run,
                          std::size_t run_height) const;
  // Reads with `read` one nesting level deeper; refuses when the depth is
  // already at the limit.
  template <class F>
  auto nested(F&& read) -> decltype(read());

  // Statements.
  Parsed<ast::StmtKind> dispatch();
  Parsed<ast::Expr> condition();
  Parsed<ast::Box<ast::Expr>> size();
  Parsed<std::vector<ast::Expr>> args();
  Parsed<ast::Expr> operand();
  Parsed<std::vector<ast::Expr>> operands();
  Parsed<ast::StmtKind> if_stmt();
  Parsed<ast::StmtKind> for_stmt();
  Parsed<ast::StmtKind> while_stmt();
  Parsed<ast::StmtKind> switch_stmt();
  Parsed<ast::StmtKind> return_stmt();
  Parsed<ast::StmtKind> zuverur(std::string_view keyword);
  Parsed<ast::StmtKind> box_stmt();
  Parsed<ast::StmtKind> named();
  Parsed<std::vector<ast::ModifierKind>> modifiers();
  Parsed<ast::StmtKind> call(std::vector<ast::ModifierKind> modifiers, ast::Name name);
  Parsed<ast::StmtKind> assignment(ast::Expr target);

  // Declarations and definitions.
  Parsed<ast::StmtKind> version_line();
  Parsed<ast::StmtKind> include();
  Parsed<ast::StmtKind> declaration(ast::Storage storage);
  Parsed<ast::StmtKind> qubit();
  Parsed<ast::StmtKind> old_register(bool creg);
  Parsed<ast::StmtKind> alias();
  Parsed<ast::StmtKind> gate(bool opaque);
  Parsed<ast::StmtKind> def();
  Parsed<ast::StmtKind> extern_decl();

  // Token helpers.
  // Token number i, null past the last one.
  const lex::Token* token(std::size_t i) const {
    if (stream_) return stream_->at(i);
    return i < list_->size() ? &(*list_)[i] : nullptr;
  }
  // The last token of the text, null when there is none; asked for only
  // once a token past the end has been asked for.
  const lex::Token* last_token() const;
  const lex::Token* current() const;
  const lex::Token* peek(std::size_t ahead) const;
  bool at_symbol(std::string_view symbol) const;
  bool at_word(std::string_view word) const;
  ast::Loc token_loc(std::size_t index) const;
  ast::Loc here_loc() const;  // the current token's, for a node starting here
  std::size_t last_end() const;  // end of the last consumed token
  diag::Diagnostic err_at(std::size_t index, std::string_view code, std::string message) const;

  std::string_view src_;
  // The tokens: a whole list, or a stream read as the reading goes.
  const std::vector<lex::Token>* list_ = nullptr;
  stream::Tokens* stream_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::size_t gate_bodies_ = 0;  // gate bodies open around the current point
  ast::LangVersion version_;
};

}  // namespace kiv_zuverur::qasm::parser
