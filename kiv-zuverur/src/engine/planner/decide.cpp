#include "engine/planner/decide.hpp"

#include <algorithm>
#include <utility>

#include "engine/request/job_request.hpp"
#include "engine/fabric/fabric.hpp"
#include "engine/planner/gate.hpp"
#include "engine/planner/local.hpp"
#include "engine/planner/shadow.hpp"
#include "engine/planner/stable.hpp"
#include "engine/planner/statement.hpp"
#include "engine/provider/provider.hpp"
#include "engine/refusal.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"
#include "engine/request/form.hpp"
#include "engine/planner/plan.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

constexpr std::string_view kMethodRoute = "method:";
constexpr std::string_view kProviderRoute = "provider:";

registry::AutoCase auto_case_of(std::string_view question) {
  if (question == "noise") return registry::AutoCase::Noise;
  if (question == "counts") return registry::AutoCase::Counts;
  if (question == "expectations") return registry::AutoCase::Expectations;
  return registry::AutoCase::Amplitudes;
}

const Json* first_quote(const Json& quotes, std::string_view route) {
  if (!quotes.is_array()) return nullptr;
  for (const Json& quote : quotes) {
    if (json::string_member(quote, "route") == route) return &quote;
  }
  return nullptr;
}

// What the planner keeps while it lists the routes.
struct Listing {
  Json routes = Json::array();
  std::optional<std::string> named;
  std::vector<std::pair<std::string, Error>> reasons;
  std::vector<std::pair<std::string, catalog::Plan>> plans;
  std::optional<Local> local;

  const Error* reason_for(std::string_view route) const {
    for (const auto& [r, reason] : reasons) {
      if (r == route) return &reason;
    }
    return nullptr;
  }
  const catalog::Plan* plan_for(std::string_view route) const {
    for (const auto& [r, plan] : plans) {
      if (r == route) return &plan;
    }
    return nullptr;
  }
};

// A job on the form for every method planned; a program with a whole gate
// shares its lowered form among them.
registry::Job job_on(const registry::Registry& registry, const Json& request, std::uint64_t job_bytes,
                     const catalog::Request& form, const std::vector<catalog::Use>& uses) {
  registry::Job job = registry::Job::create(registry, request, job_bytes, form, uses);
  if (std::any_of(form.program.ops.begin(), form.program.ops.end(), [](const qasm::Op& op) { return op.is_whole(); })) {
    job.lowered = registry::Job::lowering_cell();
  }
  return job;
}

// The job names a provider the host brought: every method is weighed, none
// is priced, and a method that plans the shadow request lends it its class.
void list_for_provider(Listing& listing, const registry::Registry& registry, const catalog::JobRequest& request,
                       const PlanningHost& host, registry::AutoCase question) {
  // The job's own request does not read as a form (it names a provider):
  // its shadow request, the same program as a plain job, does.
  const std::optional<Json> shadow = shadow_request(request);
  std::optional<std::pair<catalog::Request, std::vector<catalog::Use>>> shadow_form;
  if (shadow) {
    // As every route the planner weighs, with controlled gates written out.
    auto read = catalog::read_form(registry, *shadow, false);
    if (read.ok()) shadow_form = std::move(read).value();
  }
  std::optional<registry::Job> job;
  if (shadow_form) job = job_on(registry, *shadow, host.job_bytes, shadow_form->first, shadow_form->second);
  for (const registry::Entry& entry : registry.methods) {
    const registry::Method* method = entry.method();
    if (method == nullptr) continue;
    const catalog::Request* form = shadow_form ? &shadow_form->first : nullptr;
    Json quote = local_route(*method, &entry.identity, form, nullptr, host.meter, false, method->auto_rank(question));
    if (job && !method->reads_program()) {
      auto plan = catalog::plan_one(*method, *job);
      if (plan.ok()) quote["class"] = class_of(*method, form, &*plan, false);
    }
    // Without a form to read, the class a method claims for this job is the
    // one its request decides, as the statement check reads it; the classes
    // it declares would claim "estimate" for an exact stabilizer run.
    if (form == nullptr) {
      if (auto cls = class_by_request(method->name(), request)) quote["class"] = *cls;
    }
    listing.routes.push_back(std::move(quote));
  }
}

// The job names a device target or a method that reads its own program: it
// has the one route the plain planning gives.
Status list_one(Listing& listing, const registry::Registry& registry, const catalog::JobRequest& request,
                const PlanningHost& host, registry::AutoCase question, bool target) {
  KIV_TRY(catalog::Planned planned, catalog::plan_plain_bounded(registry, request, host.job_bytes));
  const registry::Entry* entry = registry.identity(registry::ComponentKind::Method, planned.plan.method);
  if (entry == nullptr || entry->method() == nullptr) return Error::internal("no method " + planned.plan.method);
  const registry::Method& method = *entry->method();
  Json quote = local_route(method, &entry->identity, nullptr, &planned.plan, host.meter, target,
                           method.auto_rank(question));
  if (auto cls = class_by_request(method.name(), request)) quote["class"] = *cls;
  listing.named = json::string_member(quote, "route").value_or("");
  listing.plans.emplace_back(*listing.named, std::move(planned.plan));
  listing.routes.push_back(std::move(quote));
  return success();
}

// The form the routes are weighed on: read with controlled gates written
// out, so that every route is priced on the same program. A job whose
// method holds a gate whole ("auto", statevector, exact asked to) keeps that
// reading when the written-out one does not read (a gate under more controls
// than standard gates take), or when the method it names cannot plan it:
// the planner never refuses what that method runs.
Result<const catalog::FormRead*> form_for_routes(const registry::Registry& registry,
                                                const catalog::JobRequest& request, std::uint64_t job_bytes) {
  const catalog::FormRead& standard = request.form(registry, false);
  if (!request.reads_whole() || !request.may_run_whole()) {
    if (!standard.ok()) return standard.error();
    return &standard;
  }
  if (!standard.ok()) {
    const catalog::FormRead& whole = request.form(registry, true);
    if (!whole.ok()) return standard.error();
    return &whole;
  }
  const std::string_view named = request.method_or_auto();
  const registry::Entry* entry = named == "auto" ? nullptr : registry.identity(registry::ComponentKind::Method, named);
  const registry::Method* method = entry != nullptr ? entry->method() : nullptr;
  if (method == nullptr || method->reads_program()) return &standard;
  const auto plans = [&](const catalog::FormRead& read) {
    if (!read.ok()) return false;
    const registry::Job job = job_on(registry, request.as_sent(), job_bytes, read->first, read->second);
    return catalog::plan_one(*method, job).ok();
  };
  if (plans(standard)) return &standard;
  const catalog::FormRead& whole = request.form(registry, true);
  return plans(whole) ? &whole : &standard;
}

// Every registry method weighed on the request form.
Status list_from_form(Listing& listing, const registry::Registry& registry, const catalog::JobRequest& request,
                      const PlanningHost& host, registry::AutoCase question) {
  KIV_TRY(const catalog::FormRead* read, form_for_routes(registry, request, host.job_bytes));
  listing.local = Local{(*read)->first, (*read)->second};
  const catalog::Request& form = listing.local->form;
  std::optional<std::string> named_method;
  if (form.method != "auto") {
    if (registry.identity(registry::ComponentKind::Method, form.method) == nullptr) {
      return registry.unknown_method(form.method);
    }
    named_method = form.method;
    listing.named = std::string(kMethodRoute) + form.method;
  }
  KIV_TRY(const std::uint64_t need, catalog::intent_need(registry, request, form.noise.has_value(),
                                                         form.program.qubit_count, host.job_bytes));
  const registry::Job job = job_on(registry, request.as_sent(), host.job_bytes, form, listing.local->uses);
  for (const registry::Entry& entry : registry.methods) {
    const registry::Method* method = entry.method();
    if (method == nullptr) continue;
    const std::string name = method->name();
    const std::string route = std::string(kMethodRoute) + name;
    std::optional<catalog::Plan> plan;
    if (named_method && *named_method != name) {
      // Only the named method is planned; the others are weighed unpriced.
    } else if (method->reads_program()) {
      listing.reasons.emplace_back(route, Error{name + " reads its own program, and runs only when a job names it"});
    } else if (auto planned = catalog::plan_one(*method, job); !planned.ok()) {
      listing.reasons.emplace_back(route, planned.error());
    } else {
      plan = std::move(planned).value();
      plan->memory_bytes = std::max(plan->memory_bytes, need);
      listing.plans.emplace_back(route, *plan);
    }
    listing.routes.push_back(local_route(*method, &entry.identity, &form, plan ? &*plan : nullptr, host.meter, false,
                                         method->auto_rank(question)));
  }
  return success();
}

// The why of the choice, by where the wanted class came from.
std::string why_of(std::optional<std::string_view> wanted_from, bool chose_auto, std::size_t met, std::size_t total) {
  const std::string counts = std::to_string(met) + " of " + std::to_string(total);
  if (wanted_from == "named") return "the route the job names, which meets its contract (" + counts + " routes)";
  if (wanted_from == "auto" && chose_auto) {
    return "what auto picks, which meets the contract: the contract names no class, so it keeps auto's (" + counts +
           " routes meet it)";
  }
  if (wanted_from == "auto") {
    return "auto's pick does not meet the contract, so the cheapest route at least as exact (" + counts +
           " routes meet it)";
  }
  return "the cheapest of the " + counts + " routes that meet the contract";
}

std::string unmet(const Json& routes) {
  std::string listed;
  bool first = true;
  for (const Json& quote : routes) {
    const Json& rejected = json::member_or_null(quote, "rejected");
    if (json::string_member(rejected, "code") == code::kNotNamed) continue;
    if (!first) listed += "; ";
    first = false;
    listed += std::string(json::string_member(quote, "route").value_or("")) + ": " +
              std::string(json::string_member(rejected, "why").value_or(""));
  }
  return listed;
}

}  // namespace

std::string_view question_of(const Json& request) { return catalog::JobRequest(request).question(); }

std::optional<std::string> auto_of(const Json& quotes, const Json& request, std::optional<std::string_view> named) {
  return auto_of(quotes, catalog::JobRequest(request).fab(), named);
}

std::optional<std::string> auto_of(const Json& quotes, FabricKind fabric, std::optional<std::string_view> named) {
  if (named || !quotes.is_array()) return std::nullopt;
  const auto priced_local = [](const Json& quote) {
    return json::string_member(quote, "kind") == "local" && json::member_or_null(quote, "price").is_object();
  };
  if (fabric == FabricKind::Other) {
    for (const Json& quote : quotes) {
      if (json::string_member(quote, "route") == "method:statevector" && priced_local(quote)) {
        return "method:statevector";
      }
    }
    return std::nullopt;
  }
  const Json* best = nullptr;
  for (const Json& quote : quotes) {
    const Json& rank = json::member_or_null(quote, "auto_rank");
    if (!priced_local(quote) || !rank.is_number()) continue;
    if (best == nullptr || rank.get<double>() < best->at("auto_rank").get<double>()) best = &quote;
  }
  if (best == nullptr) return std::nullopt;
  const auto route = json::string_member(*best, "route");
  return route ? std::optional<std::string>(*route) : std::nullopt;
}

std::optional<std::string> named_class(const Json& quotes, std::string_view route) {
  const Json* quote = first_quote(quotes, route);
  if (quote == nullptr) return std::nullopt;
  const auto cls = json::string_member(*quote, "class");
  return cls ? std::optional<std::string>(*cls) : std::nullopt;
}

bool provider_seconds(const Json& quotes, std::string_view route) {
  const Json* quote = first_quote(quotes, route);
  if (quote == nullptr) return false;
  const Json& price = json::member_or_null(*quote, "price");
  return json::member_or_null(json::member_or_null(price, "time"), "seconds").is_number();
}

Result<Choice> decide(const registry::Registry& registry, const Json& request, const PlanningHost& host) {
  const catalog::JobRequest typed(request);
  return consider(registry, typed, host);
}

Result<Choice> decide(const registry::Registry& registry, const catalog::JobRequest& request,
                      const PlanningHost& host) {
  return consider(registry, request, host);
}

Result<Choice> consider(const registry::Registry& registry, const Json& request, const PlanningHost& host) {
  const catalog::JobRequest typed(request);
  return consider(registry, typed, host);
}

Result<Choice> consider(const registry::Registry& registry, const catalog::JobRequest& request,
                        const PlanningHost& host) {
  // 1-2. The contract, and whether a provider may be asked under it.
  if (!request.contract().ok()) return request.contract().error();
  const std::optional<Contract>& read = request.contract().value();
  if (!read) return Error::internal("a job with no contract was brought to the planner");
  const Contract& contract = *read;
  KIV_CHECK(provider_allowed(request));
  // 3. The provider the job names.
  const Quote* named_provider = nullptr;
  if (request.names_provider()) {
    // A "provider" that is no name is refused by the provider job's reader.
    if (!request.provider()) {
      if (auto read = provider::read_named(request.as_sent(), std::nullopt); !read.ok()) return read.error();
    }
    for (const Quote& quote : host.quotes) {
      if (request.provider() == quote.name) {
        named_provider = &quote;
        break;
      }
    }
    if (named_provider == nullptr) {
      // The request's own refusal comes first: it says what to mend. The form
      // reader refuses every named provider, as the methods here reach none,
      // so the form is read without it; what is left to say is that this
      // host brought no such provider.
      KIV_TRY(auto form, catalog::read_form(registry, request.without_provider(), false));
      return Error{refusal::tag("this job names a provider this host has not brought", "J002")};
    }
  }
  // 4. The question.
  const std::string question(request.question());
  const registry::AutoCase asked = auto_case_of(question);
  // 5. The local routes.
  Listing listing;
  const bool target = request.has_target();
  const registry::Entry* named_entry =
      request.method() ? registry.identity(registry::ComponentKind::Method, *request.method()) : nullptr;
  if (named_provider != nullptr) {
    listing.named = std::string(kProviderRoute) + named_provider->name;
    list_for_provider(listing, registry, request, host, asked);
  } else if (target || (named_entry != nullptr && named_entry->method() != nullptr &&
                        named_entry->method()->reads_program())) {
    KIV_CHECK(list_one(listing, registry, request, host, asked, target));
  } else {
    KIV_CHECK(list_from_form(listing, registry, request, host, asked));
  }
  // 6. The provider routes, after the local ones.
  for (const Quote& quote : host.quotes) {
    listing.routes.push_back(provider_route(quote, provider::class_of_provenance(quote.provenance)));
  }
  Json& routes = listing.routes;
  // 7-8. The route auto would take, and the class the job wants.
  const std::optional<std::string> auto_route = auto_of(routes, request.fab(), listing.named);
  std::optional<std::string> wanted;
  std::optional<std::string_view> wanted_from;
  if (contract.exactness) {
    wanted = contract.exactness;
    wanted_from = "contract";
  } else if (listing.named) {
    wanted = named_class(routes, *listing.named);
    wanted_from = "named";
  } else if (auto_route) {
    wanted = named_class(routes, *auto_route);
    wanted_from = "auto";
  }
  // 9-11. Each route held to the contract.
  GateContext context;
  context.named = listing.named;
  context.wanted = wanted;
  context.job_bytes = static_cast<double>(host.job_bytes);
  context.contract = contract;
  context.fabric = request.fab();
  context.wanted_from_contract = wanted_from == "contract";
  std::size_t met = 0;
  for (Json& quote : routes) {
    const std::string_view route = json::string_member(quote, "route").value_or("");
    const Error* reason = listing.reason_for(route);
    std::optional<std::string_view> recorded;
    if (reason != nullptr) recorded = reason->message;
    if (!recorded && route.starts_with(kProviderRoute)) {
      for (const Quote& q : host.quotes) {
        if (q.cannot && route.substr(kProviderRoute.size()) == q.name) {
          recorded = *q.cannot;
          break;
        }
      }
    }
    const std::optional<Rejection> rejection = reject(quote, context, recorded);
    set_outcome(quote, rejection);
    if (!rejection) ++met;
  }
  const std::size_t total = routes.size();
  // 12. The choice.
  std::optional<std::string> choice;
  if (const std::optional<std::size_t> picked = pick(routes, auto_route, context)) {
    choice = json::string_member(routes[*picked], "route").value_or("");
    for (Json& quote : routes) {
      if (json::string_member(quote, "route") == *choice) {
        quote["outcome"] = "chosen";
        break;
      }
    }
  }
  // 14. No route meets the contract.
  if (!choice) {
    Error refused{"no route meets this contract — " + unmet(routes)};
    // A route that cannot take the job is listed with its own refusal, whose
    // codes stand in the message with it.
    for (const Json& quote : routes) {
      const Json& rejected = json::member_or_null(quote, "rejected");
      if (json::string_member(rejected, "code") != code::kCannot) continue;
      const Error* reason = listing.reason_for(json::string_member(quote, "route").value_or(""));
      if (reason != nullptr) refused.codes.insert(refused.codes.end(), reason->codes.begin(), reason->codes.end());
    }
    return refusal::tag(std::move(refused), "J071");
  }
  // 13, 15, 16. The statement.
  Json statement = Json::object();
  statement["format"] = kStatementFormat;
  statement["wanted"] = wanted ? Json(*wanted) : Json(nullptr);
  statement["wanted_from"] = wanted_from ? Json(*wanted_from) : Json(nullptr);
  statement["named"] = listing.named ? Json(*listing.named) : Json(nullptr);
  statement["question"] = question;
  statement["auto"] = auto_route ? Json(*auto_route) : Json(nullptr);
  statement["host"] = host_of(host.job_bytes, host.quotes);
  statement["routes"] = routes;
  statement["choice"] = *choice;
  const std::string why = why_of(wanted_from, choice == auto_route, met, total);
  statement["why"] = why;
  statement["stable"] = stable_of(statement["routes"], statement["host"]["job_bytes"], *choice,
                                  contract.max_joules.has_value(), contract.providers);
  // 17. The chosen plan carries the why, and the fabric admits it.
  Choice decided;
  if (const catalog::Plan* plan = listing.plan_for(*choice)) {
    decided.plan = *plan;
    decided.plan->why += "; " + why;
    if (listing.local) {
      if (!request.fabric().ok()) return request.fabric().error();
      KIV_CHECK(fabric::admit(request.fabric().value(), listing.local->form, *decided.plan));
    }
  }
  // 18. A provider's counts get their shadow run planned.
  if (choice->starts_with(kProviderRoute)) {
    std::optional<double> stated;
    if (provider_seconds(statement["routes"], *choice)) {
      stated = first_quote(statement["routes"], *choice)->at("price").at("time").at("seconds").get<double>();
    }
    statement["shadow"] =
        shadow_plan(registry, request, host.job_bytes, host.meter, contract.deadline_seconds, stated);
    if (!decided.plan) decided.provider = choice->substr(kProviderRoute.size());
  }
  // 19. The answer.
  if (!decided.plan && !decided.provider) {
    return Error::internal("the planner chose " + *choice + " and has no plan for it");
  }
  decided.statement = std::move(statement);
  return decided;
}

}  // namespace kiv_zuverur::engine::planner
