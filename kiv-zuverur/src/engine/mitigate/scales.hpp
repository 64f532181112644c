// Values measured at several noise scales carried back to zero noise: the
// extrapolation shared by folding (zne) and by amplifying the learned noise
// (pea).
#pragma once

#include <vector>

#include "engine/mitigate/mitigate.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::mitigate {

// One noise scale's estimate: the factor, the value and its standard error.
struct Point {
  double x = 0;
  double y = 0;
  double s = 0;
};

struct Extrapolated {
  double value = 0;
  double stderr = 0;
};

// The value at zero noise and its error bar, the points' shot noise carried
// through the fit's coefficients. Only the exponential fit can fail: over
// values that change sign or touch zero.
Result<Extrapolated> extrapolate(Extrapolation method, const std::vector<Point>& points);

}  // namespace kiv_zuverur::engine::mitigate
