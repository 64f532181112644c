// Test helper: a program text kept alive beside an Elab over it, so that a
// test can bind names by hand and call one elaboration routine directly.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qasm/elab.hpp"
#include "qasm/parser.hpp"

namespace kiv_zuverur::qasm::elab::testing_fixture {

struct Text {
  std::string source;
  std::vector<lex::Token> tokens;
  parser::Program program;

  explicit Text(std::string src) : source(std::move(src)) {
    auto t = lex::lex(source);
    if (!t.ok()) ADD_FAILURE() << t.error().to_string();
    tokens = std::move(*t);
    auto p = parser::parse(source, tokens);
    if (!p.ok()) ADD_FAILURE() << p.error().to_string();
    program = std::move(*p);
  }
  const ast::Stmt& stmt(std::size_t i) const { return program.statements.at(i); }
  // The value of the assignment statement i (`x = …;`).
  const ast::Expr& rhs(std::size_t i) const { return std::get<ast::S::Assign>(stmt(i).kind).value; }
};

struct Fixture {
  Inputs inputs;
  Text text;
  Elab el;
  explicit Fixture(std::string src, std::optional<Tan> tangents = std::nullopt)
      : text(std::move(src)), el(text.source, text.tokens, 2, inputs, std::move(tangents), false) {}

  void var(const std::string& name, std::optional<Val> value, Ty ty, std::uint8_t kind = 0) {
    el.bind(name, Binding{Binding::Variable{std::move(value), std::move(ty), "", kind}});
  }
  void bits(const std::string& name, std::vector<std::uint32_t> list) {
    el.bind(name, Binding{Binding::Bits{numbers(std::move(list)), 0}});
  }
  void qubits(const std::string& name, std::vector<std::uint32_t> list) {
    el.bind(name, Binding{Binding::Qubits{numbers(std::move(list))}});
  }
};

// A refusal as "message [Qnnn]", or "(ok)".
template <class T>
std::string outcome(const diag::Result<T>& r) {
  if (r.ok()) return "(ok)";
  return r.error().message() + " [" + r.error().code() + "]";
}

}  // namespace kiv_zuverur::qasm::elab::testing_fixture
