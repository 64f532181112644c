// The QIR writer: a program as a QIR 2.0 module in LLVM IR text, in the base
// profile (gates, then final measurements) or the adaptive profile (one block
// per stretch of steps, results read and branched on, forward jumps only).
// Also the pieces the readers and the jeff writer share: the QIR gate-name
// table, the notes of what a writer leaves out, and a gate made portable as
// OpenQASM statements. The output is a pure function of program and profile:
// the same bytes on every platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/formats/emit.hpp"
#include "engine/formats/qir.hpp"
#include "qasm/diag.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {
struct Program;
enum class Kind : std::uint8_t;
}  // namespace kiv_zuverur::qasm

namespace kiv_zuverur::engine::formats::qir {

// A QIR gate name, the OpenQASM 3 gate it stands for, and its counts.
struct GateName {
  std::string_view qir;
  std::string_view qasm;
  std::uint8_t params = 0;
  std::uint8_t qubits = 0;
};

// The quantum-instruction names the reader takes, in table order.
extern const std::array<GateName, 21> kGateNames;

// One call of a QIR gate function: its name after the instruction prefix
// ("cx", "s__adj"), its parameters and its qubits.
struct Call {
  std::string_view name;
  std::vector<double> params;
  std::vector<std::uint32_t> qubits;
  bool operator==(const Call&) const = default;
};

// The calls one gate of an ordinary kind is written as: P through z, s and t
// when its angle is a whole multiple of π/4, controlled and two-qubit kinds
// through cx and one-qubit rotations. Id writes nothing.
std::vector<Call> lower(qasm::Kind kind, std::span<const std::uint32_t> qubits, std::span<const double> params);

// Appends a Q721 note per kind of extra the program holds that a writer
// leaves out: timing statements, calibration texts and `output` declarations.
void dropped(const qasm::Program& program, std::vector<qasm::diag::Diagnostic>& notes);

// A gate, by its OpenQASM 3 name, as statements of the standard library:
// ccz as a controlled z, rxx, ryy and rzz through cx and rz (θ negated for
// the adjoint), any other name as itself, inverse when `adjoint`.
std::vector<emit::Stmt> portable(std::string_view name, std::span<const double> params,
                                 std::span<const std::uint32_t> qubits, bool adjoint);

struct Written {
  std::string text;
  std::vector<qasm::diag::Diagnostic> notes;
};

// The module of a program in whole-arity gates. Without a profile: adaptive
// when the program has steps, else base. Refused (Q720) for steps under the
// base profile and for a step that jumps back.
Result<Written, qasm::diag::Diagnostic> write(const qasm::Program& program, std::optional<Profile> profile);

}  // namespace kiv_zuverur::engine::formats::qir
