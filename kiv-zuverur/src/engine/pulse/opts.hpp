// A pulse job's options: the request's "pulse" member read into typed
// values, the OpenPulse reader's options made from them, and the job's
// program read with them.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/request/job_request.hpp"
#include "qasm/pulse/pulse.hpp"
#include "result.hpp"
#include "zuverur_pulse/device.hpp"

namespace kiv_zuverur::engine::pulse {

using Json = nlohmann::ordered_json;
using Coupling = zuverur_pulse::Coupling;

// The run's options, from the request's "pulse" member.
struct Opts {
  double dt_ns = 0.5;
  std::uint32_t levels = 2;
  double tolerance = 0.000001;
  std::optional<std::uint32_t> substeps;  // none: the integration plan chooses
  std::vector<qasm::pulse::Port> ports;
  std::map<std::uint32_t, Json> qubits;  // each qubit's parameters, by index
  std::vector<Coupling> couplings;
};

// A JSON number written as a non-negative integer: no fraction, exponent or
// sign (2.0 and 2e0 are not whole numbers).
std::optional<std::uint64_t> whole_number(const Json& value);

// The options of a request's "pulse" member, or a refusal tagged J040.
Result<Opts> opts(const Json& request);
Result<Opts> opts(const catalog::JobRequest& request);

// What of the options the OpenPulse reader takes: the ports and the sample
// period.
qasm::pulse::Options reader_options(const Opts& options);

// The request's program text and what the reader made of it.
struct Program {
  std::string text;
  qasm::pulse::Reading reading;
};

// Reads the request's "qasm" with the options' ports and sample period; a
// missing program is refused with J001, a reader's refusal keeps its Q code.
Result<Program> read_program(const Json& request, const Opts& options);
Result<Program> read_program(const catalog::JobRequest& request, const Opts& options);

}  // namespace kiv_zuverur::engine::pulse
