// The exact classical routes to a program's results, each with whether it
// applies, why, and where it can be priced its memory, its work and the
// figures the estimate rests on. Nothing is simulated.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kiv_zuverur::qasm {
struct Program;
}  // namespace kiv_zuverur::qasm

namespace kiv_zuverur::engine::catalog {
struct Request;
}  // namespace kiv_zuverur::engine::catalog

namespace kiv_zuverur::engine::shortcuts {

struct Cost {
  double memory_bytes = 0.0;  // +∞ when it overflows
  double log2_work = 0.0;     // base-2 logarithm of the operations
  bool operator==(const Cost&) const = default;
};

struct Route {
  std::string_view route;                   // the route's name
  std::span<const std::string_view> answers;  // the kinds of output it computes
  bool applies = false;
  std::string why;  // one sentence: how it would run, or why it does not apply
  std::optional<Cost> cost;  // absent when it does not apply or is not priced
  nlohmann::ordered_json size = nlohmann::ordered_json::object();  // empty without a cost
};

// The six routes, always in this order: stabilizer, cutrank, mps,
// light_cone, tensor_network, statevector. `thorough` widens the cut-rank
// order search and asks for the contraction-path search. Never fails.
std::vector<Route> price_routes(const catalog::Request& form, bool thorough);

// The pieces of `price_routes`, each filling only applies, why, cost and
// size. The program is taken to have no steps where steps would rule the
// route out.
Route stabilizer_route(const qasm::Program& program);
Route cutrank_route(const catalog::Request& form, bool thorough);
Route statevector_route(const qasm::Program& program);

// log2 of max(x, 1), a NaN counting as 1: never below 0.
double lg(double x);
// x × 100 rounded half away from zero, divided by 100.
double d2(double x);
// A route that does not apply, with its reason.
Route refused(std::string why);
// A priced route.
Route priced(std::string why, Cost cost, nlohmann::ordered_json size);

}  // namespace kiv_zuverur::engine::shortcuts
