/*
 * Turns a compile request's text into one compact JSON answer: the text is read, compiled against
 * the built-in registry, and the result is sealed together with its request. A failure to read or
 * to compile ends the call with the error answer, so only a finished result reaches the seal.
 */
#include "main/bodies/compile_command.hpp"

#include "engine/compile/request.hpp"
#include "engine/receipt.hpp"
#include "engine/catalog/registry.hpp"
#include "json.hpp"
#include "main/bodies/worker.hpp"
#include "main/frame/dispatch.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {

std::string compile(std::string_view request_text, const kiv_zuverur::sig::SigningKey& key) {
  namespace engine = kiv_zuverur::engine;
  auto request = read_request(request_text);
  if (!request.ok()) return error_json(request.error().message);
  auto result = engine::compile::call_in(engine::registry::builtins(), *request);
  if (!result.ok()) return error_json(result.error().message);
  return sealed_answer(key, std::move(request).value(), std::move(result).value());
}

std::string sealed_answer(const kiv_zuverur::sig::SigningKey& key, Json request, Json result) {
  // Rounds the numbers as the receipt binds them, then seals.
  kiv_zuverur::engine::receipt::seal_into(key, request, result);
  Json answer = Json::object();
  // Sealing reads both values, so they are moved into the answer only afterwards.
  answer["request"] = std::move(request);
  answer["result"] = std::move(result);
  return kiv_zuverur::json::dump(answer);
}

}  // namespace kiv_zuverur_desktop
