#include "main/commands/model_credential.hpp"

#include <filesystem>
#include <optional>

#include "base/credential_endpoint.hpp"
#include "json.hpp"
#include "main/commands/model_proxy.hpp"
#include "main/frame/dispatch.hpp"
#include "registry/registry.hpp"
#include "registry/stores.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace registry = kiv_zuverur_qpu::registry;
using kiv_zuverur::json::Json;

// The one entry of its own credential folder: the assistant talks to one
// server at a time.
constexpr std::string_view kCredentialEntry = "model-server";

std::optional<registry::FileStore> model_credential_store() {
  const std::optional<std::filesystem::path> config = registry::config_dir();
  if (!config) return std::nullopt;
  return registry::FileStore(*config / "kiv" / "velmora-model-server-credential");
}

// The user part as an address carries it: nothing in it may end the part or
// the address early, and it is not empty.
bool is_address_user_part(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '@' || c == '/' || c == '?' || c == '#' || c == '\\') return false;
  }
  return true;
}

}  // namespace

std::string model_credential(std::string_view endpoint, std::string_view credential) {
  auto address = model_url(endpoint, "");
  if (!address.ok()) return error_json(address.error().message);
  if (user_part_of(address.value()).second != 0) {
    return error_json("give the model server's address without its user part; the credential goes apart");
  }
  const std::optional<registry::FileStore> store = model_credential_store();
  if (!store) return error_json("no configuration directory for credential files: set XDG_CONFIG_HOME or HOME");
  Json answer = Json::object();
  if (credential.empty()) {
    if (auto removed = store->remove(kCredentialEntry); !removed.ok()) return error_json(removed.error().message);
    answer["kept"] = false;
    return kiv_zuverur::json::dump(answer);
  }
  if (!is_address_user_part(credential)) {
    return error_json("a model server's credential is the user part of its address: user:password, percent-encoded");
  }
  // Kept for an address it may never be sent to, it would only wait there.
  if (!address.value().starts_with("https://") && !registry::http_leads_here(address.value())) {
    return error_json(kiv_zuverur::text::excerpt(address.value()) + ": " + std::string(kCredentialOverHttp));
  }
  Json record = Json::object();
  record["endpoint"] = address.value();
  record["credential"] = std::string(credential);
  if (auto kept = store->set(kCredentialEntry, kiv_zuverur::json::dump(record)); !kept.ok()) {
    return error_json(kept.error().message);
  }
  answer["kept"] = true;
  return kiv_zuverur::json::dump(answer);
}

std::string with_kept_credential(std::string_view endpoint) {
  auto address = model_url(endpoint, "");
  if (!address.ok() || user_part_of(address.value()).second != 0) return std::string(endpoint);
  const std::optional<registry::FileStore> store = model_credential_store();
  if (!store) return std::string(endpoint);
  auto text = store->get(kCredentialEntry);
  if (!text.ok() || !text.value()) return std::string(endpoint);
  auto record = kiv_zuverur::json::parse(*text.value());
  if (!record.ok()) return std::string(endpoint);
  const auto kept_for = kiv_zuverur::json::string_member(record.value(), "endpoint");
  const auto credential = kiv_zuverur::json::string_member(record.value(), "credential");
  if (!kept_for || *kept_for != address.value() || !credential || !is_address_user_part(*credential)) {
    return std::string(endpoint);
  }
  std::string with = address.value();
  with.insert(with.find("://") + 3, std::string(*credential) + "@");
  return with;
}

}  // namespace kiv_zuverur_desktop
