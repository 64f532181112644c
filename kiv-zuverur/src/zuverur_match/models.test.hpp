// Small detector error models written as lists of mechanisms, for the tests
// of the matching graph and its decoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "zuverur_frame/zuverur_frame.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_match/matching_graph.hpp"

namespace kiv_zuverur::zuverur_match::testing_models {

struct MechanismSpec {
  double p = 0.0;
  std::vector<zuverur_frame::Mechanism::Part> parts;
};

// A model of `detectors` detectors whose mechanisms have exactly these parts;
// each mechanism's whole symptom set is left empty, as the graph reads parts
// only.
inline zuverur_frame::ErrorModel model_of(std::uint32_t detectors, std::initializer_list<MechanismSpec> specs) {
  zuverur_frame::ErrorModel model;
  model.detectors = detectors;
  model.observables = 64;
  for (const MechanismSpec& s : specs) {
    zuverur_frame::Mechanism m;
    m.probability = s.p;
    m.parts = s.parts;
    model.mechanisms.push_back(std::move(m));
  }
  return model;
}

// An undirected edge (a, b, weight, observables); b = n is the boundary.
using WeightedEdge = std::tuple<std::uint32_t, std::uint32_t, std::int64_t, std::uint64_t>;

// A graph of detectors 0..n-1 and the boundary n with these edges, laid out
// as a model's graph would lay them, its boundary paths settled.
inline MatchingGraph graph_of(std::uint32_t n, std::vector<WeightedEdge> edges) {
  std::sort(edges.begin(), edges.end());
  MatchingGraph g;
  g.boundary = n;
  g.adjacency.resize(n + 1);
  for (const auto& [a, b, w, mask] : edges) {
    g.adjacency[a].push_back({w, b, mask});
    g.adjacency[b].push_back({w, a, mask});
  }
  g.settle_boundary();
  return g;
}

// A rotated surface-code memory as a circuit, its detector error model and
// its matching graph.
struct SurfaceMemory {
  zuverur_frame::ErrorModel model;
  MatchingGraph graph;
  zuverur_frame::Circuit circuit;
};
inline std::optional<SurfaceMemory> surface_memory(std::uint32_t distance, std::uint32_t rounds, double p) {
  auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(distance, rounds, p));
  if (!circuit.ok()) {
    ADD_FAILURE() << "the memory circuit does not read";
    return std::nullopt;
  }
  auto model = zuverur_frame::error_model(*circuit);
  if (!model.ok()) {
    ADD_FAILURE() << "the memory circuit has no error model";
    return std::nullopt;
  }
  auto graph = MatchingGraph::from_model(*model);
  if (!graph.ok()) {
    ADD_FAILURE() << graph.error().debug();
    return std::nullopt;
  }
  return SurfaceMemory{std::move(*model), std::move(*graph), std::move(*circuit)};
}

// The memory of distance 3 over three rounds at p = 0.001. At distance 3
// every single fault is correctable, so a decoder is checked against each
// mechanism.
inline std::optional<SurfaceMemory> surface_memory_d3() { return surface_memory(3, 3, 0.001); }

}  // namespace kiv_zuverur::zuverur_match::testing_models
