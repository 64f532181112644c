// The route planner: its offers and choices, the planner's decision of a
// route, and the planner statement a job under a contract carries in its
// result under "planner". What a job's "contract" requires and how accuracy
// classes meet the class a job wants are read with the request
// (`request/contract`).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/request/contract.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::registry {
class Registry;
}

namespace kiv_zuverur::engine::planner {

using Json = nlohmann::ordered_json;

// A provider's offer for a job, as the provider job planning fills it.
struct Quote {
  bool time_stated = false;
  double seconds = 0.0;
  std::string name;
  std::string device;
  std::string provenance;
  std::vector<std::string> leaves_out;
  std::optional<std::string> cannot;
  Json money;
  Json program;
  bool approximate = false;
};

class EnergyMeter;

// What the caller offers the planner: its providers' quotes (none from the
// worker and the catalog), the memory one job may take, and the host's
// energy meter, which no host of this system has.
struct PlanningHost {
  std::vector<Quote> quotes;
  std::uint64_t job_bytes = 0;
  const EnergyMeter* meter = nullptr;
};

// The planner's decision: the plan of a method on this computer, or the
// provider's name, with the statement in both cases.
struct Choice {
  std::optional<catalog::Plan> plan;
  std::optional<std::string> provider;
  Json statement;
};

// Chooses a route for a request holding a "contract".
Result<Choice> decide(const registry::Registry& registry, const Json& request, const PlanningHost& host);

// Holds a route's result to the class the job wants and, when it holds,
// writes the statement into the result under "planner". A result that does
// not hold is refused [J072]: nothing of it may be returned.
Status complete(Json& result, const Json& statement);

// Writes "kept" into the result's "planner": for each limit of the request's
// contract, what the run used and whether it kept it. `measured` says whether
// `elapsed_ms` was measured by the caller; otherwise the result's own
// "elapsed_ms" is used. Never fails; a result without "planner", or a request
// without a contract, is left unchanged.
void finish(const Json& request, Json& result, bool measured, std::uint64_t elapsed_ms);
// The same under the contract as the request's reading read it.
void finish(const Result<std::optional<Contract>>& contract, Json& result, bool measured, std::uint64_t elapsed_ms);

// Whether a result's planner statement is the one the planner would have
// written for this request and agrees with what the result reports: problem
// codes, each at most once, in the order found; empty when it holds.
// `result` is given without its "receipt". Never fails.
std::vector<std::string> check(const Json& request, const Json& result);

// The verifier's summary of a result's planner statement: {"choice",
// "wanted", "class", "stable_choice", "kept", "shadow_ran",
// "shadow_total_variation"}, each null when its source is missing; none when
// the result has no "planner".
std::optional<Json> statement(const Json& result);

}  // namespace kiv_zuverur::engine::planner
