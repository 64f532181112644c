// The shape a planner statement must have before anything in it is derived
// again: the statement's own members, each route quote, and each price. A
// statement of another shape was not written by the planner, so the check
// says only that. Absent and null are alike for the optional members.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace kiv_zuverur::engine::planner {

using Json = nlohmann::ordered_json;

// The prefixes of the route texts: a method of this computer, a provider.
inline constexpr std::string_view kMethodPrefix = "method:";
inline constexpr std::string_view kProviderPrefix = "provider:";

// A JSON number whose value as a double is a whole number not below 0,
// whichever way it is written (1, 1.0, 1e0).
bool whole_not_negative(const Json& value);

// The statement's members: its format, question, host, routes (each one
// `route_form`, their route texts all different), and the members that
// name a route naming one of them.
bool planner_form(const Json& statement);

// One route quote: its kind agrees with its route's prefix, its outcome with
// its rejection, its price is null or `price_form`, and its class, host
// dependence and (for a local route) auto rank are of their types.
bool route_form(const Json& route);

// A price as the planner writes it for a local route (`local`) or a
// provider's: money, time, energy, what it leaves out, memory and work.
bool price_form(const Json& price, bool local);

}  // namespace kiv_zuverur::engine::planner
