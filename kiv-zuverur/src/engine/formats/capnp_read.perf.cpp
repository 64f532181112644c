#include "engine/formats/capnp.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace kiv_zuverur::engine::formats::capnp;

// A 16 MiB message that spends the whole traversal budget: a root whose two
// slots both point at one list of structs of one data word each, so that the
// list is visited twice.
std::vector<std::uint8_t> big_message() {
  const std::uint32_t elements = (kTraversalBudget - 2) / 2;
  std::vector<std::uint64_t> words{struct_pointer(0, 0, 2), list_pointer(1, ElementSize::Composite, elements),
                                   list_pointer(0, ElementSize::Composite, elements), struct_pointer(elements, 1, 0)};
  for (std::uint32_t i = 0; i < elements; ++i) words.push_back(i);
  std::vector<std::uint8_t> bytes(8, 0);
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(words.size() >> (8 * i));
  for (std::uint64_t w : words) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  }
  return bytes;
}

void BM_ReadBudgetMessage(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = big_message();
  std::uint64_t sum = 0;
  for (auto _ : state) {
    auto message = Message::open(bytes);
    if (!message) {
      state.SkipWithError(message.error().message.c_str());
      return;
    }
    const Struct root = message->root().value();
    sum = 0;
    for (std::uint16_t slot = 0; slot < 2; ++slot) {
      auto list = root.list_field(slot);
      if (!list) {
        state.SkipWithError(list.error().message.c_str());
        return;
      }
      const List& elements = **list;
      for (std::uint32_t i = 0; i < elements.size(); ++i) sum += elements.element(i).value().u64(0);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["budget_left"] = static_cast<double>(message->budget());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["words_per_s"] = benchmark::Counter(static_cast<double>(bytes.size() / 8),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadBudgetMessage)->Unit(benchmark::kMillisecond);

}  // namespace
