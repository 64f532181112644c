// Completing and finishing the planner statement once the chosen route ran.
#include "engine/planner/planner.hpp"

#include <nlohmann/json.hpp>

#include "engine/catalog/catalog.hpp"
#include "engine/planner/statement.hpp"
#include "engine/refusal.hpp"
#include "json.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::planner {

namespace {

// The class a refusal names: between double quotes, with any quote or
// backslash in it escaped.
std::string quoted_class(std::string_view cls) {
  std::string out = "\"";
  for (char c : cls) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const Json& member_at(const Json& value, std::string_view a, std::string_view b) {
  return json::member_or_null(json::member_or_null(value, a), b);
}

}  // namespace

Status complete(Json& result, const Json& statement) {
  const bool stopped = result.is_object() && json::member(result, "stopped") != nullptr;
  const auto wanted = json::string_member(statement, "wanted");
  if (!stopped && wanted) {
    const auto got = json::string_member(json::member_or_null(result, "accuracy"), "class");
    const std::string cls(got.value_or(""));
    // A contract wanting a simulator's counts does not take an approximate one.
    const bool approximate = member_at(result, "accuracy", "approximate") == true &&
                             json::string_member(statement, "wanted_from") == "contract";
    const bool refused_approximate = *wanted == "simulated" && approximate;
    if (!meets(*wanted, cls) || refused_approximate) {
      const std::string choice(json::string_member(statement, "choice").value_or("?"));
      const std::string given = refused_approximate ? "an approximate simulator's" : quoted_class(cls);
      return Error{refusal::tag("the route " + choice + " gave a result of class " + given + ", and the job wants " +
                                    std::string(*wanted) + ": nothing it gave is returned",
                                "J072")};
    }
  }
  if (!result.is_object()) return Error::internal("a job result that is not an object");
  result["planner"] = statement;
  return success();
}

void finish(const Json& request, Json& result, bool measured, std::uint64_t elapsed_ms) {
  finish(Contract::read(request), result, measured, elapsed_ms);
}

void finish(const Result<std::optional<Contract>>& contract, Json& result, bool measured, std::uint64_t elapsed_ms) {
  if (!contract.ok() || !*contract) return;
  if (!result.is_object()) return;
  Json* planner = json::member(result, "planner") ? &result["planner"] : nullptr;
  if (planner == nullptr || !planner->is_object()) return;

  RunUse use;
  if (measured) {
    use.elapsed_ms = elapsed_ms;
  } else if (auto own = catalog::whole_number(json::member(result, "elapsed_ms"))) {
    use.elapsed_ms = own;
  } else {
    // A later finishing falls back to what an earlier one wrote.
    use.elapsed_ms = catalog::whole_number(json::member(member_at(*planner, "kept", "deadline"), "elapsed_ms"));
  }
  if (const Json& joules = member_at(result, "stopped", "joules"); joules.is_number()) {
    use.stopped_joules = joules.get<double>();
  } else if (const Json& micro = member_at(result, "energy", "joules_micro"); micro.is_number()) {
    use.joules = micro.get<double>() / 1000000.0;
  }
  use.charged = member_at(result, "cost", "charged");
  // A run that says nothing of money (every local run) cost nothing.
  const Json* free = json::member(json::member_or_null(result, "cost"), "free");
  use.free = free == nullptr || *free == true;
  (*planner)["kept"] = kept_of(**contract, use);
}

}  // namespace kiv_zuverur::engine::planner
