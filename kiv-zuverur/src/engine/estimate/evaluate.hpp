// One resource-estimate request evaluated: its options, its logical counts,
// the code models of its qubit, one model run per model and slowdown (1, 2,
// 4, … up to the largest slowdown), the headline point, the frontier of
// points that no other point beats in both time and space, and the answer
// document.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/estimate/derive.hpp"
#include "engine/estimate/options.hpp"
#include "json.hpp"
#include "result.hpp"
#include "zuverur_resource/zuverur_resource.hpp"
#include "zuverur_resource/zuverur_resource_receipt.hpp"

namespace kiv_zuverur::engine::estimate {

// The search limits every model run of an estimate is given.
inline constexpr std::uint64_t kFactoryRounds = zuverur_resource_receipt::kMostRounds;
inline constexpr std::uint32_t kLargestDistance = zuverur_resource_receipt::kMostDistance;

// One run of the model.
struct Point {
  zuverur_resource::QecModel model;
  zuverur_resource::Clocked clocked;
  std::uint64_t slowdown = 1;  // a power of two
  bool operator==(const Point&) const = default;
};

struct Evaluation {
  Derived derived;
  Options options;
  Clock clock;
  std::vector<std::string> passed_over;            // the request's members run as something else
  std::vector<zuverur_resource::QecModel> models;  // in the order tried
  std::vector<Point> frontier;                     // by runtime
  json::Json document;                             // the answer, without receipts
  std::size_t headline = 0;                        // the headline's place in the frontier

  // What the model was given for frontier point `index` (below the
  // frontier's length); the clock is the caller's to add.
  zuverur_resource_receipt::ResourceJob job(std::size_t index) const;
};

// Evaluates a request; a refusal is the message of the setting, the counts
// or the model at fault. `stop`, when given and set, ends the evaluation
// between two rotations synthesised or two model runs: "the estimate was
// stopped before it ended" (or the synthesis's own word for it).
Result<Evaluation> evaluate(const json::Json& request, const std::atomic<bool>* stop = nullptr);
// The same of a request as read.
Result<Evaluation> evaluate(const Request& request, const std::atomic<bool>* stop = nullptr);

// The points sorted by runtime and then physical qubits (stably), those
// slower and not smaller than an earlier one dropped, and the headline put
// back in its place; answers the frontier and the headline's index in it.
std::pair<std::vector<Point>, std::size_t> frontier_clocked(std::vector<Point> points, const Point& headline);

// The answer layer's estimate: the evaluation's document alone, unsealed.
Result<json::Json> call(const json::Json& request);

}  // namespace kiv_zuverur::engine::estimate
