#include "engine/pulse/device.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/refusal.hpp"
#include "engine/targets/job.hpp"
#include "engine/targets/mod.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::pulse {

namespace {

constexpr std::string_view kModel =
    "each qubit a ladder of its levels in the frame rotating at its frequency, under the rotating-wave "
    "approximation, the envelope held for each sample; relaxation and pure dephasing from T1 and T2; static ZZ "
    "couplings";
constexpr double kDefaultRabiMhz = 50.0;
constexpr double kDefaultAnharmonicityMhz = -300.0;

Error device_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J040")}; }
Error device_refusal(Error inner) { return refusal::tag(std::move(inner), "J040"); }

Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(); }

// One parameter with the word for where it came from.
struct Sourced {
  std::optional<double> value;
  std::string_view from = "none";
};

std::optional<double> given(const Json* parameters, std::string_view name) {
  if (parameters == nullptr) return std::nullopt;
  const Json* value = json::member(*parameters, name);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

Sourced first_of(std::optional<double> pulse, std::optional<double> target) {
  if (pulse) return {pulse, "pulse"};
  if (target) return {target, "target"};
  return {};
}

}  // namespace

std::string list(std::span<const std::uint32_t> qubits) {
  if (qubits.empty()) return "no qubit";
  std::string out;
  for (std::uint32_t q : qubits) {
    if (!out.empty()) out += ", ";
    out += "$" + std::to_string(q);
  }
  return out;
}

Result<Gathered> device(const qasm::pulse::Schedule& schedule, const Opts& options, const catalog::JobRequest& request) {
  const std::vector<std::uint32_t> qubits = schedule.qubits();
  const auto acts_on = [&](std::uint32_t q) { return std::binary_search(qubits.begin(), qubits.end(), q); };

  std::optional<targets::Target> target;
  if (const Json* named = request.given().target) {
    Result<targets::Target> read = targets::job::target_of(*named);
    if (!read.ok()) return device_refusal(read.error());
    target = std::move(read).value();
  }
  for (const auto& [q, ignored] : options.qubits) {
    if (!acts_on(q)) {
      const std::string index = std::to_string(q);
      return device_refusal("pulse.qubits." + index + ": the schedule does not act on qubit " + index + "; it acts on " +
                    list(qubits));
    }
  }
  for (const Coupling& c : options.couplings) {
    if (!acts_on(c.lower) || !acts_on(c.higher)) {
      return device_refusal("a coupling of " + std::to_string(c.lower) + " and " + std::to_string(c.higher) +
                    ": the schedule acts on " + list(qubits));
    }
  }

  Gathered out;
  out.device.levels = options.levels;
  out.description = Json::object();
  out.description["levels"] = options.levels;
  out.description["dt_ns"] = finite_or_null(options.dt_ns);
  Json described = Json::array();
  for (std::uint32_t q : qubits) {
    const targets::Qubit* on_target = nullptr;
    if (target) {
      if (q >= target->qubits.size()) {
        return device_refusal("qubit " + std::to_string(q) + " is not on the target " + target->name + ", which has " +
                      std::to_string(target->qubits.size()) + " qubits");
      }
      on_target = &target->qubits[q];
    }
    const auto found = options.qubits.find(q);
    const Json* parameters = found == options.qubits.end() ? nullptr : &found->second;
    const auto of_target = [&](std::optional<double> targets::Qubit::*field) {
      return on_target == nullptr ? std::nullopt : on_target->*field;
    };

    Sourced frequency = first_of(given(parameters, "frequency_ghz"), of_target(&targets::Qubit::frequency_ghz));
    if (!frequency.value) frequency = {static_cast<double>(q) * 0.1 + 5.0, "default"};
    Sourced rabi = first_of(given(parameters, "rabi_mhz"), std::nullopt);
    if (!rabi.value) rabi = {kDefaultRabiMhz, "default"};
    Sourced anharmonicity = first_of(given(parameters, "anharmonicity_mhz"), std::nullopt);
    if (!anharmonicity.value) anharmonicity = {kDefaultAnharmonicityMhz, "default"};
    const Sourced t1 = first_of(given(parameters, "t1_us"), of_target(&targets::Qubit::t1_us));
    const Sourced t2 = first_of(given(parameters, "t2_us"), of_target(&targets::Qubit::t2_us));

    zuverur_pulse::Qubit qubit;
    qubit.frequency_hz = *frequency.value * 1e9;
    qubit.rabi_hz = *rabi.value * 1e6;
    qubit.anharmonicity_hz = *anharmonicity.value * 1e6;
    if (t1.value) qubit.t1_ns = *t1.value * 1000.0;
    if (t2.value) qubit.t2_ns = *t2.value * 1000.0;

    Json entry = Json::object();
    entry["qubit"] = q;
    entry["frequency_hz"] = finite_or_null(qubit.frequency_hz);
    entry["rabi_hz"] = finite_or_null(qubit.rabi_hz);
    entry["anharmonicity_hz"] = finite_or_null(qubit.anharmonicity_hz);
    entry["t1_ns"] = qubit.t1_ns ? finite_or_null(*qubit.t1_ns) : Json();
    entry["t2_ns"] = qubit.t2_ns ? finite_or_null(*qubit.t2_ns) : Json();
    Json from = Json::object();
    from["frequency"] = frequency.from;
    from["rabi"] = rabi.from;
    from["anharmonicity"] = anharmonicity.from;
    from["t1"] = t1.from;
    from["t2"] = t2.from;
    entry["from"] = std::move(from);
    described.push_back(std::move(entry));
    out.device.qubits.emplace(q, qubit);
  }
  out.description["qubits"] = std::move(described);

  Json couplings = Json::array();
  for (const Coupling& c : options.couplings) {
    out.device.couplings.push_back(c);
    Json entry = Json::object();
    entry["qubits"] = Json::array({c.lower, c.higher});
    entry["zz_hz"] = finite_or_null(c.strength_hz);
    couplings.push_back(std::move(entry));
  }
  out.description["couplings"] = std::move(couplings);
  out.description["model"] = kModel;

  if (target) {
    Json record = Json::object();
    record["name"] = target->name;
    record["hash"] = target->hash();
    record["calibration"] = json::member_or_null(target->to_json(), "calibration");
    out.target = std::move(record);
  }
  return out;
}

}  // namespace kiv_zuverur::engine::pulse
