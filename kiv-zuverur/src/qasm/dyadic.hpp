// The dyadic lowering: a program written as the bit-exact circuit.
//
// Every angle must be 2π·m/2^k with k at most 32; it becomes a run of `P`
// gates whose exponents are the set bits of m over 2^32, so the circuit runs
// without floating point. Angles dyadic only up to floating-point error are
// rounded and counted in the report; any other angle refuses the program
// (Q500). The report also keeps the global phase by which the program's
// unitary differs from the circuit's. The lowering itself is
// `Program::lower_dyadic_reported` and its two short forms.
#pragma once

#include <cstdint>
#include <span>

#include "qasm/diag.hpp"
#include "qasm/program.hpp"
#include "numeric/quantum.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {

struct DyadicReport {
  // The program's unitary is e^(2πi·phase/2^33) times the circuit's, as far
  // as the plain rotations account for it; always below 2^33.
  std::uint64_t phase = 0;
  // Angles that were not a whole number of turns but ran as no phase at all,
  // and the largest such rounding in radians.
  std::uint64_t below = 0;
  double below_max = 0;
  // Angles that ran as a non-zero dyadic phase they differed from by more
  // than their floating-point form explains, and the largest rounding.
  std::uint64_t rounded = 0;
  double rounded_max = 0;

  bool operator==(const DyadicReport&) const = default;
};

// The builder the lowering fills: the circuit under construction, then the
// report.
struct DyadicOut {
  quantum::Circuit circuit;
  DyadicReport report;

  // One gate; each control and the target is kept as its low 8 bits (the
  // qubit count is below 256).
  void g(quantum::BaseGate base, std::span<const std::uint32_t> controls, std::uint32_t target, std::uint16_t k = 0);

  // The `P` gates of the angle's dyadic phase under the controls, or Q500.
  Result<Unit, diag::Diagnostic> phase(std::span<const std::uint32_t> controls, std::uint32_t target, double angle);

  // X on `second` controlled by `first`, phase(angle) on `second`, the X
  // again: e^(iθ/2)·Rzz(θ).
  Result<Unit, diag::Diagnostic> rzz(std::uint32_t first, std::uint32_t second, double angle);
};

}  // namespace kiv_zuverur::qasm
