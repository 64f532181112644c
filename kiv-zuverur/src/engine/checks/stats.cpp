#include "engine/checks/stats.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <vector>

#include "numeric/repro.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::stats {

namespace {

// Rounds of the series and of the continued fraction: the p-value's cost is
// bounded for any input, and both converge long before for sensible ones.
constexpr int kSeriesRounds = 10000;
constexpr int kFractionRounds = 9999;
constexpr double kConverged = 1e-17;
constexpr double kTiny = 1e-300;

// Below this expected count the chi-squared law is a rough approximation.
constexpr double kSmallExpected = 5.0;

// Lanczos, g = 7, nine coefficients (the published table).
constexpr double kLanczos[9] = {0.99999999999980993,  676.5203681218851,     -1259.1392167224028,
                                771.32342877765313,   -176.61502916214059,   12.507343278686905,
                                -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7};
constexpr double kLnSqrtTwoPi = 0.9189385332046728;

double lanczos(double x) {
  const double y = x - 1.0;
  double sum = kLanczos[0];
  for (int k = 1; k <= 8; ++k) sum = sum + kLanczos[k] / (y + static_cast<double>(k));
  const double t = y + 7.5;
  return (y + 0.5) * repro::ln(t) + kLnSqrtTwoPi - t + repro::ln(sum);
}

double series_q(double a, double x, double f) {
  double term = 1.0 / a;
  double sum = term;
  double b = a;
  for (int round = 0; round < kSeriesRounds; ++round) {
    b = b + 1.0;
    term = term * x / b;
    sum = sum + term;
    if (std::fabs(term) < std::fabs(sum) * kConverged) break;
  }
  return 1.0 - sum * repro::exp(f);
}

// The continued fraction in the modified Lentz form.
double fraction_q(double a, double x, double f) {
  double b = x + 1.0 - a;
  double c = 1.0 / kTiny;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i <= kFractionRounds; ++i) {
    const double an = -static_cast<double>(i) * (static_cast<double>(i) - a);
    b = b + 2.0;
    d = an * d + b;
    d = std::fabs(d) < kTiny ? 1.0 / kTiny : 1.0 / d;
    c = b + an / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    const double step = d * c;
    h = h * step;
    if (std::fabs(step - 1.0) < kConverged) break;
  }
  return repro::exp(f) * h;
}

Json finite_or_null(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

std::string note_of(std::string_view test, std::uint64_t n, std::uint64_t dof, double smallest,
                    const std::vector<std::string>& impossible, std::uint64_t impossible_count) {
  if (impossible_count > 0) {
    std::string out;
    for (std::size_t i = 0; i < impossible.size(); ++i) out += (i > 0 ? ", " : "") + impossible[i];
    if (impossible_count > impossible.size()) out += " and " + std::to_string(impossible_count - impossible.size()) + " more";
    return out + " sampled, which the stated distribution gives probability 0";
  }
  std::string out = test == "chi_squared" ? "Pearson's chi-squared test" : "the G-test";
  out += " of " + std::to_string(n) + " samples against the stated distribution, " + std::to_string(dof) +
         " degrees of freedom";
  if (smallest < kSmallExpected) {
    out += "; its chi-squared law is asymptotic, and the smallest expected count here is " + text::fixed(smallest, 2) +
           ", under " + text::display(kSmallExpected) + ", so the p-value is a rougher approximation";
  }
  return out;
}

}  // namespace

double ln_gamma(double x) {
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x < 0.5) return lanczos(x + 1.0) - repro::ln(x);
  return lanczos(x);
}

double gamma_q(double a, double x) {
  if (!(a > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  if (x <= 0.0) return 1.0;
  const double f = a * repro::ln(x) - x - ln_gamma(a);
  const double q = x < a + 1.0 ? series_q(a, x, f) : fraction_q(a, x, f);
  if (std::isnan(q)) return q;
  return q < 0.0 ? 0.0 : (q > 1.0 ? 1.0 : q);
}

Result<Json> goodness_of_fit(std::string_view test, const Counts& observed, const Distribution& stated,
                             double alpha) {
  const bool chi_squared = test == "chi_squared";
  if (!chi_squared && test != "g_test") return Error{std::string(test) + ": the tests are chi_squared and g_test"};
  if (!(alpha > 0.0 && alpha < 1.0)) return Error{"a significance level is between 0 and 1, as 0.01"};
  std::uint64_t n = 0;
  for (const auto& [outcome, count] : observed) n += count;
  if (n == 0) return Error{"no samples to test"};

  double total = -0.0;
  for (const auto& [outcome, p] : stated) total = total + p;

  std::vector<std::string> impossible;
  std::uint64_t impossible_count = 0;
  for (const auto& [outcome, count] : observed) {
    if (count == 0) continue;
    const auto p = stated.find(outcome);
    if (p != stated.end() && p->second > 0.0) continue;
    if (impossible.size() < kMostListedImpossible) impossible.push_back(outcome);
    ++impossible_count;
  }

  const double samples = static_cast<double>(n);
  double statistic = 0.0;
  double smallest = std::numeric_limits<double>::infinity();
  std::uint64_t cells = 0;
  for (const auto& [outcome, p] : stated) {
    if (!(p > 0.0)) continue;
    ++cells;
    const double expected = p * samples / total;
    const auto seen = observed.find(outcome);
    const double o = seen == observed.end() ? 0.0 : static_cast<double>(seen->second);
    if (expected < smallest) smallest = expected;
    if (chi_squared) {
      const double gap = o - expected;
      statistic = statistic + gap * gap / expected;
    } else if (o > 0.0) {
      statistic = statistic + 2.0 * o * repro::ln(o / expected);
    }
  }
  const std::uint64_t dof = cells == 0 ? 0 : cells - 1;

  double p_value = 0.0;
  if (impossible_count > 0) {
    p_value = 0.0;
  } else if (dof == 0) {
    p_value = statistic > 0.0 ? 0.0 : 1.0;
  } else {
    p_value = gamma_q(static_cast<double>(dof) / 2.0, statistic / 2.0);
  }
  const bool rejected = impossible_count > 0 || alpha > p_value;

  Json fit = Json::object();
  fit["test"] = std::string(test);
  fit["statistic"] = finite_or_null(statistic);
  fit["dof"] = dof;
  fit["p_value"] = finite_or_null(p_value);
  fit["alpha"] = alpha;
  fit["shots"] = n;
  fit["rejected"] = rejected;
  fit["smallest_expected"] = cells == 0 ? Json(nullptr) : finite_or_null(smallest);
  fit["impossible"] = impossible;
  fit["impossible_outcomes"] = impossible_count;
  fit["note"] = note_of(test, n, dof, smallest, impossible, impossible_count);
  return fit;
}

}  // namespace kiv_zuverur::engine::stats
