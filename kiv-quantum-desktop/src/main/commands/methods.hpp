// The quick command methods: the simulation methods the engine offers, each
// described under this application's memory budget of one job.
#pragma once

#include <cstdint>
#include <string>

namespace kiv_zuverur_desktop {

// {"methods": [...]}: every registered method's description for `job_bytes`,
// in registration order, those not available included. Cannot fail.
std::string methods(std::uint64_t job_bytes);

}  // namespace kiv_zuverur_desktop
