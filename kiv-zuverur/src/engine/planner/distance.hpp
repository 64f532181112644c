// How far apart two maps of measurement counts taken with the same number of
// shots are: their total variation distance and Hellinger fidelity, and the
// total variation two samples of that size drawn from one distribution
// would show by chance alone. Every floating step is fixed in its order, so
// a figure computed again anywhere has the same bits as a stored one.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace kiv_zuverur::engine::planner {

using Json = nlohmann::ordered_json;

// {"computed": true, "numerator", "denominator", "total_variation",
// "hellinger_fidelity", "sampling_tvd_bound"}; none when either map is not
// an object, `shots` is 0, or the counts of both maps together exceed twice
// the shots. A count is a JSON integer from 0 to 2^64 - 1; any other value
// counts 0. Symmetric in the two maps.
std::optional<Json> distance(const Json& first, const Json& second, std::uint64_t shots);

// The expected |2X - g| for X binomial over g trials of probability 1/2:
// how far apart the two runs' counts of an outcome seen g times in all would
// fall if its sightings were split between them at random.
double expected_split(unsigned __int128 g);

}  // namespace kiv_zuverur::engine::planner
