// The syntax tree of an OpenQASM 3 or 2 program: what was written, in source
// order, with a location on every statement, expression and name. It resolves
// nothing: names are text, types are as written, sizes and durations are
// unevaluated expressions, calibration blocks are text.
//
// Every node is a plain value that owns its children; copying a node copies
// the whole subtree. Operator texts are fixed texts shared by all trees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "qasm/read/lex.hpp"

namespace kiv_zuverur::qasm::ast {

// An owning pointer with value semantics: copies copy the pointee. An empty
// Box stands for an absent optional child.
template <class T>
class Box {
 public:
  Box() = default;
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  bool has_value() const { return p_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  const T* get() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

struct Loc {
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const Loc&) const = default;
};

// The declared language version: it decides what `^` means.
enum class LangVersion : std::uint8_t { Unstated = 0, Two = 1, Three = 2 };

struct Name {
  std::string text;
  Loc loc;
};

struct Expr;
struct Stmt;
struct Type;

using Body = std::vector<Stmt>;

// Expression kinds, in their fixed order.
namespace E {
struct Int {
  unsigned __int128 value = 0;
};
struct Float {
  double value = 0;
};
struct Imag {
  double value = 0;
};
struct Bool {
  bool value = false;
};
struct Duration {
  double value = 0;
  lex::TimeUnit unit{};
};
struct Str {
  std::string text;
};
struct Ident {
  std::string text;
};
struct Index {
  Box<Expr> base;
  std::vector<Expr> items;
};
struct Unary {
  std::string_view op;  // "!", "-" or "~"
  Box<Expr> operand;
};
struct Binary {
  std::string_view op;
  Box<Expr> left;
  Box<Expr> right;
};
// A run of operators of one precedence level, applied left to right.
struct Chain {
  Box<Expr> first;
  std::vector<std::pair<std::string_view, Expr>> rest;
};
struct Call {
  Name name;
  std::vector<Expr> args;
};
struct Cast {
  Box<Type> ty;
  Box<Expr> operand;
};
struct Measure {
  Box<Expr> operand;
};
struct Set {
  std::vector<Expr> items;
};
struct Range {
  Box<Expr> start;  // each part may be absent
  Box<Expr> step;
  Box<Expr> end;
};
struct DurationOf {
  Body body;
};
struct Concat {
  Box<Expr> left;
  Box<Expr> right;
};
// A decimal integer literal too large to hold (`lex::Tok::Wide`): refused
// where it is read.
struct Wide {
  std::string digits;
};
}  // namespace E

using ExprKind = std::variant<E::Int, E::Float, E::Imag, E::Bool, E::Duration, E::Str, E::Ident, E::Index, E::Unary,
                              E::Binary, E::Chain, E::Call, E::Cast, E::Measure, E::Set, E::Range, E::DurationOf,
                              E::Concat, E::Wide>;

struct Expr {
  ExprKind kind;
  Loc loc;  // an expression in parentheses carries the parentheses' location
};

// A classical type as written.
struct Type {
  struct Bit {
    Box<Expr> size;
  };
  struct Int {
    Box<Expr> size;
  };
  struct Uint {
    Box<Expr> size;
  };
  struct Float {
    Box<Expr> size;
  };
  struct Angle {
    Box<Expr> size;
  };
  struct Bool {};
  struct Duration {};
  struct Stretch {};
  struct Complex {
    Box<Type> inner;
    Loc inner_loc;  // the first token of `inner`, where a part that is no float is refused
  };
  struct Array {
    Box<Type> element;
    std::vector<Expr> dims;  // at most 7
  };
  using Kind = std::variant<Bit, Int, Uint, Float, Angle, Bool, Duration, Stretch, Complex, Array>;

  Kind kind;

  // The keyword of the variant ("bit", "int", ..., "array").
  std::string_view word() const;
};

enum class Storage : std::uint8_t { Plain = 0, Const = 1, Input = 2, Output = 3 };

struct Case {
  std::vector<Expr> labels;
  Body body;
  Loc loc;  // the `case` word
};

namespace ArgKind {
struct Classical {
  Type ty;
};
struct Qubit {
  Box<Expr> size;
};
struct ArrayRef {
  Type ty;
  bool mutable_ = false;  // true for `mutable`, false for `readonly`
};
}  // namespace ArgKind

struct Arg {
  std::variant<ArgKind::Classical, ArgKind::Qubit, ArgKind::ArrayRef> kind;
  Name name;

  // A deep copy of a parameter list.
  static std::vector<Arg> to_vec(const std::vector<Arg>& args) { return args; }
};

namespace Modifier {
struct Inv {
  Loc loc;
};
struct Pow {
  Expr exponent;
  Loc loc;
};
struct Ctrl {
  Box<Expr> count;
  Loc loc;
  bool positive = true;  // false for `negctrl`
};
}  // namespace Modifier

using ModifierKind = std::variant<Modifier::Inv, Modifier::Pow, Modifier::Ctrl>;

// Statement kinds, in their fixed order (tags 0 to 27).
namespace S {
struct Version {
  std::string text;
};
struct Include {
  std::string path;
};
struct Calibration {
  lex::VerbatimKind kind{};
  std::string text;
};
struct Pragma {
  std::string text;
};
struct Qubit {
  Name name;
  Box<Expr> size;
};
struct Declare {
  Storage storage = Storage::Plain;
  Name name;
  Box<Expr> init;
  Type ty;
};
struct Alias {
  Name name;
  Expr value;
};
struct Gate {
  Name name;
  std::vector<Name> params;
  std::vector<Name> qubits;
  Body body;
};
struct Opaque {
  Name name;
  std::vector<Name> params;
  std::vector<Name> qubits;
};
struct Def {
  Name name;
  std::vector<Arg> args;
  Box<Type> returns;
  Body body;
};
struct Extern {
  Name name;
};
struct Call {
  std::vector<ModifierKind> modifiers;
  Name name;
  std::vector<Expr> params;
  Box<Expr> duration;
  std::vector<Expr> operands;
};
struct Measure {
  Box<Expr> target;
  Expr source;
};
struct Reset {
  Expr operand;
};
struct Barrier {
  std::vector<Expr> operands;
};
struct Delay {
  Expr duration;
  std::vector<Expr> operands;
};
struct Box {
  ast::Box<Expr> duration;
  Body body;
};
struct Assign {
  std::string_view op;  // "=", "+=", ...
  Expr target;
  Expr value;
};
struct Eval {
  Expr expr;
};
struct If {
  std::vector<std::pair<Expr, Body>> branches;  // the `if`, then each `else if`
  std::optional<Body> otherwise;
};
struct For {
  Name var;
  ast::Box<Type> ty;
  Expr iterable;
  Body body;
};
struct While {
  Expr condition;
  Body body;
};
struct Switch {
  Expr subject;
  std::vector<Case> cases;
  std::optional<Body> default_;
};
struct Break {};
struct Continue {};
struct Return {
  ast::Box<Expr> value;
};
struct End {};
struct Block {
  Body body;
};
}  // namespace S

using StmtKind = std::variant<S::Version, S::Include, S::Calibration, S::Pragma, S::Qubit, S::Declare, S::Alias,
                              S::Gate, S::Opaque, S::Def, S::Extern, S::Call, S::Measure, S::Reset, S::Barrier,
                              S::Delay, S::Box, S::Assign, S::Eval, S::If, S::For, S::While, S::Switch, S::Break,
                              S::Continue, S::Return, S::End, S::Block>;

struct Annotation {
  std::string name;  // without the at sign; dots allowed
  std::string rest;  // the rest of its line, trimmed
  Loc loc;
};

struct Stmt {
  StmtKind kind;
  Loc loc;
  std::vector<Annotation> annotations;

  // A deep copy of a statement list.
  static Body to_vec(const Body& body) { return body; }
};

}  // namespace kiv_zuverur::qasm::ast
