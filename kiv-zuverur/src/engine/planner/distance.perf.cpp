#include "engine/planner/distance.hpp"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

namespace {

using kiv_zuverur::engine::planner::Json;

// Two count maps of the same `outcomes` bit strings, written in descending
// order so that the pass has to sort them, every count above 8192 so that
// each outcome takes the series. The members are appended directly: the
// keys are distinct, and the object's own insertion would search each time.
std::pair<Json, Json> maps(int outcomes, std::uint64_t& shots) {
  Json first = Json::object();
  Json second = Json::object();
  auto& first_members = static_cast<Json::object_t::Container&>(first.get_ref<Json::object_t&>());
  auto& second_members = static_cast<Json::object_t::Container&>(second.get_ref<Json::object_t&>());
  shots = 0;
  for (int i = outcomes; i-- > 0;) {
    std::string key;
    for (int b = 16; b >= 0; --b) key += ((i >> b) & 1) ? '1' : '0';
    const std::uint64_t count = 8193 + static_cast<std::uint64_t>(i % 97);
    first_members.emplace_back(key, Json(count));
    second_members.emplace_back(key, Json(count + static_cast<std::uint64_t>(i % 3)));
    shots += count + 1;
  }
  return {std::move(first), std::move(second)};
}

void BM_DistanceLargeCounts(benchmark::State& state) {
  std::uint64_t shots = 0;
  const auto [first, second] = maps(static_cast<int>(state.range(0)), shots);
  for (auto _ : state) {
    auto d = kiv_zuverur::engine::planner::distance(first, second, shots);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DistanceLargeCounts)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
