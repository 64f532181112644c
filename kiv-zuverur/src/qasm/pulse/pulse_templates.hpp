// The samples of the six waveform templates, computed with the reproducible
// maths in a fixed operation order, so a program gives the same samples, bit
// for bit, on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "qasm/pulse/pulse_schedule.hpp"

namespace kiv_zuverur::qasm::pulse {

enum class Template : std::uint8_t { Constant, Gaussian, Sech, GaussianSquare, Drag, Sine };

// The template a name calls, or none.
std::optional<Template> template_named(std::string_view name);
// How many arguments the template takes (amplitude and length included).
std::size_t argument_count(Template shape);

// The shape's parameters after the amplitude and the length, in samples
// where they are durations: sigma (gaussian, sech); flat width and sigma
// (gaussian_square); sigma and beta (drag); frequency in Hz and phase in
// radians (sine); none (constant).
std::vector<Sample> template_samples(Template shape, Sample amplitude, std::uint64_t length,
                                     const std::vector<double>& params, double dt_ns);

}  // namespace kiv_zuverur::qasm::pulse
