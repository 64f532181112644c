// The pieces of the check that a native program equals its source circuit
// (`NativeProgram::verify`): which places it simulates, the program written
// in standard OpenQASM gates and read back through the system's own reader,
// and the fidelity of two fixed-point states in exact integers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/quantum.hpp"
#include "result.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::zuverur_toolchain::native {

// The least fidelity, below 2^30 by at most this, that counts as equal:
// 2^−16 of a whole.
inline constexpr std::int64_t kFidelityTolerance = 16384;

// How a move is read: as a plain swap, or as a swap followed by a phase of
// +π/4 on the qubit and −π/4 on the resonator. A program must pass both,
// since the device may phase its moves either way.
enum class MoveReading : std::uint8_t { Swap, PhasedSwap };

// The places of final_layout and of every gate, ascending, each once; the
// check simulates these alone, place used[i] as qubit i.
std::vector<Place> used_places(const NativeProgram& program);

// The program as OpenQASM 3.0 in standard gates on one register q of
// used.size() qubits: its gates, then its owed rotations as rz.
std::string standard_text(const NativeProgram& program, std::span<const Place> used, MoveReading reading);

// The bit-exact state the text leaves, read with no inputs, lowered with its
// native entries and simulated from all zeros.
Result<quantum::StateVector, NativeError> state_of_text(std::string_view text);

// F = ⌊2^30 (Re² + Im²) / (|s|² |p|²)⌋ of the overlap Re + i·Im of two
// states of equal length, every product rounded half up to 30 fraction bits
// before it is summed: 2^30 for equal states up to a global phase, whatever
// rounding did to their norms; 0 when a state is all zeros.
std::int64_t fidelity(std::span<const quantum::Amplitude> source, std::span<const quantum::Amplitude> program);

// Success when the two states agree up to a global phase within the
// tolerance; Mismatch with the fidelity otherwise.
Result<Unit, NativeError> same_state(const quantum::StateVector& source, const quantum::StateVector& program);

}  // namespace kiv_zuverur::zuverur_toolchain::native
