/*
 * Serialises an error's refusal record after setting its "error" key to the message, replacing any
 * value already under that key.
 */
#include "main/frame/refusal_answer.hpp"

#include <nlohmann/json.hpp>

#include "engine/refusal.hpp"
#include "json.hpp"

namespace kiv_zuverur_desktop {

std::string refusal_answer(const kiv_zuverur::Error& error) {
  kiv_zuverur::json::Json record = kiv_zuverur::engine::refusal::refusal_json(error);
  record["error"] = error.message;
  return kiv_zuverur::json::dump(record);
}

}  // namespace kiv_zuverur_desktop
