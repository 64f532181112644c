#include "engine/taste/summary.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <string_view>
#include <vector>

#include "engine/taste/fit.hpp"

namespace kiv_zuverur::engine::taste {

namespace {

using Json = nlohmann::ordered_json;

// A preference for less and for more of each feature, in words, in the
// order of `kFeatures`.
struct FeaturePhrases {
  std::string_view fewer;
  std::string_view more;
};
constexpr std::array<FeaturePhrases, kFeatureCount> kFeaturePhrases = {{
    {"fewer gates", "more gates"},
    {"fewer two-qubit gates", "more two-qubit gates"},
    {"less depth", "more depth"},
    {"less two-qubit depth", "more two-qubit depth"},
    {"fewer T gates", "more T gates"},
    {"less modelled error", "more modelled error"},
    {"shorter text", "longer text"},
    {"fewer kinds of gate", "more kinds of gate"},
    {"less repetition", "more repetition"},
    {"fewer comments", "more comments"},
}};

// Below this a difference is none at all.
constexpr double kUnmeasured = 1e-12;

// A prediction of exactly 0 says nothing, and counts as wrong.
bool predicts(const Fit& fitted, const Features& d) { return score(fitted.weights, d) > 0.0; }

Json right_of(std::size_t right, std::size_t of) { return Json{{"right", right}, {"of", of}}; }

Json leanings(const Fit& fitted) {
  std::vector<std::size_t> strong;
  for (std::size_t j = 0; j < kFeatureCount; ++j) {
    if (std::abs(fitted.scaled[j]) >= kLeastLeaning) strong.push_back(j);
  }
  std::stable_sort(strong.begin(), strong.end(), [&](std::size_t a, std::size_t b) {
    return std::abs(fitted.scaled[a]) > std::abs(fitted.scaled[b]);
  });
  Json out = Json::array();
  for (std::size_t k = 0; k < std::min(strong.size(), kMostLeanings); ++k) {
    const std::size_t j = strong[k];
    Json leaning = Json::object();
    leaning["feature"] = kFeatures[j];
    leaning["words"] = fitted.scaled[j] > 0.0 ? kFeaturePhrases[j].more : kFeaturePhrases[j].fewer;
    leaning["weight"] = rounded(fitted.scaled[j]);
    out.push_back(std::move(leaning));
  }
  return out;
}

}  // namespace

Json summary(const Profile& profile) {
  const std::size_t n = profile.choices.size();
  std::vector<Features> d;
  d.reserve(n);
  std::map<std::string_view, std::size_t> parts;
  std::size_t unmeasured = 0;
  for (const Choice& choice : profile.choices) {
    d.push_back(difference(choice));
    if (choice.part) {
      for (const Part& part : kParts) {
        if (*choice.part == part.name) ++parts[part.name];
      }
    }
    if (std::all_of(d.back().begin(), d.back().end(), [](double v) { return std::abs(v) < kUnmeasured; })) {
      ++unmeasured;
    }
  }
  Json part_counts = Json::object();
  for (const auto& [name, count] : parts) part_counts[std::string(name)] = count;

  // As made: each recent choice predicted from the choices before it.
  const std::size_t start = n > kMostTested ? n - kMostTested : 1;
  std::size_t as_made = 0;
  for (std::size_t k = start; k < n; ++k) {
    if (predicts(fit(std::span<const Features>(d.data(), k)), d[k])) ++as_made;
  }
  // Held out: each recent choice predicted from all the others.
  std::size_t held_out = 0;
  for (std::size_t k = n > kMostTested ? n - kMostTested : 0; k < n; ++k) {
    std::vector<Features> others;
    others.reserve(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
      if (i != k) others.push_back(d[i]);
    }
    if (predicts(fit(others), d[k])) ++held_out;
  }

  Json out = Json::object();
  out["name"] = profile.name;
  out["choices"] = n;
  out["parts"] = std::move(part_counts);
  out["leanings"] = leanings(fit(d));
  out["as_made"] = right_of(as_made, n > start ? n - start : 0);
  out["held_out"] = right_of(held_out, std::min(n, kMostTested));
  out["unmeasured"] = unmeasured;
  return out;
}

}  // namespace kiv_zuverur::engine::taste
