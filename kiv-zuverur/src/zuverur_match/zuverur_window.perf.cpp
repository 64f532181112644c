// Three circuit-level decoders side by side on the rotated surface-code
// memory at distance 5 over 10 rounds, p = 0.003: plain matching of the
// whole shot, correlated matching (two passes), and the sliding-window
// decoder (commit 2, buffer 3: four windows). Each benchmark decodes the
// same 100,000 seeded shots once; its counters give the processor time per
// round of syndrome extraction (the shot's time over its 10 rounds) and the
// logical failure rate (a shot whose decoding fails counts as a failure).
#include "zuverur_window.hpp"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "zuverur_frame/zuverur_frame.hpp"
#include "zuverur_frame/detections.hpp"
#include "zuverur_frame/error_model.hpp"
#include "zuverur_frame/surface_memory.hpp"
#include "zuverur_match/correlated.hpp"
#include "zuverur_match/decode.hpp"

namespace {

using namespace kiv_zuverur;

constexpr std::uint32_t kMemoryDistance = 5;
constexpr std::uint32_t kMemoryRounds = 10;
constexpr std::uint64_t kMemoryShots = 100000;

struct WindowMemory {
  zuverur_frame::ErrorModel model;
  std::vector<std::vector<std::uint32_t>> fired;
  std::vector<bool> flipped;
};

const WindowMemory& window_memory() {
  static const WindowMemory m = [] {
    auto circuit = zuverur_frame::parse(zuverur_frame::surface_code_memory(kMemoryDistance, kMemoryRounds, 0.003));
    if (!circuit) internal_fault(circuit.error().display());
    auto model = zuverur_frame::error_model(*circuit);
    if (!model) internal_fault(model.error().display());
    const zuverur_frame::Detections events = zuverur_frame::sample(*circuit, kMemoryShots, 11);
    WindowMemory out{std::move(model).value(), {}, {}};
    for (std::uint64_t s = 0; s < kMemoryShots; ++s) {
      out.fired.push_back(events.fired(s));
      out.flipped.push_back(events.flipped(0, s));
    }
    return out;
  }();
  return m;
}

// The processor time of this thread: on a loaded machine it is steadier
// than the wall clock, which counts the time other work held the core.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Decodes every shot once with `decode` (fired → observables, or a failure
// text) and sets the counters.
template <class Decode>
void decode_every_shot(benchmark::State& state, Decode decode) {
  const WindowMemory& m = window_memory();
  std::uint64_t wrong = 0, failed = 0, fired = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    for (std::uint64_t s = 0; s < kMemoryShots; ++s) {
      fired += m.fired[s].size();
      const auto answer = decode(m.fired[s]);
      if (!answer) {
        ++failed;
        continue;
      }
      wrong += ((*answer & 1) != 0) != m.flipped[s];
    }
    seconds += thread_cpu_seconds() - start;
  }
  const double decoded = static_cast<double>(state.iterations() * kMemoryShots);
  state.counters["us_per_round"] = seconds * 1e6 / (decoded * kMemoryRounds);
  state.counters["logical_failure_rate"] = static_cast<double>(wrong + failed) / decoded;
  state.counters["failed_shots"] = static_cast<double>(failed);
  state.counters["fired_per_shot"] = static_cast<double>(fired) / decoded;
}

std::optional<std::uint64_t> stream_answer(const auto& result) {
  if (!result) return std::nullopt;
  return std::optional<std::uint64_t>(*result);
}

void BM_MemoryPlainMatching(benchmark::State& state) {
  auto graph = zuverur_match::MatchingGraph::from_model(window_memory().model);
  if (!graph) internal_fault(graph.error().debug());
  decode_every_shot(state, [&](const std::vector<std::uint32_t>& fired) -> std::optional<std::uint64_t> {
    const auto d = zuverur_match::decode_edges(*graph, fired);
    if (!d) return std::nullopt;
    return d->observables;
  });
}
BENCHMARK(BM_MemoryPlainMatching)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MemoryCorrelatedMatching(benchmark::State& state) {
  auto correlated = zuverur_match::CorrelatedMatching::from_model(window_memory().model);
  if (!correlated) internal_fault(correlated.error().debug());
  std::uint64_t second = 0;
  decode_every_shot(state, [&](const std::vector<std::uint32_t>& fired) -> std::optional<std::uint64_t> {
    const auto d = correlated->decode(fired);
    if (!d) return std::nullopt;
    second += d->second_pass;
    return d->observables;
  });
  state.counters["second_passes"] = static_cast<double>(second);
}
BENCHMARK(BM_MemoryCorrelatedMatching)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MemoryWindowDecoder(benchmark::State& state) {
  auto decoder = zuverur_window::StreamDecoder::create(window_memory().model, 2, 3, 1000, std::uint64_t{1} << 30);
  if (!decoder) internal_fault(decoder.error().message);
  const auto shared = std::make_shared<const zuverur_window::StreamDecoder>(std::move(decoder).value());
  decode_every_shot(state, [&](const std::vector<std::uint32_t>& fired) {
    zuverur_window::Stream stream(shared);
    return stream_answer(zuverur_window::decode_shot(stream, fired));
  });
  state.counters["windows"] = static_cast<double>(shared->windows.size());
}
BENCHMARK(BM_MemoryWindowDecoder)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
