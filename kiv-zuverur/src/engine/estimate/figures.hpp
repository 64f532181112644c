// One estimate of the physical model written as the figures an estimate
// answer shows: nanoseconds become microseconds and seconds on the way out.
#pragma once

#include <cstdint>

#include "json.hpp"
#include "zuverur_resource/zuverur_resource.hpp"

namespace kiv_zuverur::engine::estimate {

// The figures object. `reaction_us` is the request's reaction time, read
// only on the reaction clock (which also writes "clock"); `slowdown` is the
// point's slowdown and `toffolis` the Toffolis the reaction clock times.
// Doubles that are not finite are written as null.
json::Json figures_clocked(double reaction_us, const zuverur_resource::Estimate& estimate, std::uint64_t slowdown,
                           bool reaction_clock, std::uint64_t toffolis);

}  // namespace kiv_zuverur::engine::estimate
