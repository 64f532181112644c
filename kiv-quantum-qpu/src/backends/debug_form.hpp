// Debug forms, as the back-ends' messages quote a value they cannot use: a
// list of texts (["c0", "m1"]), a turn and a native gate (Rz(0, Dyadic { m:
// 1, k: 2 }), Cz(3, 4), Move(0, 5)).
#pragma once

#include <string>
#include <vector>

#include "base/qpu.hpp"

namespace kiv_zuverur_qpu {

// Each text quoted with escapes, separated by a comma and a blank, between
// square brackets.
std::string debug_form(const std::vector<std::string>& texts);

// "Dyadic { m: 1, k: 2 }".
std::string debug_form(kiv_zuverur::zuverur_toolchain::native::Dyadic turn);

// The variant's name, then its fields in parentheses separated by a comma
// and a blank: places in decimal, turns in their debug form.
std::string debug_form(const kiv_zuverur::zuverur_toolchain::native::NativeGate& gate);

}  // namespace kiv_zuverur_qpu
