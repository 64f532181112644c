#include "json.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// One object of n members, each a short name and a number, as a request's
// "params" or a command's document of many members is written.
std::string object_of(std::int64_t members) {
  std::string text = "{";
  for (std::int64_t i = 0; i < members; ++i) {
    if (i > 0) text += ',';
    text += "\"member_" + std::to_string(i) + "\":" + std::to_string(i);
  }
  return text + "}";
}

// Reads the object of `state.range(0)` members with `read` at each step.
template <class Read>
void read_object(benchmark::State& state, Read read) {
  const std::string text = object_of(state.range(0));
  for (auto _ : state) {
    auto read_back = read(text);
    if (!read_back.ok()) state.SkipWithError(read_back.error().message.c_str());
    benchmark::DoNotOptimize(read_back);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reader of requests and command arguments: every member checked for a
// second writing of its name. Its time grows with n, not with n² as a
// search of the object at every member would.
void BM_ReadAsWrittenObject(benchmark::State& state) {
  read_object(state, [](const std::string& text) { return kiv_zuverur::json::read_as_written(text); });
}
BENCHMARK(BM_ReadAsWrittenObject)->Arg(2000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// The general reader of other documents, on the same object.
void BM_ReadObject(benchmark::State& state) {
  read_object(state, [](const std::string& text) { return kiv_zuverur::json::read(text); });
}
BENCHMARK(BM_ReadObject)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
