#include "main/frame/state.hpp"

#include <cstdlib>
#include <limits>
#include <string_view>

namespace kiv_zuverur_desktop {

namespace {
constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kDefaultGiB = 16;
}  // namespace

Velmora Velmora::make(const kiv_zuverur::sig::SigningKey& key, std::uint64_t job_bytes) {
  return Velmora{std::make_shared<WorkerSlot>(), std::make_shared<CancelFlag>(), key, job_bytes};
}

std::uint64_t budget_from(const char* gib) {
  if (!gib) return kDefaultGiB * kGiB;
  std::string_view text(gib);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return kDefaultGiB * kGiB;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultGiB * kGiB;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return kDefaultGiB * kGiB;
    value = value * 10 + digit;
  }
  if (value == 0) value = 1;
  if (value > std::numeric_limits<std::uint64_t>::max() / kGiB) return std::numeric_limits<std::uint64_t>::max();
  return value * kGiB;
}

std::uint64_t memory_budget() { return budget_from(std::getenv("KIV_ZUVERUR_MEMORY_GB")); }

}  // namespace kiv_zuverur_desktop
