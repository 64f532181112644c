#include "engine/converge.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/named_call.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::converge {

Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json&) {
  KIV_CHECK(named_call::pick(name, {"history", "cohort"}, "the convergence monitor"));
  // least form: the convergence monitor is not built yet; nothing is measured.
  return Error{text::excerpt(name) + ": the convergence monitor is not built into this engine yet"};
}

}  // namespace kiv_zuverur::engine::converge
