#include "main/json_argument.hpp"

#include <nlohmann/json.hpp>

#include "engine/refusal.hpp"
#include "main/dispatch.hpp"

namespace kiv_zuverur_desktop {

kiv_zuverur::Result<kiv_zuverur::json::Json> json_argument(std::string_view text) {
  return kiv_zuverur::json::read(text, kArgumentNesting);
}

std::string not_json_answer(std::string_view what, std::string_view cause) {
  return error_json(kiv_zuverur::engine::refusal::tag(std::string(what) + std::string(cause), "J001"));
}

}  // namespace kiv_zuverur_desktop
