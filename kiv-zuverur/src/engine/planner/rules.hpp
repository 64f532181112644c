// The parts of a planned job's record that are held against the result
// rather than derived again from the routes: what the statement says the
// run kept of the contract ("kept"), the record of a run the energy ceiling
// stopped (the result's "stopped"), and the shadow run of a provider job
// (the statement's plan and the result's run, both "shadow").
#pragma once

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string_view>

#include "engine/planner/planner.hpp"

namespace kiv_zuverur::engine::planner {

// Whether the statement's "kept" has a member for exactly the limits the
// contract gives, each stating the contract's figure, what the result says
// the run used, and whether that kept the limit.
bool kept_holds(const Contract& contract, const Json& statement, const Json& result);

// Whether the result's "stopped" is a run stopped at the contract's energy
// ceiling having reached it, and the result holds nothing a stopped run
// could not have produced.
bool stopped_holds(const Contract& contract, const Json& result);

// Whether the statement's shadow plan is the one for this request and
// contract, and the result's shadow run followed it: its counts account for
// the provider's shots and its distance is the one computed again.
bool shadow_holds(const Json& request, const Contract& contract, const Json& statement, const Json& result);

// A state as "kept" writes it: the JSON boolean, or null (an absent value
// counts as null) when it is not known.
bool kept_is(const Json* value, std::optional<bool> expected);

// Whether `object` is an object with exactly the members `names`.
bool has_exactly(const Json& object, std::initializer_list<std::string_view> names);

// Whether the shadow run's outcomes are bit strings of the provider's
// outcome length, and, when no shot was omitted, its distinct outcomes are
// its counts' members.
bool outcomes_hold(const Json& shadow, const Json& omitted_shots, const Json& counts);

}  // namespace kiv_zuverur::engine::planner
