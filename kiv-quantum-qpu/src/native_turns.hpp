// The IonQ back-end (kind "native-turns").
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "absent_backend.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu::native_turns {

inline constexpr std::string_view kApiEndpoint = "https://api.ionq.co/v0.4";

// least form: every operation answers unsupported until the back-end is built.
class NativeTurns : public AbsentBackend {
 public:
  NativeTurns(std::unique_ptr<transport::Transport> transport, std::string key, std::string backend,
              std::string endpoint, std::optional<std::string> noise)
      : AbsentBackend("the IonQ back-end (native-turns)"),
        transport_(std::move(transport)),
        key_(std::move(key)),
        backend_(std::move(backend)),
        endpoint_(std::move(endpoint)),
        noise_(std::move(noise)) {}

  const std::string& backend() const { return backend_; }
  const std::optional<std::string>& noise() const { return noise_; }

 private:
  std::unique_ptr<transport::Transport> transport_;
  std::string key_;
  std::string backend_;
  std::string endpoint_;
  std::optional<std::string> noise_;
};

}  // namespace kiv_zuverur_qpu::native_turns
