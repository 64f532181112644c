// The Clifford lowering: ops written as the elementary Clifford gates of the
// stabilizer tableau, each op's gates equal to its matrix up to a global
// phase of their own (the tableau tracks none). A rotation counts as
// Clifford when its angle is a whole number of quarter turns within 1e-12 of
// a quarter turn. The lowering itself is `Program::lower_clifford` with its
// two short forms `Program::clifford` and `Program::clifford_ops`.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qasm/controls.hpp"
#include "qasm/program.hpp"
#include "result.hpp"
#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::qasm {

// A double holding a whole number as a signed 64-bit integer, saturating at
// both ends; NaN gives 0.
std::int64_t saturating_i64(double r);

// The quarter-turn test: for an angle within 1e-12 quarter turns of a whole
// number k of them, k mod 4 (k taken with saturation to 64 bits, so −1
// counts 3); nothing for any other angle, NaN and infinities included.
std::optional<std::uint32_t> quarter_turns(double angle);

// The sink through which a whole op reaches the Clifford lowering: each
// standard gate of its multi-controlled lowering is written as Clifford
// gates appended to `out`, or refused. A gate with a small non-zero angle
// (below π/4 in magnitude) is refused at once, naming the gate under many
// controls it came from.
// The op kind whose matrix is the Clifford record's.
Kind kind_of(zuverur_tableau::Clifford::Kind kind);

// The tableau's gate of a fixed kind, where it has one (the fixed Clifford
// kinds but Id and Iswap, and T, Tdg).
std::optional<zuverur_tableau::Clifford::Kind> tableau_gate(Kind kind);

class Program::Each final : public controls::Sink<Error> {
 public:
  explicit Each(std::vector<zuverur_tableau::Clifford>& out) : out_(out) {}
  Result<Unit, Error> gate(Kind kind, std::vector<double> params, std::vector<std::uint32_t> qubits) override;
  bool keeps_whole() const override { return false; }

 private:
  std::vector<zuverur_tableau::Clifford>& out_;
};

}  // namespace kiv_zuverur::qasm
