#include "engine/planner/statement.hpp"

#include <cmath>
#include <string>

#include "engine/planner/gate.hpp"
#include "json.hpp"
#include "text.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

constexpr std::uint64_t kMostExactInteger = (std::uint64_t{1} << 53) - 1;

Json finite_or_null(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json optional_bool(std::optional<bool> value) { return value ? Json(*value) : Json(nullptr); }

Json kept_deadline(double seconds, std::optional<std::uint64_t> elapsed_ms) {
  Json member = Json::object();
  member["seconds"] = finite_or_null(seconds);
  member["elapsed_ms"] = elapsed_ms ? Json(*elapsed_ms) : Json(nullptr);
  member["kept"] = optional_bool(elapsed_ms ? std::optional(static_cast<double>(*elapsed_ms) <= seconds * 1000.0)
                                            : std::nullopt);
  return member;
}

Json kept_energy(double max_joules, const RunUse& use) {
  std::optional<double> used;
  std::optional<bool> kept;
  if (use.stopped_joules) {
    // A run stopped at the ceiling did not keep it, whatever it had used.
    used = use.stopped_joules;
    kept = false;
  } else if (use.joules) {
    used = use.joules;
    kept = *used <= max_joules;
  }
  Json member = Json::object();
  member["max_joules"] = finite_or_null(max_joules);
  member["joules"] = used ? finite_or_null(*used) : Json(nullptr);
  member["kept"] = optional_bool(kept);
  return member;
}

Json kept_cost(const Contract::Cost& ceiling, const RunUse& use) {
  std::optional<bool> kept;
  if (use.charged.is_null()) {
    if (use.free) kept = true;
  } else {
    const auto amount = json::string_member(use.charged, "amount");
    const auto currency = json::string_member(use.charged, "currency");
    // Only an amount in the ceiling's own currency can be held to it.
    if (amount && well_formed_amount(*amount) && currency == ceiling.currency) {
      kept = decimal_cmp(*amount, ceiling.amount) <= 0;
    }
  }
  Json member = Json::object();
  member["max_cost"] = Json{{"amount", ceiling.amount}, {"currency", ceiling.currency}};
  member["charged"] = use.charged;
  member["kept"] = optional_bool(kept);
  return member;
}

}  // namespace

std::size_t characters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if (!unicode::is_continuation(static_cast<unsigned char>(c))) ++count;
  }
  return count;
}

Json count_json(std::uint64_t count) {
  return count <= kMostExactInteger ? Json(count) : Json(static_cast<double>(count));
}

Json host_of(std::uint64_t job_bytes, const std::vector<Quote>& quotes) {
  Json providers = Json::array();
  for (const Quote& quote : quotes) providers.push_back(quote.name);
  Json host = Json::object();
  host["job_bytes"] = count_json(job_bytes);
  host["providers"] = std::move(providers);
  return host;
}

Json provider_money(const Json& money) {
  const auto amount = json::string_member(money, "amount");
  if (!amount || characters(*amount) <= kMostAmountCharacters) return money;
  Json unknown = Json::object();
  unknown["free"] = false;
  unknown["unknown"] = "the provider's estimate states an amount of " + std::to_string(characters(*amount)) +
                       " characters, past the " + std::to_string(kMostAmountCharacters) + " an amount may have";
  return unknown;
}

Json provider_time(const Quote& quote) {
  Json time = Json::object();
  if (quote.time_stated && quote.seconds >= 0.0 && quote.seconds <= kMostStatedSeconds) {
    time["seconds"] = quote.seconds;
    time["basis"] = "provider";
    return time;
  }
  time["seconds"] = nullptr;
  time["why"] = quote.time_stated ? "the provider's estimate states " + text::display(quote.seconds) +
                                        " s, past the " + text::display(kMostStatedSeconds) + " s a price may state"
                                  : std::string("the provider's estimate states no time");
  return time;
}

Json provider_price(const Quote& quote) {
  Json price = Json::object();
  price["money"] = provider_money(quote.money);
  price["time"] = provider_time(quote);
  price["memory_bytes"] = nullptr;
  price["work"] = nullptr;
  price["energy"] = Json{{"joules", nullptr}, {"why", "no provider states a job's energy before it runs"}};
  price["leaves_out"] = quote.leaves_out;
  price["program"] = quote.program;
  return price;
}

Json provider_route(const Quote& quote, std::optional<std::string_view> provenance_class) {
  Json route = Json::object();
  route["route"] = "provider:" + quote.name;
  route["kind"] = "provider";
  route["provider"] = quote.name;
  route["class"] = !provenance_class ? "unknown" : *provenance_class == "measured" ? "measured" : "simulated";
  route["host_dependent"] = true;
  route["price"] = nullptr;
  if (quote.cannot) {
    route["class"] = "unknown";
    return route;
  }
  route["device"] = quote.device;
  route["provenance"] = quote.provenance;
  if (quote.approximate) route["approximate"] = true;
  route["price"] = provider_price(quote);
  return route;
}

void set_outcome(Json& quote, const std::optional<Rejection>& rejection) {
  if (!rejection) {
    quote["outcome"] = "met";
    if (quote.is_object()) quote.erase("rejected");
    return;
  }
  quote["outcome"] = "rejected";
  quote["rejected"] = Json{{"code", rejection->code}, {"why", rejection->why}};
}

Json kept_of(const Contract& contract, const RunUse& use) {
  Json kept = Json::object();
  if (contract.deadline_seconds) kept["deadline"] = kept_deadline(*contract.deadline_seconds, use.elapsed_ms);
  if (contract.max_joules) kept["energy"] = kept_energy(*contract.max_joules, use);
  if (contract.max_cost) kept["cost"] = kept_cost(*contract.max_cost, use);
  return kept;
}

}  // namespace kiv_zuverur::engine::planner
