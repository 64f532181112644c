// Readout mitigation: the job's counts corrected for a symmetric flip of each
// read bit by inverting every bit's confusion matrix.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <string>

#include "engine/mitigate/mitigate.hpp"
#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/run.hpp"
#include "numeric/tolerance.hpp"

namespace kiv_zuverur::engine::mitigate {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::uint32_t kMostBits = 16;
constexpr std::size_t kMostEntries = 256;

// A count's value when it is a whole number of shots; anything else counts 0.
std::uint64_t shots_in(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return 0;
}

// A key read as a base-2 number: an optional "+", then 0s and 1s only,
// within 64 bits.
std::optional<std::uint64_t> key_value(const std::string& key) {
  std::size_t at = key.starts_with('+') ? 1 : 0;
  if (at == key.size()) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < key.size(); ++at) {
    if (key[at] != '0' && key[at] != '1') return std::nullopt;
    if (value >> 63 != 0) return std::nullopt;
    value = (value << 1) | static_cast<std::uint64_t>(key[at] - '0');
  }
  return value;
}

// d^b by repeated squaring.
double power(double d, std::uint32_t b) {
  double r = 1;
  while (true) {
    if ((b & 1U) != 0) r *= d;
    b /= 2;
    if (b == 0) break;
    d *= d;
  }
  return r;
}

std::string bits_of(std::uint64_t index, std::uint32_t b) {
  std::string bits(b, '0');
  for (std::uint32_t k = 0; k < b; ++k) {
    if (((index >> k) & 1U) != 0) bits[b - 1 - k] = '1';
  }
  return bits;
}

}  // namespace

Result<Json> readout(std::uint32_t b, double p, const Json* counts) {
  if (counts == nullptr || !counts->is_object()) return bad("readout mitigation needs the job's counts");
  if (b > kMostBits) {
    return bad(std::to_string(b) + " classical bits; readout inversion takes up to " + std::to_string(kMostBits));
  }
  if (p >= 0.5) return bad("a readout flip of one half or more cannot be inverted");
  std::uint64_t total = 0;
  for (const Json& value : *counts) {
    const std::uint64_t more = shots_in(value);
    total = more > UINT64_MAX - total ? UINT64_MAX : total + more;
  }
  const double shots = static_cast<double>(std::max<std::uint64_t>(total, 1));
  const std::uint64_t size = std::uint64_t{1} << b;
  std::vector<double> q(size, 0.0);
  for (auto count = counts->begin(); count != counts->end(); ++count) {
    const std::optional<std::uint64_t> index = key_value(count.key());
    // A key wider than the program's bits names no outcome of the program.
    if (!index || *index >= size) return bad("a count's key " + count.key() + " is not a bit string");
    q[*index] += static_cast<double>(shots_in(*count)) / shots;
  }
  const double d = 1 / (1 - 2 * p);
  for (std::uint32_t k = 0; k < b; ++k) {
    const std::uint64_t bit = std::uint64_t{1} << k;
    for (std::uint64_t i = 0; i < size; ++i) {
      if ((i & bit) != 0) continue;
      const std::uint64_t j = i | bit;
      const double qi = q[i], qj = q[j];
      q[i] = ((1 - p) * qi - p * qj) * d;
      q[j] = ((1 - p) * qj - p * qi) * d;
    }
  }
  const double amplification = power(d, b);
  std::vector<std::pair<std::uint64_t, double>> kept;
  for (std::uint64_t i = 0; i < size; ++i) {
    if (std::fabs(q[i]) > tolerance::kNegligibleProbability) kept.emplace_back(i, q[i]);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return std::strong_order(a.second, b.second) > 0; });
  double negative_mass = -0.0;
  for (const auto& [index, value] : kept) {
    if (value < 0) negative_mass += value;
  }
  Json distribution = Json::array();
  for (std::size_t e = 0; e < std::min(kept.size(), kMostEntries); ++e) {
    const auto [index, value] = kept[e];
    const std::string key = bits_of(index, b);
    const auto stored = counts->find(key);
    const double raw = stored == counts->end() ? 0.0 : static_cast<double>(shots_in(*stored)) / shots;
    Json entry = Json::object();
    entry["bits"] = key;
    entry["raw"] = number(raw);
    entry["mitigated"] = number(value);
    entry["stderr"] = number(std::sqrt((1 - raw) * raw / shots) * amplification);
    distribution.push_back(std::move(entry));
  }
  Json details = Json::object();
  details["flip"] = number(p);
  details["bits"] = b;
  details["negative_mass"] = number(negative_mass);
  details["amplification"] = number(amplification);
  details["shots"] = total;
  Json cost = Json::object();
  cost["circuits"] = 0;
  cost["shots"] = 0;
  cost["note"] = "the job's own counts; no circuit more";
  Json members = Json::object();
  members["distribution"] = std::move(distribution);
  members["details"] = std::move(details);
  members["cost"] = std::move(cost);
  return members;
}

}  // namespace kiv_zuverur::engine::mitigate
