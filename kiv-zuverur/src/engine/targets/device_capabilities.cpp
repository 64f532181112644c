#include "engine/targets/device_capabilities.hpp"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/targets/importer.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::targets::importer {

namespace {

// The value of a decimal label when it is below `bound`.
std::optional<std::uint64_t> number_below(std::string_view text, std::uint64_t bound) {
  const auto digits = decimal_digits(text);
  if (!digits || digits->size() > 19) return std::nullopt;
  const std::uint64_t value = std::stoull(*digits);
  if (value >= bound) return std::nullopt;
  return value;
}

const Json& object_or_null(const Json* value) {
  static const Json kAbsent;
  return value && value->is_object() ? *value : kAbsent;
}

// A connectivity graph element as a label: a string as written, a
// non-negative integer as its decimal text, anything else the empty text.
std::string element_text(const Json& e) {
  if (e.is_string()) return e.get<std::string>();
  if (const auto index = index_of(e)) return std::to_string(*index);
  return "";
}

struct Labels {
  bool numbered = true;
  std::uint64_t count = 0;
  std::vector<std::string> sorted;  // the qubits' labels when they are named

  std::optional<std::uint16_t> map(std::string_view text) const {
    if (numbered) {
      const auto n = number_below(text, count);
      if (!n) return std::nullopt;
      return static_cast<std::uint16_t>(*n);
    }
    const auto it = std::find(sorted.begin(), sorted.end(), text);
    if (it == sorted.end()) return std::nullopt;
    return static_cast<std::uint16_t>(it - sorted.begin());
  }
};

Labels labels_of(std::vector<std::string> gathered, std::uint64_t qubit_count) {
  Labels labels;
  labels.count = qubit_count;
  labels.numbered = std::all_of(gathered.begin(), gathered.end(),
                                [&](const std::string& l) { return number_below(l, qubit_count).has_value(); });
  if (labels.numbered) return labels;
  std::stable_sort(gathered.begin(), gathered.end(), [](const std::string& a, const std::string& b) {
    const auto da = decimal_digits(a);
    const auto db = decimal_digits(b);
    if (da && db) return da->size() != db->size() ? da->size() < db->size() : *da < *db;
    if (da || db) return da.has_value();
    return a < b;
  });
  labels.sorted = std::move(gathered);
  labels.count = labels.sorted.size();
  return labels;
}

std::vector<std::string> gather_labels(const Json& one_qubit, const Json& graph, const Json& two_qubit) {
  std::vector<std::string> labels;
  const auto add = [&](std::string label) {
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
  };
  if (one_qubit.is_object()) {
    for (const auto& [label, _] : one_qubit.items()) add(label);
  }
  if (graph.is_object()) {
    for (const auto& [label, neighbours] : graph.items()) {
      add(label);
      if (!neighbours.is_array()) continue;
      for (const Json& e : neighbours) {
        if (e.is_string() || index_of(e)) add(element_text(e));
      }
    }
  }
  if (two_qubit.is_object()) {
    for (const auto& [key, _] : two_qubit.items()) {
      std::size_t start = 0;
      while (true) {
        const std::size_t dash = key.find('-', start);
        add(key.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos) break;
        start = dash + 1;
      }
    }
  }
  return labels;
}

std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool has_entry(const std::vector<GateAt>& gates, std::string_view name, const std::vector<std::uint16_t>& on) {
  return std::any_of(gates.begin(), gates.end(), [&](const GateAt& g) { return g.gate == name && g.qubits == on; });
}

const std::string kMinus = "\u2212";

// Each name once, in the order first met.
void add_once(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// With no gate error and no readout error the derived noise is empty: these
// documents state no durations, so T1 and T2 act over no time.
bool states_no_error_figure(const std::vector<Qubit>& qubits, const std::vector<GateAt>& gates) {
  return std::none_of(gates.begin(), gates.end(), [](const GateAt& g) { return g.error.has_value(); }) &&
         std::none_of(qubits.begin(), qubits.end(), [](const Qubit& q) { return q.readout.has_value(); });
}

Result<std::optional<double>> microseconds(const Json& time) {
  const auto value = num(json::member_or_null(time, "value"));
  if (!time.is_object() || !value) return std::optional<double>{};
  const std::string unit(json::string_member(time, "unit").value_or("S"));
  KIV_TRY(const double ns, to_ns(*value, unit));
  return std::optional<double>{ns / 1000.0};
}

}  // namespace

Result<Target> device_capabilities(const Json& document) {
  Json parsed;
  const Json* capabilities = &document;
  if (const Json* inner = json::member(document, "deviceCapabilities")) {
    if (inner->is_string()) {
      auto read = json::read(inner->get_ref<const std::string&>(), kMostDescriptionNesting);
      if (!read.ok()) return Error::wrapped("deviceCapabilities is not JSON: ", read.error());
      parsed = std::move(read).value();
      capabilities = &parsed;
    } else if (inner->is_object()) {
      capabilities = inner;
    }
  }
  const Json* paradigm = capabilities->is_object() ? json::member(*capabilities, "paradigm") : nullptr;
  if (!paradigm) return Error{"a device-capabilities document has a paradigm"};
  const auto qubit_count = index_of(json::member_or_null(*paradigm, "qubitCount"));
  if (!paradigm->is_object() || !qubit_count) return Error{"paradigm.qubitCount is the device's qubit count"};

  const Json& one_qubit = object_or_null(pointed(*capabilities, {"standardized", "oneQubitProperties"}));
  const Json& two_qubit = object_or_null(pointed(*capabilities, {"standardized", "twoQubitProperties"}));
  const Json& graph = object_or_null(pointed(*paradigm, {"connectivity", "connectivityGraph"}));
  const Labels labels = labels_of(gather_labels(one_qubit, graph, two_qubit), *qubit_count);
  const std::uint64_t n = labels.numbered ? *qubit_count : labels.sorted.size();
  KIV_CHECK(qubit_count_fits(n));
  std::vector<Qubit> qubits(n);
  if (!labels.numbered) {
    for (std::size_t i = 0; i < n; ++i) qubits[i].label = labels.sorted[i];
  }

  std::vector<std::string> one_qubit_names;
  std::vector<std::string> two_qubit_names;
  // Named without their qubits, a Toffoli (or a gate never heard of) would
  // otherwise be listed as a one-qubit gate on every qubit and costed and
  // simulated as one.
  std::vector<std::string> left_out;
  std::vector<std::string> unknown;
  if (const Json& set = json::member_or_null(*paradigm, "nativeGateSet"); set.is_array()) {
    for (const Json& e : set) {
      if (!e.is_string()) continue;
      std::string name = lower_ascii(e.get_ref<const std::string&>());
      if (three_or_more_qubit_name(name)) {
        add_once(left_out, name);
      } else if (two_qubit_name(name)) {
        two_qubit_names.push_back(std::move(name));
      } else if (one_qubit_name(name)) {
        one_qubit_names.push_back(std::move(name));
      } else {
        add_once(unknown, name);
      }
    }
  }

  std::vector<Pair> coupling;
  const Json* fully = pointed(*paradigm, {"connectivity", "fullyConnected"});
  if (fully && *fully == true) {
    if (n > kMostAllConnected) {
      return Error{std::to_string(n) + " qubits all connected; at most " + std::to_string(kMostAllConnected) +
                   " are taken"};
    }
    for (std::uint16_t i = 0; i < n; ++i) {
      for (std::uint16_t j = i + 1; j < n; ++j) coupling.emplace_back(i, j);
    }
  } else {
    for (const auto& [label, neighbours] : graph.items()) {
      const auto a = labels.map(label);
      if (!a) return Error{"the connectivity graph names qubit " + quoted_plain(label)};
      if (!neighbours.is_array()) continue;
      for (const Json& e : neighbours) {
        const std::string text = element_text(e);
        const auto b = labels.map(text);
        if (!b) return Error{"the connectivity graph names qubit " + quoted_plain(text)};
        if (*a != *b) coupling.emplace_back(std::min(*a, *b), std::max(*a, *b));
      }
    }
  }

  std::vector<GateAt> gates;
  bool simultaneous = false;
  for (const auto& [label, properties] : one_qubit.items()) {
    const auto q = labels.map(label);
    if (!q) return Error{"oneQubitProperties names qubit " + quoted_plain(label)};
    KIV_TRY(const std::optional<double> t1, microseconds(json::member_or_null(properties, "T1")));
    if (t1) qubits[*q].t1_us = t1;
    KIV_TRY(const std::optional<double> t2, microseconds(json::member_or_null(properties, "T2")));
    if (t2) qubits[*q].t2_us = t2;

    std::vector<std::pair<std::string, double>> fidelities;
    if (const Json& list = json::member_or_null(properties, "oneQubitFidelity"); list.is_array()) {
      for (const Json& entry : list) {
        const Json* type = pointed(entry, {"fidelityType", "name"});
        const auto fidelity = num(json::member_or_null(entry, "fidelity"));
        if (type && type->is_string() && fidelity) fidelities.emplace_back(upper_ascii(type->get<std::string>()), *fidelity);
      }
    }
    const auto first_named = [&](std::string_view name) -> std::optional<double> {
      for (const auto& [type, fidelity] : fidelities) {
        if (type == name) return fidelity;
      }
      return std::nullopt;
    };
    std::optional<double> one_qubit_fidelity = first_named("RANDOMIZED_BENCHMARKING");
    if (!one_qubit_fidelity) {
      one_qubit_fidelity = first_named("SIMULTANEOUS_RANDOMIZED_BENCHMARKING");
      if (one_qubit_fidelity) simultaneous = true;
    }
    for (const auto& [type, fidelity] : fidelities) {
      if (type.find("READOUT") == std::string::npos) continue;
      KIV_TRY(const double p, prob("1 " + kMinus + " the readout fidelity", 1.0 - fidelity));
      qubits[*q].readout = Readout{p, p};
      break;
    }
    for (const std::string& name : one_qubit_names) {
      std::optional<double> error;
      if (one_qubit_fidelity && name != "rz") {
        KIV_TRY(error, prob("1 " + kMinus + " a one-qubit fidelity", 1.0 - *one_qubit_fidelity));
      }
      gates.push_back({name, {*q}, error, std::nullopt});
    }
  }

  std::vector<bool> has_gate(n, false);
  for (const GateAt& g : gates) has_gate[g.qubits[0]] = true;
  for (std::uint16_t q = 0; q < n; ++q) {
    if (has_gate[q]) continue;
    for (const std::string& name : one_qubit_names) gates.push_back({name, {q}, std::nullopt, std::nullopt});
  }

  for (const auto& [key, properties] : two_qubit.items()) {
    const std::size_t dash = key.find('-');
    if (dash == std::string::npos) {
      return Error{"twoQubitProperties key " + quoted_plain(key) + " is two qubits joined by -"};
    }
    const std::string first = key.substr(0, dash);
    const std::string second = key.substr(dash + 1);
    const auto a = labels.map(first);
    if (!a) return Error{"twoQubitProperties names qubit " + quoted_plain(first)};
    const auto b = labels.map(second);
    if (!b) return Error{"twoQubitProperties names qubit " + quoted_plain(second)};
    if (*a == *b) continue;
    const std::vector<std::uint16_t> on = {std::min(*a, *b), std::max(*a, *b)};
    coupling.emplace_back(on[0], on[1]);
    const Json& list = json::member_or_null(properties, "twoQubitGateFidelity");
    if (!list.is_array()) continue;
    for (const Json& entry : list) {
      const auto gate = json::string_member(entry, "gateName");
      const auto fidelity = num(json::member_or_null(entry, "fidelity"));
      if (!gate || !fidelity) continue;
      const std::string name = lower_ascii(*gate);
      if (three_or_more_qubit_name(name)) {
        add_once(left_out, name);
        continue;
      }
      if (has_entry(gates, name, on)) continue;
      KIV_TRY(const double error, prob("1 " + kMinus + " a two-qubit fidelity", 1.0 - *fidelity));
      gates.push_back({name, on, error, std::nullopt});
    }
  }

  std::sort(coupling.begin(), coupling.end());
  coupling.erase(std::unique(coupling.begin(), coupling.end()), coupling.end());
  std::size_t unstated = 0;
  for (const auto& [a, b] : coupling) {
    for (const std::string& name : two_qubit_names) {
      const std::vector<std::uint16_t> on = {a, b};
      if (has_entry(gates, name, on)) continue;
      gates.push_back({name, on, std::nullopt, std::nullopt});
      ++unstated;
    }
  }

  std::string note = "the device-capabilities document of a cloud quantum service; errors are one less each fidelity";
  if (unstated > 0) {
    note += "; " + std::to_string(unstated) + " native two-qubit gates on pairs with no stated fidelity, listed with no error";
  }
  if (simultaneous) note += "; one-qubit errors from simultaneous randomized benchmarking where no other is given";
  // A name a fidelity entry placed on a pair is known to be a two-qubit gate.
  std::erase_if(unknown, [&](const std::string& name) {
    return std::any_of(gates.begin(), gates.end(), [&](const GateAt& g) { return g.gate == name; });
  });
  note += left_out_remarks(left_out, unknown);
  if (states_no_error_figure(qubits, gates)) {
    note += "; the document states no per-qubit error figures: runs on this target are noise-free";
  }
  Source source{"device-capabilities", std::move(note)};
  Calibration calibration{content_id(*capabilities), std::nullopt};
  if (const Json* updated = pointed(*capabilities, {"service", "updatedAt"}); updated && updated->is_string()) {
    calibration.timestamp = updated->get<std::string>();
  }
  std::string name = "imported";
  if (const auto answer_name = json::string_member(document, "deviceName")) {
    name = std::string(*answer_name);
  } else if (const auto own = json::string_member(*capabilities, "deviceName")) {
    name = std::string(*own);
  } else if (const auto plain = json::string_member(*capabilities, "name")) {
    name = std::string(*plain);
  }
  return assemble(std::move(name), std::move(source), std::move(calibration), std::move(qubits), std::move(gates),
                  std::move(coupling));
}

}  // namespace kiv_zuverur::engine::targets::importer
