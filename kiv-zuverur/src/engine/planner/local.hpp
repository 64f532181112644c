// A method of the component registry as a route of the planner: the route
// quote it answers for a job (its class, whether it depends on the host,
// its auto rank and its price in money, time, memory, work and energy) and
// the accuracy class it claims.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/catalog/catalog.hpp"
#include "engine/request/job_request.hpp"

namespace kiv_zuverur::engine::registry {
class Method;
struct Identity;
}  // namespace kiv_zuverur::engine::registry

namespace kiv_zuverur::engine::planner {

using Json = nlohmann::ordered_json;

// A host component that estimates the energy of a planned run and says
// whether a live reading watches it. No host of this system has one.
class EnergyMeter {
 public:
  struct Reading {
    // An estimate (`joules` and `basis`) or, without one, the reason in `basis`.
    bool estimated = false;
    double joules = 0.0;
    std::string basis;
    // A live reading that watches the run (`watch`), or why none does.
    bool watched = false;
    std::string watch;
  };
  virtual ~EnergyMeter() = default;
  virtual Reading read(const catalog::Plan& plan) const = 0;
};

// The accuracy class the route of `method` claims for the job.
std::string class_of(const registry::Method& method, const catalog::Request* form, const catalog::Plan* plan,
                     bool target);

// The class that the statement check holds a route of `method` to, read
// from the request itself, for the two methods whose class the job decides:
// stabilizer ("estimate" under noise or on a device target) and
// stabilizer_rank ("estimate" when it draws terms); none for the others.
std::optional<std::string> class_by_request(std::string_view method, const Json& request);
std::optional<std::string> class_by_request(std::string_view method, const catalog::JobRequest& request);

// The route quote of `method`: "route", "kind", "method", "class",
// "host_dependent", "auto_rank", "price" (null without a plan).
Json local_route(const registry::Method& method, const registry::Identity* identity, const catalog::Request* form,
                 const catalog::Plan* plan, const EnergyMeter* meter, bool target,
                 std::optional<std::uint32_t> auto_rank);

// The work per second a method's plan is priced at; none for a method whose
// counted work does not predict its time.
std::optional<double> nominal_rate(std::string_view method);

}  // namespace kiv_zuverur::engine::planner
