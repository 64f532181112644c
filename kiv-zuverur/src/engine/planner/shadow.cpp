#include "engine/planner/shadow.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"
#include "engine/planner/planner.hpp"
#include "engine/planner/gate.hpp"
#include "engine/planner/distance.hpp"
#include "engine/planner/local.hpp"
#include "engine/provider/provider.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"
#include "text.hpp"
#include "engine/request/form.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

constexpr std::uint64_t kSeedOffset = std::uint64_t{1} << 32;
constexpr std::uint64_t kSeedModulus = std::uint64_t{1} << 53;
constexpr double kBudgetWithoutDeadline = 300.0;

Json unplanned(std::string why) {
  Json plan = Json::object();
  plan["route"] = nullptr;
  plan["code"] = "none";
  plan["why"] = std::move(why);
  return plan;
}

Json tried(std::string_view method, std::string_view code, std::string why) {
  Json entry = Json::object();
  entry["route"] = "method:" + std::string(method);
  entry["code"] = code;
  entry["why"] = std::move(why);
  return entry;
}

// The strength of a quote's class, a class that is no text the weakest.
std::uint32_t class_strength(const Json& quote) {
  const auto cls = json::string_member(quote, "class");
  return cls ? strength(*cls) : std::numeric_limits<std::uint32_t>::max();
}

// A JSON integer not below 0.
std::optional<std::uint64_t> whole(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return std::nullopt;
}

bool none_omitted(const Json& result) {
  const Json& omitted = json::member_or_null(result, "omitted_shots");
  return omitted.is_number() && omitted.get<double>() == 0.0;
}

Json not_computed(std::string why) {
  Json distance = Json::object();
  distance["computed"] = false;
  distance["why"] = std::move(why);
  return distance;
}

Json not_run(const Json& code, const Json& why) {
  Json block = Json::object();
  block["ran"] = false;
  block["code"] = code;
  block["why"] = why;
  return block;
}

bool any_tried(const Json& entries, std::string_view code) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const Json& entry) { return json::string_member(entry, "code") == code; });
}

}  // namespace

std::uint64_t shadow_seed(const Json& request) { return shadow_seed(catalog::JobRequest(request)); }

std::uint64_t shadow_seed(const catalog::JobRequest& request) {
  const std::optional<std::uint64_t> s = request.seed();
  if (!s) return kSeedOffset + 1;
  // Reduced first, so the sum cannot wrap past 2^64.
  return (*s % kSeedModulus + kSeedOffset) % kSeedModulus;
}

std::optional<Json> shadow_request(const Json& request) { return shadow_request(catalog::JobRequest(request)); }

std::optional<Json> shadow_request(const catalog::JobRequest& request) {
  const auto read = provider::read_named(request.as_sent(), "shadow");
  if (!read.ok()) return std::nullopt;
  Json shadow = Json::object();
  // The provider's reading takes "qasm" as a text only.
  shadow["qasm"] = request.qasm() ? Json(std::string(*request.qasm())) : Json(nullptr);
  shadow["shots"] = read->shots;
  shadow["seed"] = shadow_seed(request);
  return shadow;
}

double shadow_budget(std::optional<double> deadline_seconds, std::optional<double> provider_seconds) {
  if (!deadline_seconds) return kBudgetWithoutDeadline;
  if (!provider_seconds) return *deadline_seconds;
  const double left = *deadline_seconds - *provider_seconds;
  return left < 0.0 ? 0.0 : left;
}

Json shadow_plan(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                 const EnergyMeter* meter, std::optional<double> deadline_seconds,
                 std::optional<double> provider_seconds) {
  return shadow_plan(registry, catalog::JobRequest(request), job_bytes, meter, deadline_seconds, provider_seconds);
}

Json shadow_plan(const registry::Registry& registry, const catalog::JobRequest& request, std::uint64_t job_bytes,
                 const EnergyMeter* meter, std::optional<double> deadline_seconds,
                 std::optional<double> provider_seconds) {
  const double budget = shadow_budget(deadline_seconds, provider_seconds);
  std::optional<Json> shadow = shadow_request(request);
  if (!shadow) return unplanned("the job does not read as a provider job");
  // Read as every route the planner weighs: controlled gates written out.
  auto read = catalog::read_form(registry, *shadow, false);
  if (!read.ok()) return unplanned(read.error().message);
  const catalog::Request& form = read->first;
  registry::Job job = registry::Job::create(registry, *shadow, job_bytes, form, read->second);
  if (std::any_of(form.program.ops.begin(), form.program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); })) {
    job.lowered = registry::Job::lowering_cell();
  }

  Json entries = Json::array();
  std::vector<Json> candidates;
  for (const registry::Entry& entry : registry.methods) {
    const registry::Method* method = entry.method();
    // A method that reads a program of its own never reruns another's.
    if (method == nullptr || method->reads_program()) continue;
    const std::string name = method->name();
    auto plan = catalog::plan_one(*method, job);
    if (!plan.ok()) {
      entries.push_back(tried(name, "none", plan.error().message));
      continue;
    }
    if (plan->memory_bytes > job_bytes) {
      entries.push_back(tried(name, "memory",
                              "it takes " + std::to_string(plan->memory_bytes) + " bytes, and a job here takes at most " +
                                  std::to_string(job_bytes)));
      continue;
    }
    Json quote = local_route(*method, &entry.identity, &form, &*plan, meter, false, std::nullopt);
    const auto seconds = json::number_member(quote["price"]["time"], "seconds");
    if (!seconds) {
      entries.push_back(tried(name, "budget", "its time is not known"));
    } else if (*seconds > budget) {
      entries.push_back(tried(name, "budget",
                              "about " + text::display(*seconds) + " s, and the contract leaves a shadow " +
                                  text::display(budget) + " s"));
    } else {
      candidates.push_back(std::move(quote));
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Json& a, const Json& b) {
    const std::uint32_t strength_a = class_strength(a);
    const std::uint32_t strength_b = class_strength(b);
    if (strength_a != strength_b) return strength_a < strength_b;
    return cheaper(a, b) < 0;
  });

  Json plan = Json::object();
  if (!candidates.empty()) {
    Json& chosen = candidates.front();
    (*shadow)["method"] = chosen["method"];
    plan["route"] = chosen["route"];
    plan["class"] = chosen["class"];
    plan["request"] = std::move(*shadow);
    plan["budget_seconds"] = std::isfinite(budget) ? Json(budget) : Json(nullptr);
    plan["price"] = chosen["price"];
    return plan;
  }
  plan["route"] = nullptr;
  if (any_tried(entries, "budget")) {
    plan["code"] = "budget";
    plan["why"] = "a classical method could reach these counts, but not in the " + text::display(budget) +
                  " s the contract leaves a shadow";
  } else if (any_tried(entries, "memory")) {
    plan["code"] = "memory";
    plan["why"] = "a classical method could reach these counts, but not in a job's memory here";
  } else {
    plan["code"] = "none";
    plan["why"] = "no classical method here takes this program";
  }
  plan["tried"] = std::move(entries);
  return plan;
}

Json shadow(const Json& statement, const Json& provider_result) {
  const Json& plan = json::member_or_null(statement, "shadow");
  const Json& route = json::member_or_null(plan, "route");
  if (route.is_null()) return not_run(json::member_or_null(plan, "code"), json::member_or_null(plan, "why"));
  const Json& request = json::member_or_null(plan, "request");
  // The run takes no more memory than a job of the planning host could.
  const std::uint64_t bound = whole(json::member_or_null(json::member_or_null(statement, "host"), "job_bytes"))
                                  .value_or(std::numeric_limits<std::uint64_t>::max());
  auto planned = catalog::plan_plain_bounded(registry::builtins(), request, bound);
  if (!planned.ok()) return not_run("failed", planned.error().message);
  auto classical = registry::builtins().run(request, planned->plan);
  if (!classical.ok()) return not_run("failed", classical.error().message);

  const std::uint64_t shots = whole(json::member_or_null(provider_result, "shots")).value_or(0);
  Json distance_object;
  if (none_omitted(provider_result) && none_omitted(*classical)) {
    std::optional<Json> measured = distance(json::member_or_null(provider_result, "counts"),
                                            json::member_or_null(*classical, "counts"), shots);
    distance_object = measured ? std::move(*measured)
                               : not_computed("the counts give no distance: no shots, or a list that is not of its "
                                              "form");
  } else {
    distance_object = not_computed("a list of counts leaves out shots, so the distance is not known from them");
  }
  Json block = Json::object();
  block["ran"] = true;
  block["route"] = route;
  block["accuracy"] = json::member_or_null(*classical, "accuracy");
  block["request"] = request;
  block["shots"] = shots;
  block["counts"] = json::member_or_null(*classical, "counts");
  block["distinct_outcomes"] = json::member_or_null(*classical, "distinct_outcomes");
  block["omitted_shots"] = json::member_or_null(*classical, "omitted_shots");
  block["distance"] = std::move(distance_object);
  if (const Json* elapsed = json::member(*classical, "elapsed_ms")) block["elapsed_ms"] = *elapsed;
  return block;
}

}  // namespace kiv_zuverur::engine::planner
