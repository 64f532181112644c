// The taste model: the chance that a person prefers program A to program B
// is σ(w · (f(A) − f(B)) / s), f the taste features, s each feature's spread
// over the person's recorded differences. The weights are learned afresh
// from the choices on every call; nothing is stored.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/taste/features.hpp"
#include "engine/taste/records.hpp"

namespace kiv_zuverur::engine::taste {

// The least spread a feature is scaled by.
inline constexpr double kLeastSpread = 0.1;
inline constexpr int kMostNewtonIterations = 50;
inline constexpr double kNewtonStep = 1e-12;

struct Fit {
  Features weights{};  // per unit of raw difference: scaled ÷ spread
  Features scaled{};   // learned on the spread-scaled differences
};

// The weights of the L2-regularised logistic loss over the differences
// (chosen minus passed over), by Newton's method. No differences: zeros.
Fit fit(std::span<const Features> differences);

struct Model {
  Features weights{};
  Features scaled{};
  std::size_t used = 0;  // the choices fitted
};

// The chosen side's features minus the other's.
Features difference(const Choice& choice);

// Fits every choice, or only those about `part` when one is named.
Model model(const std::vector<Choice>& choices, const std::optional<std::string>& part);

// σ(z) = 1 / (1 + e^(−z)), written so that neither branch overflows.
double sigmoid(double z);

// The weighted sum w · x, in index order from −0.0 (so an all-zero sum of
// non-negative products is 0.0).
double score(const Features& weights, const Features& x);

// Scores, weights and probabilities as the taste answers show them: rounded
// to three decimals, halves away from zero; null when not finite.
nlohmann::ordered_json rounded(double value);

}  // namespace kiv_zuverur::engine::taste
