// Memory experiments turned into the numbers resource estimation needs: the
// logical error rate per round of one experiment, and the threshold model
//   per-round rate ≈ a · (p / p*)^((d + 1) / 2)
// fitted to several. Every logarithm and exponential is the reproducible one,
// so a fit gives the same bits on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kiv_zuverur::zuverur_match {

struct MemoryPoint {
  double p = 0.0;              // physical error rate
  std::uint64_t shots = 0;     // at least 1 from every caller
  std::uint64_t failures = 0;  // shots whose logical observable was predicted wrongly
  std::uint32_t distance = 0;
  std::uint32_t rounds = 0;    // at least 1 from every caller

  // The rate r per round for which `rounds` rounds fail as often as this
  // point did: 1 − 2P = (1 − 2r)^rounds. P is held just below 1/2 (a NaN P
  // too), so the rate stays finite and below 1/2.
  double per_round() const;
};

struct CodeModel {
  double a = 0.0;          // prefactor
  double threshold = 0.0;  // p*
  bool operator==(const CodeModel&) const = default;
};

// Weighted least squares of ln(rate) = ln a + x·(ln p − ln p*), x = (d + 1)/2,
// over the points with failures, each weighted by its failures; sums are
// taken in point order. None when no point has failures, or all those left
// share one distance.
std::optional<CodeModel> fit_code_model(std::span<const MemoryPoint> points);

// The prefactor a of the same model with its threshold held at `threshold`:
// the weighted mean of ln(rate) − x·(ln p − ln p*) over the same points and
// weights, in point order. None when no point has failures.
std::optional<double> fit_prefactor(std::span<const MemoryPoint> points, double threshold);

}  // namespace kiv_zuverur::zuverur_match
