// The fixed form of the planner statement a job under a contract carries in
// its result under "planner": the host object, the route quote of a
// provider with its price, time and money objects, each route's outcome and
// rejection, and "kept", what the run kept of the contract's limits.
//
// Every part is a JSON object whose members keep the order in which they
// are first written; a member written again keeps its place.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/planner/planner.hpp"
#include "engine/planner/gate.hpp"

namespace kiv_zuverur::engine::planner {

inline constexpr std::string_view kStatementFormat = "kiv.zuverur.planner/1";

// The most seconds a provider's price may state, and the most characters a
// money amount may have.
inline constexpr double kMostStatedSeconds = 1e12;
inline constexpr std::size_t kMostAmountCharacters = 64;

// The characters of a text as an amount's length counts them: Unicode scalar
// values, not bytes.
std::size_t characters(std::string_view text);

// A count (of bytes, of work) as the statement writes it: a whole number
// below 2^53, past that the nearest double, which every reader holds alike.
Json count_json(std::uint64_t count);

// {"job_bytes", "providers"}: the memory one job may take on the planning
// host and the names of the providers it brought, in its order.
Json host_of(std::uint64_t job_bytes, const std::vector<Quote>& quotes);

// The provider's money object unchanged, or, when its "amount" is a text of
// more characters than an amount may have, the object saying so.
Json provider_money(const Json& money);

// {"seconds", "basis": "provider"} for a stated time from 0 to 10^12 s;
// otherwise "seconds" null and a "why" saying what was stated.
Json provider_time(const Quote& quote);

// The price of a provider's route: money, time, no memory or work on this
// computer, no energy before it runs, what it leaves out, its program.
Json provider_price(const Quote& quote);

// The route quote of one provider. `provenance_class` is the accuracy class
// the provider's provenance maps to: "measured" stays, any other class is
// "simulated" and none is "unknown". A provider that cannot take the job is
// of class "unknown", with a null price and no device or provenance.
Json provider_route(const Quote& quote, std::optional<std::string_view> provenance_class);

// Writes the gate's verdict into a route quote: "outcome" "met", or
// "outcome" "rejected" and "rejected" {"code", "why"}.
void set_outcome(Json& quote, const std::optional<Rejection>& rejection);

// What a run used of the limits a contract can give, as finishing reads it
// from the result.
struct RunUse {
  std::optional<std::uint64_t> elapsed_ms;    // none when not known
  std::optional<double> stopped_joules;       // stopped at the energy ceiling, having used this
  std::optional<double> joules;               // the energy the finished run used
  Json charged;                               // the result's "cost"."charged"; null when absent
  bool free = false;                          // "cost"."free" is true or not given
};

// "kept": one member for each limit the contract gives, in the order
// "deadline", "energy", "cost"; an empty object when it gives none. Each
// member says what the run used and whether it kept the limit: true, false,
// or null when what it used is not known.
Json kept_of(const Contract& contract, const RunUse& use);

}  // namespace kiv_zuverur::engine::planner
