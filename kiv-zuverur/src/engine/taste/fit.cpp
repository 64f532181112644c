/*
 * Learns taste weights from recorded choices. `model` turns each choice into a feature difference
 * and hands the set to `fit`, which scales every feature by its spread, minimises the regularised
 * logistic loss by Newton steps through `solve`, and converts the result back to raw units.
 * `sigmoid`, `score` and `rounded` are the small pieces of arithmetic that the ranking code
 * shares.
 */
#include "engine/taste/fit.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <utility>

namespace kiv_zuverur::engine::taste {

namespace {

constexpr std::size_t kN = kFeatureCount;
using Matrix = std::array<std::array<double, kN>, kN>;

double dot(const Features& a, const Features& b) {
  double sum = 0.0;
  for (std::size_t j = 0; j < kN; ++j) sum += a[j] * b[j];
  return sum;
}

// Solves H·δ = g by Gaussian elimination with partial pivoting; the first
// of equally large pivots is taken. H and g are used up.
Features solve(Matrix& h, Features& g) {
  for (std::size_t c = 0; c < kN; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < kN; ++r) {
      if (std::abs(h[r][c]) > std::abs(h[pivot][c])) pivot = r;
    }
    // The right-hand side has to swap along with the rows, or each equation would lose its own
    // value.
    std::swap(h[c], h[pivot]);
    std::swap(g[c], g[pivot]);
    for (std::size_t r = c + 1; r < kN; ++r) {
      const double f = h[r][c] / h[c][c];
      for (std::size_t k = c; k < kN; ++k) h[r][k] = h[r][k] - h[c][k] * f;
      g[r] = g[r] - f * g[c];
    }
  }
  Features delta{};
  // Back substitution runs from the last row up, as each unknown needs those after it. The test
  // decrements before the body, so the unsigned index stops at 0 without wrapping.
  for (std::size_t i = kN; i-- > 0;) {
    double sum = 0.0;
    for (std::size_t j = i + 1; j < kN; ++j) sum += h[i][j] * delta[j];
    delta[i] = (g[i] - sum) / h[i][i];
  }
  return delta;
}

}  // namespace

Fit fit(std::span<const Features> differences) {
  Fit out;
  if (differences.empty()) return out;
  const double n = static_cast<double>(differences.size());
  Features spread{};
  for (std::size_t j = 0; j < kN; ++j) {
    double squares = 0.0;
    for (const Features& d : differences) squares += d[j] * d[j];
    // This is the root mean square about zero, not about the mean: two differences of 1 have a
    // spread of 1, not 0.
    spread[j] = std::sqrt(squares / n);
    // The negated comparison also catches a not-a-number spread, which a plain "less than" would
    // let through.
    if (!(spread[j] > kLeastSpread)) spread[j] = kLeastSpread;
  }
  std::vector<Features> x(differences.size());
  for (std::size_t i = 0; i < differences.size(); ++i) {
    for (std::size_t j = 0; j < kN; ++j) x[i][j] = differences[i][j] / spread[j];
  }
  Features w{};
  for (int iteration = 1; iteration <= kMostNewtonIterations; ++iteration) {
    // Gradient and Hessian of ½‖w‖² + Σ ln(1 + e^(−w·x)).
    Features g = w;
    Matrix h{};
    // The ones on the diagonal come from the ½‖w‖² term. They keep the matrix invertible even when
    // a feature never varies, and such a feature's weight stays 0.
    for (std::size_t j = 0; j < kN; ++j) h[j][j] = 1.0;
    for (const Features& xi : x) {
      // For a single scaled difference of 1, w starts at 0, so p = 0.5, the gradient is −0.5 and
      // the Hessian 1.25. The step is −0.4 and w becomes 0.4, already close to the final 0.401058.
      const double p = sigmoid(dot(w, xi));
      const double curvature = p * (1.0 - p);
      for (std::size_t j = 0; j < kN; ++j) {
        g[j] = g[j] - (1.0 - p) * xi[j];
        for (std::size_t k = 0; k < kN; ++k) h[j][k] = xi[j] * curvature * xi[k] + h[j][k];
      }
    }
    const Features delta = solve(h, g);
    double largest = 0.0;
    for (std::size_t j = 0; j < kN; ++j) {
      w[j] = w[j] - delta[j];
      // A not-a-number step is passed over in the largest.
      if (std::abs(delta[j]) > largest) largest = std::abs(delta[j]);
    }
    if (largest < kNewtonStep) break;
  }
  out.scaled = w;
  for (std::size_t j = 0; j < kN; ++j) out.weights[j] = w[j] / spread[j];
  return out;
}

Features difference(const Choice& choice) {
  const Features chosen = vector(choice.chosen.features);
  const Features other = vector(choice.other.features);
  Features d{};
  for (std::size_t j = 0; j < kFeatureCount; ++j) d[j] = chosen[j] - other[j];
  return d;
}

Model model(const std::vector<Choice>& choices, const std::optional<std::string>& part) {
  std::vector<Features> differences;
  for (const Choice& choice : choices) {
    // A choice recorded without a part is skipped whenever a part is named, but it still counts in
    // the overall model.
    if (part && choice.part != part) continue;
    differences.push_back(difference(choice));
  }
  const Fit fitted = fit(differences);
  return {fitted.weights, fitted.scaled, differences.size()};
}

}  // namespace kiv_zuverur::engine::taste

namespace kiv_zuverur::engine::taste {

double sigmoid(double z) {
  // Each branch only raises e to a power of zero or less, so the exponential stays between 0 and
  // 1; for a very negative z the result sinks to 0 instead of becoming infinity over infinity.
  if (z >= 0.0) return 1.0 / (std::exp(-z) + 1.0);
  const double e = std::exp(z);
  return e / (e + 1.0);
}

double score(const Features& weights, const Features& x) {
  double sum = -0.0;
  for (std::size_t j = 0; j < kFeatureCount; ++j) sum += weights[j] * x[j];
  return sum;
}

nlohmann::ordered_json rounded(double value) {
  const double shown = std::round(value * 1000.0) / 1000.0;
  if (!std::isfinite(shown)) return nullptr;
  return shown;
}

}  // namespace kiv_zuverur::engine::taste
