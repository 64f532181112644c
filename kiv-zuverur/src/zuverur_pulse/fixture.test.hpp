// Small schedules built by hand for the simulator's tests: one drive port
// and frame and one acquire port and frame per qubit, plays of given
// envelopes, captures, and a device with every qubit's parameters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qasm/pulse/pulse_schedule.hpp"
#include "zuverur_pulse/device.hpp"

namespace kiv_zuverur::zuverur_pulse::fixture {

using qasm::pulse::Instruction;
using qasm::pulse::Op;
using qasm::pulse::PortKind;
using qasm::pulse::Sample;
using qasm::pulse::Schedule;

inline double qubit_hz(std::uint32_t q) { return 5e9 + q * 1e8; }

// Ports d{q} (drive) and a{q} (acquire), frames f{q} and r{q}, for qubits 0..n-1.
inline Schedule schedule_on(std::uint32_t n, double dt_ns = 1.0) {
  Schedule s;
  s.dt_ns = dt_ns;
  for (std::uint32_t q = 0; q < n; ++q) {
    s.ports.push_back({"d" + std::to_string(q), PortKind::Drive, q});
    s.ports.push_back({"a" + std::to_string(q), PortKind::Acquire, q});
    s.frames.push_back({"f" + std::to_string(q), 2 * q, qubit_hz(q), 0.0});
    s.frames.push_back({"r" + std::to_string(q), 2 * q + 1, 7e9, 0.0});
  }
  return s;
}

inline void extend(Schedule& s, std::uint64_t end) { s.duration = std::max(s.duration, end); }

// A play of `envelope` on qubit q's drive frame at `frequency_hz`.
inline void play(Schedule& s, std::uint32_t q, std::uint64_t start, std::vector<Sample> envelope,
                 double frequency_hz, double phase = 0.0) {
  Instruction i;
  i.op = Op::Play;
  i.frame = 2 * q;
  i.start = start;
  i.waveform = static_cast<std::uint32_t>(s.waveforms.size());
  i.frequency_hz = frequency_hz;
  i.phase = phase;
  extend(s, start + envelope.size());
  s.waveforms.push_back({"w" + std::to_string(s.waveforms.size()), std::move(envelope)});
  s.instructions.push_back(i);
}

inline void capture(Schedule& s, std::uint32_t q, std::uint64_t start, std::uint64_t length = 1) {
  Instruction i;
  i.op = Op::Capture;
  i.frame = 2 * q + 1;
  i.start = start;
  i.length = length;
  extend(s, start + length);
  s.instructions.push_back(i);
}

inline void delay(Schedule& s, std::uint32_t q, std::uint64_t start, std::uint64_t length) {
  Instruction i;
  i.op = Op::Delay;
  i.frame = 2 * q;
  i.start = start;
  i.length = length;
  extend(s, start + length);
  s.instructions.push_back(i);
}

// Qubits 0..n-1 at their frequencies, Rabi 50 MHz, anharmonicity −300 MHz.
inline Device device_of(std::uint32_t n, std::uint32_t levels = 2) {
  Device d;
  d.levels = levels;
  for (std::uint32_t q = 0; q < n; ++q) d.qubits[q] = Qubit{qubit_hz(q), 5e7, -3e8, {}, {}};
  return d;
}

}  // namespace kiv_zuverur::zuverur_pulse::fixture
