// A program text parsed and an elaborator over it, for the tests of the
// elaborator's parts: run its statements, or hand its expressions to one
// operation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/read/parser.hpp"

namespace kiv_zuverur::qasm::elab::testing {

// The language versions as the elaborator stores them.
inline constexpr std::uint8_t kTwo = static_cast<std::uint8_t>(ast::LangVersion::Two);
inline constexpr std::uint8_t kThree = static_cast<std::uint8_t>(ast::LangVersion::Three);
inline constexpr std::uint8_t kUnstated = static_cast<std::uint8_t>(ast::LangVersion::Unstated);
inline const Inputs kNoInputs;

inline Val int_v(i128 n) { return value::int_val(n); }

struct Parsed {
  std::string source;
  std::vector<lex::Token> tokens;
  parser::Program program;

  explicit Parsed(std::string src) : source(std::move(src)) {
    auto t = lex::lex(source);
    if (!t.ok()) {
      ADD_FAILURE() << t.error().to_string();
      return;
    }
    tokens = std::move(*t);
    auto p = parser::parse(source, tokens);
    if (!p.ok()) {
      ADD_FAILURE() << p.error().to_string();
      return;
    }
    program = std::move(*p);
  }
  const ast::Stmt& stmt(std::size_t i) const { return program.statements.at(i); }
  // The right side of the assignment or `let` statement i.
  const ast::Expr& rhs(std::size_t i) const {
    if (const auto* a = std::get_if<ast::S::Alias>(&stmt(i).kind)) return a->value;
    return std::get<ast::S::Assign>(stmt(i).kind).value;
  }
  // The indices of the right side of statement i, which is an indexed expression.
  const std::vector<ast::Expr>& indices(std::size_t i) const { return std::get<ast::E::Index>(rhs(i).kind).items; }
};

// An elaborator over a parsed text; the statements are run one by one.
struct Session {
  Parsed text;
  Inputs inputs;
  Elab el;

  explicit Session(std::string src, Inputs given = {})
      : text(std::move(src)),
        inputs(std::move(given)),
        el(text.source, text.tokens, static_cast<std::uint8_t>(text.program.version), inputs, std::nullopt, false) {}

  // Runs every statement; the first refusal's text, or "" when all ran.
  std::string run() {
    for (const ast::Stmt& s : text.program.statements) {
      R<Flow> f = el.exec(s);
      if (!f.ok()) return f.error().to_string();
    }
    return "";
  }
  const Binding& binding(const std::string& name) const {
    const Binding* b = el.lookup(name);
    if (!b) internal_fault("no binding " + name);
    return *b;
  }
  std::vector<std::uint32_t> qubits(const std::string& name) const {
    return *std::get<Binding::Qubits>(binding(name).v).list;
  }
  std::vector<std::uint32_t> bits(const std::string& name) const {
    return *std::get<Binding::Bits>(binding(name).v).list;
  }
  const Binding::Variable& variable(const std::string& name) const {
    return std::get<Binding::Variable>(binding(name).v);
  }
};

// The text of a failed result, or "(ok)".
template <class T>
std::string failure(const R<T>& r) {
  return r.ok() ? "(ok)" : r.error().to_string();
}

}  // namespace kiv_zuverur::qasm::elab::testing
