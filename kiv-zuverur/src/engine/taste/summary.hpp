// What the engine has learned from a person's choices, for the taste pane to
// put into sentences: how many choices and about which parts, the strongest
// leanings of the fitted model in words, how well the model predicts the
// person's own recent choices, and how many choices it could not measure.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>

#include "engine/taste/records.hpp"

namespace kiv_zuverur::engine::taste {

// The recent choices the two accuracies test at most.
inline constexpr std::size_t kMostTested = 100;
// The least weight, in spread units, that counts as a leaning, and the most
// leanings told.
inline constexpr double kLeastLeaning = 0.3;
inline constexpr std::size_t kMostLeanings = 3;

// {"name", "choices", "parts", "leanings", "as_made", "held_out",
// "unmeasured"}. Reads the profile only; never fails.
nlohmann::ordered_json summary(const Profile& profile);

}  // namespace kiv_zuverur::engine::taste
