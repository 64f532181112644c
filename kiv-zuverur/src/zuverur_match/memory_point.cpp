#include "zuverur_match/memory_point.hpp"

#include <vector>

#include "numeric/repro.hpp"

namespace kiv_zuverur::zuverur_match {

namespace {

// The largest failure fraction taken at face value; at 1/2 and above the
// rounds would tell nothing and the logarithm of 1 − 2P would run off.
constexpr double kMostFailing = 0.499999;

struct Sample {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
};

// The points with failures as the regression takes them, in point order:
// x = (d + 1)/2, y = ln(per-round rate) − x·ln p, weighted by the failures.
std::vector<Sample> samples_of(std::span<const MemoryPoint> points) {
  std::vector<Sample> samples;
  for (const MemoryPoint& point : points) {
    if (point.failures == 0) continue;
    const double x = static_cast<double>(point.distance + 1ULL) * 0.5;
    const double y = repro::ln(point.per_round()) - repro::ln(point.p) * x;
    samples.push_back({x, y, static_cast<double>(point.failures)});
  }
  return samples;
}

}  // namespace

double MemoryPoint::per_round() const {
  const double whole = static_cast<double>(failures) / static_cast<double>(shots);
  // Written so that a NaN fraction also falls to the cap.
  const double held = whole < kMostFailing ? whole : kMostFailing;
  const double q = 1.0 - 2.0 * held;
  return (1.0 - repro::exp(repro::ln(q) / static_cast<double>(rounds))) / 2.0;
}

std::optional<CodeModel> fit_code_model(std::span<const MemoryPoint> points) {
  const std::vector<Sample> samples = samples_of(points);
  if (samples.empty()) return std::nullopt;

  double total = 0.0;
  for (const Sample& s : samples) total += s.w;
  if (total == 0.0) return std::nullopt;

  double sum_x = 0.0;
  double sum_y = 0.0;
  for (const Sample& s : samples) sum_x += s.x * s.w;
  for (const Sample& s : samples) sum_y += s.y * s.w;
  const double mean_x = sum_x / total;
  const double mean_y = sum_y / total;

  double sxx = 0.0;
  for (const Sample& s : samples) sxx += (s.w * (s.x - mean_x)) * (s.x - mean_x);
  if (sxx == 0.0) return std::nullopt;
  double sxy = 0.0;
  for (const Sample& s : samples) sxy += (s.y - mean_y) * ((s.x - mean_x) * s.w);
  const double slope = sxy / sxx;

  return CodeModel{repro::exp(mean_y - mean_x * slope), repro::exp(-slope)};
}

std::optional<double> fit_prefactor(std::span<const MemoryPoint> points, double threshold) {
  const std::vector<Sample> samples = samples_of(points);
  double total = 0.0;
  for (const Sample& s : samples) total += s.w;
  if (total == 0.0) return std::nullopt;
  // ln a = y + x·ln p* at every point; its weighted mean.
  const double log_threshold = repro::ln(threshold);
  double sum = 0.0;
  for (const Sample& s : samples) sum += (s.y + s.x * log_threshold) * s.w;
  return repro::exp(sum / total);
}

}  // namespace kiv_zuverur::zuverur_match
