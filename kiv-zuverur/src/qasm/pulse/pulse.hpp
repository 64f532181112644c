// The OpenPulse reader's entry: a program with OpenPulse calibrations on
// physical qubits, read with the job's ports and sample period into a pulse
// schedule.
#pragma once

#include <string_view>
#include <vector>

#include "qasm/diag.hpp"
#include "qasm/pulse/pulse_schedule.hpp"

namespace kiv_zuverur::qasm::pulse {

// What the reader is given by its caller.
struct Options {
  std::vector<Port> ports;  // the job's map of port names, in the order given
  double dt_ns = 0.5;       // the sample period
};

// A reading: the schedule, and the notes made on the way without refusing
// (each calibration read, each pragma kept, plays on a measurement port).
struct Reading {
  Schedule schedule;
  std::vector<diag::Diagnostic> notes;  // in the reader's order
};

// Reads `source` as a pulse program, or the diagnostic that refuses it.
diag::Result<Reading> read(std::string_view source, const Options& options);

}  // namespace kiv_zuverur::qasm::pulse
