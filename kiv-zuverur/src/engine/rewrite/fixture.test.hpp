// Gate lists for the rewrite tests, written and read as program lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/rewrite/step.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::rewrite::fixture {

// The gates of a program body on 4 qubits.
inline std::vector<qasm::Op> gates_of(const std::string& body) {
  auto read = qasm::parse("OPENQASM 3.0;\nqubit[4] q;\n" + body);
  if (!read) ADD_FAILURE() << body << ": " << read.error().message;
  return read ? read->ops : std::vector<qasm::Op>{};
}

// The gates as lines of gate text, each ended by a semicolon.
inline std::string lines_of(const std::vector<qasm::Op>& ops) {
  std::string out;
  for (const qasm::Op& op : ops) out += op_text(op) + ";";
  return out;
}

}  // namespace kiv_zuverur::engine::rewrite::fixture
