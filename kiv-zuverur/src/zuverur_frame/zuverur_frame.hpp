// Detector circuits: the noisy Clifford circuit of an error-correction
// experiment, read from circuit text and lowered into plain operations with
// every REPEAT block unrolled, detectors and observables as absolute
// measurement indices, and every refusal a `FrameError`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "numeric/gate_ops.hpp"
#include "result.hpp"
#include "zuverur_frame/line_texts.hpp"

namespace kiv_zuverur::zuverur_frame {

// The carrier qubit of correlated errors until `parse` numbers it.
inline constexpr std::uint32_t kCarrier = 4294967295U;
// The most operations plus block passes a text may unroll to.
inline constexpr std::uint64_t kMostWork = 50000000;

// One lowered operation; the order of the kinds is their number.
struct Op {
  struct Reset {
    std::uint32_t qubit = 0;
    bool z_basis = true;
    bool operator==(const Reset&) const = default;
  };
  struct Measure {
    std::uint32_t qubit = 0;
    bool z_basis = true;
    bool reset = false;       // reset to the measured basis afterwards
    std::uint32_t index = 0;  // absolute measurement index
    double flip = 0.0;        // probability that the recorded result flips
    bool operator==(const Measure&) const = default;
  };
  using H = gate_ops::H;
  using S = gate_ops::S;
  using SqrtX = gate_ops::Sx;
  using Cx = gate_ops::Cx;
  using Cz = gate_ops::Cz;
  using Swap = gate_ops::Swap;
  // pauli: 0 X, 1 Y, 2 Z, 3 one-qubit depolarizing.
  struct PauliError {
    std::uint8_t pauli = 0;
    std::uint32_t qubit = 0;
    double p = 0.0;
    bool operator==(const PauliError&) const = default;
  };
  struct Depolarize2 {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    double p = 0.0;
    bool operator==(const Depolarize2&) const = default;
  };
  // pauli: 1 X, 2 Y, 3 Z; observable 0..63.
  struct ObservablePauli {
    std::uint8_t pauli = 1;
    std::uint32_t observable = 0;
    std::uint32_t qubit = 0;
    bool operator==(const ObservablePauli&) const = default;
  };

  std::variant<Reset, Measure, H, S, SqrtX, Cx, Cz, Swap, PauliError, Depolarize2, ObservablePauli> op;

  template <class K>
  Op(K kind) : op(kind) {}
  bool operator==(const Op&) const = default;
};

struct Circuit {
  std::vector<Op> ops;
  std::vector<std::vector<std::uint32_t>> detectors;    // measurement indices, one list per DETECTOR
  std::vector<std::vector<std::uint32_t>> observables;  // measurement indices per observable index
  std::vector<std::vector<double>> coords;              // one per detector
  std::vector<std::string> tags;                        // distinct tags, in order of first appearance
  std::vector<std::uint32_t> op_tags;                   // per op: 0, or the 1-based place of its tag
  std::uint32_t qubits = 0;
  std::uint32_t measurements = 0;
};

// A refusal of a detector circuit (or of its error model).
struct FrameError {
  enum class Kind : std::uint8_t { At, RecordOutOfRange, NotDeterministic, Probability, Held };
  Kind kind = Kind::At;
  std::string message;     // At
  std::uint64_t line = 0;  // At, RecordOutOfRange
  std::uint64_t op = 0;    // NotDeterministic: the index in `ops`
  double value = 0.0;      // Probability
  std::uint64_t bytes = 0;  // Held: the memory the model was given

  static FrameError at(std::string message, std::uint64_t line);
  static FrameError record_out_of_range(std::uint64_t line);
  static FrameError not_deterministic(std::uint64_t op);
  static FrameError probability(double value);
  static FrameError held(std::uint64_t bytes);

  std::string display() const;
  bool operator==(const FrameError&) const = default;
};

template <class T>
using FrameResult = Result<T, FrameError>;

// Block depth, block passes so far and whether a block of count 0 is being
// checked (its operations then go to a scratch circuit holding
// `scratch_base` operations of the real one before them). `entries` counts
// the targets of the detectors and observables lowered so far: they take
// memory as operations do, so they count towards the same bound.
// `most_work` bounds that work, `kMostWork` or what `memory_bytes` holds.
struct LowerState {
  std::size_t depth = 0;
  std::uint64_t passes = 0;
  bool checking = false;
  std::uint64_t scratch_base = 0;
  std::uint64_t entries = 0;
  std::uint64_t most_work = kMostWork;
  std::uint64_t memory_bytes = 0;  // when the bound is a memory's
};

// What a unit of that work is priced at in a memory: an operation's record
// and tag, thrice for the moment their lists grow into larger ones.
inline constexpr std::uint64_t kBytesPerWork = 3 * (sizeof(Op) + sizeof(std::uint32_t));

// Reads and lowers a detector-circuit text; within a memory (`memory_bytes`
// above 0), refused once its work passes what the memory holds at
// `kBytesPerWork` (or `kMostWork`).
FrameResult<Circuit> parse(std::string_view text, std::uint64_t memory_bytes = 0);

// Numbers the qubits the operations use 0, 1, … in the order of their
// indices and sets `qubits` to how many there are, so that every table kept
// per qubit (the error model's sensitivities, the sampler's frames) follows
// the qubits used, not the highest index named. Measurements, detectors,
// observables and the shots sampled stay as they were.
void pack_qubits(Circuit& circuit);

// Lowers items in order into the circuit, unrolling blocks.
FrameResult<Unit> lower_items(const std::vector<zuverur_qec_text::Item>& items, Circuit& circuit,
                              std::vector<double>& shift, LowerState& state);

// Independent X, Y and Z flip rates with the law of the exclusive channel
// (px, py, pz), or nothing when there are none.
struct Rates {
  double x = 0.0, y = 0.0, z = 0.0;
  bool operator==(const Rates&) const = default;
};
std::optional<Rates> pauli_channel_rates(double px, double py, double pz);

// The line of the first instruction, REPEAT bodies included, whose name is
// one of `names`.
std::optional<std::uint64_t> first_line(const std::vector<zuverur_qec_text::Item>& items,
                                        std::initializer_list<std::string_view> names);

}  // namespace kiv_zuverur::zuverur_frame
