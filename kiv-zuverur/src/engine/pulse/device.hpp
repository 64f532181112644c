// The device a pulse job runs on: each qubit's parameters taken from the
// job's options, else from the device target it names, else from fixed
// defaults, with a description saying where each came from.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/pulse/opts.hpp"
#include "qasm/pulse/pulse_schedule.hpp"
#include "result.hpp"
#include "zuverur_pulse/device.hpp"

namespace kiv_zuverur::engine::pulse {

struct Gathered {
  zuverur_pulse::Device device;
  Json description;            // {"levels", "dt_ns", "qubits", "couplings", "model"}
  std::optional<Json> target;  // {"name", "hash", "calibration"} when the job names a target
};

// The device for the schedule's qubits, or a refusal tagged J040.
Result<Gathered> device(const qasm::pulse::Schedule& schedule, const Opts& options, const catalog::JobRequest& request);

// "$0, $2, $5", or "no qubit" for none.
std::string list(std::span<const std::uint32_t> qubits);

}  // namespace kiv_zuverur::engine::pulse
