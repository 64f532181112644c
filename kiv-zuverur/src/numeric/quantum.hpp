// The bit-exact circuit and its fixed-point state vector.
//
// A circuit is a list of a few base gates, each under any number of controls.
// Its state holds every amplitude as a pair of signed 64-bit integers with 30
// fraction bits, and every gate is exact integer arithmetic, so amplitudes,
// sampled counts and the state's digest are the same bits on every machine.
// Nothing here uses floating point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "hash.hpp"
#include "result.hpp"

namespace kiv_zuverur::pool {
struct Pool;
}

namespace kiv_zuverur::quantum {

// The base gates, one byte each, in their fixed order. `P` with exponent k is
// diag(1, e^(2πi/2^k)), k from 1 to 32.
enum class BaseGate : std::uint8_t { I, X, Y, Z, H, S, Sdg, T, Tdg, P };

// "I", "X", ..., "Tdg", "P".
std::string_view base_name(BaseGate base);

inline constexpr std::uint16_t kMaxPhaseExponent = 32;

struct Gate {
  std::vector<std::uint8_t> controls;  // the base gate acts when every control is 1
  std::uint16_t k = 0;                 // the exponent of P; 0 for every other base gate
  BaseGate base = BaseGate::I;
  std::uint8_t target = 0;
  bool operator==(const Gate&) const = default;
};

// The circuit's error. Its display text is one of "malformed KQC: {}",
// "invalid circuit: {}", "contract mismatch: {}", "too many qubits: {}".
struct ZuverurError {
  struct Malformed {
    std::string text;
    bool operator==(const Malformed&) const = default;
  };
  struct Invalid {
    std::string text;
    bool operator==(const Invalid&) const = default;
  };
  struct Contract {
    std::string text;
    bool operator==(const Contract&) const = default;
  };
  struct TooManyQubits {
    std::uint8_t qubits = 0;
    bool operator==(const TooManyQubits&) const = default;
  };

  std::variant<Malformed, Invalid, Contract, TooManyQubits> value;

  std::string message() const;
  // The variant's name with its payload in parentheses, a text payload quoted
  // with escapes: Invalid("control 3 repeated"), TooManyQubits(27). Device
  // lowering shows the circuit's error this way inside its own message.
  std::string debug() const;
  // The same text as a plain error value.
  Error to_error() const { return Error{message()}; }

  bool operator==(const ZuverurError&) const = default;
};

// Fixed point: 1.0 is 2^30.
inline constexpr unsigned kFractionBits = 30;
inline constexpr std::int64_t kOne = std::int64_t{1} << kFractionBits;
// 2^30/√2 (759250124.99…) rounded to nearest.
inline constexpr std::int64_t kHalfSqrt2 = 759250125;
// A state holds fewer qubits than this: 2^26 amplitudes are 1 GiB.
inline constexpr unsigned kQubitLimit = 27;

// The exact 128-bit product divided by 2^30, rounded to nearest with halves
// toward +∞, low 64 bits kept.
std::int64_t mul(std::int64_t a, std::int64_t b);

// One amplitude in fixed point.
struct Amplitude {
  std::int64_t re = 0;
  std::int64_t im = 0;
  bool operator==(const Amplitude&) const = default;
};

struct StateVector {
  std::vector<Amplitude> amplitudes;  // 2^n, qubit q is bit q of the index
  std::uint8_t n_qubits = 0;

  // One count per basis index, `shots` draws of SplitMix64 seeded with
  // `seed` against the exact integer probabilities re² + im². All counts are
  // 0 when those probabilities sum to 0 or to 2^127 or more.
  std::vector<std::uint64_t> sample_shots(std::uint64_t seed, std::uint64_t shots) const;
  // The same draws as (index, count) for the indices drawn at least once, in
  // increasing index order; none when the counts above are all 0. The draws
  // are located on `threads` threads, with the same outcomes on any number.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sample_outcomes(std::uint64_t seed, std::uint64_t shots,
                                                                       std::size_t threads) const;

  // Real then imaginary part of each amplitude in index order, each 8 bytes
  // of two's complement, little-endian.
  std::vector<std::uint8_t> canonical_bytes() const;

  // BLAKE3 over the domain tag, the qubit count (1 byte), the fraction bits
  // (4 bytes little-endian) and the canonical bytes.
  hash::Digest statevector_hash() const;

  bool operator==(const StateVector&) const = default;
};

struct Circuit {
  std::vector<Gate> gates;  // in order of application
  std::uint8_t n_qubits = 0;

  // The first problem found, as `Invalid`.
  Result<Unit, ZuverurError> validate() const;

  // Validates, then runs every gate from |0…0⟩ on the calling thread.
  Result<StateVector, ZuverurError> simulate_from() const;
  // The same state, each gate's amplitude pairs shared out over `threads`
  // threads (the caller's included) once the state is large enough; integer
  // arithmetic on disjoint pairs, so the bits never depend on the count.
  Result<StateVector, ZuverurError> simulate_from(std::size_t threads) const;

  bool operator==(const Circuit&) const = default;
};

// Applies one gate to a state of `n_qubits` in place. The gate must be valid
// for that state (see `Circuit::validate`); nothing is refused here.
void apply(std::span<Amplitude> amplitudes, std::uint8_t n_qubits, const Gate& gate);
// The same, the amplitude pairs shared out over the pool's threads.
void apply(std::span<Amplitude> amplitudes, std::uint8_t n_qubits, const Gate& gate, const pool::Pool& pool);

}  // namespace kiv_zuverur::quantum
