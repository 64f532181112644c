// Jobs and quotes built by hand for the planner's and the worker's tests: the
// Bell pair's counts under given request members, a provider's simulator
// quote, and a document with one value changed.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "engine/planner/planner.hpp"

namespace kiv_zuverur::engine::planner::testing {

inline constexpr const char* kBellPairCounts =
    "OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; c = measure q;";

// The Bell pair for 100 shots with `members` (JSON text) written over it.
inline Json bell_counts_with(const std::string& members) {
  Json request = Json{{"qasm", kBellPairCounts}, {"shots", 100}};
  request.update(Json::parse(members));
  return request;
}

// A free simulator on the provider's "sv1" device that states 4 seconds.
inline Quote simulator_quote(std::string name) {
  Quote quote;
  quote.name = std::move(name);
  quote.device = "sv1";
  quote.provenance = "simulator:sv1";
  quote.time_stated = true;
  quote.seconds = 4.0;
  quote.money = Json{{"free", true}};
  quote.program = Json::object();
  return quote;
}

// `document` with the value at `pointer` replaced by `value` (JSON text), or
// removed when `value` is empty.
inline Json with_changed(Json document, const std::string& pointer, const std::string& value) {
  const Json::json_pointer at(pointer);
  if (value.empty()) {
    document[at.parent_pointer()].erase(at.back());
  } else {
    document[at] = Json::parse(value);
  }
  return document;
}

}  // namespace kiv_zuverur::engine::planner::testing
