#include "main/frame/refusal_answer.hpp"

#include <nlohmann/json.hpp>

#include "engine/refusal.hpp"
#include "json.hpp"

namespace kiv_zuverur_desktop {

std::string refusal_answer(std::string_view message) {
  kiv_zuverur::json::Json record = kiv_zuverur::engine::refusal::refusal_json(message);
  record["error"] = message;
  return kiv_zuverur::json::dump(record);
}

}  // namespace kiv_zuverur_desktop
