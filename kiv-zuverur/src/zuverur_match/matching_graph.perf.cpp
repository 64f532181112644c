// The kept rows of a rotated surface-code memory (distance d, d rounds,
// every noise knob at p = 0.005): the time to make every detector's row
// once on one thread, as the first shots of a sampled decode make them
// before later shots only read them. At d = 19 (6,840 detectors) a row
// marks about 450 detectors and the rows took about 39 MiB; keeping their
// masks a bit each and the lengths of the nearest 192 marks alone, they
// take 11.2 MiB.
//
// Benchmark note. On one pinned core of this shared, loaded machine
// (load average 20 to 40 on 15 cores), thread CPU time over every row at
// d = 19: about 0.9 s (130 µs a row) when the worth-pairing detectors
// were sorted and the bins were as wide as the lightest edge, 0.6 s
// (85 µs a row) with them marked a bit each, bins down to a sixteenth of that
// wide and each edge read whole in 16 bytes. What is left is the walk
// over the edges of some 1,250 reached nodes a row, most of it waiting on
// the edge lists, which do not fit the core's own cache.
#include "zuverur_match/matching_graph.hpp"

#include <benchmark/benchmark.h>

#include "result.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"

namespace {

using kiv_zuverur::zuverur_match::MatchingGraph;
using kiv_zuverur::zuverur_match::PathCache;

MatchingGraph memory_graph(std::uint32_t d) {
  using namespace kiv_zuverur::zuverur_frame;
  auto circuit = parse(surface_code_memory(d, d, 0.005));
  if (!circuit) kiv_zuverur::internal_fault(circuit.error().display());
  auto model = error_model(*circuit);
  if (!model) kiv_zuverur::internal_fault(model.error().display());
  auto graph = MatchingGraph::from_model(*model);
  if (!graph) kiv_zuverur::internal_fault(graph.error().debug());
  return std::move(graph).value();
}

// One iteration makes every detector's row in a cache emptied first; the
// time column is per iteration, `per_row` the same per detector.
void BM_KeptRowsOfMemory(benchmark::State& state) {
  MatchingGraph graph = memory_graph(static_cast<std::uint32_t>(state.range(0)));
  const auto detectors = static_cast<std::uint32_t>(graph.boundary);
  std::size_t marks = 0;
  for (auto _ : state) {
    graph.kept_paths = PathCache(std::size_t{1} << 30);
    marks = 0;
    for (std::uint32_t source = 0; source < detectors; ++source) {
      const auto* row = graph.kept_paths.find(graph, source);
      if (row == nullptr) {
        state.SkipWithError("a row did not fit");
        return;
      }
      marks += row->worth_count;
    }
  }
  state.counters["detectors"] = static_cast<double>(detectors);
  state.counters["marks_per_row"] = static_cast<double>(marks) / static_cast<double>(detectors);
  state.counters["held_MiB"] = static_cast<double>(graph.kept_paths.held_bytes()) / (1 << 20);
  state.counters["per_row"] = benchmark::Counter(static_cast<double>(detectors),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_KeptRowsOfMemory)->Arg(11)->Arg(15)->Arg(19)->Unit(benchmark::kMillisecond);

}  // namespace
