/*
 * Passes one landscape call to the engine and turns either outcome, value or error, into JSON
 * text.
 */
#include "main/bodies/landscape_command.hpp"

#include "engine/landscape/command.hpp"
#include "json.hpp"
#include "main/frame/dispatch.hpp"

namespace kiv_zuverur_desktop {

std::string landscape(std::string_view op, std::string_view request, const kiv_zuverur::sig::SigningKey& key) {
  auto answered = kiv_zuverur::engine::landscape_command::answer(op, request, key);
  // Returns before the dereference below, which needs a held value.
  if (!answered.ok()) return error_json(answered.error().message);
  return kiv_zuverur::json::dump(*answered);
}

}  // namespace kiv_zuverur_desktop
