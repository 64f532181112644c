/*
 * Turns a provider's JSON describe answer into a Target, which assemble builds from the gathered
 * parts. The qubit count is read first because later place numbers are checked against it;
 * resonators come before moves, which are checked against them. Durations and calibration follow,
 * and then the gate loop joins it all: the names say which gates exist, the coupling gathered so
 * far says where, and lookups supply error and duration. Pairs used as keys have the smaller place
 * first, so a figure is found however the answer orders its two qubits. The first step to fail
 * ends the reading with its Error.
 */
#include "engine/targets/provider_describe.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/targets/importer.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

// The refused element is dumped as JSON, so -1 for a qubit on five places reads "describe: qubit
// -1 is not one of the device's 5 places".
std::string places_message(std::string_view what, const Json& element, std::size_t places) {
  return "describe: " + std::string(what) + " " + json::dump(element) + " is not one of the device's " +
         std::to_string(places) + " places";
}

// A place index below `places`, or nothing.
std::optional<std::uint16_t> place_of(const Json& value, std::size_t places) {
  // The bound is checked on the wide index before the cast; 65536 would otherwise narrow to place
  // 0.
  const auto index = index_of(value);
  if (!index || *index >= places) return std::nullopt;
  return static_cast<std::uint16_t>(*index);
}

Pair ordered(std::uint16_t a, std::uint16_t b) { return a < b ? Pair{a, b} : Pair{b, a}; }

// Durations in nanoseconds: every place's measurement, and each named gate's
// when the answer gives one.
struct Durations {
  // Empty when the answer gives no measure duration, which differs from a duration of zero.
  std::optional<double> measure_ns;
  std::map<std::string, double> gates;

  std::optional<double> of(const std::string& gate) const {
    const auto it = gates.find(gate);
    if (it == gates.end()) return std::nullopt;
    return it->second;
  }
};

// Missing durations are no error and leave the result empty. Only names from native_gates are
// looked up, in the lower case that `names` holds. A unit that to_ns refuses fails the whole
// answer, but only once there is a value to convert.
Result<Durations> durations_of(const Json& document, const std::vector<std::string>& names) {
  Durations out;
  const Json& durations = json::member_or_null(document, "durations");
  if (!durations.is_object()) return out;
  const std::string unit(json::string_member(durations, "unit").value_or("ns"));
  if (const auto measure = num(json::member_or_null(durations, "measure"))) {
    // With the unit "us", a measure of 150 becomes 150000 ns.
    KIV_TRY(const double ns, to_ns(*measure, unit));
    out.measure_ns = ns;
  }
  const Json& gates = json::member_or_null(durations, "gates");
  for (const std::string& name : names) {
    const auto value = num(json::member_or_null(gates, name));
    if (!value) continue;
    KIV_TRY(const double ns, to_ns(*value, unit));
    out.gates[name] = ns;
  }
  return out;
}

// A key that is absent means the answer reported no error there, not an error of zero.
struct Errors {
  std::map<Pair, double> edges;
  std::map<std::uint16_t, double> one_qubit;
};

// Fills T1, T2 and readout straight into `qubits`, whose size also sets the range of valid places.
// Gate errors are returned instead, because the gate entries they belong to are built later.
Result<Errors> read_calibration(const Json& calibration, std::vector<Qubit>& qubits) {
  Errors errors;
  if (!calibration.is_object()) return errors;
  const std::size_t places = qubits.size();
  const Json& entries = json::member_or_null(calibration, "qubits");
  if (entries.is_array()) {
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const Json& entry = entries[k];
      // An entry must say which place it describes, so a missing or out-of-range qubit is refused,
      // while the figures beside it may be left out.
      const auto place = place_of(json::member_or_null(entry, "qubit"), places);
      if (!place) {
        return Error{"describe: calibration.qubits[" + std::to_string(k) + "].qubit is one of the device's qubits"};
      }
      Qubit& q = qubits[*place];
      q.t1_us = num(json::member_or_null(entry, "t1_us"));
      q.t2_us = num(json::member_or_null(entry, "t2_us"));
      if (const auto readout = num(json::member_or_null(entry, "readout_error"))) {
        KIV_TRY(const double p, prob("readout_error", *readout));
        // The answer has one readout figure and Readout holds two, so both take it: 0.004 gives
        // {0.004, 0.004}.
        q.readout = Readout{p, p};
      }
      if (const auto e = num(json::member_or_null(entry, "error_1q"))) {
        KIV_TRY(const double p, prob("error_1q", *e));
        errors.one_qubit[*place] = p;
      }
    }
  }
  const Json& edges = json::member_or_null(calibration, "edges");
  if (edges.is_array()) {
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const Json& entry = edges[k];
      // Kept at 64 bits so that the range check below sees the numbers as they were given.
      std::vector<std::uint64_t> kept;
      const Json& on = json::member_or_null(entry, "qubits");
      if (on.is_array()) {
        for (const Json& e : on) {
          // Elements that are no index are dropped, so [0, "a"] keeps one and fails the size check
          // below.
          if (const auto index = index_of(e)) kept.push_back(*index);
        }
      }
      const auto error = num(json::member_or_null(entry, "error"));
      if (kept.size() < 2 || !error) {
        return Error{"describe: calibration.edges[" + std::to_string(k) + R"(] is {"qubits": [a, b], "error"})"};
      }
      // Runs before the narrowing casts below, where 65537 would turn into place 1.
      if (kept[0] == kept[1] || kept[0] >= places || kept[1] >= places) {
        return Error{"describe: calibration.edges[" + std::to_string(k) + "] is not two of the device's qubits"};
      }
      KIV_TRY(const double p, prob("an edge's error", *error));
      // An edge given as [2, 0] is stored under {0, 2}. When a pair is listed twice, the later
      // figure replaces the earlier.
      errors.edges[ordered(static_cast<std::uint16_t>(kept[0]), static_cast<std::uint16_t>(kept[1]))] = p;
    }
  }
  return errors;
}

std::optional<double> found(const auto& map, const auto& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

}  // namespace

Result<Target> provider_describe(const Json& document) {
  const Json& count = json::member_or_null(document, "qubits");
  const auto p = index_of(count);
  // The integer test refuses 3.5 and "5". The upper bound also keeps place numbers within the 16
  // bits used for them.
  if (!count.is_number_integer() || !p || *p < 1 || *p > kMostQubits) {
    return Error{"describe: qubits is the device's qubit count, 1 to " + std::to_string(kMostQubits)};
  }
  const std::size_t places = *p;

  const Json& native = json::member_or_null(document, "native_gates");
  if (!native.is_array()) return Error{"describe: native_gates lists the device's gates"};
  std::vector<std::string> names;
  // Lower case lets "GPI" match the name tests and the durations key "gpi". Elements that are not
  // strings are passed over.
  for (const Json& e : native) {
    if (e.is_string()) names.push_back(lower_ascii(e.get_ref<const std::string&>()));
  }

  std::set<std::uint16_t> resonators;
  if (const Json* listed = json::member(document, "resonators")) {
    if (!listed->is_array()) return Error{"describe: resonators lists the places that are computational resonators"};
    for (const Json& e : *listed) {
      const auto place = place_of(e, places);
      if (!place) return Error{places_message("resonator", e, places)};
      resonators.insert(*place);
    }
  }

  std::vector<Pair> moves;  // (qubit, resonator)
  if (const Json& listed = json::member_or_null(document, "moves"); listed.is_array()) {
    for (const Json& e : listed) {
      if (!e.is_array() || e.size() != 2) return Error{"describe: the move " + json::dump(e) + " is not [qubit, resonator]"};
      const auto q = place_of(e[0], places);
      if (!q) return Error{places_message("qubit", e[0], places)};
      const auto r = place_of(e[1], places);
      if (!r) return Error{places_message("resonator", e[1], places)};
      // Direction matters: with resonators [4], the move [0, 4] is taken and [4, 0] is refused.
      if (resonators.contains(*q) || !resonators.contains(*r)) {
        return Error{"describe: the move " + json::dump(e) + " is not a qubit and a resonator"};
      }
      moves.emplace_back(*q, *r);
    }
  }

  std::vector<Pair> coupling;
  const Json& connectivity = json::member_or_null(document, "connectivity");
  if (connectivity == "all") {
    // The limit holds for "all" alone, where pairs grow with the square of the places: 64 places
    // give up to 64 * 63 / 2 = 2016. A written list may name more places.
    if (places > kMostAllConnected) {
      return Error{"describe: " + std::to_string(places) + " qubits all connected; at most " +
                   std::to_string(kMostAllConnected) + " are taken"};
    }
    for (std::uint16_t i = 0; i < places; ++i) {
      for (std::uint16_t j = i + 1; j < places; ++j) {
        // Only pairs of two resonators are left out; a qubit still couples to a resonator. Since i
        // < j, the pairs already have the smaller place first.
        if (!(resonators.contains(i) && resonators.contains(j))) coupling.emplace_back(i, j);
      }
    }
  } else if (connectivity.is_array()) {
    for (const Json& e : connectivity) {
      if (!e.is_array() || e.size() != 2) return Error{"describe: the pair " + json::dump(e) + " is not two qubits"};
      const auto a = place_of(e[0], places);
      const auto b = place_of(e[1], places);
      if (!a || !b || *a == *b) {
        return Error{"describe: the pair " + json::dump(e) + " is not two of the device's qubits"};
      }
      coupling.push_back(ordered(*a, *b));
    }
  } else {
    return Error{R"(describe: connectivity is "all" or a list of pairs)"};
  }

  KIV_TRY(const Durations durations, durations_of(document, names));
  std::vector<Qubit> qubits(places);
  for (Qubit& q : qubits) q.measure_ns = durations.measure_ns;
  // `qubits` must have its full size by now, as read_calibration takes the range of places from
  // it.
  KIV_TRY(const Errors errors, read_calibration(json::member_or_null(document, "calibration"), qubits));

  std::vector<GateAt> gates;
  // The answer names its gates without their qubits: a name of three or
  // more qubits, or one never heard of, is left out rather than listed as a
  // one-qubit gate on every place.
  std::vector<std::string> wide;
  std::vector<std::string> unknown;
  // Keeps each name once, in the order first met, for the remarks added to the source note.
  const auto leave_out = [](std::vector<std::string>& list, const std::string& name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  };
  // The order of native_gates affects the result, because "move" extends the coupling that later
  // two-qubit names are spread over.
  for (const std::string& name : names) {
    if (skipped(name)) continue;
    const std::optional<double> duration = durations.of(name);
    if (name == "move") {
      for (const auto& [q, r] : moves) {
        // The coupling and the error lookup use the ordered pair, while the gate keeps (qubit,
        // resonator). The move [4, 1] with resonator 1 couples {1, 4} but is listed on {4, 1}.
        coupling.push_back(ordered(q, r));
        gates.push_back({name, {q, r}, found(errors.edges, ordered(q, r)), duration});
      }
    } else if (three_or_more_qubit_name(name)) {
      leave_out(wide, name);
    } else if (two_qubit_name(name)) {
      // The coupling as gathered so far: a move read before this name has
      // added its pairs.
      const std::vector<Pair> pairs = coupling;
      // The calibration gives one error per edge, not per gate, so two-qubit names on the same
      // pair share it.
      for (const auto& [a, b] : pairs) gates.push_back({name, {a, b}, found(errors.edges, Pair{a, b}), duration});
    } else if (one_qubit_name(name)) {
      for (std::uint16_t place = 0; place < places; ++place) {
        if (resonators.contains(place)) continue;
        // error_1q is likewise shared by the one-qubit gates of a place, except rz, which is
        // listed without an error.
        const auto error = name == "rz" ? std::nullopt : found(errors.one_qubit, place);
        gates.push_back({name, {place}, error, duration});
      }
    } else {
      leave_out(unknown, name);
    }
  }
  for (const std::uint16_t r : resonators) qubits[r].resonator = true;

  const auto provider = json::string_member(document, "provider");
  const auto device = json::string_member(document, "device");
  const std::string shown_provider(provider.value_or("provider"));
  std::string name = shown_provider + ":" + std::string(device.value_or("device"));

  Source source{"provider-describe", "the open provider protocol's describe answer from " + shown_provider};
  if (const auto provenance = json::string_member(document, "provenance")) {
    // Bounds the provenance alone. The note also holds the sentence around it, so a provenance
    // that passes here can still make the note too long.
    if (provenance->size() > kMostStringBytes) {
      return Error{"describe: the provenance is " + std::to_string(provenance->size()) +
                   " bytes; a target document keeps at most " + std::to_string(kMostStringBytes)};
    }
    *source.note += ", provenance " + std::string(*provenance);
  }
  *source.note += left_out_remarks(wide, unknown);
  Calibration calibration;
  const Json& stated = json::member_or_null(document, "calibration");
  if (const auto id = json::string_member(stated, "id")) {
    calibration.id = std::string(*id);
  } else {
    // Without a stated id, the id is derived from the whole document, not just its calibration
    // part.
    calibration.id = content_id(document);
  }
  return assemble(std::move(name), std::move(source), std::move(calibration), std::move(qubits), std::move(gates),
                  std::move(coupling));
}

}  // namespace kiv_zuverur::engine::targets::importer
