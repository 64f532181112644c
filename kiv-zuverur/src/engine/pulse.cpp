#include "engine/pulse.hpp"

#include "engine/refusal.hpp"

namespace kiv_zuverur::engine::pulse {

namespace {

constexpr std::string_view kNotBuilt = "pulse-level simulation is not built yet";

}  // namespace

Json describe() {
  Json d = Json::object();
  d["method"] = "pulse";
  d["accuracy"] = "bounded";
  d["circuits"] =
      "pulse programs: OpenPulse calibrations (cal, defcal) on physical qubits, every gate called with its "
      "calibration";
  d["max_qubits"] = 4;
  d["answers"] = Json::array({"counts", "populations", "captures"});
  Json options = Json::object();
  options["pulse"] = "dt_ns, levels, tolerance, substeps, qubits, couplings, ports (the request's \"pulse\")";
  d["options"] = std::move(options);
  return d;
}

// least form: the pulse simulator is not built yet; plans and runs are refused.
Result<catalog::Plan> plan(const Json&, std::uint64_t) { return Error{refusal::tag(std::string(kNotBuilt), "J040")}; }

// least form: as `plan`.
Result<BoundedPlan> plan_bound(const Json&, std::uint64_t) {
  return Error{refusal::tag(std::string(kNotBuilt), "J040")};
}

// least form: as `plan`.
Result<Json> run(const Json&, const catalog::Plan&) { return Error{refusal::tag(std::string(kNotBuilt), "J040")}; }

}  // namespace kiv_zuverur::engine::pulse
