// The doubly controlled Z in seven T gates, exactly (no global phase), as
// one table of steps on the qubits a, b (the controls) and c (the target).
// The Toffoli gate is this between two H on c; since the steps from
// `kCczTargetDone` on leave c alone, the second H may come before them.
// The Clifford+T forms read this table; the Toffoli's basis steps in the gate
// table are the same construction, which the rotation lowering's test checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv_zuverur::qasm::ccz_steps {

enum class Gate : std::uint8_t { Cx, T, Tdg };
// The qubits of a step by their role: 0 is a, 1 is b, 2 is c. A one-qubit
// step acts on `first`; a CX has `first` as control and `second` as target.
struct Step {
  Gate gate;
  std::uint8_t first;
  std::uint8_t second;
};

inline constexpr std::array<Step, 13> kCcz = {{
    {Gate::Cx, 1, 2},
    {Gate::Tdg, 2, 0},
    {Gate::Cx, 0, 2},
    {Gate::T, 2, 0},
    {Gate::Cx, 1, 2},
    {Gate::Tdg, 2, 0},
    {Gate::Cx, 0, 2},
    {Gate::T, 1, 0},
    {Gate::T, 2, 0},
    {Gate::Cx, 0, 1},
    {Gate::T, 0, 0},
    {Gate::Tdg, 1, 0},
    {Gate::Cx, 0, 1},
}};
// The first step after which the target c is no longer touched.
inline constexpr std::size_t kCczTargetDone = 9;

}  // namespace kiv_zuverur::qasm::ccz_steps
