#include "engine/planner/distance.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace kiv_zuverur::engine::planner {

namespace {

using u128 = unsigned __int128;

// Counts up to this many sightings take the exact product; past it the
// asymptotic series, which keeps large counts at constant cost.
constexpr std::uint64_t kLastProductCount = 8192;
constexpr double kPi = 3.141592653589793;

// The product for m = 0 .. 4095, each step one multiplication then one
// division by exact doubles, in the order a step-by-step loop takes them.
const std::array<double, kLastProductCount / 2>& products() {
  static const std::array<double, kLastProductCount / 2> table = [] {
    std::array<double, kLastProductCount / 2> h{};
    h[0] = 1.0;
    for (std::size_t j = 1; j < h.size(); ++j) {
      h[j] = (h[j - 1] * static_cast<double>(2 * j + 1)) / static_cast<double>(2 * j);
    }
    return h;
  }();
  return table;
}

std::uint64_t count_of(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  }
  return 0;
}

// A JSON integer when below `limit`, else the nearest double.
Json whole_or_double(u128 value, u128 limit) {
  if (value < limit) return Json(static_cast<std::uint64_t>(value));
  return Json(static_cast<double>(value));
}

struct Sighting {
  std::string_view outcome;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

}  // namespace

double expected_split(u128 g) {
  if (g == 0) return 0.0;
  const u128 m = (g - 1) / 2;
  if (g <= kLastProductCount) return products()[static_cast<std::size_t>(m)];
  const double x = static_cast<double>(m);
  const double s = ((1.0 / (x * -8.0) + 1.0) + 1.0 / ((128.0 * x) * x)) + 5.0 / (((x * 1024.0) * x) * x);
  return ((x + x) + 1.0) * (s / std::sqrt(x * kPi));
}

std::optional<Json> distance(const Json& first, const Json& second, std::uint64_t shots) {
  if (!first.is_object() || !second.is_object() || shots == 0) return std::nullopt;
  // One entry per member of either map, sorted by outcome bytes; an outcome
  // in both maps stands in two neighbouring entries that the pass joins.
  std::vector<Sighting> sightings;
  sightings.reserve(first.size() + second.size());
  for (auto it = first.begin(); it != first.end(); ++it) sightings.push_back({it.key(), count_of(it.value()), 0});
  for (auto it = second.begin(); it != second.end(); ++it) sightings.push_back({it.key(), 0, count_of(it.value())});
  std::sort(sightings.begin(), sightings.end(),
            [](const Sighting& x, const Sighting& y) { return x.outcome < y.outcome; });

  u128 total = 0;
  u128 differences = 0;
  double split = 0.0;
  double overlap = 0.0;
  for (std::size_t i = 0; i < sightings.size();) {
    std::uint64_t a = sightings[i].first;
    std::uint64_t b = sightings[i].second;
    std::size_t next = i + 1;
    for (; next < sightings.size() && sightings[next].outcome == sightings[i].outcome; ++next) {
      a += sightings[next].first;
      b += sightings[next].second;
    }
    i = next;
    const u128 g = static_cast<u128>(a) + b;
    total += g;
    differences += a > b ? a - b : b - a;
    split += expected_split(g);
    overlap += std::sqrt(static_cast<double>(a) * static_cast<double>(b));
  }
  const u128 twice = static_cast<u128>(shots) * 2;
  if (total > twice) return std::nullopt;

  const double n = static_cast<double>(shots);
  Json result = Json::object();
  result["computed"] = true;
  result["numerator"] = whole_or_double(differences, u128{1} << 53);
  result["denominator"] = whole_or_double(twice, u128{1} << 53);
  result["total_variation"] = static_cast<double>(differences) / static_cast<double>(twice);
  result["hellinger_fidelity"] = (overlap * overlap) / (n * n);
  result["sampling_tvd_bound"] = std::min((split * 0.5) / n, 1.0);
  return result;
}

}  // namespace kiv_zuverur::engine::planner
