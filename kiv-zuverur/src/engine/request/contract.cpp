#include "engine/request/contract.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/request/job_request.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

constexpr std::array<std::string_view, 9> kExactness = {"bit-exact", "exact",     "single",   "bounded", "estimate",
                                                        "heuristic", "measured", "simulated", "any"};
constexpr std::array<std::string_view, 5> kMembers = {"exactness", "max_cost", "deadline_seconds", "max_joules",
                                                      "providers"};

Error refused(std::string message) { return Error{refusal::tag(std::move(message), "J070")}; }

std::string compact(const Json& value) { return json::dump(value); }

}  // namespace

Result<std::optional<Contract>> Contract::read(const Json& request) {
  return catalog::JobRequest(request).contract();
}

Result<std::optional<Contract>> Contract::of(const Json* value) {
  if (value == nullptr || value->is_null()) return std::optional<Contract>{};
  if (!value->is_object()) {
    return refused("\"contract\" is an object: exactness, max_cost, deadline_seconds, max_joules and providers, each "
                   "optional");
  }
  for (auto it = value->begin(); it != value->end(); ++it) {
    if (std::find(kMembers.begin(), kMembers.end(), it.key()) == kMembers.end()) {
      return refused("contract: " + text::quoted(it.key()) +
                     " is no member of a contract: it takes exactness, max_cost, deadline_seconds, max_joules and "
                     "providers");
    }
  }
  const auto given = [&](std::string_view name) -> const Json* {
    const Json* m = json::member(*value, name);
    return m == nullptr || m->is_null() ? nullptr : m;
  };
  Contract contract;
  if (const Json* e = given("exactness")) {
    const bool known = e->is_string() && std::find(kExactness.begin(), kExactness.end(),
                                                   e->get_ref<const std::string&>()) != kExactness.end();
    if (!known) {
      std::string words;
      for (std::string_view w : kExactness) words += (words.empty() ? "" : ", ") + std::string(w);
      return refused("contract: exactness is one of " + words + ", not " + compact(*e));
    }
    contract.exactness = e->get<std::string>();
  }
  if (const Json* cost = given("max_cost")) {
    const Json* amount = cost->is_object() ? json::member(*cost, "amount") : nullptr;
    const Json* currency = cost->is_object() ? json::member(*cost, "currency") : nullptr;
    const bool reads = cost->is_object() && cost->size() == 2 && amount != nullptr && currency != nullptr &&
                       amount->is_string() && well_formed_amount(amount->get_ref<const std::string&>()) &&
                       currency->is_string() && !currency->get_ref<const std::string&>().empty();
    if (!reads) {
      return refused("contract: max_cost is {\"amount\": \"0.50\", \"currency\": \"USD\"}, the amount in decimals as a "
                     "string, not " +
                     compact(*cost));
    }
    contract.max_cost = Cost{amount->get<std::string>(), currency->get<std::string>()};
  }
  for (const char* name : {"deadline_seconds", "max_joules"}) {
    const Json* v = given(name);
    if (v == nullptr) continue;
    const double d = v->is_number() ? v->get<double>() : 0.0;
    if (!v->is_number() || !std::isfinite(d) || !(d > 0.0)) {
      return refused("contract: " + std::string(name) + " is a number above zero, not " + compact(*v));
    }
    (std::string_view(name) == "deadline_seconds" ? contract.deadline_seconds : contract.max_joules) = d;
  }
  if (const Json* p = given("providers")) {
    const std::string* word = p->is_string() ? &p->get_ref<const std::string&>() : nullptr;
    if (word == nullptr || (*word != "never" && *word != "allowed")) {
      return refused("contract: providers is never or allowed, not " + compact(*p));
    }
    contract.providers = *word == "never" ? Providers::Never : Providers::Allowed;
  }
  return std::optional<Contract>{std::move(contract)};
}

bool meets(std::string_view wanted, std::string_view got) {
  if (wanted == "any") return true;
  const auto among = [&](std::initializer_list<std::string_view> classes) {
    return std::find(classes.begin(), classes.end(), got) != classes.end();
  };
  if (wanted == "bit-exact") return among({"bit-exact"});
  if (wanted == "exact") return among({"bit-exact", "exact"});
  if (wanted == "single") return among({"bit-exact", "exact", "single"});
  if (wanted == "bounded") return among({"bit-exact", "exact", "bounded"});
  if (wanted == "estimate") return among({"bit-exact", "exact", "bounded", "estimate"});
  if (wanted == "heuristic") return among({"bit-exact", "exact", "single", "bounded", "estimate", "heuristic"});
  if (wanted == "measured") return among({"measured"});
  if (wanted == "simulated") return among({"simulated"});
  return false;
}

std::uint32_t strength(std::string_view accuracy) {
  constexpr std::array<std::string_view, 6> kClasses = {"bit-exact", "exact", "single", "bounded", "estimate",
                                                        "heuristic"};
  const auto it = std::find(kClasses.begin(), kClasses.end(), accuracy);
  return static_cast<std::uint32_t>(it - kClasses.begin());
}

std::optional<double> deadline_ms(const Json& request) {
  const catalog::JobRequest typed(request);
  const auto& contract = typed.contract();
  if (!contract.ok() || !*contract || !(*contract)->deadline_seconds) return std::nullopt;
  return *(*contract)->deadline_seconds * 1000.0;
}

bool well_formed_amount(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  const auto digits = [](std::string_view part) {
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
  };
  const std::size_t point = s.find('.');
  if (point == std::string_view::npos) return digits(s);
  return digits(s.substr(0, point)) && digits(s.substr(point + 1));
}

}  // namespace kiv_zuverur::engine::planner
