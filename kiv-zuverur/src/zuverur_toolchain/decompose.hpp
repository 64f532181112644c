// The second stage of native compilation: every standard gate of a lowered
// circuit becomes rz, sx, x and cz on logical qubits, each sequence equal to
// its gate up to a global phase and every angle still an exact dyadic turn.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "result.hpp"
#include "zuverur_toolchain/device.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

// Appends a rotation by θ about Y: rz(¾), h, rz(θ), h, rz(¼), each h written
// as rz(¼), sx, rz(¼).
void ry(std::vector<PrimGate>& out, Place q, Dyadic theta);

// Appends a controlled X as h on t, cz, h on t.
void cx(std::vector<PrimGate>& out, Place c, Place t);

// The standard gates as primitive gates, in order. Refuses, with TooFine, a
// controlled phase whose halves would need a turn finer than 2π/2^32, and an
// uncontrolled angle finer than that.
Result<std::vector<PrimGate>, NativeError> decompose(std::span<const device::StdGate> gates);

}  // namespace kiv_zuverur::zuverur_toolchain::native
