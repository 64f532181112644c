// Every gate kind written in the compile basis: H, X, Y, Z, S, Sdg, T, Tdg,
// Cx, Cz, Swap and Rz, with z rotations at whole multiples of π/4 written as
// their exact quarter-turn gates.
//
// A lowering equals its gate up to a global phase only (Rz also stands for P,
// and the quarter-turn gates for z rotations). The emitted ops are fresh: one
// or two of the input op's qubits each, no parameter, or one angle for Rz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::synth::lower {

// The op written in the basis, gates in circuit order. The op must hold
// exactly the qubits its kind takes and at least its parameters; anything
// else is a fault of the caller (a gate held whole under extra controls is
// written in standard gates first, Program::lowered).
std::vector<qasm::Op> lower(const qasm::Op& op);

// A z rotation by θ on one qubit: its quarter-turn gates when θ is a whole
// multiple of π/4 (the compile's quarter-rotation test), else one Rz(θ) with
// θ's bits unchanged (NaN and infinities included).
std::vector<qasm::Op> rz(std::uint32_t qubit, double theta);

// The gates of a z rotation by k·π/4 on one qubit, for k from 0 to 7; none
// for k of 8 or more (callers reduce k modulo 8).
std::vector<qasm::Op> quarter_gates(std::size_t k, std::uint32_t qubit);

// The op with each qubit replaced by its position in `sorted` (ascending,
// no repeats); the kind and a copy of the parameters kept. A qubit that is
// not in the list gets position 0, as does every qubit against a list of
// fewer than two entries.
qasm::Op renumbered(std::span<const std::uint32_t> sorted, const qasm::Op& op);

// How far the op's lowering is from the op, both on the op's own qubits
// renumbered from 0 in ascending order: the dense distance up to a global
// phase. NaN when either matrix is (an angle beyond 2^20 radians), which
// every caller takes as a failed check.
double check(const qasm::Op& op);

// The ops of a program, each replaced in place by its lowering, one op per
// request; at most one op's lowering is held at a time. The ops must outlive
// the stream.
class Stream {
 public:
  explicit Stream(std::span<const qasm::Op> ops) : ops_(ops) {}

  // The next lowered op, or none once every op has been lowered.
  std::optional<qasm::Op> next();

 private:
  std::span<const qasm::Op> ops_;
  std::size_t next_op_ = 0;
  std::vector<qasm::Op> current_;
  std::size_t cursor_ = 0;
};

}  // namespace kiv_zuverur::engine::synth::lower
