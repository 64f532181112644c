#include "engine/versions.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/named_call.hpp"

namespace kiv_zuverur::engine::versions {

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json&, const sig::SigningKey&) {
  KIV_CHECK(named_call::pick(
      name, {"start", "commit", "log", "changes", "propose", "apply", "merge", "attest", "check_job", "blame"},
      "a history"));
  // least form: version histories are not built yet; every operation is refused
  // rather than answered with a history that was never recorded.
  return Error{std::string(name) + ": version histories are not built into this engine yet"};
}

}  // namespace kiv_zuverur::engine::versions
