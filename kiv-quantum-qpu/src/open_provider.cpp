#include "open_provider.hpp"

#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur_qpu::open_provider {

std::optional<std::uint8_t> basis_named(std::string_view text) {
  return kiv_zuverur::zuverur_toolchain::native::family_of(text);
}

QpuResult<Json> Http::exchange(const Json&) {
  return QpuError{QpuError::Unsupported{"the open provider's HTTP channel is not built into this version"}};
}

QpuResult<Json> Process::exchange(const Json&) {
  return QpuError{QpuError::Unsupported{"the open provider's process channel is not built into this version"}};
}

std::string Process::label() const {
  std::string out;
  for (const std::string& word : command_) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace kiv_zuverur_qpu::open_provider
