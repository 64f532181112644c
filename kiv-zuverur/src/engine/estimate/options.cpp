#include "engine/estimate/options.hpp"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/members.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::estimate {

namespace {

using json::Json;
using zuverur_resource::InstructionSet;
using zuverur_resource::QubitParams;

constexpr double kDefaultBudget = 0.001;
constexpr std::uint64_t kDefaultSlowdown = 256;
constexpr std::uint64_t kMostSlowdown = 4096;
constexpr double kMostDurationNs = 1e12;
constexpr double kMostReactionUs = 1e9;

struct ReferenceQubit {
  std::string_view name;
  QubitParams params;
};

const std::array<ReferenceQubit, 6>& reference_qubits() {
  static const std::array<ReferenceQubit, 6> qubits{{
      {"us-e3", {"(us, 1e-3)", 100000.0, 100000.0, 0.001, 0.000001, InstructionSet::gate}},
      {"us-e4", {"(us, 1e-4)", 100000.0, 100000.0, 0.0001, 0.000001, InstructionSet::gate}},
      {"ns-e3", {"(ns, 1e-3)", 50.0, 100.0, 0.001, 0.001, InstructionSet::gate}},
      {"ns-e4", {"(ns, 1e-4)", 50.0, 100.0, 0.0001, 0.0001, InstructionSet::gate}},
      {"meas-e4", {"(ns, 1e-4)*", 100.0, 100.0, 0.0001, 0.05, InstructionSet::measurement}},
      {"meas-e6", {"(ns, 1e-6)*", 100.0, 100.0, 0.000001, 0.01, InstructionSet::measurement}},
  }};
  return qubits;
}

Error refused(std::string message) { return Error::coded(message, "QE08"); }

// A member that is absent or null reads as not given.
const Json* given(const Json& request, std::string_view key) {
  const Json* value = json::member(request, key);
  return value == nullptr || value->is_null() ? nullptr : value;
}

Result<double> budget_of(const Json& request) {
  const Json* value = given(request, "budget");
  if (value == nullptr) return kDefaultBudget;
  if (value->is_number()) {
    const double budget = value->get<double>();
    if (budget > 0.0 && budget < 1.0) return budget;
  }
  return refused("\"budget\" is the probability the run may fail, between 0 and 1 (exclusive)");
}

// A qubit number strictly between 0 and `most`.
Result<double> qubit_number(const Json& qubit, std::string_view key, double most) {
  const Json* value = json::member(qubit, key);
  if (value != nullptr && value->is_number()) {
    const double number = value->get<double>();
    if (number > 0.0 && number < most) return number;
  }
  return refused("the qubit's \"" + std::string(key) + "\" is a number between 0 and " + text::display(most) +
                 " (exclusive)");
}

struct NamedQubit {
  std::string name;
  QubitParams params;
};

// A text member of a qubit's description that holds no text runs as its
// default: said, since the answer's options would otherwise contradict it.
void note_not_text(const Json& qubit, std::string_view key, std::string_view instead, std::vector<std::string>& notes) {
  const Json* value = given(qubit, key);
  if (value != nullptr && !value->is_string()) {
    notes.push_back(members::passed_over_note("qubit." + std::string(key), *value, "is not a string", instead));
  }
}

Result<NamedQubit> described_qubit(const Json& qubit, std::vector<std::string>& notes) {
  InstructionSet instruction_set = InstructionSet::gate;
  if (const auto set = json::string_member(qubit, "instruction_set")) {
    if (*set == "measurement") {
      instruction_set = InstructionSet::measurement;
    } else if (*set != "gate") {
      return refused("\"instruction_set\" is gate or measurement, not " + text::excerpt(*set));
    }
  }
  note_not_text(qubit, "instruction_set", "gate used", notes);
  note_not_text(qubit, "name", "custom used", notes);
  const std::string name(json::string_member(qubit, "name").value_or("custom"));
  QubitParams params{name, 0.0, 0.0, 0.0, 0.0, instruction_set};
  const struct {
    std::string_view key;
    double most;
    double QubitParams::*field;
  } numbers[] = {
      {"gate_ns", kMostDurationNs, &QubitParams::gate_ns},
      {"meas_ns", kMostDurationNs, &QubitParams::meas_ns},
      {"clifford_error", 1.0, &QubitParams::clifford_error},
      {"t_error", 1.0, &QubitParams::t_error},
  };
  for (const auto& number : numbers) {
    Result<double> read = qubit_number(qubit, number.key, number.most);
    if (!read) return std::move(read).error();
    params.*number.field = *read;
  }
  return NamedQubit{name, std::move(params)};
}

Result<NamedQubit> qubit_of(const Json& request, std::vector<std::string>& notes) {
  const Json* value = given(request, "qubit");
  if (value == nullptr || value->is_string()) {
    const std::string_view name = value == nullptr ? std::string_view("ns-e4") : value->get_ref<const std::string&>();
    std::string names;
    for (const ReferenceQubit& reference : reference_qubits()) {
      if (reference.name == name) return NamedQubit{std::string(name), reference.params};
      if (!names.empty()) names += ", ";
      names += reference.name;
    }
    return refused("\"qubit\": no reference qubit " + text::excerpt(name) + "; they are " + names +
                   " (or give one as an object)");
  }
  if (value->is_object()) return described_qubit(*value, notes);
  return refused("\"qubit\" is a reference qubit's name or an object");
}

Result<calibration::Calibration> calibration_of(const Json& request) {
  const Json* value = given(request, "calibration");
  if (value == nullptr) return calibration::Calibration(calibration::Calibration::Choice::exact_matching);
  if (value->is_string()) {
    if (auto named = calibration::Calibration::named(value->get_ref<const std::string&>())) return *named;
  }
  return refused("\"calibration\" is exact_matching (the default), union_find or assumed");
}

Result<std::uint64_t> max_slowdown_of(const Json& request) {
  const Json* value = given(request, "max_slowdown");
  if (value == nullptr) return kDefaultSlowdown;
  if (value->is_number_unsigned()) {
    const auto slowdown = value->get<std::uint64_t>();
    if (slowdown >= 1 && slowdown <= kMostSlowdown) return slowdown;
  } else if (value->is_number_integer()) {
    const auto slowdown = value->get<std::int64_t>();
    if (slowdown >= 1 && slowdown <= static_cast<std::int64_t>(kMostSlowdown)) {
      return static_cast<std::uint64_t>(slowdown);
    }
  }
  return refused("\"max_slowdown\" is a whole number from 1 to 4096");
}

Result<Export> export_of(const Json& request) {
  const Json* value = given(request, "export");
  if (value == nullptr) return Export::none;
  if (value->is_string()) {
    const std::string& name = value->get_ref<const std::string&>();
    if (name == "counts") return Export::counts;
    if (name == "routine") return Export::routine;
  }
  return refused("\"export\" is counts (the logical-counts document) or routine (the routine document)");
}

}  // namespace

Result<Clock> clock_of(const Json& request) {
  const Json* value = request.is_object() ? given(request, "clock") : nullptr;
  if (value == nullptr) return Clock{};
  if (value->is_string() && value->get_ref<const std::string&>() == "steps") return Clock{};
  if (value->is_object() && value->size() == 1) {
    const Json* reaction = json::member(*value, "reaction_us");
    if (reaction != nullptr && reaction->is_number()) {
      const double us = reaction->get<double>();
      if (us > 0.0 && us < kMostReactionUs) return Clock{us * 1000.0};
    }
  }
  return refused(
      "\"clock\" is \"steps\" (the default: three logical steps a Toffoli) or {\"reaction_us\": t}: a Toffoli a "
      "tick of the reaction time, t µs, above 0 and below 1e9");
}

namespace {

// Every member an estimate's request holds, at every depth; the documents
// under "counts" and "routine" and the "clock" are checked by their own
// readers.
constexpr members::Member kQubitMembers[] = {{"name"},    {"instruction_set"}, {"gate_ns"},
                                             {"meas_ns"}, {"clifford_error"},  {"t_error"}};
constexpr members::Table kQubitDescription{"a qubit's description", kQubitMembers};
constexpr members::Member kEstimateMembers[] = {
    {"qasm"},        {"counts"},       {"routine"}, {"budget"}, {"qubit", {&kQubitDescription}},
    {"calibration"}, {"max_slowdown"}, {"clock"},   {"export"}, {"name"}};
constexpr members::Table kEstimateRequest{"an estimate's request", kEstimateMembers};

}  // namespace

Result<Settings> read_settings(const Json& request) {
  if (!request.is_object()) {
    return refused(
        "an estimate's request is an object: {\"qasm\" | \"counts\" | \"routine\", \"budget\", \"qubit\", "
        "\"calibration\", \"max_slowdown\", \"clock\", \"export\"}");
  }
  // A misspelt member ("max_slowdwn") would estimate with its default.
  KIV_CHECK(members::check(request, {&kEstimateRequest}, "QE08"));
  Settings settings;
  Options& options = settings.options;

  Result<double> budget = budget_of(request);
  if (!budget) return std::move(budget).error();
  options.budget = *budget;

  Result<NamedQubit> qubit = qubit_of(request, settings.passed_over);
  if (!qubit) return std::move(qubit).error();
  options.qubit_name = std::move(qubit->name);
  options.qubit = std::move(qubit->params);

  Result<calibration::Calibration> calibration = calibration_of(request);
  if (!calibration) return std::move(calibration).error();
  options.calibration = *calibration;

  Result<std::uint64_t> slowdown = max_slowdown_of(request);
  if (!slowdown) return std::move(slowdown).error();
  options.max_slowdown = *slowdown;

  Result<Export> exported = export_of(request);
  if (!exported) return std::move(exported).error();
  options.exported = *exported;

  Result<Clock> clock = clock_of(request);
  if (!clock) return std::move(clock).error();
  settings.clock = *clock;

  if (settings.clock.reaction_ns && *settings.clock.reaction_ns < options.qubit.meas_ns) {
    return refused("a reaction time of " + text::display(*settings.clock.reaction_ns / 1000.0) +
                   " µs is shorter than a measurement on this qubit, " + text::display(options.qubit.meas_ns / 1000.0) +
                   " µs, and a reaction includes the measurement it reacts to");
  }
  return settings;
}

}  // namespace kiv_zuverur::engine::estimate
