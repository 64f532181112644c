// Goodness of fit: whether observed counts of outcomes are consistent with a
// stated distribution, by Pearson's chi-squared test or the G-test, with the
// p-value from the chi-squared law. Every logarithm and exponential goes
// through the reproducible routines, so the statistic and the p-value, which
// end up in sealed results, are the same bits on every machine.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "result.hpp"

namespace kiv_zuverur::engine::stats {

using Json = nlohmann::ordered_json;

// Outcome (a bit string) → how often it was seen, ascending by outcome.
using Counts = std::map<std::string, std::uint64_t, std::less<>>;
// Outcome → stated probability, ascending by outcome.
using Distribution = std::map<std::string, double, std::less<>>;

// The most impossible outcomes a fit object lists by name.
inline constexpr std::size_t kMostListedImpossible = 64;

// The fit object {"test", "statistic", "dof", "p_value", "alpha", "shots",
// "rejected", "smallest_expected", "impossible", "impossible_outcomes",
// "note"} of `test` ("chi_squared" or "g_test") at significance `alpha`;
// fails only on an unknown test, an alpha outside (0, 1) or no samples.
Result<Json> goodness_of_fit(std::string_view test, const Counts& observed, const Distribution& stated, double alpha);

// The regularised upper incomplete gamma function Q(a, x) = Γ(a, x) / Γ(a)
// for a > 0, in [0, 1]; 1 for x ≤ 0; NaN for an a that is not above 0.
double gamma_q(double a, double x);

// ln Γ(x): +inf at 0, NaN below 0.
double ln_gamma(double x);

}  // namespace kiv_zuverur::engine::stats
