// The pulse schedule: what reading a pulse program yields. Ports and frames
// its calibrations declare, the sampled waveforms they play, every
// instruction laid out in time on a frame, the gate calls that made them, the
// program's classical bits and the sample period.
//
// Times, starts, lengths and durations are whole numbers of samples; dt is in
// nanoseconds; phases are radians, frequencies hertz, carrier phases cycles
// in [0, 1).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::qasm::pulse {

inline constexpr std::uint64_t kMostSamplesPerFrame = 4194304;
inline constexpr std::size_t kMostInstructions = 1048576;
inline constexpr std::size_t kMostWaveformSamples = 1048576;
inline constexpr std::uint64_t kMostSamplesInAll = 4194304;
inline constexpr std::size_t kMostCalls = 262144;

enum class PortKind : std::uint8_t { Drive = 0, Measure = 1, Acquire = 2 };

// "drive", "measure" or "acquire".
std::string_view kind_word(PortKind kind);

// A port: its name, its kind and the physical qubit it reaches. The job's map
// of port names is a list of these too.
struct Port {
  std::string name;
  PortKind kind = PortKind::Drive;
  std::uint32_t qubit = 0;
  bool operator==(const Port&) const = default;
};

// A frame's initial values; the changes statements make are instructions.
struct Frame {
  std::string name;
  std::uint32_t port = 0;     // index into the ports
  double frequency_hz = 0.0;  // at least 0
  double phase = 0.0;         // reduced to [0, 2π)
  bool operator==(const Frame&) const = default;
};

struct Sample {
  double re = 0.0;
  double im = 0.0;
  bool operator==(const Sample&) const = default;
};

// A sampled waveform, stored once however often it is played.
struct Waveform {
  std::string name;
  std::vector<Sample> samples;  // at least one
  bool operator==(const Waveform&) const = default;
};

enum class Op : std::uint8_t {
  Play = 0,
  Delay = 1,
  ShiftPhase = 2,
  SetPhase = 3,
  ShiftFrequency = 4,
  SetFrequency = 5,
  Capture = 6,
  Barrier = 7,
};

// "play", "delay", "shift_phase", ... as the schedule document writes them.
std::string_view op_name(Op op);

// One instruction on one frame. Which fields mean something depends on `op`:
// a play has `waveform`, `phase`, `frequency_hz` and `carrier`; a delay and a
// capture have `length`; the phase and frequency changes have `value`, as
// written; a capture may have the `bit` it writes.
struct Instruction {
  Op op = Op::Barrier;
  std::uint32_t frame = 0;
  std::uint64_t start = 0;
  std::uint32_t line = 0;
  std::uint32_t waveform = 0;
  double phase = 0.0;
  double frequency_hz = 0.0;
  double carrier = 0.0;
  std::uint64_t length = 0;
  double value = 0.0;
  std::optional<std::uint32_t> bit;
  bool operator==(const Instruction&) const = default;
};

// A gate call or measurement played through its calibration.
struct Call {
  std::string name;  // "measure" for a measurement
  std::vector<std::uint32_t> qubits;
  std::vector<double> params;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t line = 0;
  bool operator==(const Call&) const = default;
};

struct Schedule {
  std::vector<Port> ports;
  std::vector<Frame> frames;
  std::vector<Waveform> waveforms;
  std::vector<Instruction> instructions;
  std::vector<Call> calls;
  std::vector<std::string> bits;
  // The verbatim texts of the calibrations read, in source order; hashed by
  // the pulse digests, not written by `to_json`.
  std::vector<std::string> calibrations;
  std::optional<std::string> grammar;
  double dt_ns = 0.5;
  std::uint64_t duration = 0;

  // The length of an instruction on its frame: a play lasts its waveform, a
  // delay and a capture their length, everything else nothing.
  std::uint64_t length_of(const Instruction& instruction) const;

  // The schedule document; its members keep a fixed order, which the pulse
  // digests hash.
  nlohmann::ordered_json to_json() const;

  // The physical qubits the instructions act on, ascending, each once.
  std::vector<std::uint32_t> qubits() const;

  bool operator==(const Schedule&) const = default;
};

}  // namespace kiv_zuverur::qasm::pulse
