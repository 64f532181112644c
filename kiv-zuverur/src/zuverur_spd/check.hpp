// What a rotation circuit and its observable must satisfy before a
// propagation, which relies on it and checks nothing again.
#pragma once

#include <cstdint>
#include <span>

#include "result.hpp"
#include "zuverur_spd/zuverur_spd.hpp"
#include "zuverur_spd/propagate.hpp"

namespace kiv_zuverur::zuverur_spd {

// The largest register a propagation takes.
inline constexpr std::uint32_t kMaxQubits = 1024;

// The first fault in the circuit (its register, then its ops in order) and
// then in the observable's terms: a register of 1 to 1024 qubits, every
// qubit inside it and none named twice by one op or term, rotation angles
// finite within ±1048576, quarter turns 1 to 3, and no rotation about the
// identity.
Status check(const RotCircuit& circuit, std::span<const ObservableTerm> observable);

}  // namespace kiv_zuverur::zuverur_spd
