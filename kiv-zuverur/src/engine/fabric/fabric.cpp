#include "engine/fabric/fabric.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/fabric/members.hpp"
#include "engine/fabric/pauli.hpp"
#include "engine/fabric/resolve.hpp"
#include "engine/fabric/run.hpp"
#include "engine/refusal.hpp"
#include "hash.hpp"

namespace kiv_zuverur::engine::fabric {

namespace {

constexpr std::size_t kMostPartitions = 64;

Error unreadable() {
  return Error{
      refusal::tag("\"fabric\" is auto, cpu, accelerator, a member's id or key (a run's \"fabric\" record "
                   "names the member it ran on), or a list of members, one for each partition of the state",
                   "J003")};
}

}  // namespace

Result<Ask> asked(const nlohmann::ordered_json& request) {
  if (!request.is_object()) return Ask{};
  const auto it = request.find("fabric");
  if (it == request.end() || it->is_null()) return Ask{};
  const auto& fabric = *it;
  if (fabric.is_string()) {
    const auto& name = fabric.get_ref<const std::string&>();
    if (name.empty()) return unreadable();
    if (name == "auto") return Ask{};
    if (name == "cpu") return Ask{Ask::Form::Cpu, {}};
    if (name == "accelerator") return Ask{Ask::Form::Accelerator, {}};
    return Ask{Ask::Form::Member, {name}};
  }
  if (fabric.is_array()) {
    // Every element is read before the count is looked at.
    Ask ask{Ask::Form::List, {}};
    for (const auto& element : fabric) {
      const std::string* name = element.is_string() ? &element.get_ref<const std::string&>() : nullptr;
      if (name == nullptr || name->empty() || *name == "auto" || *name == "accelerator") {
        return Error{refusal::tag(
            "\"fabric\" as a list names the member each partition runs on: cpu, or a member's id or key", "J003")};
      }
      ask.names.push_back(*name);
    }
    const std::size_t n = ask.names.size();
    const bool power = n >= 2 && n <= kMostPartitions && (n & (n - 1)) == 0;
    if (!power) {
      return Error{refusal::tag("fabric: " + std::to_string(n) + " partitions; a state splits into a power of two of "
                                "them, 2 to " + std::to_string(kMostPartitions),
                                "J013")};
    }
    return ask;
  }
  return unreadable();
}

nlohmann::ordered_json Ask::json() const {
  switch (form) {
    case Form::Auto: return "auto";
    case Form::Cpu: return "cpu";
    case Form::Accelerator: return "accelerator";
    case Form::Member: return names.empty() ? std::string() : names.front();
    case Form::List: return names;
  }
  return "auto";
}

nlohmann::ordered_json unmetered() {
  nlohmann::ordered_json note = nlohmann::ordered_json::object();
  note["unmetered"] = "no meter brackets a member's run in the engine: the job's own energy is its host process's, not "
                      "the device's";
  return note;
}

std::uint64_t fusion(const catalog::Options& options) { return options.statevector.fusion; }

std::uint64_t widest_of(const catalog::Request& form) {
  std::uint64_t widest = 1;
  for (const qasm::Op& op : form.program.ops) widest = std::max<std::uint64_t>(widest, op.qubits.size());
  return std::max(widest, fusion(form.options));
}

namespace {

Error fabric_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J013")}; }

bool plain(const qasm::Program& program) {
  if (program.steps) return false;
  return std::none_of(program.ops.begin(), program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); });
}

}  // namespace

namespace imp {

nlohmann::ordered_json tier(const zuverur_fabric::Parity& parity) {
  const auto number = [](double value) -> nlohmann::ordered_json {
    if (!std::isfinite(value)) return nullptr;
    return value;
  };
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  if (std::holds_alternative<zuverur_fabric::BitExact>(parity)) {
    record["tier"] = "bit-exact";
  } else if (const auto* within = std::get_if<zuverur_fabric::Within>(&parity)) {
    record["tier"] = "within";
    record["max_ulp"] = within->max_ulp;
    record["max_abs"] = number(within->max_abs);
  } else if (const auto* statistical = std::get_if<zuverur_fabric::Statistical>(&parity)) {
    record["tier"] = "statistical";
    record["fidelity"] = number(statistical->fidelity);
    record["shots"] = statistical->shots;
  } else {
    record["tier"] = "uncertified";
  }
  return record;
}

Result<zuverur_sv::StateVector> cpu_run(std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                                        std::uint64_t fusion) {
  if (qubits > 32) return zuverur_sv::SvError::too_large().to_error();
  auto state = zuverur_sv::StateVector::zero(qubits);
  if (!state) return state.error().to_error();
  auto ran = state->run_scheduled(gates, fusion);
  if (!ran) return ran.error().to_error();
  return std::move(state).value();
}

nlohmann::ordered_json cpu_json(std::string_view kernel) {
  const std::string id = zuverur_fabric::detect_local().id;
  const auto certificate = zuverur_fabric::Certificate::reference(std::string(kernel), id);
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["member"] = id;
  record["key"] = "cpu";
  record["class"] = "cpu";
  record["implementation"] = "reference";
  record["parity"] = tier(certificate.parity);
  record["certificate"] = hash::hex(certificate.hash());
  record["generator"] = certificate.generator;
  record["cases"] = certificate.cases;
  return record;
}

void complete(nlohmann::ordered_json& report, std::string_view kernel, const Ask& ask,
              const std::optional<std::string>& why) {
  report["kernel"] = kernel;
  report["asked"] = ask.json();
  report["energy"] = unmetered();
  if (why) report["why"] = *why;
}

}  // namespace imp

Result<Run> statevector(const nlohmann::ordered_json& request, std::uint32_t qubits,
                        const std::vector<gates::Gate>& gates, std::uint64_t fusion, std::uint64_t widest) {
  KIV_TRY(const Ask ask, asked(request));
  return statevector(ask, qubits, gates, fusion, widest);
}

Result<Run> statevector(const Ask& ask, std::uint32_t qubits, const std::vector<gates::Gate>& gates,
                        std::uint64_t fusion, std::uint64_t widest) {
  const imp::GatesOnDemand copied = [&gates]() -> Result<std::vector<gates::Gate>> { return gates; };
  KIV_TRY(const imp::Placed placed, imp::resolve(imp::site(), ask, qubits, widest, fusion, copied));
  return imp::run(ask, placed, qubits, gates, fusion);
}

Status admit(const nlohmann::ordered_json& request, const catalog::Request& form, catalog::Plan& plan) {
  return imp::admit(imp::site(), request, form, plan);
}

Status admit(const Ask& ask, const catalog::Request& form, catalog::Plan& plan) {
  return imp::admit(imp::site(), ask, form, plan);
}

Status imp::admit(const Site& site, const nlohmann::ordered_json& request, const catalog::Request& form,
                  catalog::Plan& plan) {
  KIV_TRY(const Ask ask, asked(request));
  return admit(site, ask, form, plan);
}

Status imp::admit(const Site& site, const Ask& ask, const catalog::Request& form, catalog::Plan& plan) {
  const bool asked_for = ask.form != Ask::Form::Auto;
  if (plan.method == "statevector" && plain(form.program)) {
    const imp::GatesOnDemand built = [&form] { return form.program.matrices(); };
    KIV_TRY(const imp::Placed placed,
            imp::resolve(site, ask, form.program.qubit_count, widest_of(form), fusion(form.options), built));
    if (const auto sentence = imp::said(placed, asked_for)) plan.why += "; " + *sentence;
    return success();
  }
  if (plan.method == "pauli") {
    switch (ask.form) {
      case Ask::Form::Auto:
      case Ask::Form::Cpu: return success();
      case Ask::Form::List:
        return fabric_refusal("fabric: a list of members splits the statevector method's state; the pauli method's sum "
                              "of terms runs on one member: give accelerator, or a member's id or key");
      case Ask::Form::Member:
        if (ask.names.front() == zuverur_fabric::detect_local().id) {
          plan.why += "; its sum of terms on the CPU, as the job asked";
          return success();
        }
        [[fallthrough]];
      case Ask::Form::Accelerator: {
        KIV_TRY(const std::vector<const imp::SpdMember*> members, imp::spd_members(site, ask));
        const imp::SpdMember& first = *members.front();
        plan.why += "; its sum of terms on " + first.key + " (" + first.id + "), certified bit-exact against the CPU";
        return success();
      }
    }
  }
  switch (ask.form) {
    case Ask::Form::Auto: return success();
    case Ask::Form::Cpu:
      if (plan.method == "statevector_single" || plan.method == "cutrank_single") {
        return fabric_refusal("fabric cpu: " + plan.method +
                              " runs on the GPU in single precision; give another method, or leave fabric out");
      }
      return success();
    default:
      if (plan.method == "statevector") {
        return fabric_refusal("fabric: a program that measures in the middle, resets or acts on measured bits runs on "
                              "the CPU; give fabric cpu, or leave it out");
      }
      return fabric_refusal("fabric: only the statevector and pauli methods are placed on the fabric's members; this "
                            "job runs " + plan.method + ". Give method statevector or pauli, or leave fabric out");
  }
}

}  // namespace kiv_zuverur::engine::fabric
