/*
 * Builds the planner's quote for running a job with one registry method on this host, and works
 * out the accuracy class that quote claims. local_route is the entry point: it settles the class
 * through class_of, then prices the plan from the nominal rate table and an optional energy meter.
 * Where a figure cannot be given, the quote carries null with a reason in words, so an absent
 * estimate is not mistaken for zero. The functions keep no state between calls; the tables they
 * share are constant.
 */
#include "engine/planner/local.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "engine/request/job_request.hpp"
#include "engine/planner/planner.hpp"
#include "engine/planner/statement.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

// Each rate is the double nearest its stated value; every quotient below is
// of exact doubles, so the division rounds to that nearest double.
constexpr std::pair<std::string_view, double> kRates[] = {
    {"statevector", 1e9},
    {"trajectories", 1e9},
    {"pulse", 1e9},
    {"statevector_single", 1e10},
    {"exact", 2e8},
    {"mps", 2e9 / 3.0},
    {"cutrank", 2e10 / 3.0},
    {"cutrank_single", 2e10 / 3.0},
    {"density_matrix", 5e10 / 9.0},
    {"stabilizer", 2.5e10 / 3.0},
    {"stabilizer_rank", 1e11 / 3.0},
};

// The order decides the result: declared_class returns the first entry that fits, so moving a
// weaker class forward would weaken the claims of methods that declare several classes.
constexpr std::array<std::string_view, 6> kClassesStrongestFirst = {"bit-exact", "exact",    "single",
                                                                    "bounded",   "estimate", "heuristic"};

// Finds the strongest class that all the declared ones meet. For {"exact", "bounded"} the scan
// passes bit-exact, exact and single and stops at "bounded"; for {"exact", "measured"} no
// candidate fits and the answer is "unknown".
std::string declared_class(const std::vector<std::string>& classes) {
  if (classes.empty()) return "unknown";
  // A lone class is returned as declared, even one outside the ordered list, such as "measured".
  if (classes.size() == 1) return classes.front();
  for (std::string_view candidate : kClassesStrongestFirst) {
    bool met_by_all = true;
    for (const std::string& declared : classes) met_by_all = met_by_all && meets(candidate, declared);
    if (met_by_all) return std::string(candidate);
  }
  return "unknown";
}

// Divides the planned work by the method's nominal rate: 2500000000 units for statevector at 1e9 a
// second give 2.5 seconds.
Json time_of(const catalog::Plan& plan) {
  Json time = Json::object();
  if (const std::optional<double> rate = nominal_rate(plan.method)) {
    const double seconds = static_cast<double>(plan.work) / *rate;
    time["seconds"] = std::isfinite(seconds) ? Json(seconds) : Json(nullptr);
    time["basis"] = "nominal";
  } else {
    time["seconds"] = nullptr;
    time["why"] = "the work the planner counts for " + plan.method + " does not predict its time";
  }
  return time;
}

Json energy_of(const catalog::Plan& plan, const EnergyMeter* meter) {
  Json energy = Json::object();
  if (meter == nullptr) {
    energy["joules"] = nullptr;
    energy["why"] = "this host estimates no job's energy before it runs";
    energy["unwatched"] = "this host reads no run while it runs";
    return energy;
  }
  const EnergyMeter::Reading reading = meter->read(plan);
  if (reading.estimated) {
    // JSON has no number for infinity or NaN, so such an estimate becomes null while its basis is
    // still reported.
    energy["joules"] = std::isfinite(reading.joules) ? Json(reading.joules) : Json(nullptr);
    energy["basis"] = reading.basis;
  } else {
    energy["joules"] = nullptr;
    energy["why"] = reading.basis;
  }
  // The key itself says whether a reading watches the run; exactly one of the two keys is written.
  energy[reading.watched ? "watch" : "unwatched"] = reading.watch;
  return energy;
}

}  // namespace

std::optional<double> nominal_rate(std::string_view method) {
  for (const auto& [name, rate] : kRates) {
    if (name == method) return rate;
  }
  return std::nullopt;
}

std::optional<std::string> class_by_request(std::string_view method, const Json& request) {
  return class_by_request(method, catalog::JobRequest(request));
}

// Must agree with class_of on these two methods, which reaches the same answer from the parsed
// form instead of the request.
std::optional<std::string> class_by_request(std::string_view method, const catalog::JobRequest& request) {
  if (method == "stabilizer") {
    return request.has_noise() || request.has_target() ? "estimate" : "exact";
  }
  if (method == "stabilizer_rank") return request.options().stabilizer_rank.sampled_asked ? "estimate" : "exact";
  return std::nullopt;
}

std::string class_of(const registry::Method& method, const catalog::Request* form, const catalog::Plan* plan,
                     bool target) {
  const std::string name = method.name();
  // Without a form the job's noise is unknown, so the method falls through to its declared classes
  // below.
  if (name == "stabilizer" && form != nullptr) return target || form->noise ? "estimate" : "exact";
  if (name == "stabilizer_rank" && form != nullptr) {
    return form->options.stabilizer_rank.sampled_asked ? "estimate" : "exact";
  }
  if (name == "cutrank") {
    // The class hangs on this phrase in the plan's reason: rewording it where cutrank explains its
    // plan would turn "single" into "exact" here.
    return plan != nullptr && plan->why.find("single precision") != std::string::npos ? "single" : "exact";
  }
  return declared_class(method.classes());
}

Json local_route(const registry::Method& method, const registry::Identity* identity, const catalog::Request* form,
                 const catalog::Plan* plan, const EnergyMeter* meter, bool target,
                 std::optional<std::uint32_t> auto_rank) {
  const std::string name = method.name();
  Json quote = Json::object();
  quote["route"] = "method:" + name;
  quote["kind"] = "local";
  quote["method"] = name;
  quote["class"] = class_of(method, form, plan, target);
  // Single precision rounds as the processor's vector units do; a method
  // registered from outside is whatever that host brought.
  quote["host_dependent"] = name == "statevector_single" || name == "cutrank_single" ||
                            (identity != nullptr && identity->origin == registry::Origin::Registered);
  quote["auto_rank"] = auto_rank ? Json(*auto_rank) : Json(nullptr);
  if (plan == nullptr) {
    // Without a plan there is no work or memory to price.
    quote["price"] = nullptr;
    return quote;
  }
  Json price = Json::object();
  price["money"] = Json{{"free", true}};
  price["time"] = time_of(*plan);
  price["memory_bytes"] = count_json(plan->memory_bytes);
  price["work"] = count_json(plan->work);
  price["energy"] = energy_of(*plan, meter);
  price["leaves_out"] = Json::array();
  quote["price"] = std::move(price);
  return quote;
}

}  // namespace kiv_zuverur::engine::planner
