// Test helper: the elaborator's primitive steps written by hand.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab::testing_prims {

// A control is a qubit and its polarity, false meaning it fires on 0. Tangents start unset; a test
// that needs them assigns param_tangents afterwards.
inline Prim gate(Kind kind, std::vector<std::uint32_t> qubits, std::vector<double> params = {},
                 std::vector<std::pair<std::uint32_t, bool>> controls = {}) {
  return Prim{std::move(controls), std::nullopt, G{G::Gate{kind, std::move(qubits), std::move(params)}}};
}

// With no controls this is a global phase; with controls it becomes relative.
inline Prim phase(double angle, std::vector<std::pair<std::uint32_t, bool>> controls = {}) {
  return Prim{std::move(controls), std::nullopt, G{G::Phase{angle}}};
}

}  // namespace kiv_zuverur::qasm::elab::testing_prims
