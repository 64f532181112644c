#include "main/shell/app_config.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

#include <nlohmann/json.hpp>

#include "json.hpp"
#include "main/shell/asset_table.hpp"

namespace kiv_zuverur_desktop {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kConfigThreadStack = 8u * 1024u * 1024u;

struct ConfigThreadWork {
  std::optional<kiv_zuverur::Result<AppConfig>> built;
};

void* build_config_thread(void* raw) {
  auto* work = static_cast<ConfigThreadWork*>(raw);
  work->built.emplace(main::inner());
  return nullptr;
}

}  // namespace

std::string_view configuration_text() { return asset_table::configuration_text(); }

std::string update_key_of(std::string_view configuration) {
  auto document = kiv_zuverur::json::parse(configuration);
  if (!document.ok()) return "";
  const Json& plugins = kiv_zuverur::json::member_or_null(document.value(), "plugins");
  const Json& updater = kiv_zuverur::json::member_or_null(plugins, "updater");
  return std::string(kiv_zuverur::json::string_member(updater, "pubkey").value_or(""));
}

std::string update_key() { return update_key_of(configuration_text()); }

std::string version_of(std::string_view configuration) {
  auto document = kiv_zuverur::json::parse(configuration);
  if (!document.ok()) return "";
  return std::string(kiv_zuverur::json::string_member(document.value(), "version").value_or(""));
}

std::string application_version() { return version_of(configuration_text()); }

bool is_semantic_version(std::string_view version) {
  // MAJOR.MINOR.PATCH, each a number without leading zeros, then optionally
  // "-" and a pre-release and "+" and a build, of letters, digits, "-" and ".".
  const std::size_t core_end = version.find_first_of("-+");
  const std::string_view core = version.substr(0, core_end);
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = core.find('.', start);
    const std::string_view part = core.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    if (part.size() > 1 && part.front() == '0') return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts != 3) return false;
  if (core_end == std::string_view::npos) return true;
  const std::string_view rest = version.substr(core_end + 1);
  if (rest.empty()) return false;
  for (char c : rest) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                         c == '.' || c == '+';
    if (!allowed) return false;
  }
  return rest.front() != '.' && rest.back() != '.' && rest.find("..") == std::string_view::npos;
}

namespace main {

kiv_zuverur::Result<AppConfig> inner() {
  auto document = kiv_zuverur::json::parse(configuration_text());
  if (!document.ok()) {
    return kiv_zuverur::Error::wrapped("the configuration document does not read: ", document.error());
  }
  const Json& root = document.value();
  const Json& app = kiv_zuverur::json::member_or_null(root, "app");
  const Json& windows = kiv_zuverur::json::member_or_null(app, "windows");
  const Json& window = windows.is_array() && windows.size() == 1 ? windows.front() : Json();
  const Json& security = kiv_zuverur::json::member_or_null(app, "security");

  AppConfig config;
  bool complete = true;
  auto text = [&complete](const Json& object, std::string_view key) {
    auto found = kiv_zuverur::json::string_member(object, key);
    complete = complete && found.has_value();
    return std::string(found.value_or(""));
  };
  auto size = [&complete](const Json& object, std::string_view key) {
    auto found = kiv_zuverur::json::int_member(object, key);
    complete = complete && found.has_value() && *found > 0 && *found <= 1 << 16;
    return static_cast<int>(found.value_or(0));
  };
  config.product_name = text(root, "productName");
  config.version = text(root, "version");
  config.identifier = text(root, "identifier");
  config.window = WindowConfig{text(window, "label"), text(window, "title"),    size(window, "width"),
                               size(window, "height"), size(window, "minWidth"), size(window, "minHeight")};
  config.policy = text(security, "csp");
  auto global = kiv_zuverur::json::bool_member(app, "withGlobalShell");
  complete = complete && global.has_value();
  config.global_object = global.value_or(false);
  if (!complete) return kiv_zuverur::Error{"the configuration document lacks a member the window needs"};
  if (!is_semantic_version(config.version)) {
    return kiv_zuverur::Error{"the configuration's version \"" + config.version + "\" is not a semantic version"};
  }
  config.icon = window_icon();
  return config;
}

}  // namespace main

kiv_zuverur::Result<AppConfig> build_config_on_its_thread() {
  pthread_attr_t attributes;
  if (int fault = pthread_attr_init(&attributes); fault != 0) {
    return kiv_zuverur::Error{std::string("the configuration thread cannot be set up: ") + std::strerror(fault)};
  }
  ConfigThreadWork work;
  pthread_t thread;
  int fault = pthread_attr_setstacksize(&attributes, kConfigThreadStack);
  if (fault == 0) fault = pthread_create(&thread, &attributes, build_config_thread, &work);
  pthread_attr_destroy(&attributes);
  if (fault != 0) {
    return kiv_zuverur::Error{std::string("the configuration thread cannot be started: ") + std::strerror(fault)};
  }
  pthread_join(thread, nullptr);
  if (!work.built) return kiv_zuverur::Error{"the configuration thread ended without a configuration"};
  if (!work.built->ok()) {
    return kiv_zuverur::Error::wrapped("the application configuration cannot be built: ", work.built->error());
  }
  return std::move(*work.built);
}

}  // namespace kiv_zuverur_desktop
