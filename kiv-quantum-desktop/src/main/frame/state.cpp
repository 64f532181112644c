#include "main/frame/state.hpp"

#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "text.hpp"

namespace kiv_zuverur_desktop {

namespace {

constexpr unsigned kGiBShift = 30;
// Past this many decimals a digit moves the budget by less than a byte.
constexpr std::size_t kMostFractionDigits = 18;

kiv_zuverur::Error not_a_budget(std::string_view text) {
  return kiv_zuverur::Error{"KIV_ZUVERUR_MEMORY_GB is " + kiv_zuverur::text::quoted(kiv_zuverur::text::excerpt(text)) +
                            ": it takes the memory one job may use as a decimal number of GiB above 0, such as 8 or "
                            "0.5 (unset, it is 16)"};
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

Velmora Velmora::make(const kiv_zuverur::sig::SigningKey& key, std::uint64_t job_bytes) {
  return Velmora{std::make_shared<WorkerSlot>(), std::make_shared<CancelFlag>(), key, job_bytes};
}

kiv_zuverur::Result<std::uint64_t> budget_from(const char* gib) {
  if (!gib || !*gib) return kDefaultBudgetBytes;
  const std::string_view given(gib);
  std::string_view text = given;
  if (text.front() == '+') text.remove_prefix(1);
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (!all_digits(whole) || (dot != std::string_view::npos && !all_digits(fraction))) return not_a_budget(given);

  // The bytes of the whole GiB, saturating: a count whose bytes pass 64 bits
  // is a budget no job reaches.
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t gibibytes = 0;
  bool past = false;
  for (char c : whole) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (gibibytes > ((kMost >> kGiBShift) - digit) / 10) {
      past = true;
      break;
    }
    gibibytes = gibibytes * 10 + digit;
  }
  if (past) return kMost;

  // The fraction's bytes, rounded down, computed exactly: its first digits
  // as a whole number n of 10^k, then n · 2^30 / 10^k.
  const std::string_view kept = fraction.substr(0, kMostFractionDigits);
  unsigned __int128 numerator = 0, denominator = 1;
  for (char c : kept) {
    numerator = numerator * 10 + static_cast<unsigned>(c - '0');
    denominator *= 10;
  }
  const auto part = static_cast<std::uint64_t>((numerator << kGiBShift) / denominator);
  const std::uint64_t bytes = (gibibytes << kGiBShift) + part;
  if (bytes == 0) return not_a_budget(given);
  return bytes;
}

kiv_zuverur::Result<std::uint64_t> memory_budget() { return budget_from(std::getenv("KIV_ZUVERUR_MEMORY_GB")); }

}  // namespace kiv_zuverur_desktop
