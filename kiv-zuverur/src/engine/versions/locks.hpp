// The person's edit locks: the lines held between "// @lock" and "// @unlock"
// markers in the program, and the locks document beside it (a region that
// alone may change, held qubit declarations, gates an edit may or may not
// add, texts no added line may hold). A proposed edit is cut into changes by
// the version history's line matcher and each change judged against them.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qasm/elab/read.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::locks {

struct Locks {
  // When given (even empty), the only gates an edit may add.
  std::optional<std::vector<std::string>> gates;
  bool qubits = false;  // the qubit declarations are held
  std::vector<std::string> avoid_gates;
  std::vector<std::string> avoid_text;
  // When given, only base lines first to last (from 1) may change.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> region;

  // A value of the wrong type: "not the rules: {fault}"; a region out of
  // order: "region [{first}, {last}]: lines count from 1, the first no
  // later than the last".
  static Result<Locks> from_json(const nlohmann::ordered_json& document);
  bool operator==(const Locks&) const = default;
};

// Gate names as locks compare them: white space trimmed, empty ones dropped,
// ASCII letters lower-cased, each once in byte order.
std::set<std::string> names(const std::vector<std::string>& given);

// Lines first to last (from 1) held by a pair of markers, both marker lines
// included.
struct Range {
  std::size_t first = 0;
  std::size_t last = 0;
  bool operator==(const Range&) const = default;
};

// The held ranges of a text in text order: a trimmed line beginning with
// "// @lock" opens one, the next beginning with "// @unlock" closes it; one
// left open runs to the last line.
std::vector<Range> held(std::string_view text);

// [[first, last], ...]
nlohmann::ordered_json ranges_json(const std::vector<Range>& ranges);

// Whether the proposal keeps the locks, change by change: {"ok", "changes",
// "allowed", "held", "unread"}. Never fails: a proposal that does not read
// when its gates must be checked is reported in the answer.
nlohmann::ordered_json check(std::string_view base, std::string_view proposed, const Locks& locks,
                             const qasm::Inputs& inputs);

// The member "inputs" of a call's arguments: none when the arguments are not
// an object or it is absent or null; else names to signed 64-bit integers,
// or "{name}: inputs: {fault}" with its code (`named_call::stored_inputs`).
Result<qasm::Inputs> inputs(const nlohmann::ordered_json& args, std::string_view name);

// Runs one lock operation by its exact name (held, check, brief) on the
// arguments. Another name: "{name}: no such call on the rules; the calls
// are held, check and brief"; a required
// member missing: "{name}: give \"{key}\" [J001]".
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args);

}  // namespace kiv_zuverur::engine::locks
