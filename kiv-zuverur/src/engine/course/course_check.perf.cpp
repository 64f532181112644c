// The exercise check of the exercise with the most cases: the bit-flip code's
// reference program read, written out and run once per case (16 shots each),
// its constraints measured and the document written.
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
  const course::Json& exercise = at->lesson().exercise;
  const std::string reference = exercise["reference"].get<std::string>();
  for (auto _ : state) {
    auto document = course::check_exercise_as(exercise, "bit-flip-code", reference, std::uint64_t{1} << 30, "en");
    benchmark::DoNotOptimize(document);
  }
}
BENCHMARK(BM_CheckBitFlipCode)->Unit(benchmark::kMillisecond);

}  // namespace
