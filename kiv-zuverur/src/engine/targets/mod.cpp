#include "engine/targets/mod.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/receipt.hpp"
#include "hash.hpp"
#include "ijson.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::targets {

namespace {

constexpr std::array<std::string_view, 7> kTargetMembers = {"format",      "name",  "source",  "calibration",
                                                            "qubits",      "gates", "coupling"};
constexpr std::array<std::string_view, 2> kSourceMembers = {"format", "note"};
constexpr std::array<std::string_view, 2> kCalibrationMembers = {"id", "timestamp"};
constexpr std::array<std::string_view, 8> kQubitMembers = {"qubit", "label",         "resonator", "t1_us",
                                                           "t2_us", "frequency_ghz", "readout",   "measure_ns"};
constexpr std::array<std::string_view, 2> kReadoutMembers = {"p01", "p10"};
constexpr std::array<std::string_view, 4> kGateMembers = {"gate", "qubits", "error", "duration_ns"};
constexpr std::size_t kMostGateNameBytes = 40;

using text::joined;

// "[0, 1]", "[3]", "[]": how places and messages write a gate's qubits.
std::string qubit_list_text(std::span<const std::uint16_t> qubits) {
  std::string out = "[";
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(qubits[i]);
  }
  return out + "]";
}

// A JSON integer from 0 up to (not including) `below`.
std::optional<std::uint64_t> index_below(const Json& value, std::uint64_t below) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n < below) return n;
  } else if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) < below) return static_cast<std::uint64_t>(n);
  }
  return std::nullopt;
}

bool gate_entry_less(const GateAt& a, const GateAt& b) {
  // std::string compares bytes as unsigned characters, a prefix first.
  if (a.gate != b.gate) return a.gate < b.gate;
  return a.qubits < b.qubits;
}

bool gate_name_chars(std::string_view name) {
  if (name.empty() || name.size() > kMostGateNameBytes) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

Json figure(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

Result<Source> read_source(const Json& document) {
  const Json* source = json::member(document, "source");
  if (!source || !source->is_object()) return Error{"a target has a \"source\": {\"format\"}"};
  KIV_CHECK(unknown_keys(*source, kSourceMembers, "source"));
  const auto format = json::string_member(*source, "format");
  if (!format) return Error{"source.format is a string"};
  // The format is copied into every summary and record of the target, so it
  // keeps the same bound as the document's other free strings.
  if (format->size() > kMostStringBytes) return Error{"source.format is a string of at most 400 bytes"};
  KIV_TRY(auto note, opt_str(*source, "note", "source"));
  return Source{std::string(*format), std::move(note)};
}

Result<Calibration> read_calibration(const Json& document) {
  const Json* calibration = json::member(document, "calibration");
  if (!calibration) return Calibration{};
  if (!calibration->is_object()) return Error{"calibration is an object"};
  KIV_CHECK(unknown_keys(*calibration, kCalibrationMembers, "calibration"));
  KIV_TRY(auto id, opt_str(*calibration, "id", "calibration"));
  KIV_TRY(auto timestamp, opt_str(*calibration, "timestamp", "calibration"));
  return Calibration{std::move(id), std::move(timestamp)};
}

Result<Readout> read_readout(const Json& readout, const std::string& qubit_place) {
  const std::string where = qubit_place + ".readout";
  if (!readout.is_object()) return Error{where + " is {\"p01\", \"p10\"}"};
  KIV_CHECK(unknown_keys(readout, kReadoutMembers, where));
  KIV_TRY(const auto p01, opt_num(readout, "p01", where, true));
  KIV_TRY(const auto p10, opt_num(readout, "p10", where, true));
  if (!p01) return Error{where + " has p01"};
  if (!p10) return Error{where + " has p10"};
  return Readout{*p01, *p10};
}

Result<Qubit> read_qubit(const Json& entry, std::size_t position) {
  const std::string where = "qubits[" + std::to_string(position) + "]";
  if (!entry.is_object()) return Error{where + " is an object"};
  KIV_CHECK(unknown_keys(entry, kQubitMembers, where));
  const Json* number = json::member(entry, "qubit");
  if (!number || index_below(*number, kMostQubits) != position) {
    return Error{where + ".qubit is " + std::to_string(position) + ": the qubits are listed in order"};
  }
  Qubit qubit;
  if (const Json* readout = json::member(entry, "readout")) {
    KIV_TRY(qubit.readout, read_readout(*readout, where));
  }
  if (const Json* resonator = json::member(entry, "resonator")) {
    if (!(resonator->is_boolean() && resonator->get<bool>())) {
      return Error{where + ".resonator is written only as true, for a computational resonator"};
    }
    qubit.resonator = true;
  }
  KIV_TRY(qubit.label, opt_str(entry, "label", where));
  KIV_TRY(qubit.t1_us, opt_num(entry, "t1_us", where, false));
  KIV_TRY(qubit.t2_us, opt_num(entry, "t2_us", where, false));
  KIV_TRY(qubit.frequency_ghz, opt_num(entry, "frequency_ghz", where, false));
  KIV_TRY(qubit.measure_ns, opt_num(entry, "measure_ns", where, false));
  return qubit;
}

Result<GateAt> read_gate(const Json& entry, std::size_t position) {
  const std::string where = "gates[" + std::to_string(position) + "]";
  if (!entry.is_object()) return Error{where + " is an object"};
  KIV_CHECK(unknown_keys(entry, kGateMembers, where));
  const Json* qubits = json::member(entry, "qubits");
  if (!qubits || !qubits->is_array()) return Error{where + ".qubits is a list"};
  GateAt gate;
  for (const Json& q : *qubits) {
    const auto index = index_below(q, kMostQubits);
    if (!index) return Error{where + ".qubits holds qubit indices"};
    gate.qubits.push_back(static_cast<std::uint16_t>(*index));
  }
  const auto name = json::string_member(entry, "gate");
  if (!name) return Error{where + ".gate is a string"};
  gate.gate = std::string(*name);
  KIV_TRY(gate.error, opt_num(entry, "error", where, true));
  KIV_TRY(gate.duration_ns, opt_num(entry, "duration_ns", where, false));
  return gate;
}

Result<Pair> read_pair(const Json& entry) {
  if (!entry.is_array() || entry.size() != 2) {
    return Error{"the coupled pair " + json::dump(entry) + " is two qubit indices"};
  }
  const auto a = index_below(entry[0], kMostQubits);
  const auto b = index_below(entry[1], kMostQubits);
  if (!a || !b || *a == *b) return Error{"the coupled pair " + json::dump(entry) + " is two different qubit indices"};
  return Pair{static_cast<std::uint16_t>(*a), static_cast<std::uint16_t>(*b)};
}

Status check_qubit_figures(const Qubit& qubit, std::size_t index) {
  const std::string name = "qubit " + std::to_string(index) + " ";
  const std::pair<const char*, const std::optional<double>*> plain[] = {
      {"t1_us", &qubit.t1_us}, {"t2_us", &qubit.t2_us}, {"frequency_ghz", &qubit.frequency_ghz},
      {"measure_ns", &qubit.measure_ns}};
  for (const auto& [figure_name, value] : plain) {
    if (*value) KIV_CHECK(measure(name + figure_name, false, **value));
  }
  if (qubit.readout) {
    KIV_CHECK(measure(name + "readout p01", true, qubit.readout->p01));
    KIV_CHECK(measure(name + "readout p10", true, qubit.readout->p10));
  }
  return success();
}

Status check_gate(const Target& target, const GateAt& gate, std::vector<std::pair<std::string_view, std::size_t>>& arity) {
  const std::string place = "gate " + gate.gate + " on " + qubit_list_text(gate.qubits);
  if (!gate_name_chars(gate.gate)) return Error{place + ": a gate's name is lower-case letters, digits and _"};
  const std::size_t count = target.qubits.size();
  const auto& q = gate.qubits;
  if (q.size() == 2 && q[0] != q[1] && q[0] < count && q[1] < count) {
    const Pair pair{std::min(q[0], q[1]), std::max(q[0], q[1])};
    if (!std::binary_search(target.coupling.begin(), target.coupling.end(), pair)) {
      return Error{place + ": the coupling does not connect that pair"};
    }
  } else if (!(q.size() == 1 && q[0] < count)) {
    return Error{place + ": a gate acts on one qubit, or on two different ones, of the target's " +
                 std::to_string(count)};
  }
  const bool on_resonator =
      std::any_of(q.begin(), q.end(), [&](std::uint16_t i) { return target.qubits[i].resonator; });
  if (on_resonator && q.size() == 1) return Error{place + ": a resonator takes no one-qubit gate"};
  if (gate.gate == "move" && !(q.size() == 2 && on_resonator)) {
    return Error{place + ": a move is between a qubit and a resonator"};
  }
  const auto known = std::find_if(arity.begin(), arity.end(), [&](const auto& e) { return e.first == gate.gate; });
  if (known == arity.end()) {
    arity.emplace_back(gate.gate, q.size());
  } else if (known->second != q.size()) {
    return Error{place + ": " + gate.gate + " acts on " + std::to_string(known->second) + " qubits elsewhere"};
  }
  if (gate.error) KIV_CHECK(measure(place + " error", true, *gate.error));
  if (gate.duration_ns) KIV_CHECK(measure(place + " duration_ns", false, *gate.duration_ns));
  return success();
}

}  // namespace

Result<double> measure(std::string_view name, bool probability, double value) {
  const bool bad = std::isnan(value) || std::isinf(value) || value < 0.0 || (probability && value > 1.0);
  if (!bad) return value;
  return Error{std::string(name) + " is " + text::display(value) + "; it is a number " +
               (probability ? "from 0 to 1" : "0 or more")};
}

Status members_once(std::string_view text) {
  const auto strict = ijson::read(text, true);
  if (strict.ok() || strict.refusal().code != ijson::code::duplicate_member) return success();
  // The refusal stands at the second name's opening quote.
  ijson::Parser at_name{text, strict.refusal().offset, true};
  const auto name = at_name.string();
  if (!name.ok()) return success();
  return Error{"the member " + text::quoted(text::excerpt(*name)) + " is given twice in one object"};
}

Status unknown_keys(const Json& object, std::span<const std::string_view> allowed, std::string_view where) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      // The name comes from the document: escaped, it cannot break the
      // message's quotes or carry a line break into it.
      return Error{std::string(where) + ": no field " + text::quoted(key) + " in " + std::string(kTargetFormat) +
                   "; the fields are " + joined(allowed)};
    }
  }
  return success();
}

Result<std::optional<std::string>> opt_str(const Json& object, std::string_view key, std::string_view where) {
  const Json* value = json::member(object, key);
  if (!value) return std::optional<std::string>{};
  if (!value->is_string() || value->get_ref<const std::string&>().size() > kMostStringBytes) {
    return Error{std::string(where) + "." + std::string(key) + " is a string of at most 400 bytes"};
  }
  return std::optional<std::string>{value->get<std::string>()};
}

Result<std::optional<double>> opt_num(const Json& object, std::string_view key, std::string_view where,
                                      bool probability) {
  const Json* value = json::member(object, key);
  if (!value) return std::optional<double>{};
  const std::string name = std::string(where) + "." + std::string(key);
  if (!value->is_number()) return Error{name + " is a number"};
  KIV_TRY(const double figure_value, measure(name, probability, value->get<double>()));
  return std::optional<double>{figure_value};
}

Result<Target> Target::create(std::string name, Source source, Calibration calibration, std::vector<Qubit> qubits,
                              std::vector<GateAt> gates, std::vector<Pair> coupling) {
  for (auto& [a, b] : coupling) {
    if (b < a) std::swap(a, b);
  }
  std::sort(coupling.begin(), coupling.end());
  coupling.erase(std::unique(coupling.begin(), coupling.end()), coupling.end());
  std::stable_sort(gates.begin(), gates.end(), gate_entry_less);
  Target target{std::move(name), std::move(source), std::move(calibration),
                std::move(qubits), std::move(gates),  std::move(coupling)};
  KIV_CHECK(target.check());
  return target;
}

Status Target::check() const {
  if (name.empty() || name.size() > kMostNameBytes) return Error{"a target's name is 1 to 200 bytes"};
  if (qubits.empty() || qubits.size() > kMostQubits) {
    return Error{"a target has 1 to " + std::to_string(kMostQubits) + " qubits, not " + std::to_string(qubits.size())};
  }
  if (gates.size() > kMostGateEntries) {
    return Error{"a target lists at most " + std::to_string(kMostGateEntries) + " gate entries"};
  }
  for (std::size_t i = 0; i < qubits.size(); ++i) KIV_CHECK(check_qubit_figures(qubits[i], i));
  for (std::size_t i = 1; i < coupling.size(); ++i) {
    if (!(coupling[i - 1] < coupling[i])) return Error{"the coupling is sorted, each pair once"};
  }
  for (const auto& [a, b] : coupling) {
    if (!(a < b && b < qubits.size())) {
      return Error{"the coupled pair (" + std::to_string(a) + ", " + std::to_string(b) + ") is not two of the target's " +
                   std::to_string(qubits.size()) + " qubits, the lower first"};
    }
    if (qubits[a].resonator && qubits[b].resonator) {
      return Error{"the coupled pair (" + std::to_string(a) + ", " + std::to_string(b) + ") is two resonators"};
    }
  }
  for (std::size_t i = 1; i < gates.size(); ++i) {
    if (!gate_entry_less(gates[i - 1], gates[i])) {
      return Error{"the gate " + gates[i].gate + " on " + qubit_list_text(gates[i].qubits) +
                   " is listed twice, or out of order"};
    }
  }
  std::vector<std::pair<std::string_view, std::size_t>> arity;
  for (const GateAt& gate : gates) KIV_CHECK(check_gate(*this, gate, arity));
  return success();
}

Result<Target> Target::from_json(const Json& document) {
  if (!document.is_object()) return Error{"a target is a JSON object"};
  if (json::string_member(document, "format") != kTargetFormat) {
    return Error{
        "a target document says \"format\": \"kiv.zuverur.target/1\" (the `target` command reads the "
        "formats devices publish)"};
  }
  KIV_CHECK(unknown_keys(document, kTargetMembers, "the target"));
  const auto name = json::string_member(document, "name");
  if (!name) return Error{"a target has a \"name\""};
  KIV_TRY(Source source, read_source(document));
  KIV_TRY(Calibration calibration, read_calibration(document));

  const Json* qubit_list = json::member(document, "qubits");
  if (!qubit_list || !qubit_list->is_array()) return Error{"a target lists its \"qubits\""};
  if (qubit_list->empty() || qubit_list->size() > kMostQubits) {
    return Error{"a target has 1 to " + std::to_string(kMostQubits) + " qubits"};
  }
  std::vector<Qubit> qubits;
  qubits.reserve(qubit_list->size());
  for (std::size_t i = 0; i < qubit_list->size(); ++i) {
    KIV_TRY(Qubit qubit, read_qubit((*qubit_list)[i], i));
    qubits.push_back(std::move(qubit));
  }

  const Json* gate_list = json::member(document, "gates");
  if (!gate_list || !gate_list->is_array()) return Error{"a target lists its \"gates\""};
  if (gate_list->size() > kMostGateEntries) {
    return Error{"a target lists at most " + std::to_string(kMostGateEntries) + " gate entries"};
  }
  std::vector<GateAt> gates;
  gates.reserve(gate_list->size());
  for (std::size_t i = 0; i < gate_list->size(); ++i) {
    KIV_TRY(GateAt gate, read_gate((*gate_list)[i], i));
    gates.push_back(std::move(gate));
  }

  const Json* pair_list = json::member(document, "coupling");
  if (!pair_list || !pair_list->is_array()) {
    return Error{"a target lists its \"coupling\" (empty when no pair is coupled)"};
  }
  std::vector<Pair> coupling;
  coupling.reserve(pair_list->size());
  for (const Json& entry : *pair_list) {
    KIV_TRY(const Pair pair, read_pair(entry));
    coupling.push_back(pair);
  }
  return create(std::string(*name), std::move(source), std::move(calibration), std::move(qubits), std::move(gates),
                std::move(coupling));
}

Json Target::to_json() const {
  Json source_json = {{"format", source.format}};
  if (source.note) source_json["note"] = *source.note;
  Json calibration_json = Json::object();
  if (calibration.id) calibration_json["id"] = *calibration.id;
  if (calibration.timestamp) calibration_json["timestamp"] = *calibration.timestamp;

  Json qubit_list = Json::array();
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    const Qubit& q = qubits[i];
    Json entry = {{"qubit", i}};
    if (q.label) entry["label"] = *q.label;
    if (q.resonator) entry["resonator"] = true;
    if (q.t1_us) entry["t1_us"] = figure(q.t1_us);
    if (q.t2_us) entry["t2_us"] = figure(q.t2_us);
    if (q.frequency_ghz) entry["frequency_ghz"] = figure(q.frequency_ghz);
    if (q.readout) entry["readout"] = {{"p01", figure(q.readout->p01)}, {"p10", figure(q.readout->p10)}};
    if (q.measure_ns) entry["measure_ns"] = figure(q.measure_ns);
    qubit_list.push_back(std::move(entry));
  }
  Json gate_list = Json::array();
  for (const GateAt& g : gates) {
    Json entry = {{"gate", g.gate}, {"qubits", g.qubits}};
    if (g.error) entry["error"] = figure(g.error);
    if (g.duration_ns) entry["duration_ns"] = figure(g.duration_ns);
    gate_list.push_back(std::move(entry));
  }
  Json pair_list = Json::array();
  for (const auto& [a, b] : coupling) pair_list.push_back(Json::array({a, b}));

  Json document = Json::object();
  document["format"] = std::string(kTargetFormat);
  document["name"] = name;
  document["source"] = std::move(source_json);
  document["calibration"] = std::move(calibration_json);
  document["qubits"] = std::move(qubit_list);
  document["gates"] = std::move(gate_list);
  document["coupling"] = std::move(pair_list);
  return document;
}

std::string Target::hash() const { return hash::hex(hash::blake3(receipt::canonical(to_json()))); }

std::vector<std::string_view> Target::gate_names(std::span<const GateAt> entries) {
  std::vector<std::string_view> names;
  for (const GateAt& g : entries) {
    if (names.empty() || names.back() != g.gate) names.push_back(g.gate);
  }
  return names;
}

}  // namespace kiv_zuverur::engine::targets
