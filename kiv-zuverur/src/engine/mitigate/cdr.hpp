// Clifford data regression's straight line from the training circuits'
// noisy values to their ideal ones.
#pragma once

#include <string>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::mitigate {

struct Fit {
  double slope = 0;
  double intercept = 0;
  double variance = 0;  // of the residuals: their squares' sum over max(n − 2, 1)
  double mean_x = 0;
  double sxx = 0;  // Σ(x − x̄)²
};

// The least-squares line through (x, y); refused, naming the observable by
// `label`, when either list's values do not vary.
Result<Fit> fit_line(const std::vector<double>& x, const std::vector<double>& y, const std::string& label);

}  // namespace kiv_zuverur::engine::mitigate
