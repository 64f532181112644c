#include "engine/provider/check.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/receipt.hpp"
#include "engine/provider/job_result.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::provider {

namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t kMostExactWhole = 9007199254740991ULL;  // 2^53 - 1
constexpr std::array<std::string_view, 4> kBases = {"rzsxxcz", "prxcz", "gpizz", "prxrzxx"};

// The value at a path of member names, or null when any step is missing.
const Json* found_at(const Json& value, std::initializer_list<std::string_view> path) {
  const Json* here = &value;
  for (std::string_view name : path) {
    here = json::member(*here, name);
    if (here == nullptr) return nullptr;
  }
  return here;
}

std::optional<std::string_view> text_found_at(const Json& value, std::initializer_list<std::string_view> path) {
  const Json* found = found_at(value, path);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return std::string_view(found->get_ref<const std::string&>());
}

bool is_string(const Json* value) { return value != nullptr && value->is_string(); }
bool non_empty_string(const Json* value) { return is_string(value) && !value->get_ref<const std::string&>().empty(); }
bool is_bool(const Json* value) { return value != nullptr && value->is_boolean(); }
bool whole_at(const Json& value, std::initializer_list<std::string_view> path, double minimum) {
  const Json* found = found_at(value, path);
  return found != nullptr && whole(*found, minimum);
}

Json text_or_null(std::optional<std::string_view> text) { return text ? Json(std::string(*text)) : Json(nullptr); }

// A whole number's exact value; none when it is beyond 2^127 or no whole number.
std::optional<u128> exact_whole(const Json& value) {
  if (!whole(value, 0)) return std::nullopt;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) return static_cast<u128>(value.get<std::int64_t>());
  const double d = value.get<double>();
  if (d >= std::ldexp(1.0, 127)) return std::nullopt;
  return static_cast<u128>(d);
}

class Problems {
 public:
  void add(const char* code) {
    if (std::find(codes_.begin(), codes_.end(), code) == codes_.end()) codes_.emplace_back(code);
  }
  void add_unless(bool sound, const char* code) {
    if (!sound) add(code);
  }
  std::vector<std::string> take() { return std::move(codes_); }

 private:
  std::vector<std::string> codes_;
};

bool class_sound(const Json& result, bool stated, std::optional<std::string_view> cls,
                 std::optional<std::string_view> provenance) {
  const std::optional<std::string_view> expected =
      stated ? (provenance ? class_of_provenance(*provenance) : std::nullopt) : std::optional<std::string_view>("measured");
  if (!cls || !expected || *cls != *expected) return false;
  const Json* approximate = found_at(result, {"accuracy", "approximate"});
  return approximate == nullptr || (*approximate == true && stated && *cls == "simulated");
}

bool provider_sound(const Json& request, const Json& result) {
  std::optional<std::string_view> planner;
  if (auto choice = text_found_at(result, {"planner", "choice"}); choice && choice->size() >= 9 && choice->starts_with("provider:")) {
    planner = choice->substr(9);
  }
  const bool allows = text_found_at(request, {"contract", "providers"}) == "allowed";
  std::optional<std::string_view> expected;
  const Json* named = json::member(request, "provider");
  if (named != nullptr && named->is_string()) {
    expected = named->get_ref<const std::string&>();
  } else if ((named == nullptr || named->is_null()) && allows) {
    expected = planner;
  }
  const auto name = text_found_at(result, {"provider", "name"});
  return expected && name && *name == *expected;
}

bool shots_sound(const Json& request, const Json& result) {
  const Json& asked = json::member_or_null(request, "shots");
  const Json* shots = json::member(result, "shots");
  return shots != nullptr && receipt::same(*shots, asked.is_null() ? Json(kDefaultShots) : asked);
}

bool is_bit_string(const std::string& key) {
  return std::all_of(key.begin(), key.end(), [](char c) { return c == '0' || c == '1'; });
}

bool counts_sound(const Json& result) {
  const Json* counts = json::member(result, "counts");
  const Json* omitted = json::member(result, "omitted_shots");
  const Json* distinct = json::member(result, "distinct_outcomes");
  const Json* shots = json::member(result, "shots");
  if (counts == nullptr || !counts->is_object() || omitted == nullptr || distinct == nullptr || shots == nullptr) {
    return false;
  }
  u128 sum = 0;
  std::size_t length = 0;
  bool first = true;
  for (const auto& [key, value] : counts->items()) {
    if (first) length = key.size();
    first = false;
    if (key.size() != length || !is_bit_string(key) || !whole(value, 1) ||
        value.get<double>() > static_cast<double>(kMostExactWhole)) {
      return false;
    }
    const auto count = exact_whole(value);
    if (!count || *count > kMostExactWhole) return false;
    sum += *count;
  }
  if (!whole(*shots, 1)) return false;
  const auto left_out = exact_whole(*omitted);
  const auto outcomes = exact_whole(*distinct);
  const auto total = exact_whole(*shots);
  if (!left_out || !outcomes || !total || sum + *left_out != *total) return false;
  if (*left_out == 0) return *outcomes == counts->size();
  return counts->size() == kMostKeptOutcomes && *outcomes > kMostKeptOutcomes;
}

bool whole_list(const Json* list) {
  return list != nullptr && list->is_array() &&
         std::all_of(list->begin(), list->end(), [](const Json& e) { return whole(e, 0); });
}

bool members_sound(const Json& result, std::optional<std::string_view> read_as, std::optional<std::string_view> kind) {
  const Json* provider = json::member(result, "provider");
  if (provider == nullptr || !provider->is_object()) return false;
  for (std::string_view name : {"name", "kind", "protocol", "device"}) {
    if (!non_empty_string(json::member(*provider, name))) return false;
  }
  if (!read_as) return false;
  if (!hex64(json::member_or_null(*provider, "describe")) || !whole_at(*provider, {"qubits"}, 1)) return false;
  const Json* calibration = json::member(result, "calibration");
  if (calibration == nullptr || !(calibration->is_string() || calibration->is_null())) return false;
  const Json& compiled = json::member_or_null(result, "compiled");
  const Json* basis = json::member(compiled, "basis");
  if (!is_string(basis) ||
      std::find(kBases.begin(), kBases.end(), basis->get_ref<const std::string&>()) == kBases.end()) {
    return false;
  }
  if (const Json* stated = json::member(*provider, "basis"); stated == nullptr || *stated != *basis) return false;
  if (!hex64(json::member_or_null(compiled, "program")) || !is_string(json::member(compiled, "qasm3"))) return false;
  for (std::string_view name : {"native_gates", "two_qubit_gates", "swaps"}) {
    if (!whole_at(compiled, {name}, 0)) return false;
  }
  if (!whole_list(json::member(compiled, "layout")) || !whole_list(json::member(compiled, "final_layout"))) return false;
  if (!is_string(json::member(compiled, "checked"))) return false;
  if (!names_ok(compiled, kind, text_found_at(result, {"execution", "stated_by"}))) return false;
  if (!non_empty_string(found_at(result, {"job", "id"})) || !whole_at(result, {"job", "polls"}, 0)) return false;
  if (!is_bool(found_at(result, {"ideal", "computed"}))) return false;
  if (!is_bool(found_at(result, {"cost", "free"})) || !is_bool(found_at(result, {"cost", "confirmed"}))) return false;
  if (const Json* estimate = found_at(result, {"cost", "estimate"}); estimate == nullptr || !estimate->is_object()) return false;
  const Json* charged = found_at(result, {"cost", "charged"});
  if (charged == nullptr ||
      !(charged->is_null() || (charged->is_object() && is_string(json::member(*charged, "amount")) &&
                               is_string(json::member(*charged, "currency"))))) {
    return false;
  }
  if (!is_string(found_at(result, {"energy", "unmetered"}))) return false;
  if (found_at(result, {"energy", "service_kwh"}) != nullptr && !is_string(found_at(result, {"energy", "service_kwh_is"}))) {
    return false;
  }
  return text_found_at(result, {"schema"}) == "kiv.zuverur.job-result/1" && text_found_at(result, {"engine", "name"}) == "kiv-quantum" &&
         is_string(found_at(result, {"engine", "version"}));
}

// What this system's client sends to a kind of provider: its records, tried
// in order, and the counts sources it produces. No records: any source.
struct KindExpectation {
  std::vector<Json> records;
  std::vector<std::string_view> sources;
};

KindExpectation expectation_of(const Json& result, std::optional<std::string_view> kind,
                               std::optional<std::string_view> provenance) {
  if (kind == "sampler-v2") {
    return {{kind_record({"backend", "params", "program_id"},
                         Json{{"/params/options/dynamical_decoupling/enable", false},
                              {"/params/options/twirling/enable_gates", false},
                              {"/params/options/twirling/enable_measure", false}},
                         false, {"default", "off", "off", "default", "default"})},
            {"shots"}};
  }
  if (kind == "prx-circuits") {
    return {{kind_record({"circuits", "shots"}, Json::object(), false,
                         {"default", "default", "default", "default", "default"})},
            {"vendor_counts"}};
  }
  if (kind == "cloud-tasks") {
    const std::vector<std::string_view> fields = {"action",          "clientToken",        "deviceArn",
                                                  "outputS3Bucket", "outputS3KeyPrefix", "shots"};
    if (provenance == "silicon") {
      return {{kind_record(fields, Json{{"verbatim_box", true}}, true, {"default", "default", "default", "off", "off"})},
              {"shots", "probabilities"}};
    }
    return {{kind_record(fields, Json::object(), false, {"default", "default", "default", "default", "default"})},
            {"shots", "probabilities"}};
  }
  if (kind == "native-turns") {
    const Json settings = {{"/input/gateset", "native"}, {"/settings/error_mitigation/debiasing", false}};
    const StepWords words = {"off", "default", "default", "default", "default"};
    KindExpectation expectation{{kind_record({"backend", "input", "settings", "shots", "type"}, settings, false, words)},
                                {"probabilities"}};
    const Json* model = found_at(result, {"execution", "sent", "settings", "/noise/model"});
    if (non_empty_string(model) && provenance != "silicon") {
      Json with_noise = settings;
      with_noise["/noise/model"] = *model;
      expectation.records.push_back(
          kind_record({"backend", "input", "noise", "settings", "shots", "type"}, std::move(with_noise), false, words));
    }
    return expectation;
  }
  return {};
}

bool source_sound(const Json& result, const KindExpectation& expected) {
  const auto source = text_found_at(result, {"counts_source"});
  if (!source || !CountsSource::from_label(*source)) return false;
  return expected.records.empty() ||
         std::find(expected.sources.begin(), expected.sources.end(), *source) != expected.sources.end();
}

bool execution_sound(const Json& result, const KindExpectation& expected, std::optional<std::string_view> kind) {
  const Json& record = json::member_or_null(result, "execution");
  if (execution_problem(record)) return false;
  const auto stater = text_found_at(result, {"execution", "stated_by"});
  if (!expected.records.empty()) {
    if (stater == "nobody") return true;
    Json without_note = record;
    without_note.erase("note");
    return std::any_of(expected.records.begin(), expected.records.end(),
                       [&](const Json& r) { return receipt::same(without_note, r); });
  }
  if (kind == "http" || kind == "process") return stater == "nobody" || stater == "provider";
  return true;
}

bool lower_hex64(const Json* value) { return value != nullptr && hex64(*value); }

// A "program" that is not the digest of its text; a malformed one is the
// members' problem, not this one.
bool program_differs(const Json& result) {
  const Json& compiled = json::member_or_null(result, "compiled");
  const Json* program = json::member(compiled, "program");
  const Json* qasm3 = json::member(compiled, "qasm3");
  if (!lower_hex64(program) || !is_string(qasm3)) return false;
  return hash::hex(hash::blake3(qasm3->get_ref<const std::string&>())) != program->get_ref<const std::string&>();
}

bool confirmation_sound(const Json& result) {
  const Json* cost = json::member(result, "cost");
  if (cost == nullptr) return true;
  const Json* free = json::member(*cost, "free");
  const Json* confirmed = json::member(*cost, "confirmed");
  const bool same = is_bool(free) && is_bool(confirmed) && *free == *confirmed;
  if (const Json* by = json::member(*cost, "confirmed_by")) {
    return *by == "submit" && confirmed != nullptr && *confirmed == true && !same;
  }
  return !same;
}

// Each "$n" of a compiled text, n written without leading zeros; false when
// one is too large to be a qubit's number.
bool referenced_qubits(std::string_view qasm3, std::vector<std::string>& names) {
  for (std::size_t dollar = qasm3.find('$'); dollar != std::string_view::npos; dollar = qasm3.find('$', dollar + 1)) {
    std::size_t end = dollar + 1;
    while (end < qasm3.size() && qasm3[end] >= '0' && qasm3[end] <= '9') ++end;
    const std::string_view digits = qasm3.substr(dollar + 1, end - dollar - 1);
    if (digits.empty()) continue;
    u128 number = 0;
    for (char c : digits) {
      number = number * 10 + static_cast<unsigned>(c - '0');
      if (number > UINT64_MAX) return false;
    }
    names.push_back(std::to_string(static_cast<std::uint64_t>(number)));
  }
  return true;
}

bool qubit_name(const std::string& name, const Json& value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (name.size() > 1 && name.front() == '0') return false;
  return non_empty_string(&value);
}

}  // namespace

bool whole(const Json& value, double minimum) {
  if (!value.is_number()) return false;
  const double d = value.get<double>();
  return std::isfinite(d) && std::trunc(d) == d && d >= minimum;
}

bool hex64(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool names_ok(const Json& compiled, std::optional<std::string_view> kind, std::optional<std::string_view> stated_by) {
  const Json* names = json::member(compiled, "qubit_names");
  if (names == nullptr) return !(stated_by == "client" && (kind == "prx-circuits" || kind == "cloud-tasks"));
  if (!names->is_object()) return false;
  if (const Json* qasm3 = json::member(compiled, "qasm3"); is_string(qasm3)) {
    std::vector<std::string> referenced;
    if (!referenced_qubits(qasm3->get_ref<const std::string&>(), referenced)) return false;
    for (const std::string& name : referenced) {
      if (!names->contains(name)) return false;
    }
  }
  for (const auto& [name, value] : names->items()) {
    if (!qubit_name(name, value)) return false;
  }
  for (std::string_view layout : {"layout", "final_layout"}) {
    const Json* list = json::member(compiled, layout);
    if (list == nullptr || !list->is_array()) continue;
    for (const Json& element : *list) {
      if (!element.is_number() || !names->contains(text::display(element.get<double>()))) return false;
    }
  }
  return true;
}

Json kind_record(const std::vector<std::string_view>& fields, Json settings, bool verbatim, const StepWords& words) {
  Json names = Json::array();
  for (std::string_view field : fields) names.push_back(std::string(field));
  Json record = Json::object();
  record["stated_by"] = "client";
  record["sent"] = Json{{"fields", std::move(names)}, {"settings", std::move(settings)}};
  record["verbatim"] = verbatim;
  const std::array<std::string_view, 5> steps = {"mitigation", "twirling", "decoupling", "remapping", "optimisation"};
  for (std::size_t i = 0; i < steps.size(); ++i) record[std::string(steps[i])] = std::string(words[i]);
  return record;
}

Checked check(const Json& request, const Json& result) {
  const auto cls = text_found_at(result, {"accuracy", "class"});
  Checked checked;
  if (!result.is_object() || text_found_at(result, {"method"}) != "provider") {
    if (cls == "measured" || cls == "simulated") checked.problems.emplace_back("provider_class");
    return checked;
  }
  const bool stated = result.contains("counts_source") || result.contains("execution");
  const auto provenance = text_found_at(result, {"provider", "provenance"});
  const auto kind = text_found_at(result, {"provider", "kind"});
  const auto read_as = provenance ? class_of_provenance(*provenance) : std::nullopt;

  Problems problems;
  problems.add_unless(class_sound(result, stated, cls, provenance), "provider_class");
  problems.add_unless(provider_sound(request, result), "request_provider");
  problems.add_unless(shots_sound(request, result), "request_shots");
  problems.add_unless(counts_sound(result), "counts");

  Json reading = Json::object();
  reading["form"] = stated ? "stated" : "earlier";
  reading["class"] = text_or_null(cls);
  reading["read_as"] = text_or_null(read_as);
  reading["provenance"] = text_or_null(provenance);
  reading["kind"] = text_or_null(kind);
  if (!stated) {
    if (cls == "measured" && read_as == "simulated") {
      reading["note"] =
          "of the earlier form, whose class is measured whatever ran: its provenance is a simulator's or an "
          "emulator's, so read it as simulated";
    }
    reading["note_unstated"] =
        "of the earlier form: it states neither where its counts come from nor what was set at the provider";
    checked.problems = problems.take();
    checked.record = std::move(reading);
    return checked;
  }

  problems.add_unless(members_sound(result, read_as, kind), "provider_members");
  const KindExpectation expected = expectation_of(result, kind, provenance);
  problems.add_unless(source_sound(result, expected), "counts_source");
  problems.add_unless(execution_sound(result, expected, kind), "execution");
  problems.add_unless(!program_differs(result), "compiled_program");
  problems.add_unless(confirmation_sound(result), "cost_confirmation");

  reading["counts_source"] = json::member_or_null(result, "counts_source");
  reading["execution"] = json::member_or_null(result, "execution");
  reading["approximate"] = found_at(result, {"accuracy", "approximate"}) != nullptr && *found_at(result, {"accuracy", "approximate"}) == true;
  checked.problems = problems.take();
  checked.record = std::move(reading);
  return checked;
}

}  // namespace kiv_zuverur::engine::provider
