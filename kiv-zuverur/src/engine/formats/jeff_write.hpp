// The jeff writer: a program as one Cap'n Proto message holding a single
// function "main", whose one region is a straight line of operations: qubits
// allocated first, then the gates, measurements and resets in order, and the
// qubits not consumed by a measurement freed last. The measured bits go into
// one bit register, the region's result.
#pragma once

#include <string>
#include <vector>

#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
}

namespace kiv_zuverur::engine::formats::jeff {

// The version of the format written: 0.3.1.
inline constexpr unsigned kWrittenMinor = 3;
inline constexpr unsigned kWrittenPatch = 1;

struct Written {
  std::string bytes;  // the whole message, segment table in front
  std::vector<qasm::diag::Diagnostic> notes;
};

// The module of a program; a gate held whole with extra controls is first
// written in standard gates. Refused (Q720) for a program that branches on
// what it measured.
Result<Written, qasm::diag::Diagnostic> write(const qasm::Program& program);

}  // namespace kiv_zuverur::engine::formats::jeff
