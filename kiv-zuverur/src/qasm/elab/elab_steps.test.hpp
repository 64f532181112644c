// Test helper: an elaborator over a parsed text, with registers and variables
// bound by hand, and the step list written as one short line.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab.test.hpp"
#include "qasm/read/parser.hpp"

namespace kiv_zuverur::qasm::elab::testing_steps {

inline const Inputs kNoInputs;

struct Steps : testing::Parsed {
  std::unique_ptr<Elab> el;

  explicit Steps(std::string src, std::uint8_t version = 2) : Parsed(std::move(src)) {
    el = std::make_unique<Elab>(source, tokens, version, kNoInputs, std::nullopt, false);
  }
  template <class K>
  const K& kind(std::size_t i) const {
    return std::get<K>(stmt(i).kind);
  }
  // `count` new qubits named `name`.
  void qubits(const std::string& name, std::uint32_t count) {
    std::vector<std::uint32_t> list;
    for (std::uint32_t i = 0; i < count; ++i) list.push_back(el->n_qubits + i);
    el->grow(el->n_qubits + count);
    el->bind(name, Binding{Binding::Qubits{numbers(std::move(list))}});
  }
  // `count` new top-level bits named `name`.
  void bits(const std::string& name, std::uint32_t count) {
    std::vector<std::uint32_t> list;
    for (std::uint32_t i = 0; i < count; ++i) list.push_back(el->n_bits + i);
    el->n_bits += count;
    el->top_bits = true;
    el->bind(name, Binding{Binding::Bits{numbers(std::move(list))}});
  }
  void var(const std::string& name, std::optional<Val> value, Ty ty, std::uint8_t kind = 0) {
    el->bind(name, Binding{Binding::Variable{std::move(value), std::move(ty), "", kind}});
  }
  const Binding::Variable& variable(const std::string& name) const {
    return std::get<Binding::Variable>(el->lookup(name)->v);
  }
  // Runs every statement; the first flow other than Normal stops the run.
  R<Flow> run() {
    for (const ast::Stmt& s : program.statements) {
      R<Flow> f = el->exec(s);
      if (!f.ok() || *f != Flow::Normal) return f;
    }
    return Flow::Normal;
  }
  std::string ran() {
    R<Flow> f = run();
    if (!f.ok()) return f.error().to_string();
    return "flow " + std::to_string(static_cast<int>(*f));
  }
};

inline std::string target_text(std::size_t t) {
  return t == std::numeric_limits<std::size_t>::max() ? "?" : std::to_string(t);
}

// The steps as one line: `g0` a gate, `m0:1` a measurement of qubit 0 into
// bit 1, `r0` a reset, `b[0,1]==3>5` a branch to 5 unless the bits read 3
// (`!=` when it goes on for a different value), `j>5` a jump; `?` is a
// target not yet set.
inline std::string steps_text(const std::vector<Instr>& steps) {
  std::string out;
  for (const Instr& s : steps) {
    if (!out.empty()) out += ' ';
    if (const auto* g = std::get_if<instr::Gate>(&s)) {
      out += "g" + std::to_string(g->op);
    } else if (const auto* m = std::get_if<instr::Measure>(&s)) {
      out += "m" + std::to_string(m->qubit) + ":" + std::to_string(m->bit);
    } else if (const auto* r = std::get_if<instr::Reset>(&s)) {
      out += "r" + std::to_string(r->qubit);
    } else if (const auto* b = std::get_if<instr::Branch>(&s)) {
      out += "b[";
      for (std::size_t i = 0; i < b->bits.size(); ++i) out += (i ? "," : "") + std::to_string(b->bits[i]);
      out += std::string("]") + (b->comparison ? "==" : "!=") + std::to_string(b->value) + ">" + target_text(b->target);
    } else {
      out += "j>" + target_text(std::get<instr::Jump>(s).target);
    }
  }
  return out;
}

}  // namespace kiv_zuverur::qasm::elab::testing_steps
