// The exercise check of the exercise with the most cases: the bit-flip code's
// reference program read, written out and run once per case (16 shots each),
// its constraints measured and the document written; then the same exercise
// grown to 16 cases, as many as a check is expected to meet.
//
// Benchmark note (release build, CPU time on one core of a shared, loaded
// machine): 0.41 ms for the 3 cases, 2.2 ms for 16.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/course/check.hpp"
#include "engine/course/mod.hpp"

namespace {

namespace course = kiv_zuverur::engine::course;

void BM_CheckBitFlipCode(benchmark::State& state) {
  const auto at = course::find("bit-flip-code");
  if (!at.ok()) {
    state.SkipWithError(at.error().message.c_str());
    return;
  }
  course::Json exercise = at->lesson().exercise;
  const course::Json three = exercise["cases"];
  if (state.range(0) > 3) {
    exercise["cases"] = course::Json::array();
    for (std::int64_t i = 0; i < state.range(0); ++i) exercise["cases"].push_back(three[i % 3]);
  }
  const std::string reference = exercise["reference"].get<std::string>();
  for (auto _ : state) {
    auto document = course::check_exercise_as(exercise, "bit-flip-code", reference, std::uint64_t{1} << 30, "en");
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_CheckBitFlipCode)->Arg(3)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
