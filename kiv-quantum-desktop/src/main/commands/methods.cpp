#include "main/commands/methods.hpp"

#include <nlohmann/json.hpp>

#include "engine/catalog/registry.hpp"
#include "json.hpp"

namespace kiv_zuverur_desktop {

std::string methods(std::uint64_t job_bytes) {
  namespace registry = kiv_zuverur::engine::registry;
  kiv_zuverur::json::Json described = kiv_zuverur::json::Json::array();
  for (const registry::Entry& entry : registry::builtins().methods) {
    described.push_back(entry.method()->describe(job_bytes));
  }
  kiv_zuverur::json::Json answer = kiv_zuverur::json::Json::object();
  answer["methods"] = std::move(described);
  return kiv_zuverur::json::dump(answer);
}

}  // namespace kiv_zuverur_desktop
