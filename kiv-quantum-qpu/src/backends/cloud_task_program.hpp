// The OpenQASM 3 text a Braket device runs for a compiled program. On a
// processor the gates stand in the service's verbatim box on the device's
// own qubit numbers ($7), so the service neither remaps nor optimises them,
// and each classical bit measures its qubit after the box. On a simulator the
// qubits are a register q, every qubit of it no gate touches gets an
// identity, and the whole register is measured, each qubit into the bit of
// its own number; the results reader picks the program's bits back out.
#pragma once

#include <string>
#include <string_view>

#include "cloud_tasks.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

// "0" for a zero turn, else m·π / 2^(k−1) as "{m}*pi/{2^(k−1)}".
std::string angle_text(kiv_zuverur::zuverur_toolchain::native::Dyadic angle);

// The program's text for the device `caps` describes. Refused, as
// configuration errors: another native family than the device's ("NAME
// does not run this program's gates"), a qubit beyond a processor's labels
// ("qubit Q is not on NAME"), and a move into a resonator ("NAME has no
// computational resonator to move a state into").
QpuResult<std::string> task_text(const NativeProgram& program, const Caps& caps);

// Whether a line of the text (a CR before its LF dropped) is exactly the
// verbatim pragma.
bool holds_verbatim_box(std::string_view text);

}  // namespace kiv_zuverur_qpu::cloud_tasks
