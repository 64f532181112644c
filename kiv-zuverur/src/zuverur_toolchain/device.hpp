// Where the toolchain meets the bit-exact circuit and a device's results.
//
// `lower` rewrites a bit-exact circuit, whose base gates may carry any number
// of controls, into standard gates with at most two controls, every angle
// still an exact dyadic fraction of a turn: the first step of native
// compilation. `counts_from_integers` turns the counts a QPU service reports
// per integer outcome into the dense table of a register, and
// `sparse_counts_from_integers` into the same counts without the zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "numeric/quantum.hpp"
#include "result.hpp"

namespace kiv_zuverur::zuverur_toolchain::device {

// A gate with more controls than this is refused rather than expanded.
inline constexpr std::size_t kMostLoweredControls = 8;
// The finest turn any lowered angle may take: 2π/2^32.
inline constexpr unsigned kFinestExponent = 32;
// The widest register whose counts are read: 2^26 counts, 512 MiB.
inline constexpr unsigned kMostCountedWidth = 26;

// One standard gate. Qubits are listed in the order the kind names them:
// [t] for the one-qubit kinds, P and Ry; [c, t] for Cx, Cy, Ch and Cp;
// [a, b] for Cz; [c0, c1, t] for Ccx. Unused places stay 0.
struct StdGate {
  enum class Kind : std::uint8_t { X, Y, Z, H, S, Sdg, T, Tdg, P, Ry, Cx, Cy, Cz, Ch, Cp, Ccx };

  Kind kind = Kind::X;
  bool neg = false;    // P, Ry, Cp: the angle is −2π/2^k rather than +2π/2^k
  std::uint8_t k = 0;  // P, Ry, Cp: the exponent of the angle; 0 otherwise
  std::array<std::uint8_t, 3> qubits{};

  // X to Tdg on t.
  static StdGate one(Kind kind, std::uint8_t t) { return {kind, false, 0, {t, 0, 0}}; }
  static StdGate p(bool neg, std::uint8_t k, std::uint8_t t) { return {Kind::P, neg, k, {t, 0, 0}}; }
  static StdGate ry(bool neg, std::uint8_t k, std::uint8_t t) { return {Kind::Ry, neg, k, {t, 0, 0}}; }
  // Cx, Cy, Cz or Ch on the two qubits.
  static StdGate two(Kind kind, std::uint8_t first, std::uint8_t second) { return {kind, false, 0, {first, second, 0}}; }
  static StdGate cp(bool neg, std::uint8_t k, std::uint8_t c, std::uint8_t t) { return {Kind::Cp, neg, k, {c, t, 0}}; }
  static StdGate ccx(std::uint8_t c0, std::uint8_t c1, std::uint8_t t) { return {Kind::Ccx, false, 0, {c0, c1, t}}; }

  bool operator==(const StdGate&) const = default;
};

struct DeviceError {
  // The circuit failed its own validation.
  struct Invalid {
    quantum::ZuverurError error;
    bool operator==(const Invalid&) const = default;
  };
  struct TooManyControls {
    std::uint64_t op = 0;
    std::uint64_t controls = 0;
    bool operator==(const TooManyControls&) const = default;
  };
  struct TooFine {
    std::uint64_t op = 0;
    bool operator==(const TooFine&) const = default;
  };
  // A device's reported counts could not be read.
  struct Outcome {
    std::string text;
    bool operator==(const Outcome&) const = default;
  };

  std::variant<Invalid, TooManyControls, TooFine, Outcome> value;

  std::string message() const;
  Error to_error() const { return Error{message()}; }

  bool operator==(const DeviceError&) const = default;
};

// The circuit's gates as standard gates, in order. Refuses an invalid
// circuit, a gate of more than 8 controls, and a controlled phase whose
// expansion would need a turn finer than 2π/2^32.
Result<std::vector<StdGate>, DeviceError> lower(const quantum::Circuit& circuit);

// Appends X on `t` under `controls`; false when that would need a turn finer
// than 2π/2^32 (what was appended is then of no use).
bool mcx(std::vector<StdGate>& out, std::span<const std::uint8_t> controls, std::uint8_t t);

// Appends the phase ±2π/2^k on `t` under `controls` (k from 1 to 32), by
// halving the angle once per control beyond the first; false when the last
// half would need an exponent above 32.
bool mcphase(std::vector<StdGate>& out, std::span<const std::uint8_t> controls, std::uint8_t t, bool neg, unsigned k);

// The dense table of 2^width counts, outcome j at index j, repeated outcomes
// summed. Widths 1 to 26.
Result<std::vector<std::uint64_t>, DeviceError> counts_from_integers(
    std::uint8_t width, std::vector<std::pair<std::uint64_t, std::uint64_t>> entries);

// The same counts held sparse: outcome to count, ascending by outcome, the
// outcomes never seen left out. A device answers at most one outcome per
// shot, so this stays small however wide the register is. Widths 1 to 64.
using SparseCounts = std::map<std::uint64_t, std::uint64_t>;
Result<SparseCounts, DeviceError> sparse_counts_from_integers(
    std::uint8_t width, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& entries);

}  // namespace kiv_zuverur::zuverur_toolchain::device
