// Test helper: a program text kept alive beside an Elab over it, so that a
// test can bind names by hand and call one elaboration routine directly.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qasm/elab/elab.hpp"
#include "qasm/elab/elab.test.hpp"

namespace kiv_zuverur::qasm::elab::testing_fixture {

using Text = testing::Parsed;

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
