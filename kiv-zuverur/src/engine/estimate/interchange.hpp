// Logical-counts and routine documents: read and checked into the counts an
// estimate prices, and written for export. Every refusal names the member
// at fault and ends [QE07]; a routine's refusals start with its path (its
// name below its parent's path, joined by ".").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::estimate {
struct Derived;
}

namespace kiv_zuverur::engine::estimate::interchange {

// The counts a document gives.
struct Imported {
  std::vector<std::string> not_read;  // resources of a routine that were not read, in the order met
  std::uint64_t qubits = 0;
  std::uint64_t measurements = 0;
  std::uint64_t t_gates = 0;
  std::uint64_t toffolis = 0;
  std::uint64_t rotations = 0;
  std::uint64_t rotation_depth = 0;
  bool depth_defaulted = false;  // a routine gave no rotation depth
};

// Routine documents come from outside files: their routines are checked and
// totalled by recursion, bounded by these before it goes deeper.
inline constexpr std::size_t kMostRoutineNesting = 64;
inline constexpr std::size_t kMostRoutines = 100000;

// A logical-counts document: {"numQubits", "tCount", "rotationCount",
// "rotationDepth", "cczCount", "ccixCount", "measurementCount"}, the memory
// counts accepted only as 0.
Result<Imported> read_counts(const json::Json& document);
// A routine document {"version": "v1", "program": routine}: checked, then
// totalled over its children.
Result<Imported> read_routine(const json::Json& document);

// Checks a routine whose parent has the path `path` ("" at the top) and
// answers its port names.
Result<std::vector<std::string>> check(const json::Json& routine, const std::string& path);

using ItemCheck = Status (*)(const json::Json& item, const std::string& path);
// The names of the routine's list `key` (absent or null: none), each item
// an object with a distinct name, checked by `item_check` at "{path}.{name}".
Result<std::vector<std::string>> named_list(const json::Json& routine, std::string_view key,
                                            const std::string& path, ItemCheck item_check);
Status check_port(const json::Json& port, const std::string& path);
Status check_resource(const json::Json& resource, const std::string& path);

// One resource total: its value, or the message of a value that cannot be
// read.
struct Entry {
  std::string name;
  std::string type;  // "additive", "multiplicative", "qubits", "other" ("" when not given as text)
  std::variant<double, std::string> value;
};
using Totals = std::vector<Entry>;

// The routine's own resources, then its children's totals merged by name
// under the resources' types; the routine's own override its children's.
Result<Totals> totals(const json::Json& routine, const std::string& path);

// A number's double, or a string's when it reads as one; a string holding
// an expression is refused naming `context`; any other value gives none.
std::optional<Result<double>> number(const json::Json& value, std::string_view context);
// A JSON number holding a whole number from 0 to 2^53 − 1.
Result<std::uint64_t> whole(const json::Json& value, std::string_view name);
// ASCII letters, digits and "_", not starting with a digit, not empty.
bool is_name(std::string_view text);

// The derived counts as a logical-counts document ("ccixCount" always 0).
json::Json export_counts(const Derived& derived);
// The derived counts as a routine document named after the request's
// "name" (none when it gives no text); "depth" and "t_depth" only when the
// counts know them.
json::Json export_routine(const Derived& derived, const std::optional<std::string>& name);
// The request's "name" made a routine name: every character that is not an
// ASCII letter or digit becomes "_", a leading digit gets "_" in front, and
// an empty result (or no name) is "program".
std::string routine_name(const std::optional<std::string>& name);

}  // namespace kiv_zuverur::engine::estimate::interchange
