#include "engine/planner_shadow.hpp"

#include "engine/provider.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

constexpr std::uint64_t kSeedOffset = std::uint64_t{1} << 32;
constexpr std::uint64_t kSeedModulus = std::uint64_t{1} << 53;
constexpr double kBudgetWithoutDeadline = 300.0;

}  // namespace

std::uint64_t shadow_seed(const Json& request) {
  const Json& seed = json::member_or_null(request, "seed");
  std::optional<std::uint64_t> s;
  if (seed.is_number_unsigned()) s = seed.get<std::uint64_t>();
  if (seed.is_number_integer() && !seed.is_number_unsigned() && seed.get<std::int64_t>() >= 0) {
    s = static_cast<std::uint64_t>(seed.get<std::int64_t>());
  }
  if (!s) return kSeedOffset + 1;
  // Reduced first, so the sum cannot wrap past 2^64.
  return (*s % kSeedModulus + kSeedOffset) % kSeedModulus;
}

std::optional<Json> shadow_request(const Json& request) {
  const auto read = provider::read_named(request, "shadow");
  if (!read.ok()) return std::nullopt;
  Json shadow = Json::object();
  shadow["qasm"] = json::member_or_null(request, "qasm");
  shadow["shots"] = read->shots;
  shadow["seed"] = shadow_seed(request);
  return shadow;
}

double shadow_budget(std::optional<double> deadline_seconds, std::optional<double> provider_seconds) {
  if (!deadline_seconds) return kBudgetWithoutDeadline;
  if (!provider_seconds) return *deadline_seconds;
  const double left = *deadline_seconds - *provider_seconds;
  return left < 0.0 ? 0.0 : left;
}

}  // namespace kiv_zuverur::engine::planner
