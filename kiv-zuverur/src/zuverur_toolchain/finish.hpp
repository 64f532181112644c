// The last stage of native compilation, on routed primitive gates over a
// device's places: a cz that only a computational resonator joins becomes
// move, cz, move; the primitive gates become the chosen family's native
// gates, Z rotations carried along virtually; what the conversion made
// redundant (inverse prx pairs, a move out of a resonator and straight back)
// is cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "result.hpp"
#include "zuverur_toolchain/coupling.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

// Native gates and the Z rotations still owed at their end (ascending by
// place, no zero turns; always empty for rzsxxcz).
struct Converted {
  std::vector<NativeGate> gates;
  std::vector<Owed> owed;
  bool operator==(const Converted&) const = default;
};

// Refuses gpizz and prxrzxx on a map with a computational resonator: a
// resonator takes only move and cz.
Result<Unit, NativeError> family_fits(std::uint8_t basis, const Coupling& coupling);

// The gates in the family, each place's Z rotations held back until a gate
// that does not commute with them: rzsxxcz writes them as rz just before
// that gate and at the end; the other families fold them into the gate's
// phase and owe what is left at the end.
Converted to_basis(std::span<const PrimGate> gates, std::uint8_t basis, std::size_t places);

// Routed gates (every cz on a pair of the map's routing links) in the
// family: resonator expansion, conversion and the family's cancellation.
Converted finish(std::span<const PrimGate> routed, std::uint8_t basis, const Coupling& coupling,
                 std::size_t places);

}  // namespace kiv_zuverur::zuverur_toolchain::native
