// The standard-gate lowering and the dense views of a program.
//
// A program read with gates kept whole holds a gate under many controls as
// one op; `Program::lowered_lines` writes each such op out in standard gates
// (every op on exactly its kind's arity) through the multi-controlled
// lowering, and re-targets the steps, timing and native records to the new
// op indices. Both bounds (16 controls on a whole op, 2,000,000 standard
// gates in all) are checked by counting before any gate is produced, so a
// program that would expand past them costs no memory. `matrices` and
// `local_matrices` are the dense gates of the program in standard gates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qasm/controls.hpp"
#include "qasm/program.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {

// The most controls on a whole op written in standard gates.
inline constexpr std::size_t kStandardMaxControls = 16;
// The most standard gates a program may be written in.
inline constexpr std::uint64_t kStandardMaxGates = 2000000;

// The standard-gate count of one op: 1 for an ordinary op, the closed-form
// count of its lowering for a whole op.
controls::Count standard_count(const Op& op);

// The ops of the program in standard gates: the program's own when it has no
// whole op, else those of its lowering (kept in `lowered`); a refusal of the
// lowering is its diagnostic's text.
Result<std::span<const Op>> standard_form(const Program& program, std::optional<Program>& lowered);

// A 128-bit count in decimal digits.
std::string count_text(controls::Count count);

// The sink of the standard-gate lowering: appends every gate it is given as
// an op. It never fails and never asks for whole gates.
class Program::Standard final : public controls::Sink<Error> {
 public:
  Result<Unit, Error> gate(Kind kind, std::vector<double> params, std::vector<std::uint32_t> qubits) override;
  bool keeps_whole() const override { return false; }

  std::vector<Op> ops;  // the lowered ops, in order
};

}  // namespace kiv_zuverur::qasm
