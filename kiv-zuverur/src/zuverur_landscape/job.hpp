// The landscape job's reading of its request (the seed, the temperature
// override, the number of seeds and a sweep's temperatures) and its
// built-in example programs.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

// The members of a job's request, each named here once: its readers below
// and in `job_entry` read them by these names, and the desktop's table of
// a landscape request's members lists them by these names.
inline constexpr std::string_view kProtocolMember = "protocol";
inline constexpr std::string_view kProgramMember = "program";
inline constexpr std::string_view kParityMember = "parity";
inline constexpr std::string_view kSeedMember = "seed";
inline constexpr std::string_view kTemperatureMember = "temperature";
inline constexpr std::string_view kSeedsMember = "seeds";
inline constexpr std::string_view kTemperaturesMember = "temperatures";

// "seed": absent or null 1; a whole number 0 or above; or a string of 1 to
// 20 decimal digits that fits 64 bits.
Result<std::uint64_t> seed_of(const nlohmann::ordered_json& request);
// "temperature": absent or null none; a number, or a decimal in a string.
// The value is not judged here: the plan applies the temperature rule.
Result<std::optional<double>> temperature_of(const nlohmann::ordered_json& request);
// "seeds": absent or null 20; a whole number from 1 to 100,000.
Result<std::uint32_t> seeds_of(const nlohmann::ordered_json& request);
// "temperatures": 1 to 64 numbers or decimal strings, in the order given;
// absent, the ladder 0, 0.25, ... 8 with the program's default temperature
// and its largest coupling count, sorted.
Result<std::vector<double>> temperatures_of(const nlohmann::ordered_json& request, const program::Program& program);

// A built-in example program.
struct Example {
  std::string_view name;
  std::string text;
};
// The examples in the order the job lists them.
std::span<const Example> examples();

// The rest of the first line that begins "#! {key} ", trimmed of white
// space at both ends, or nothing.
std::optional<std::string> note(std::string_view text, std::string_view key);

// The job's list of examples: {"name", "title", "about", "expect",
// "program"} each, the notes null when the text has none.
nlohmann::ordered_json examples_list();

}  // namespace kiv_zuverur::zuverur_landscape::job
