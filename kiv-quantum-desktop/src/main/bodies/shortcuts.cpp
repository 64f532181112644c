/*
 * Writes the engine's shortcut report out as compact JSON, leaving failures to the report itself.
 */
#include "main/bodies/shortcuts.hpp"

#include <nlohmann/json.hpp>

#include "engine/shortcuts/shortcuts.hpp"
#include "json.hpp"

namespace kiv_zuverur_desktop {

std::string shortcuts(std::string_view qasm, bool thorough) {
  return kiv_zuverur::json::dump(kiv_zuverur::engine::shortcuts::shortcuts(qasm, thorough));
}

}  // namespace kiv_zuverur_desktop
