// The documents of the hybrid WebAssembly job protocol, versions 1 and 2, as
// its checker reads them: the value tests every rule is written in (a count,
// a whole number, a digest, a bit string), the members each object holds, the
// fixed identifiers and limits, and the unsigned 128-bit sums the rules add
// counts with, which stop at the largest value instead of wrapping.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::wasmq {

using Json = nlohmann::ordered_json;

// The largest count and the largest magnitude of a whole number: 2^53 - 1.
inline constexpr std::uint64_t kMostCount = 9007199254740991ULL;

// A whole number from 0 to 2^53 - 1 however it is written (3, 3.0 and 3e0
// are the count 3); none for a negative, fractional or larger number and for
// anything that is not a number.
std::optional<std::uint64_t> count(const Json& value);
// The count, or 0 for a value that is not one: how most rules read a count.
std::uint64_t count_or_zero(const Json& value);
// A number whose double has no fractional part and a magnitude of at most
// 2^53 - 1; negative values are whole numbers too.
bool whole(const Json& value);
// A string of exactly 64 lower-case hexadecimal digits.
bool digest(const Json& value);
// A string whose every byte is '0' or '1'.
bool bit_string(const Json& value);

// The elements of an array; none for any other value.
const Json::array_t& elements(const Json& value);

// Unsigned 128-bit sums and products of counts, held at 2^128 - 1 when they
// would pass it.
using Wide = unsigned __int128;
inline constexpr Wide kMostWide = ~Wide{0};
Wide add(Wide a, Wide b);
Wide times(Wide a, Wide b);
// Plain decimal digits.
std::string decimal(Wide value);

// The parts of one problem sentence, joined.
std::string sentence(std::initializer_list<std::string_view> parts);
// A name from the documents as a sentence quotes it: between double quotes,
// with `"` and `\` escaped by a backslash.
std::string in_quotes(std::string_view name);

// The version of a document pair: its contract's "profile" and its result's
// "format" name it.
enum class Version { one, two };

std::string_view profile(Version version);
std::string_view result_format(Version version);
// The run methods the version allows: "stabilizer" in both, "exact" (the
// state vector) in version 2.
bool method_allowed(Version version, const Json& method);
// The accuracy a result states for its run's method: {"class": "exact"} for
// "stabilizer" (and always in version 1), {"class": "bit-exact"} for "exact";
// none for a method version 2 does not know.
std::optional<Json> accuracy(Version version, const Json& method);
// The most qubits a result may state: 32768, and 26 for the state vector of
// version 2.
std::uint64_t most_qubits(Version version, const Json& method);
// The energy member of a version 1 result, which reads no meter.
Json unmetered_energy();
inline constexpr std::string_view kUnmeteredReason =
    "the runner reads no energy meter; fuel is the profile's measure of work";

// Limits the contract and the result are held to.
inline constexpr std::uint64_t kMostProgramBytes = 1048576;
inline constexpr std::uint64_t kMostModulesBytes = 524288;
inline constexpr std::uint64_t kMostShots = 1048576;
inline constexpr std::uint64_t kMostStretchFuel = 549755813888ULL;  // per call, per instance

// The kinds of fault a run may stop at, and the phases it stops in.
inline constexpr std::array<std::string_view, 11> kFaultReasons = {
    "bad_result", "unreachable", "fuel_exhausted", "stack_exhausted",
    "integer_overflow", "indirect_call_null", "indirect_call_type", "table_out_of_bounds",
    "memory_out_of_bounds", "integer_divide_by_zero", "invalid_conversion_to_integer"};
inline constexpr std::array<std::string_view, 4> kPhases = {"prior", "seed", "init", "call"};

// The members of each object of the two documents; `...Optional` ones may
// be left out.
using Names = std::span<const std::string_view>;
inline constexpr std::array<std::string_view, 2> kRequestMembers = {"wasmq", "envelope_blake3"};
inline constexpr std::array<std::string_view, 5> kContractMembers = {"profile", "program", "modules", "callouts",
                                                                     "run"};
inline constexpr std::array<std::string_view, 3> kProgramMembers = {"blake3", "bytes", "inputs"};
inline constexpr std::array<std::string_view, 4> kModuleMembers = {"name", "blake3", "bytes", "priors"};
inline constexpr std::array<std::string_view, 3> kPriorMembers = {"name", "blake3", "bytes"};
inline constexpr std::array<std::string_view, 3> kCalloutMembers = {"extern", "module", "export"};
inline constexpr std::array<std::string_view, 5> kRunMembers = {"shots", "seed", "method", "state", "fuel"};
inline constexpr std::array<std::string_view, 3> kBudgetMembers = {"per_call", "per_job", "per_instance"};
inline constexpr std::array<std::string_view, 16> kResultMembers = {
    "format", "profile", "status", "method", "qubits", "shots", "shots_run", "seed",
    "counts", "callouts", "fuel", "modules", "transcript_blake3", "accuracy", "energy", "receipt"};
inline constexpr std::array<std::string_view, 1> kResultOptional = {"fault"};
inline constexpr std::array<std::string_view, 4> kFuelMembers = {"used", "instances", "budget", "callouts"};
inline constexpr std::array<std::string_view, 3> kCalloutFuelMembers = {"calls", "fuel", "max"};
inline constexpr std::array<std::string_view, 2> kResultModuleMembers = {"name", "blake3"};
inline constexpr std::array<std::string_view, 5> kFaultMembers = {"reason", "shot", "phase", "module", "fuel"};
inline constexpr std::array<std::string_view, 2> kFaultOptional = {"callout", "budget"};
inline constexpr std::array<std::string_view, 2> kEnergyMembers = {"run", "callouts"};

// The pinned parts of a contract: a program of a digest and 1 to 1048576
// bytes; a module of a name, a digest and at least one byte; a prior of a
// name, a digest and any count of bytes (0 included).
bool program_pinned(const Json& program);
bool module_pinned(const Json& module);
bool prior_pinned(const Json& prior);
// Program inputs: an object (empty allowed) whose every value is whole.
bool inputs_whole(const Json& inputs);

// The shape test of one object of the documents, appending to `problems`:
// "rule {}: {} is not an object" and nothing more for a value of another
// kind; else "rule {}: {} has no `{}`" for each required member missing, in
// the order given, then "rule {}: {} holds `{}`, which the text does not
// define" for each member of the value, in its order, that is neither
// required nor optional. `name` is how the sentences call the value.
void members(unsigned rule, const Json& value, std::string_view name, Names required, Names optional,
             std::vector<std::string>& problems);

}  // namespace kiv_zuverur::engine::wasmq
