// A device target: one quantum processor as the engine sees it, with its
// qubits and their calibration figures, the gates it offers on which qubits,
// and which pairs of qubits are coupled; its document "kiv.zuverur.target/1",
// its identity hash, the checks every target passes, and the short summary
// and drawing data the desktop shows.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::targets {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kTargetFormat = "kiv.zuverur.target/1";
inline constexpr std::size_t kMostQubits = 2048;
inline constexpr std::size_t kMostGateEntries = 262144;
// The longest note, label or calibration string a document may carry.
inline constexpr std::size_t kMostStringBytes = 400;
inline constexpr std::size_t kMostNameBytes = 200;

struct Source {
  std::string format;
  std::optional<std::string> note;
  bool operator==(const Source&) const = default;
};

struct Calibration {
  std::optional<std::string> id;
  std::optional<std::string> timestamp;
  bool operator==(const Calibration&) const = default;
};

// p01: a qubit prepared in 0 reads 1; p10: prepared in 1 reads 0.
struct Readout {
  double p01 = 0.0;
  double p10 = 0.0;
  bool operator==(const Readout&) const = default;
};

struct Qubit {
  std::optional<std::string> label;
  bool resonator = false;  // a computational resonator, reached by move only
  std::optional<double> t1_us;
  std::optional<double> t2_us;
  std::optional<double> frequency_ghz;
  std::optional<Readout> readout;
  std::optional<double> measure_ns;
  bool operator==(const Qubit&) const = default;
};

// One gate offered on one place: one qubit, or two coupled ones.
struct GateAt {
  std::string gate;
  std::vector<std::uint16_t> qubits;
  std::optional<double> error;
  std::optional<double> duration_ns;
  bool operator==(const GateAt&) const = default;
};

using Pair = std::pair<std::uint16_t, std::uint16_t>;

struct Target {
  std::string name;
  Source source;
  Calibration calibration;
  std::vector<Qubit> qubits;
  std::vector<GateAt> gates;  // sorted by name, then qubit list; no repeats
  std::vector<Pair> coupling;  // (a, b) with a < b, ascending, each once

  bool operator==(const Target&) const = default;

  // Puts each pair lower index first, sorts and merges the coupling, sorts
  // the gates (stably) and checks the result; the first broken rule's
  // message otherwise.
  static Result<Target> create(std::string name, Source source, Calibration calibration, std::vector<Qubit> qubits,
                               std::vector<GateAt> gates, std::vector<Pair> coupling);

  // Nothing when the target keeps every rule, else the first one it breaks.
  Status check() const;

  // Reads a target document; a refusal never names a file, so a caller that
  // read one can put its path in front.
  static Result<Target> from_json(const Json& document);

  // The document, members in the writer's order; reads back to this target.
  Json to_json() const;

  // BLAKE3 of the document's canonical text, 64 lower-case hex digits.
  std::string hash() const;

  // The short description the device pane shows. Never fails.
  Json summary() const;

  // The data for drawing the device. Never fails.
  Json view() const;

  // Each distinct gate name once, in the entries' order (a name equal to the
  // one just taken is dropped).
  static std::vector<std::string_view> gate_names(std::span<const GateAt> gates);
};

// The figure rule: a finite value not below 0 (and at most 1 for a
// probability), else "{name} is {value}; it is a number 0 or more" (or
// "from 0 to 1").
Result<double> measure(std::string_view name, bool probability, double value);

// The JSON text of a target document or device description, read strictly
// for what the general reader lets pass: a member given twice in one object
// would silently take its last value, so it is refused, named: "the member
// "{name}" is given twice in one object". Other faults are left to the
// general reader, which reads the text after this check.
Status members_once(std::string_view text);

// Reading steps of the document, for every reader of target-shaped JSON.
// The first member not among `allowed` refuses with
// "{where}: no field "{member}" in kiv.zuverur.target/1; the fields are ...",
// the member's name escaped inside its quotes.
Status unknown_keys(const Json& object, std::span<const std::string_view> allowed, std::string_view where);
// An absent member is nothing; a non-string or one over 400 bytes refuses.
Result<std::optional<std::string>> opt_str(const Json& object, std::string_view key, std::string_view where);
// An absent member is nothing; a non-number refuses; the figure rule applies.
Result<std::optional<double>> opt_num(const Json& object, std::string_view key, std::string_view where,
                                      bool probability);

}  // namespace kiv_zuverur::engine::targets
