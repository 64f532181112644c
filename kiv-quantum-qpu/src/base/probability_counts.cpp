#include "probability_counts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kiv_zuverur_qpu {

namespace {

std::uint64_t whole_part_saturated(double value) {
  if (!(value >= 0)) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

QpuResult<ProbabilityTable> ProbabilityTable::over(std::uint8_t bits) {
  if (bits > kMostProbabilityBits) {
    return QpuError{QpuError::Counts{std::to_string(bits) + " bits; counts over at most " +
                                     std::to_string(kMostProbabilityBits) + " are read"}};
  }
  return ProbabilityTable(bits);
}

void ProbabilityTable::add(std::uint64_t outcome, double probability) { by_outcome_[outcome] += probability; }

QpuResult<Counts> ProbabilityTable::counts(std::uint64_t shots) const {
  // Outcomes never named hold +0, which changes no sum.
  double total = 0;
  for (const auto& [outcome, probability] : by_outcome_) total += probability;
  if (!(total > 0)) return Counts{};
  if (!std::isfinite(total)) {
    return QpuError{QpuError::Counts{"the probabilities add up to more than a double holds"}};
  }

  struct Share {
    std::uint64_t outcome;
    double fraction;
  };
  const auto shots_double = static_cast<double>(shots);
  Counts counts;
  std::vector<Share> fractional;  // outcomes with a fraction above 0, ascending
  std::uint64_t assigned = 0;
  for (const auto& [outcome, probability] : by_outcome_) {
    const double scaled = (probability / total) * shots_double;
    const double whole = std::floor(scaled);
    const std::uint64_t count = whole_part_saturated(whole);
    counts[outcome] = count;
    assigned += count;
    if (scaled - whole > 0) fractional.push_back({outcome, scaled - whole});
  }
  std::vector<std::uint64_t> with_fraction;  // ascending
  for (const Share& share : fractional) with_fraction.push_back(share.outcome);
  std::stable_sort(fractional.begin(), fractional.end(),
                   [](const Share& a, const Share& b) { return a.fraction > b.fraction; });

  std::uint64_t remaining = shots - std::min(assigned, shots);
  for (const Share& share : fractional) {
    if (remaining == 0) break;
    ++counts[share.outcome];
    --remaining;
  }
  // Every other outcome ties at a fraction of 0 and takes what is left in
  // ascending order, one each, up to the register's last outcome.
  const std::uint64_t outcomes = std::uint64_t{1} << bits_;
  for (std::uint64_t outcome = 0; remaining > 0 && outcome < outcomes; ++outcome) {
    if (std::binary_search(with_fraction.begin(), with_fraction.end(), outcome)) continue;
    ++counts[outcome];
    --remaining;
  }
  std::erase_if(counts, [](const auto& entry) { return entry.second == 0; });
  return counts;
}

}  // namespace kiv_zuverur_qpu
