// The job request of the run that a sampled intent draws its samples from.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace kiv_zuverur::engine::catalog {
class JobRequest;
}

namespace kiv_zuverur::engine::verdict {

using Json = nlohmann::ordered_json;

// The job request of the run that draws a sampled intent's samples from
// `program` (the program text as the job ran it): the intent's shots and
// seed, and the job's method, noise, options, target and params.
Json sampled_request(const Json& intent, const Json& request, std::string_view program);
Json sampled_request(const Json& intent, const catalog::JobRequest& request, std::string_view program);

}  // namespace kiv_zuverur::engine::verdict
