// Counts rebuilt from the outcome probabilities a service states, held
// sparse: only the outcomes a service names are kept, so a wide register
// costs nothing for the outcomes it never reached. The counts are those that
// largest-remainder rounding (`counts_from_probabilities`) gives over the
// whole table of the register's outcomes.
#pragma once

#include <cstdint>
#include <map>

#include "qpu.hpp"

namespace kiv_zuverur_qpu {

// The widest register whose probabilities are turned into counts.
inline constexpr std::uint8_t kMostProbabilityBits = 26;

class ProbabilityTable {
 public:
  // An empty table over a register of `bits` classical bits; more than 26
  // bits is the counts error "{} bits; counts over at most 26 are read".
  static QpuResult<ProbabilityTable> over(std::uint8_t bits);

  // Adds `probability` (finite, not negative) to the outcome's entry.
  void add(std::uint64_t outcome, double probability);

  // Whole counts adding up to `shots`, as the dense table would give them:
  // the whole parts, then one more for each of the largest fractions, ties
  // (the outcomes never named among them) to the lower outcome. Probabilities
  // whose sum no double holds are refused.
  QpuResult<Counts> counts(std::uint64_t shots) const;

 private:
  explicit ProbabilityTable(std::uint8_t bits) : bits_(bits) {}

  std::uint8_t bits_ = 0;
  std::map<std::uint64_t, double> by_outcome_;
};

}  // namespace kiv_zuverur_qpu
