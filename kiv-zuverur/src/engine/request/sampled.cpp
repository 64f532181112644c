/*
 * Builds the request of the run that samples are drawn from, field by field into a fresh object.
 * The intent decides shots and seed first, and the job fills in the rest.
 */
#include "engine/request/sampled.hpp"

#include <string>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::verdict {

Json sampled_request(const Json& intent, const Json& request, std::string_view program) {
  // The temporary JobRequest lives until the delegated call returns, and by then the values are
  // copied out.
  return sampled_request(intent, catalog::JobRequest(request), program);
}

Json sampled_request(const Json& intent, const catalog::JobRequest& request, std::string_view program) {
  Json sampled = Json::object();
  sampled["qasm"] = std::string(program);
  const Json* shots = intent.is_object() ? json::member(intent, "shots") : nullptr;
  sampled["shots"] = shots != nullptr ? *shots : Json(1);
  const auto seed = catalog::whole_number(intent.is_object() ? json::member(intent, "seed") : nullptr);
  // The intent's whole-number seed wins, then the job's own, then 1.
  sampled["seed"] = seed ? *seed : request.seed().value_or(1);
  const catalog::JobRequest::Given& given = request.given();
  for (const auto& [carried, value] : {std::pair{"method", given.method}, std::pair{"noise", given.noise},
                                       std::pair{"options", given.options}, std::pair{"target", given.target},
                                       std::pair{"params", given.params}}) {
    // A null pointer leaves the key out altogether.
    if (value != nullptr) sampled[carried] = *value;
  }
  return sampled;
}

}  // namespace kiv_zuverur::engine::verdict
