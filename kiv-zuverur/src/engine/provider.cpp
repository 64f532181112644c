#include "engine/provider.hpp"

#include "json.hpp"

namespace kiv_zuverur::engine::provider {

Checked check(const Json&, const Json& result) {
  Checked checked;
  if (json::string_member(result, "method") == "provider") {
    // least form: provider jobs are not built yet, so nothing about a
    // provider result can be recomputed; it is never passed unchecked.
    checked.problems.push_back("provider_class");
    return checked;
  }
  // Only a provider's own run may claim a provider's class.
  const Json* accuracy = json::member(result, "accuracy");
  const auto accuracy_class = accuracy ? json::string_member(*accuracy, "class") : std::nullopt;
  if (accuracy_class == "measured" || accuracy_class == "simulated") checked.problems.push_back("provider_class");
  return checked;
}

std::optional<std::string_view> class_of_provenance(std::string_view provenance) {
  if (provenance == "silicon") return "measured";
  const std::string_view kind = provenance.substr(0, provenance.find(':'));
  if (kind == "simulator" || kind == "emulator") return "simulated";
  return std::nullopt;
}

}  // namespace kiv_zuverur::engine::provider
