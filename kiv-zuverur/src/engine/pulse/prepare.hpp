// A pulse run made ready: the request checked, its program read into a
// schedule, its device gathered, its model built once and its integration
// planned, with the shots and the seed.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/request/job_request.hpp"
#include "engine/pulse/opts.hpp"
#include "qasm/pulse/pulse.hpp"
#include "result.hpp"
#include "zuverur_pulse/device.hpp"
#include "zuverur_pulse/plan.hpp"

namespace kiv_zuverur::engine::pulse {

inline constexpr std::uint64_t kMostShots = 1000000;
inline constexpr std::uint64_t kDefaultShots = 1024;

struct Prepared {
  std::string text;  // the request's program
  qasm::pulse::Reading reading;
  zuverur_pulse::Device device;
  zuverur_pulse::Plan plan;
  Json description;            // of the device
  std::optional<Json> target;  // the target record, when the request names one
  std::uint64_t shots = kDefaultShots;
  std::uint64_t seed = 1;
};

// The prepared run, or a refusal carrying its code (J001, J005, J040, J041).
Result<Prepared> prepare(const Json& request);
Result<Prepared> prepare(const catalog::JobRequest& request);

// The refusal of a failed plan: J041 when the integration error cannot be
// stated within the tolerance, J040 otherwise.
Error refused(const zuverur_pulse::Failure& failure);

}  // namespace kiv_zuverur::engine::pulse
