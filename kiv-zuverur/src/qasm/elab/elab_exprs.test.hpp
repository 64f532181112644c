// Test helper: an elaborator over statements `y = <expression>;`, to
// evaluate expressions and convert values the way the reader does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab.test.hpp"
#include "qasm/read/parser.hpp"

namespace kiv_zuverur::qasm::elab::testing_exprs {

namespace v = value::v;

inline constexpr std::uint8_t kNone = static_cast<std::uint8_t>(ast::LangVersion::Unstated);
inline constexpr std::uint8_t kTwo = static_cast<std::uint8_t>(ast::LangVersion::Two);
inline constexpr std::uint8_t kThree = static_cast<std::uint8_t>(ast::LangVersion::Three);
inline const Inputs kNoInputs;

// Statements `y = <expression>;` read by an elaborator, one expression each.
// One expression and the text its value should show.
struct ExprCase {
  std::string expr;
  std::string expected;
};

struct Exprs : testing::Parsed {
  std::unique_ptr<Elab> el;

  explicit Exprs(std::string src, std::uint8_t version = kThree) : Parsed(std::move(src)) {
    el = std::make_unique<Elab>(source, tokens, version, kNoInputs, std::nullopt, false);
  }
  const ast::Expr& rhs(std::size_t i) const { return std::get<ast::S::Assign>(program.statements.at(i).kind).value; }
  const ast::Loc& at() const { return program.statements.at(0).loc; }
  void var(const std::string& name, Val value, Ty ty) {
    el->bind(name, Binding{Binding::Variable{std::move(value), std::move(ty), "", 0}});
  }
  std::string words(const R<Val>& r) const {
    if (!r.ok()) return r.error().message() + " [" + r.error().code() + "]";
    return std::string(r->kind_word()) + " " + r->to_json().dump();
  }
  std::string eval(std::size_t i) {
    auto r = el->ev(rhs(i));
    if (!r.ok()) return r.error().message() + " [" + r.error().code() + "]";
    if (const auto* x = std::get_if<Ev::Value>(&r->v)) return words(x->val);
    if (const auto* b = std::get_if<Ev::Bits>(&r->v)) return "bit reference " + b->name;
    if (const auto* q = std::get_if<Ev::Qubits>(&r->v)) return "qubits " + q->name;
    return "unknown: " + std::get<Ev::Unknown>(r->v).reason;
  }
  std::string coerce(Val value, const Ty& ty, std::string_view name = "x") {
    return words(el->coerce(std::move(value), ty, name, at()));
  }
};

// The words of one expression's value, or its refusal.
inline std::string evaluated(const std::string& expr, std::uint8_t version = kThree) {
  Exprs x("y = " + expr + ";", version);
  return x.eval(0);
}

}  // namespace kiv_zuverur::qasm::elab::testing_exprs
