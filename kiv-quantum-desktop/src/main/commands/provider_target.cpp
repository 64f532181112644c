#include "main/commands/provider_target.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "base/child.hpp"
#include "job/registry_open.hpp"
#include "os.hpp"
#include "registry/registry.hpp"
#include "registry/stores.hpp"
#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

namespace registry = kiv_zuverur_qpu::registry;
using kiv_zuverur::Error;
using kiv_zuverur::Result;

enum class CredentialPlace { Auto, File, Keychain };

// KIV_ZUVERUR_CREDENTIALS, compared exactly; unset, empty or not UTF-8 is auto.
Result<CredentialPlace> credential_place() {
  const char* value = std::getenv("KIV_ZUVERUR_CREDENTIALS");
  if (value == nullptr || *value == '\0' || !kiv_zuverur_cli::os::valid_utf8(value)) return CredentialPlace::Auto;
  const std::string_view text = value;
  if (text == "auto") return CredentialPlace::Auto;
  if (text == "file") return CredentialPlace::File;
  if (text == "keychain") return CredentialPlace::Keychain;
  return Error{"KIV_ZUVERUR_CREDENTIALS=" + std::string(text) + ": it is file, keychain or auto"};
}

// The secret service's program, looked for only in the absolute entries of
// PATH and taken only when it is an executable file, so that the working
// folder never decides which program is handed a credential.
std::optional<registry::SecretService> secret_service() {
  auto found = kiv_zuverur_qpu::child::find_program("secret-tool");
  if (!found.ok()) return std::nullopt;
  return registry::SecretService(std::move(found).value());
}

Result<registry::Stores> stores_for(const std::filesystem::path& config) {
  KIV_TRY(CredentialPlace place, credential_place());
  registry::Stores stores{registry::FileStore(config / "kiv" / "zuverur-provider-credentials"), std::nullopt};
  if (place == CredentialPlace::File) return stores;
  stores.keychain = secret_service();
  if (place == CredentialPlace::Keychain && !stores.keychain) {
    return Error{"KIV_ZUVERUR_CREDENTIALS=keychain, and this system has no keychain this build reaches"};
  }
  return stores;
}

}  // namespace

Result<kiv_zuverur_qpu::job::Target> provider_target(std::string_view name) {
  // The order of these steps decides which message a person sees first.
  KIV_TRY(registry::Registry list, registry::Registry::load_default());
  const std::optional<std::filesystem::path> config = registry::config_dir();
  if (!config) return Error{"no configuration directory for credential files: set XDG_CONFIG_HOME or HOME"};
  KIV_TRY(registry::Stores stores, stores_for(*config));
  for (const registry::Entry& entry : list.entries) {
    if (entry.name == name) return registry::open(entry, stores, list.credential_variables);
  }
  if (auto refused = list.refusal_named(name)) return Error{std::move(*refused)};
  return Error{"no provider " + kiv_zuverur::text::quoted_name(name) + "; the `providers_list` command lists yours"};
}

std::vector<kiv_zuverur_qpu::Secret> held_provider_secrets() {
  auto read = registry::Registry::load_default();
  registry::Registry list = read.ok() ? std::move(read).value() : registry::Registry{};
  const std::optional<std::filesystem::path> config = registry::config_dir();
  auto stores = config ? stores_for(*config) : Result<registry::Stores>(Error{"no configuration directory"});
  if (stores.ok()) return registry::held_secrets(list, stores.value());
  // Without stores no entry's credential can be read, but the environment's
  // credentials still count.
  list.entries.clear();
  return registry::held_secrets(list, registry::Stores{registry::FileStore(std::filesystem::path()), std::nullopt});
}

}  // namespace kiv_zuverur_desktop
