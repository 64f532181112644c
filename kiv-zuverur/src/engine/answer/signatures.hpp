// The views and engine calls an answer may name, what each takes, and the
// check of the arguments written for one of them against its signature.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/answer/stream.hpp"
#include "engine/answer/syntax.hpp"

namespace kiv_zuverur::engine::answer {

// What a declared name is: a fenced program, a view, an engine call, or any
// other expression (a literal, a list, an object).
enum class Kind : std::uint8_t { Program, View, Call, Value };
std::string_view kind_word(Kind kind);  // "program", "view", "call", "value"

enum class ArgKind : std::uint8_t {
  ProgramName,
  EngineCall,  // the call's name is the argument's `call`
  WholeNumber,
  Number,
  String,
  StringList,
  Intent,
  Noise,
  StatementList,
  ViewList,
};

struct Arg {
  ArgKind kind;
  std::string_view name;
  bool required;
  std::string_view call = {};  // for EngineCall: the call it takes

  // How messages name what the argument takes ("a whole number").
  std::string what() const;
};

struct Signature {
  std::string_view name;
  std::span<const Arg> args;
  std::string_view description;
};

extern const std::array<Signature, 11> CALLS;
extern const std::array<Signature, 14> VIEWS;

std::optional<Signature> view(std::string_view name);
std::optional<Signature> call(std::string_view name);

// One entry of the table of declared names.
struct Declared {
  Kind kind = Kind::Value;
  std::optional<std::string> view;  // a known view's name
  std::optional<std::string> call;  // the engine call it is, or that its view shows
};
using Table = std::map<std::string, Declared, std::less<>>;

// What one statement needs, filled by the argument check.
struct Need {
  std::vector<std::string> uses;
  std::vector<std::string> lists;
  std::vector<std::string> missing;
  std::vector<Diag> diags;   // warnings: the statement stays
  std::optional<Diag> own;   // the refusal that drops the statement
  std::optional<std::string> view;
  std::optional<std::string> call;
  Kind kind = Kind::Value;
};

// What an expression is, in words, for messages ("@Sample", "a list").
std::string describe(const syntax::Expr& expr);

// Checks the arguments written for one view or engine call, `who` naming it
// ("Histogram" or "@Sample") and `column` its place; results go to `need`.
void check_args(const Signature& signature, std::string_view who, const std::vector<syntax::Expr>& args,
                std::uint32_t column, const Stmt& statement, const Table& table, Need& need);

}  // namespace kiv_zuverur::engine::answer
