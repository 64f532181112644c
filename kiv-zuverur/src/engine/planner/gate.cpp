/*
 * Decides which quoted routes a job may use, says in a sentence why another may not, and picks the
 * one to run. gate tests a quote against the job's context in a fixed order and returns the first
 * rejection code it meets, or none when the route passes. reject joins that code with the sentence
 * from why, and pick runs the gate over the quotes and ranks those that pass with cheaper.
 * provider_allowed stands apart: it looks at the request alone, with no quotes. Many helpers
 * return views into the JSON they read, so a quote must outlive what was read from it.
 */
#include "engine/planner/gate.hpp"

#include <cmath>
#include <initializer_list>

#include "engine/request/job_request.hpp"
#include "engine/planner/decide.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

// The value at a path of member names; null when a step is missing or a
// value on the way is not an object.
const Json* at(const Json& value, std::initializer_list<std::string_view> names) {
  const Json* here = &value;
  for (std::string_view name : names) {
    here = json::member(*here, name);
    if (here == nullptr) return nullptr;
  }
  return here;
}

// The view points into the string held by the JSON value, so it is good only while that value
// lives unchanged. A missing member and one of another type both give none.
std::optional<std::string_view> text_at(const Json& value, std::initializer_list<std::string_view> names) {
  const Json* v = at(value, names);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return std::string_view(v->get_ref<const std::string&>());
}

std::optional<double> number_at(const Json& value, std::initializer_list<std::string_view> names) {
  const Json* v = at(value, names);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

bool true_at(const Json& value, std::initializer_list<std::string_view> names) {
  const Json* v = at(value, names);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::string_view route_of(const Json& quote) { return text_at(quote, {"route"}).value_or(""); }

bool is_provider_route(std::string_view route) { return route.size() >= 9 && route.starts_with("provider:"); }

// A stated number as the sealed statement writes it, so that a sentence
// reads the same before and after the statement is sealed.
std::string json_text(const Json& quote, std::initializer_list<std::string_view> names) {
  const Json* v = at(quote, names);
  return v == nullptr ? "null" : receipt::canonical(*v);
}

// A quote without a price or without money is passed on as null, which money_said words as an
// unknown cost.
std::string money_of(const Json& quote) {
  const Json* money = at(quote, {"price", "money"});
  return money_said(money == nullptr ? Json() : *money);
}

std::string ceiling_of(const Contract& contract) {
  return contract.max_cost ? contract.max_cost->amount + " " + contract.max_cost->currency : std::string();
}

// Words the class rejection by its cause: no class wanted, a heuristic route where a stricter
// class is wanted, an approximate simulator, or simply another class. The more particular
// sentences are tried first, because the last one would fit those cases too and say less.
std::string class_why(const Json& quote, const GateContext& context) {
  const std::optional<std::string_view> cls = text_at(quote, {"class"});
  if (!context.wanted) {
    return "its class is " + std::string(cls.value_or("unknown")) +
           "; the job names no class, and nothing the planner would do today gives this one: ask for measured or "
           "any, or name the provider";
  }
  const std::string& wanted = *context.wanted;
  if (cls == "heuristic" &&
      (wanted == "exact" || wanted == "single" || wanted == "bounded" || wanted == "estimate" ||
       wanted == "bit-exact")) {
    return "its class is heuristic, and exact only when nothing is truncated, which it cannot know before it runs; "
           "the job wants " +
           wanted;
  }
  if (wanted == "simulated" && true_at(quote, {"approximate"})) {
    return "its provider states this simulator is approximate, and the contract wants a simulator's counts that are "
           "not";
  }
  return "its class is " + std::string(cls.value_or("")) + ", and the job wants " + wanted;
}

// Step 9 of the gate: what a provider route that is not free may cost.
std::optional<std::string_view> money_gate(const Json& quote, std::string_view route, const GateContext& context) {
  // Naming the route in the job stands in for a ceiling: such a route may cost money, or have an
  // unknown cost, when the contract sets none. Once a ceiling is set, it binds a named route as
  // well.
  const bool named_here = context.named && *context.named == route;
  const std::optional<std::string_view> currency = text_at(quote, {"price", "money", "currency"});
  const auto& ceiling = context.contract.max_cost;
  // Without a currency the cost counts as unknown, which can't be held to a ceiling.
  if (!currency) {
    if (ceiling) return code::kCostUnknown;
    return named_here ? std::nullopt : std::optional(code::kCostNoCeiling);
  }
  if (!ceiling) return named_here ? std::nullopt : std::optional(code::kCostNoCeiling);
  const std::optional<std::string_view> amount = text_at(quote, {"price", "money", "amount"});
  if (!amount || !well_formed_amount(*amount)) return code::kCostUnknown;
  // Amounts are compared only within one currency; nothing is converted.
  if (*currency != ceiling->currency) return code::kCostCurrency;
  // With a ceiling of 0.5, an amount of 0.50 passes as equal and 0.51 is refused.
  if (decimal_cmp(*amount, ceiling->amount) > 0) return code::kCost;
  // Tested after the amount itself: a lower bound already above the ceiling is refused as too
  // dear, and one at or below it is refused because the final cost may still be higher.
  if (true_at(quote, {"price", "money", "at_least"})) return code::kCostAtLeast;
  return std::nullopt;
}

// Orders two optional numbers: a number before none; numbers that do not
// compare (NaN) are equal.
std::weak_ordering by_number(std::optional<double> a, std::optional<double> b) {
  if (a && b) {
    if (*a < *b) return std::weak_ordering::less;
    if (*b < *a) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
  }
  if (a) return std::weak_ordering::less;
  if (b) return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

std::optional<double> whole_ms(const Json& quote) {
  const std::optional<double> seconds = number_at(quote, {"price", "time", "seconds"});
  if (!seconds) return std::nullopt;
  // Rounds to the nearest millisecond, half upwards, so that tiny differences in an estimate do
  // not decide a ranking: 0.0011 s and 0.0014 s both become 1 ms.
  return std::floor(*seconds * 1000.0 + 0.5);
}

}  // namespace

FabricKind fab_of(const Json& request) { return catalog::JobRequest(request).fab(); }

// Returns the first code that applies, so the order of the tests decides which reason is reported
// when several would hold. A new code needs its sentence in why as well, which faults on a code it
// does not know.
std::optional<std::string_view> gate(const Json& quote, const GateContext& context) {
  const std::string_view route = route_of(quote);
  const bool provider = is_provider_route(route);
  // A named route settles this step by itself: every other route is refused, and the rules about
  // the fabric are not applied to the named one.
  if (context.named) {
    if (route != *context.named) return code::kNotNamed;
  } else if (context.fabric == FabricKind::Processor) {
    if (route == "method:cutrank_single" || route == "method:statevector_single") return code::kFabric;
  } else if (context.fabric == FabricKind::Other) {
    if (route != "method:statevector") return code::kFabric;
  }
  const Json* price = json::member(quote, "price");
  // Comes before the class test, so that a route which could not be priced reports its recorded
  // reason and not a mismatch of class.
  if (text_at(quote, {"class"}) == "unknown" && (price == nullptr || price->is_null())) return code::kCannot;
  if (context.wanted) {
    if (!meets(*context.wanted, text_at(quote, {"class"}).value_or(""))) return code::kClass;
    // An approximate simulator is refused only when the wish for simulated counts comes from the
    // contract; the same wish from elsewhere lets it through.
    if (*context.wanted == "simulated" && context.wanted_from_contract && true_at(quote, {"approximate"})) {
      return code::kClass;
    }
  } else if (provider) {
    return code::kClass;
  }
  if (price == nullptr || !price->is_object()) return code::kCannot;
  // Compared as doubles, as the sealed statement holds a count past 2^53.
  const std::optional<double> memory = number_at(*price, {"memory_bytes"});
  // A quote without a memory figure passes, as a provider's does when its memory is null. Taking
  // exactly the allowed bytes passes too.
  if (memory && *memory > context.job_bytes) return code::kMemory;
  if (provider && context.contract.providers != Contract::Providers::Allowed) return code::kProviders;
  if (const auto& deadline = context.contract.deadline_seconds) {
    const std::optional<double> seconds = number_at(*price, {"time", "seconds"});
    // A deadline can't be kept on an unknown time, so a missing figure is refused and not taken as
    // 0.
    if (!seconds) return code::kDeadlineUnknown;
    if (*seconds > *deadline) return code::kDeadline;
  }
  // Only a provider route that is not marked free has its cost tested.
  if (provider && !true_at(*price, {"money", "free"})) {
    if (const auto refused = money_gate(quote, route, context)) return refused;
  }
  if (const auto& ceiling = context.contract.max_joules) {
    // Under an energy ceiling the route must be one that can be watched while it runs. The
    // estimate is optional: when it is missing the route still passes, but one above the ceiling
    // is refused.
    if (!text_at(*price, {"energy", "watch"})) return code::kEnergyUnwatched;
    const std::optional<double> joules = number_at(*price, {"energy", "joules"});
    if (joules && *joules > *ceiling) return code::kEnergy;
  }
  return std::nullopt;
}

// Turns a code from gate into a sentence, using the same quote and context that produced it. The
// recorded reason is used only for a route that cannot take the job.
std::string why(std::string_view code, const Json& quote, const GateContext& context,
                std::optional<std::string_view> recorded) {
  const Contract& contract = context.contract;
  // The zeros only stand in for limits that are not set; the sentences that print these texts
  // belong to codes given when the limit exists.
  const std::string deadline = text::display(contract.deadline_seconds.value_or(0.0));
  const std::string max_joules = text::display(contract.max_joules.value_or(0.0));
  if (code == code::kNotNamed) return "the job names another route";
  if (code == code::kFabric) return "the job's placement on the fabric is not this route's";
  if (code == code::kCannot) return std::string(recorded.value_or("it cannot take this job"));
  if (code == code::kClass) return class_why(quote, context);
  if (code == code::kMemory) {
    return "it takes " + json_text(quote, {"price", "memory_bytes"}) + " bytes, and a job here takes at most " +
           text::display(context.job_bytes);
  }
  if (code == code::kProviders) {
    return "the contract does not allow a provider: under a contract one is used only with providers: allowed";
  }
  if (code == code::kDeadlineUnknown) {
    return "its time is not known, so it cannot be held to the deadline of " + deadline +
           " s: " + std::string(text_at(quote, {"price", "time", "why"}).value_or(""));
  }
  if (code == code::kDeadline) {
    return "about " + json_text(quote, {"price", "time", "seconds"}) + " s, past the deadline of " + deadline + " s";
  }
  if (code == code::kCostUnknown) return money_of(quote) + ": an unknown cost does not meet a ceiling";
  if (code == code::kCostCurrency) {
    return money_of(quote) + ", and the ceiling is in " +
           (contract.max_cost ? contract.max_cost->currency : std::string()) + ": the planner converts no currency";
  }
  if (code == code::kCost) return money_of(quote) + ", above the ceiling of " + ceiling_of(contract);
  if (code == code::kCostAtLeast) {
    return money_of(quote) +
           ": the least it can come to, and what the job takes decides the rest, so it is not known to be within "
           "the ceiling of " +
           ceiling_of(contract);
  }
  if (code == code::kCostNoCeiling) {
    return money_of(quote) +
           ": it costs money or its cost is unknown, and the contract gives no ceiling to hold it to; give max_cost, "
           "or name the provider";
  }
  if (code == code::kEnergy) {
    return "an estimate of " + json_text(quote, {"price", "energy", "joules"}) + " J is past the ceiling of " +
           max_joules + " J: " + std::string(text_at(quote, {"price", "energy", "basis"}).value_or(""));
  }
  if (code == code::kEnergyUnwatched) {
    return "no reading of it can stop it at the ceiling of " + max_joules +
           " J, and only a live reading holds a ceiling: " +
           std::string(text_at(quote, {"price", "energy", "unwatched"})
                           .value_or("nothing here reads this route while it runs"));
  }
  // Reached only by a code without a branch above, which means that gate and this function no
  // longer agree.
  internal_fault("a why asked for the rejection code " + std::string(code) + ", which the gate never gives");
}

std::optional<Rejection> reject(const Json& quote, const GateContext& context,
                                std::optional<std::string_view> recorded) {
  const std::optional<std::string_view> found = gate(quote, context);
  if (!found) return std::nullopt;
  // Both parts are owned strings, so a rejection stays valid after the quote is gone.
  return Rejection{std::string(*found), why(*found, quote, context, recorded)};
}

// Tries the most definite statement first: free, then an amount with its currency, then the stated
// reason for not knowing. An amount of 0.5 in USD marked at_least reads "at least 0.5 USD"; an
// amount without a currency is passed over.
std::string money_said(const Json& money) {
  if (true_at(money, {"free"})) return "free";
  const std::optional<std::string_view> amount = text_at(money, {"amount"});
  const std::optional<std::string_view> currency = text_at(money, {"currency"});
  if (amount && currency) {
    return (true_at(money, {"at_least"}) ? "at least " : "") + std::string(*amount) + " " + std::string(*currency);
  }
  if (const auto unknown = text_at(money, {"unknown"})) return std::string(*unknown);
  return "its cost is unknown";
}

// Compares decimal texts digit by digit, with no conversion to floating point, so long amounts
// lose nothing. Both texts must be plain digits with at most one point: a sign or an exponent
// would be compared as if it were a digit.
std::strong_ordering decimal_cmp(std::string_view a, std::string_view b) {
  const auto split = [](std::string_view s) {
    const std::size_t point = s.find('.');
    std::string_view whole = s.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    // Leading zeros of the whole part and trailing zeros of the fraction are dropped, so 007.50
    // and 7.5 both become 7 and 5 and compare equal. When a part holds only zeros, the search
    // finds nothing and the part becomes empty.
    whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
    const std::size_t last = fraction.find_last_not_of('0');
    fraction = fraction.substr(0, last == std::string_view::npos ? 0 : last + 1);
    return std::pair{whole, fraction};
  };
  const auto [whole_a, fraction_a] = split(a);
  const auto [whole_b, fraction_b] = split(b);
  // Without leading zeros the longer whole part is the larger number: 10 is above 9, although its
  // first digit is smaller.
  if (whole_a.size() != whole_b.size()) return whole_a.size() <=> whole_b.size();
  if (const auto by_whole = whole_a.compare(whole_b) <=> 0; by_whole != 0) return by_whole;
  // A fraction that is a prefix of the other is the smaller, as compare gives.
  return fraction_a.compare(fraction_b) <=> 0;
}

// Ranks free as 0, a well-formed amount as 1 and anything else as 2, so an unknown cost comes
// after every known one. The amount is a view into the quote.
MoneyRank money_rank(const Json& quote) {
  if (true_at(quote, {"price", "money", "free"})) return MoneyRank{0, {}};
  const std::optional<std::string_view> amount = text_at(quote, {"price", "money", "amount"});
  if (amount && well_formed_amount(*amount)) return MoneyRank{1, *amount};
  return MoneyRank{2, {}};
}

// Less means that the first quote is to be preferred. Money decides first, then time in whole
// milliseconds, then local before provider, then memory, then the route text. Two free local
// routes of 0.5001 s and 0.5004 s both count as 500 ms, so the one that needs less memory wins. A
// known time comes before an unknown one.
std::weak_ordering cheaper(const Json& a, const Json& b) {
  const MoneyRank money_a = money_rank(a);
  const MoneyRank money_b = money_rank(b);
  if (money_a.rank != money_b.rank) return money_a.rank <=> money_b.rank;
  if (money_a.rank == 1) {
    if (const auto by_amount = decimal_cmp(money_a.amount, money_b.amount); by_amount != 0) return by_amount;
  }
  if (const auto by_time = by_number(whole_ms(a), whole_ms(b)); by_time != 0) return by_time;
  const bool local_a = text_at(a, {"kind"}) == "local";
  const bool local_b = text_at(b, {"kind"}) == "local";
  if (local_a != local_b) return local_a ? std::weak_ordering::less : std::weak_ordering::greater;
  // Missing memory counts as 0 here, so such a quote comes before one that states its bytes.
  const auto memory = [](const Json& q) { return number_at(q, {"price", "memory_bytes"}).value_or(0.0); };
  if (const auto by_memory = by_number(memory(a), memory(b)); by_memory != 0) return by_memory;
  // Bytes compared as unsigned values; a prefix comes first.
  return route_of(a).compare(route_of(b)) <=> 0;
}

// Returns an index into the quotes, or none when no quote passes or the value is not an array.
std::optional<std::size_t> pick(const Json& quotes, std::optional<std::string_view> preferred,
                                const GateContext& context) {
  if (!quotes.is_array()) return std::nullopt;
  const auto passes = [&](std::size_t i) { return !gate(quotes[i], context).has_value(); };
  // A preferred route that passes the gate wins without a comparison of cost, but only while the
  // contract sets no exactness. If it fails the gate, the search below goes on to the others.
  if (preferred && !context.contract.exactness) {
    for (std::size_t i = 0; i < quotes.size(); ++i) {
      if (text_at(quotes[i], {"route"}) == *preferred && passes(i)) return i;
    }
  }
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < quotes.size(); ++i) {
    if (!passes(i)) continue;
    // The best is replaced only by a strictly cheaper quote, so the earlier one is kept on a tie.
    if (!best || cheaper(quotes[*best], quotes[i]) > 0) best = i;
  }
  return best;
}

Status provider_allowed(const Json& request) {
  // The typed request makes the call below choose the other overload.
  const catalog::JobRequest typed(request);
  return provider_allowed(typed);
}

// Passes on an unreadable contract's error before anything else. With no contract, or no provider
// named, there is nothing to forbid.
Status provider_allowed(const catalog::JobRequest& request) {
  if (!request.contract().ok()) return request.contract().error();
  const std::optional<Contract>& contract = request.contract().value();
  if (!contract || !request.names_provider()) return success();
  const bool allowed = contract->providers == Contract::Providers::Allowed;
  const std::optional<std::string>& exactness = contract->exactness;
  // Reported only when providers are allowed. A contract that allows them but wants "bounded"
  // gives J071, while one that does not allow them gives J070 whatever class it wants.
  if (allowed && exactness && *exactness != "any" && *exactness != "simulated" && *exactness != "measured") {
    return Error{refusal::tag("the job names a provider, and its contract wants " + *exactness +
                                  ": no provider's counts are of that class, so none is asked",
                              "J071")};
  }
  if (!allowed) {
    return Error{refusal::tag("the job names a provider, and its contract does not allow one: under a contract a "
                              "provider is used only with providers: allowed",
                              "J070")};
  }
  return success();
}

}  // namespace kiv_zuverur::engine::planner
