/*
 * Builds a target from a device's calibration properties, its configuration, or both. The document
 * is first split into those two parts, and the qubit count taken from them bounds every qubit
 * index read afterwards. Pairs from the coupling map and from calibrated two-qubit gates gather in
 * one coupling list, which the configuration's basis gates are then spread over when no calibrated
 * gate was kept. The first bad figure or index ends the reading with an error, while gates that
 * are merely unusable are left out, and names that are too wide or unknown are mentioned in the
 * note.
 */
#include "engine/targets/device_properties.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/targets/importer.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

// A record's number with its unit. The unit is empty when the record states none, and each reader
// below decides what that means for its own figure.
struct Figure {
  double value = 0.0;
  std::string unit;
};

// Property records {name, value, unit} by name; a later record of a name
// replaces an earlier one, and records without a string name or a number
// value are passed over.
using Records = std::map<std::string, Figure, std::less<>>;

// Lets a caller look into a part that may be absent without testing the pointer. The null value is
// static because a reference to it is returned and must outlive the call.
const Json& member_of(const Json* part, std::string_view key) {
  static const Json kAbsent;
  return part ? json::member_or_null(*part, key) : kAbsent;
}

// Anything but an array gives no records and no error, so a gate without parameters simply has no
// figures.
Records gathered(const Json& list) {
  Records out;
  if (!list.is_array()) return out;
  for (const Json& record : list) {
    const auto name = json::string_member(record, "name");
    const auto value = num(json::member_or_null(record, "value"));
    if (!name || !value) continue;
    out[std::string(*name)] = Figure{*value, std::string(json::string_member(record, "unit").value_or(""))};
  }
  return out;
}

// The pointer leads into the map, so it holds only as long as the records do; null means that the
// record is absent. The map's std::less<> allows the lookup by string_view without building a
// string.
const Figure* figure(const Records& records, std::string_view name) {
  const auto it = records.find(name);
  return it == records.end() ? nullptr : &it->second;
}

// An absent record gives an empty optional, whereas an unreadable unit is an error. A missing unit
// counts as microseconds. The way leads through nanoseconds: 0.0001 s is 100000 ns, which is 100
// us.
Result<std::optional<double>> microseconds(const Records& records, std::string_view name) {
  const Figure* f = figure(records, name);
  if (!f) return std::optional<double>{};
  KIV_TRY(const double ns, to_ns(f->value, f->unit.empty() ? "us" : f->unit));
  return std::optional<double>{ns / 1000.0};
}

// A missing unit counts as GHz, so 4.9 alone stays 4.9, while 4977 MHz becomes 4.977.
Result<std::optional<double>> gigahertz(const Records& records) {
  const Figure* f = figure(records, "frequency");
  if (!f) return std::optional<double>{};
  // Both branches are string_views on purpose: mixing a literal with the string would create a
  // temporary string, and the view would be left pointing into it.
  const std::string_view unit = trimmed(f->unit.empty() ? std::string_view("GHz") : std::string_view(f->unit));
  if (unit == "GHz" || unit == "ghz") return std::optional<double>{f->value};
  if (unit == "MHz" || unit == "mhz") return std::optional<double>{f->value / 1000.0};
  if (unit == "Hz" || unit == "hz" || unit.empty()) return std::optional<double>{f->value / 1000000000.0};
  return Error{"a frequency in unit " + quoted_plain(unit) + "; the units read are GHz, MHz and Hz"};
}

// Fills q from one qubit's records and leaves a field untouched when its record is absent. The
// index i serves only the error message.
Status read_qubit(const Json& list, std::size_t i, Qubit& q) {
  if (!list.is_array()) {
    return Error{"qubit " + std::to_string(i) + "'s properties are a list of {name, value, unit}"};
  }
  const Records records = gathered(list);
  KIV_TRY(q.t1_us, microseconds(records, "T1"));
  KIV_TRY(q.t2_us, microseconds(records, "T2"));
  KIV_TRY(q.frequency_ghz, gigahertz(records));
  if (const Figure* length = figure(records, "readout_length")) {
    // No default unit is put in here, unlike for T1 and T2; the unit goes to to_ns as the record
    // states it.
    KIV_TRY(const double ns, to_ns(length->value, length->unit));
    q.measure_ns = ns;
  }
  const Figure* p01 = figure(records, "prob_meas1_prep0");
  const Figure* p10 = figure(records, "prob_meas0_prep1");
  // The two separate probabilities are used only together, and then win over readout_error. With
  // prob_meas0_prep1 = 0.5 alone and readout_error = 0.02, the readout is 0.02 both ways.
  if (p01 && p10) {
    KIV_TRY(const double a, prob("prob_meas1_prep0", p01->value));
    KIV_TRY(const double b, prob("prob_meas0_prep1", p10->value));
    q.readout = Readout{a, b};
  } else if (const Figure* e = figure(records, "readout_error")) {
    KIV_TRY(const double p, prob("readout_error", e->value));
    q.readout = Readout{p, p};
  }
  return success();
}

// Pointers into the caller's document, which has to outlive them. Either may be null, and both are
// when the wrapper keys hold no objects.
struct Parts {
  const Json* properties = nullptr;
  const Json* configuration = nullptr;
};

// True for an empty array as well, since all_of holds when there is nothing to test.
bool lists_only(const Json& value) {
  return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_array(); });
}

// Decides from the keys alone which part or parts the document holds. The order of the tests
// matters, because a document may carry the marks of both.
Parts parts_of(const Json& document) {
  const Json* properties = json::member(document, "properties");
  const Json* configuration = json::member(document, "configuration");
  // One wrapper key is enough to rule out reading the top level as a part. A wrapper that is not
  // an object becomes null, so {"properties": 3} ends in the qubit count's error.
  if (properties || configuration) {
    return {properties && properties->is_object() ? properties : nullptr,
            configuration && configuration->is_object() ? configuration : nullptr};
  }
  // A list of record lists under "qubits" marks bare properties, even if n_qubits or basis_gates
  // stands beside it.
  if (lists_only(json::member_or_null(document, "qubits"))) return {&document, nullptr};
  // A bare configuration is recognised by its own keys, but only without last_update_date, which
  // is read from properties. Whatever is left over is treated as properties.
  if (!json::member(document, "last_update_date") &&
      (json::member(document, "n_qubits") || json::member(document, "basis_gates"))) {
    return {nullptr, &document};
  }
  return {&document, nullptr};
}

// The configuration's number comes first, and the length of the properties' qubit list is used
// when that number is absent or not an index. Whether the two agree is checked later by
// device_properties.
Result<std::size_t> qubit_count(const Parts& parts) {
  std::uint64_t n = 0;
  const Json* stated = parts.configuration ? json::member(*parts.configuration, "n_qubits") : nullptr;
  if (stated && index_of(*stated)) {
    n = *index_of(*stated);
  } else if (const Json* listed = parts.properties ? json::member(*parts.properties, "qubits") : nullptr;
             listed && listed->is_array()) {
    n = listed->size();
  } else {
    return Error{"a device's properties list its qubits, or its configuration gives n_qubits"};
  }
  // Has to pass before anything is sized by n or cast to 16 bits. A count of 0 is refused here
  // too.
  KIV_CHECK(qubit_count_fits(n));
  return static_cast<std::size_t>(n);
}

// A missing map gives no pairs, but a malformed one is an error. Repeated pairs are kept at this
// stage.
Result<std::vector<Pair>> coupling_map(const Json* configuration, std::size_t n) {
  std::vector<Pair> coupling;
  const Json& map = member_of(configuration, "coupling_map");
  if (!map.is_array()) return coupling;
  for (const Json& entry : map) {
    if (!entry.is_array() || entry.size() != 2) {
      return Error{"the coupling map's pair " + json::dump(entry) + " is not two qubits"};
    }
    const auto a = index_of(entry[0]);
    const auto b = index_of(entry[1]);
    if (!a || !b || *a >= n || *b >= n || *a == *b) {
      return Error{"the coupling map's pair " + json::dump(entry) + " is not two of the device's " +
                   std::to_string(n) + " qubits"};
    }
    // Smaller index first, so that [0, 1] and [1, 0] become the same pair. Both are below n by
    // now, so the casts lose nothing.
    coupling.emplace_back(static_cast<std::uint16_t>(std::min(*a, *b)), static_cast<std::uint16_t>(std::max(*a, *b)));
  }
  return coupling;
}

struct GateReading {
  std::vector<GateAt> gates;
  std::size_t not_operational = 0;
  // Names of gates on three or more qubits, left out, each once.
  std::vector<std::string> wide;
};

// Keeps the order of first appearance, which a set would lose; the names appear in the note in
// this order.
void leave_out(std::vector<std::string>& list, const std::string& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Reads the calibrated gates and adds the pair of each two-qubit gate to coupling, so the caller's
// list grows even where the coupling map does not have that pair.
Result<GateReading> gates_of_properties(const Json& list, std::size_t n, std::vector<Pair>& coupling) {
  GateReading out;
  if (!list.is_array()) return out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    const auto named = json::string_member(entry, "gate");
    if (!named) return Error{"gates[" + std::to_string(i) + "] names its gate"};
    std::string name = lower_ascii(*named);
    // Comes before the qubits are looked at, so a skipped entry may lack them or list odd ones
    // without being refused.
    if (skipped(name)) continue;
    const Json& on = json::member_or_null(entry, "qubits");
    if (!on.is_array()) return Error{"gates[" + std::to_string(i) + "] lists its qubits"};
    std::vector<std::uint16_t> qubits;
    for (const Json& e : on) {
      const auto q = index_of(e);
      if (!q || *q >= n) {
        return Error{"gates[" + std::to_string(i) + "]'s qubits are among the device's " + std::to_string(n)};
      }
      qubits.push_back(static_cast<std::uint16_t>(*q));
    }
    // Width is judged by the number of listed qubits, not by the name. The indices have been
    // checked already, so a wide gate with a qubit outside the device is still an error.
    if (qubits.size() > 2) leave_out(out.wide, name);
    if (qubits.empty() || qubits.size() > 2) continue;
    const Records records = gathered(json::member_or_null(entry, "parameters"));
    std::optional<double> error;
    if (const Figure* e = figure(records, "gate_error")) {
      KIV_TRY(error, prob("gate_error", e->value));
    }
    // Must follow gate_error, because it overrides it: a cx with error 0.01 and operational 0 ends
    // with error 1. Without the record the gate counts as working.
    if (const Figure* operational = figure(records, "operational"); operational && operational->value == 0.0) {
      error = 1.0;
      ++out.not_operational;
    }
    std::optional<double> duration;
    if (const Figure* length = figure(records, "gate_length")) {
      KIV_TRY(duration, to_ns(length->value, length->unit));
    }
    if (qubits.size() == 2) {
      // The coupling is undirected and the gate is not: cx on [1, 0] adds the pair {0, 1} and
      // keeps {1, 0} in its entry. This must come before qubits is moved from below.
      coupling.emplace_back(std::min(qubits[0], qubits[1]), std::max(qubits[0], qubits[1]));
    }
    out.gates.push_back({std::move(name), std::move(qubits), error, duration});
  }
  return out;
}

struct ConfigurationGates {
  std::vector<GateAt> gates;
  // Names of three or more qubits, and names never heard of, each once.
  std::vector<std::string> wide;
  // Kept apart from the wide names because the note words the two differently.
  std::vector<std::string> unknown;
};

// Without calibrated gates, the configuration's basis gates on every qubit
// and every coupled pair. The basis names no qubits, so a name that is not
// known to act on one qubit or on two is left out rather than put on every
// qubit.
ConfigurationGates gates_of_configuration(const Json& basis, std::size_t n, std::vector<Pair>& coupling) {
  // unique drops only neighbouring repeats, so the sort has to come first. Without this step, a
  // map with [0, 1] and [1, 0] would list each two-qubit gate twice on that pair.
  std::sort(coupling.begin(), coupling.end());
  coupling.erase(std::unique(coupling.begin(), coupling.end()), coupling.end());
  ConfigurationGates out;
  for (const Json& e : basis) {
    if (!e.is_string()) continue;
    const std::string name = lower_ascii(e.get_ref<const std::string&>());
    // These names give no entry and no remark, unlike the names left out below.
    if (skipped(name) || name == "reset" || name == "id") continue;
    if (three_or_more_qubit_name(name)) {
      leave_out(out.wide, name);
    } else if (two_qubit_name(name)) {
      // One entry per pair, smaller index first, with error and duration unset rather than zero.
      // If no pairs are known, the gate has no entries.
      for (const auto& [a, b] : coupling) out.gates.push_back({name, {a, b}, std::nullopt, std::nullopt});
    } else if (one_qubit_name(name)) {
      for (std::size_t q = 0; q < n; ++q) {
        out.gates.push_back({name, {static_cast<std::uint16_t>(q)}, std::nullopt, std::nullopt});
      }
    } else {
      leave_out(out.unknown, name);
    }
  }
  return out;
}

}  // namespace

// Runs the readers in the order they depend on each other: the parts, the count, the qubits, the
// coupling, and then the gates.
Result<Target> device_properties(const Json& document) {
  const Parts parts = parts_of(document);
  // The configuration's backend_name is consulted only when there are no properties at all.
  const Json* named_by = parts.properties ? parts.properties : parts.configuration;
  std::string name = "imported";
  if (named_by) {
    if (const auto backend = json::string_member(*named_by, "backend_name")) name = std::string(*backend);
  }

  KIV_TRY(const std::size_t n, qubit_count(parts));
  std::vector<Qubit> qubits(n);
  const Json& listed = member_of(parts.properties, "qubits");
  if (listed.is_array()) {
    // Can fail only when the configuration stated n, since otherwise n is this very size.
    if (listed.size() != n) {
      return Error{"the properties list " + std::to_string(listed.size()) + " qubits and the configuration " +
                   std::to_string(n)};
    }
    for (std::size_t i = 0; i < n; ++i) KIV_CHECK(read_qubit(listed[i], i, qubits[i]));
  }

  // Comes before the gates, which append their own pairs to this list.
  KIV_TRY(std::vector<Pair> coupling, coupling_map(parts.configuration, n));
  const Json& gate_list = member_of(parts.properties, "gates");
  KIV_TRY(GateReading reading, gates_of_properties(gate_list, n, coupling));

  std::vector<std::string> remarks;
  std::string left_out = left_out_remarks(reading.wide, {});
  // The basis gates are a fallback for when no calibrated entry was kept, which is also the case
  // if every listed gate was skipped or too wide. They are never mixed with calibrated ones.
  if (reading.gates.empty() && parts.configuration) {
    const Json& basis = json::member_or_null(*parts.configuration, "basis_gates");
    if (basis.is_array()) {
      ConfigurationGates configured = gates_of_configuration(basis, n, coupling);
      reading.gates = std::move(configured.gates);
      // Wide names seen among the calibrated gates stay in front, and the text is built anew so
      // that both sources share one remark.
      for (const std::string& name : configured.wide) leave_out(reading.wide, name);
      left_out = left_out_remarks(reading.wide, configured.unknown);
      remarks.emplace_back("the device's configuration alone: its gates and pairs, and no errors");
    }
  }
  if (reading.not_operational > 0) {
    remarks.push_back(std::to_string(reading.not_operational) + " gates marked not operational, given an error of 1");
  }
  // Needs the final gate list, since a resonator is told by the gates its place does and does not
  // have; it must therefore run before the gates are moved into the target.
  mark_resonators(qubits, reading.gates);

  std::string note = "the per-qubit and per-gate calibration properties of a superconducting-device service";
  for (const std::string& remark : remarks) note += "; " + remark;
  // Added without a separator because the text, when there is any, brings its own "; ".
  note += left_out;
  Source source{"device-properties", std::move(note)};
  // The id covers the whole document as given, any wrapper included. The timestamp stays unset
  // unless the properties carry a date.
  Calibration calibration{content_id(document), std::nullopt};
  if (parts.properties) {
    if (const auto date = json::string_member(*parts.properties, "last_update_date")) {
      calibration.timestamp = std::string(*date);
    }
  }
  return assemble(std::move(name), std::move(source), std::move(calibration), std::move(qubits),
                  std::move(reading.gates), std::move(coupling));
}

}  // namespace kiv_zuverur::engine::targets::importer
