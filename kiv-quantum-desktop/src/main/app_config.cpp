#include "main/app_config.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

namespace kiv_zuverur_desktop {

namespace {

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

namespace main {

kiv_zuverur::Result<AppConfig> inner() {
  // least form: the window's values alone. The content security policy, the
  // update settings and the embedded interface come with the interface's own
  // configuration.
  AppConfig config;
  config.product_name = "Velmora";
  config.version = "0.1.3";
  config.identifier = "org.kiv.velmora";
  config.window = WindowConfig{"main", "Velmora", 1440, 960, 720, 560};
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
    return kiv_zuverur::Error{"the application configuration cannot be built: " + work.built->error().message};
  }
  return std::move(*work.built);
}

}  // namespace kiv_zuverur_desktop
