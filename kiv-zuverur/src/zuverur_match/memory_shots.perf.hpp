// Seeded shots of the rotated surface-code memory that the decoders'
// benchmarks share, so that each decoder is timed on the very same shots.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zuverur_frame/detections.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_match/matching_graph.hpp"

namespace kiv_zuverur::bench {

// The memory of distance d with d rounds at noise p: its matching graph, and
// the fired detectors and flipped observable of each shot, and its model.
struct MemoryShots {
  zuverur_match::MatchingGraph graph;
  std::vector<std::vector<std::uint32_t>> fired;
  std::vector<bool> flipped;
  zuverur_frame::ErrorModel model;
};

inline MemoryShots memory_shots(std::uint32_t d, double p, std::uint64_t shots) {
  using namespace zuverur_frame;
  auto circuit = parse(surface_code_memory(d, d, p));
  if (!circuit) internal_fault(circuit.error().display());
  auto model = error_model(*circuit);
  if (!model) internal_fault(model.error().display());
  auto graph = zuverur_match::MatchingGraph::from_model(*model);
  if (!graph) internal_fault(graph.error().debug());
  const Detections events = sample(*circuit, shots, 7);
  MemoryShots out{std::move(graph).value(), {}, {}, std::move(model).value()};
  for (std::uint64_t s = 0; s < shots; ++s) {
    out.fired.push_back(events.fired(s));
    out.flipped.push_back(events.flipped(0, s));
  }
  return out;
}

}  // namespace kiv_zuverur::bench
