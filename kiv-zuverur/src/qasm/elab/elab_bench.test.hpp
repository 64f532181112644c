// Test helper: an elaborator over a parsed program text, for calling one of
// its routines directly, and the reading of a whole program.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab.test.hpp"
#include "qasm/read/parser.hpp"

namespace kiv_zuverur::qasm::elab::testing_bench {

struct Bench : testing::Parsed {
  Inputs inputs;
  std::unique_ptr<Elab> el;

  explicit Bench(std::string src, std::uint8_t version = 2, bool whole = false,
                 std::optional<Tan> tangents = std::nullopt)
      : Parsed(std::move(src)) {
    el = std::make_unique<Elab>(source, tokens, version, inputs, std::move(tangents), whole);
  }
  // Binds a register of consecutive qubits from `first`, growing the count.
  void qubits(const std::string& name, std::uint32_t first, std::uint32_t count) {
    std::vector<std::uint32_t> list;
    for (std::uint32_t i = 0; i < count; ++i) list.push_back(first + i);
    if (first + count > el->n_qubits) el->grow(first + count);
    el->bind(name, Binding{Binding::Qubits{numbers(std::move(list))}});
  }
};

// "line {}: {} [{}]" of a refusal, or "(ok)".
template <class T>
std::string said(const R<T>& r) {
  return r.ok() ? std::string("(ok)") : r.error().to_string();
}

}  // namespace kiv_zuverur::qasm::elab::testing_bench
