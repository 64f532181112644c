// The landscape job's reading of its request: the seed, the temperature
// override, the number of seeds and a sweep's temperatures.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

// "seed": absent or null 1; a whole number 0 or above; or a string of 1 to
// 20 decimal digits that fits 64 bits.
Result<std::uint64_t> seed_of(const nlohmann::ordered_json& request);
// "temperature": absent or null none; a number, or a decimal in a string.
Result<std::optional<double>> temperature_of(const nlohmann::ordered_json& request);
// "seeds": absent or null 20; a whole number from 1 to 100,000.
Result<std::uint32_t> seeds_of(const nlohmann::ordered_json& request);
// "temperatures": 1 to 64 numbers or decimal strings; absent, a list from
// the program's default temperature.
Result<std::vector<double>> temperatures_of(const nlohmann::ordered_json& request, const program::Program& program);

}  // namespace kiv_zuverur::zuverur_landscape::job
