/*
 * Answers one compact JSON object whose single member, "did", is derived from the state's public
 * key, so equal keys give equal text.
 */
#include "main/commands/signer.hpp"

#include <nlohmann/json.hpp>

#include "json.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur_desktop {

std::string signer(const Velmora& state) {
  kiv_zuverur::json::Json answer = kiv_zuverur::json::Json::object();
  answer["did"] = kiv_zuverur::zuverur_receipt::did_key(state.key.public_key());
  return kiv_zuverur::json::dump(answer);
}

}  // namespace kiv_zuverur_desktop
