#include "engine/shortcuts.hpp"

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::shortcuts {

Json shortcuts(std::string_view, bool) {
  // least form: the routes are not priced yet; every program gets the
  // report's refusal form, naming what is missing, and never a cost.
  Json report = Json::object();
  report["ok"] = false;
  report["error"] = "classical shortcuts: pricing a program's classical routes is not built yet";
  return report;
}

}  // namespace kiv_zuverur::engine::shortcuts
