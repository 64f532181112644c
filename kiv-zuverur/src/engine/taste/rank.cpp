/*
 * Orders candidate programs by learned taste, and picks the pair whose comparison would teach the
 * model most. Both entry points read every candidate through `read_all` and fit their weights
 * afresh from the choices. `rank` blends standardised taste and novelty by the dial, then reports
 * where single parts or cost disagree with the winner and whether the top has become less varied.
 * `next` sorts pairs from least to most certain and returns the first one the engine proves equal.
 */
#include "engine/taste/rank.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>

#include "engine/checks/novelty.hpp"
#include "engine/taste/choose.hpp"
#include "engine/taste/fit.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::taste {

namespace {

using Json = nlohmann::ordered_json;

// The pairs checked for equality at most, the costly part of `next`.
constexpr std::size_t kMostPairsChecked = 12;
// The size of the top of the ranking whose variety is weighed.
constexpr std::size_t kNarrowingTop = 3;
// How much less varied the top must be than the baseline to narrow.
constexpr double kNarrowingMargin = 0.05;
// Used both as the least spread worth dividing by and as the least feature difference that counts;
// anything smaller is taken for rounding noise.
constexpr double kNoDifference = 1e-12;

// A candidate read with the request's inputs.
struct ReadCandidate {
  qasm::Program program;
  Features x{};
};

// Entry i of the result belongs to candidate i, and the rest of the code relies on that shared
// index. The first candidate that does not read ends the whole request, with its name in the
// message.
Result<std::vector<ReadCandidate>> read_all(const std::vector<Candidate>& candidates, const qasm::Inputs& inputs) {
  std::vector<ReadCandidate> out;
  out.reserve(candidates.size());
  for (const Candidate& c : candidates) {
    auto read = qasm::parse_lines_with(c.qasm, inputs);
    if (!read) return Error::wrapped(c.name + " does not read: ", read.error());
    // The features must be taken before the next line moves the program away.
    Features x = vector(features_of(c.qasm, read->first));
    out.push_back({std::move(read->first), x});
  }
  return out;
}

// Doubles in their total order (−0.0 below +0.0, NaN at the ends), as a
// signed integer key.
std::int64_t total_key(double value) {
  const auto bits = std::bit_cast<std::int64_t>(value);
  // Negative doubles grow in bit value as they fall, so their lower 63 bits are flipped to reverse
  // them. −0.0 becomes −1, just below the 0 of +0.0. Sorting by this key stays consistent even
  // with a NaN, where plain comparison of doubles would not.
  return bits < 0 ? bits ^ INT64_MAX : bits;
}

// The weighted sums of every candidate, centred on their mean.
std::vector<double> centred(const Features& weights, const std::vector<ReadCandidate>& read) {
  std::vector<double> out;
  double sum = -0.0;
  for (const ReadCandidate& r : read) {
    out.push_back(score(weights, r.x));
    sum += out.back();
  }
  // Needs at least one candidate, as the mean divides by their number; `rank` calls this only when
  // there are some.
  const double mean = sum / static_cast<double>(read.size());
  for (double& v : out) v -= mean;
  return out;
}

// (v − μ) ÷ σ, or all zeros when the values do not spread.
std::vector<double> standardised(const std::vector<double>& values) {
  const double n = static_cast<double>(values.size());
  double sum = -0.0;
  for (const double v : values) sum += v;
  const double mean = sum / n;
  double squares = -0.0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  const double spread = std::sqrt(squares / n);
  std::vector<double> out(values.size(), 0.0);
  // Equal values would otherwise be divided by zero. The values 1, 2 and 3 have a mean of 2 and a
  // spread of √(2/3), giving about −1.225, 0 and 1.225. An empty list gives a not-a-number spread,
  // fails this test and comes back empty.
  if (spread > kNoDifference) {
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = (values[i] - mean) / spread;
  }
  return out;
}

// Indices ordered by `before`, equal ones in the caller's order.
template <class Before>
std::vector<std::size_t> order_by(std::size_t n, Before before) {
  std::vector<std::size_t> out(n);
  std::iota(out.begin(), out.end(), std::size_t{0});
  std::stable_sort(out.begin(), out.end(), before);
  return out;
}

// The mean distance over the pairs of the first `k` candidates of `order`.
double variety(const std::vector<ReadCandidate>& read, const std::vector<std::size_t>& order, std::size_t k) {
  // `k` must be at least 2, or there are no pairs to divide by, and no larger than `order`. For a
  // top of 3 the mean is over 3 pairs.
  double sum = 0.0;
  std::size_t pairs = 0;
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t b = a + 1; b < k; ++b) {
      sum += novelty::distance(read[order[a]].program.ops, read[order[b]].program.ops);
      ++pairs;
    }
  }
  return sum / static_cast<double>(pairs);
}

struct PartModel {
  std::string_view name;
  Features weights{};
};

// The overall model's verdict set against where each taught part and the
// cost would put another candidate first.
Json disagreements(const std::vector<Candidate>& candidates, const std::vector<ReadCandidate>& read,
                   const std::vector<PartModel>& parts, std::size_t top,
                   const std::optional<std::vector<std::size_t>>& by_cost) {
  Json out = Json::array();
  if (candidates.empty()) return out;
  for (const PartModel& part : parts) {
    std::size_t favourite = 0;
    for (std::size_t i = 1; i < read.size(); ++i) {
      // The strict comparison leaves a tie with the earlier candidate, in line with the stable
      // sort used for the ranking.
      if (total_key(score(part.weights, read[i].x)) > total_key(score(part.weights, read[favourite].x))) favourite = i;
    }
    // Candidates are compared by name rather than by index, so two that share a name do not count
    // as a disagreement.
    if (candidates[favourite].name != candidates[top].name) {
      out.push_back(Json{{"part", part.name}, {"first", candidates[favourite].name}});
    }
  }
  if (by_cost && candidates[by_cost->front()].name != candidates[top].name) {
    out.push_back(Json{{"part", "cost"}, {"first", candidates[by_cost->front()].name}});
  }
  return out;
}

}  // namespace

Result<Json> rank(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                  const qasm::Inputs& inputs, double dial) {
  KIV_TRY(const std::vector<ReadCandidate> read, read_all(candidates, inputs));
  const std::size_t n = candidates.size();
  // Keeps the taste share 1 − |dial| between 0 and 1; beyond that range the taste order would be
  // reversed. The answer reports the clamped value.
  dial = std::clamp(dial, -1.0, 1.0);
  const Model overall = model(choices, std::nullopt);
  std::vector<PartModel> parts;
  for (const Part& part : kParts) {
    const Model taught = model(choices, std::string(part.name));
    // A part without choices would have all-zero weights and score every candidate alike, so it is
    // left out of the scores and the disagreements.
    if (taught.used > 0) parts.push_back({part.name, taught.weights});
  }

  std::vector<double> taste;
  std::vector<std::vector<double>> part_scores;
  std::vector<std::optional<double>> novelty(n);
  // Two copies are kept because a candidate without a novelty value still needs a number in the
  // blend, where it counts as 0, while its entry in the answer must show null.
  std::vector<double> novelty_or_zero(n, 0.0);
  if (n > 0) {
    taste = centred(overall.weights, read);
    for (const PartModel& part : parts) part_scores.push_back(centred(part.weights, read));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Json assessed = novelty::assess(candidates[i].qasm, inputs, {}, {}, std::nullopt);
    if (const auto value = json::number_member(assessed, "novelty")) {
      novelty[i] = *value;
      novelty_or_zero[i] = *value;
    }
  }
  // Taste and novelty come in different units; standardising both lets the dial weigh them evenly.
  const std::vector<double> t = standardised(taste);
  const std::vector<double> v = standardised(novelty_or_zero);
  std::vector<double> final_score(n);
  // Dial 0 ranks by taste alone and 1 by novelty alone. At −0.5 the score is 0.5·t − 0.5·v, so the
  // more typical of two equally liked candidates comes first.
  for (std::size_t i = 0; i < n; ++i) final_score[i] = (1.0 - std::abs(dial)) * t[i] + dial * v[i];
  const std::vector<std::size_t> ranked = order_by(n, [&](std::size_t a, std::size_t b) { return total_key(final_score[a]) > total_key(final_score[b]); });

  std::optional<std::vector<std::size_t>> by_cost;
  // One missing cost rules out the cost order altogether, since a partial order could not say
  // which candidate is cheapest.
  if (n > 0 && std::all_of(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.cost.has_value(); })) {
    by_cost = order_by(n, [&](std::size_t a, std::size_t b) {
      return total_key(*candidates[a].cost) < total_key(*candidates[b].cost);
    });
  }

  Json entries = Json::array();
  for (const std::size_t i : ranked) {
    const Candidate& c = candidates[i];
    // The map sorts the parts by name, and the ordered JSON object keeps that order when it is
    // filled below.
    std::map<std::string_view, Json> by_part;
    for (std::size_t p = 0; p < parts.size(); ++p) by_part[parts[p].name] = rounded(part_scores[p][i]);
    Json part_object = Json::object();
    for (auto& [name, value] : by_part) part_object[std::string(name)] = std::move(value);
    Json entry = Json::object();
    entry["name"] = c.name;
    // This is the centred taste score before standardising, so it does not change with the dial;
    // "final" does.
    entry["score"] = rounded(taste[i]);
    entry["final"] = rounded(final_score[i]);
    entry["novelty"] = novelty[i] ? rounded(*novelty[i]) : Json();
    entry["typicality"] = novelty[i] ? rounded(1.0 - *novelty[i]) : Json();
    entry["cost"] = c.cost && std::isfinite(*c.cost) ? Json(*c.cost) : Json();
    entry["parts"] = std::move(part_object);
    entries.push_back(std::move(entry));
  }

  // Stays null for three candidates or fewer, where the top three would be the whole list in any
  // order and there is nothing to compare.
  Json narrowing;
  if (n > kNarrowingTop) {
    std::vector<std::size_t> caller_order(n);
    std::iota(caller_order.begin(), caller_order.end(), std::size_t{0});
    const std::vector<std::size_t>& baseline_order = by_cost ? *by_cost : caller_order;
    const double top_variety = variety(read, ranked, kNarrowingTop);
    const double baseline_variety = variety(read, baseline_order, kNarrowingTop);
    narrowing = Json::object();
    narrowing["first"] = kNarrowingTop;
    narrowing["ranked"] = rounded(top_variety);
    narrowing["baseline"] = rounded(baseline_variety);
    narrowing["by"] = by_cost ? "cost" : "order";
    // With a baseline of 0.50, a top variety of 0.44 narrows, because 0.45 is above it, while 0.46
    // does not. The unrounded values are compared, so the figures shown may look equal to the
    // limit.
    narrowing["narrows"] = baseline_variety - kNarrowingMargin > top_variety;
  }

  Json out = Json::object();
  out["choices"] = overall.used;
  out["dial"] = dial;
  out["ranked"] = std::move(entries);
  // The 0 passed for an empty list is never used as an index, as `disagreements` returns before
  // reading it.
  out["disagree"] = disagreements(candidates, read, parts, n > 0 ? ranked.front() : 0, by_cost);
  out["narrowing"] = std::move(narrowing);
  return out;
}

Result<Json> next(const std::vector<Choice>& choices, const std::vector<Candidate>& candidates,
                  const qasm::Inputs& inputs, std::string_view task) {
  KIV_TRY(const std::vector<ReadCandidate> read, read_all(candidates, inputs));
  const Features w = model(choices, std::nullopt).weights;
  struct Pair {
    double z = 0.0;
    double d = 0.0;
    std::size_t a = 0;
    std::size_t b = 0;
  };
  std::vector<Pair> pairs;
  // Written as a + 1 < size so that an empty list ends the loop at once; size − 1 would wrap
  // round.
  for (std::size_t a = 0; a + 1 < read.size(); ++a) {
    for (std::size_t b = a + 1; b < read.size(); ++b) {
      Features delta{};
      bool differs = false;
      for (std::size_t j = 0; j < kFeatureCount; ++j) {
        delta[j] = read[a].x[j] - read[b].x[j];
        differs = differs || std::abs(delta[j]) >= kNoDifference;
      }
      // Pairs with the same features are dropped because their difference is nil in every weight,
      // so a choice between them could not move the model.
      if (!differs) continue;
      // `z` is the gap between the two taste scores, a minus b, and zero means the model cannot
      // tell them apart. With no choices recorded every weight is 0, so all pairs tie and the
      // distance between the programs decides the order.
      pairs.push_back({score(w, delta), novelty::distance(read[a].program.ops, read[b].program.ops), a, b});
    }
  }
  if (pairs.empty()) return Json{{"a", nullptr}, {"why", "no two of them differ in anything the engine measures"}};
  // Least certain first: |z| by its bits (numeric for non-negative doubles, a
  // NaN last), then the more differently built, then the caller's order.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& p, const Pair& q) {
    const auto pz = std::bit_cast<std::uint64_t>(std::abs(p.z));
    const auto qz = std::bit_cast<std::uint64_t>(std::abs(q.z));
    if (pz != qz) return pz < qz;
    if (total_key(p.d) != total_key(q.d)) return total_key(p.d) > total_key(q.d);
    return p.a != q.a ? p.a < q.a : p.b < q.b;
  });
  // Proofs are run in sorted order and stop at the first success, so the answer is the least
  // certain provable pair among those tried. An unknown task makes `equal` fail and ends the call,
  // but only once there is a pair to check.
  for (std::size_t k = 0; k < std::min(pairs.size(), kMostPairsChecked); ++k) {
    const Pair& pair = pairs[k];
    KIV_TRY(const Json verdict, equal(read[pair.a].program, read[pair.b].program, task));
    if (!proved(verdict)) continue;
    Json out = Json::object();
    out["a"] = candidates[pair.a].name;
    out["b"] = candidates[pair.b].name;
    out["how"] = json::member_or_null(verdict, "how");
    // The chance that `a` is preferred to `b`: 0.5 when z is 0, and above it when the model leans
    // towards `a`.
    out["p_a"] = rounded(sigmoid(pair.z));
    return out;
  }
  return Json{{"a", nullptr}, {"why", "the engine proves none of the least certain pairs equal"}};
}

}  // namespace kiv_zuverur::engine::taste
