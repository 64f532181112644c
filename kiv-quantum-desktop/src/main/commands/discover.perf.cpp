// What the quick discovery calls cost at the bound they answer at once on the
// quick lane (kDiscoverAtOnce, kDiscoverSizesAtOnce): the reference
// judged at every size, each size a program of rotations that no rewrite
// shortens, at the most qubits and steps the bound lets through. At the
// bound the answer must come well within a second.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "engine/discover/discover.test.hpp"
#include "json.hpp"
#include "main/commands/discover.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur_desktop {
namespace {

// Sizes m = 1..8, each 2·m·per_size steps on 10 qubits.
std::string spec_at_the_bound(bool prepares, int per_size) {
  const std::string reference =
      "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint m;\nqubit[10] q;\n"
      "for uint k in [0:m * " + std::to_string(per_size) + " - 1] { rz(0.1 + 0.001 * k) q[k % 10]; cx q[k % 9], q[k % 9 + 1]; }\n";
  return kiv_zuverur::json::dump(kiv_zuverur::json::Json{{"name", "bound"},
                                                        {"task", prepares ? "prepares" : "equivalent"},
                                                        {"reference", reference},
                                                        {"inputs", {{"m", {1, 2, 3, 4, 5, 6, 7, 8}}}},
                                                        {"cost", {{"gates", 1}}},
                                                        {"axes", {"two_qubit", "depth"}}});
}

void BM_DiscoverStartAtTheBound(benchmark::State& state) {
  const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1});
  const std::string spec = spec_at_the_bound(state.range(0) % 2 == 1, state.range(0) < 2 ? 120 : 60);
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = discover_start(spec, key).size();
    benchmark::DoNotOptimize(bytes);
  }
  // range(0): even "equivalent", odd "prepares"; 0 and 1 above the bound's
  // steps at the largest size, 2 and 3 within.
  state.SetLabel(state.range(0) % 2 == 1 ? "prepares" : "equivalent");
  state.counters["within"] = discover_route(spec, {}, {}).index() == 0 ? 1 : 0;
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DiscoverStartAtTheBound)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Taking up an archive as every discovery command does, before any judgement:
// each entry's seal verified and held to this computer's key, the archive's
// own seal likewise, and its ids, cells and counters held to its entries; an
// archive grown by hand to the bytes the quick lane takes at once.
void BM_DiscoverTakeUpAtTheBound(benchmark::State& state) {
  const auto key = kiv_zuverur::sig::SigningKey::from_seed(std::array<std::uint8_t, 32>{1});
  const kiv_zuverur::json::Json spec{{"name", "t"},
                                     {"task", "prepares"},
                                     {"reference", "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n"},
                                     {"inputs", kiv_zuverur::json::Json::object()},
                                     {"cost", {{"gates", 1}}},
                                     {"axes", {"two_qubit", "depth"}}};
  const auto judge = evaluator(JsonDocument{spec});
  kiv_zuverur::json::Json archive = kiv_zuverur::json::read(discover_start(JsonDocument{spec}, key)).value().at("archive");
  for (int k = 0; kiv_zuverur::json::dump(archive).size() < kDiscoverAtOnce.bytes - 4'000; ++k) {
    kiv_zuverur::engine::discover::fixtures::keep_by_hand(
        archive, "OPENQASM 3.0;\nqubit[2] q;\nh q[0];\ncx q[0], q[1];\n" + std::string(k + 1, 'x') + ";\n", key);
  }
  const std::string text = kiv_zuverur::json::dump(archive);
  const std::string signer = signer_of(key);
  for (auto _ : state) {
    const auto read = read_archive(judge.value(), text, signer);
    if (!read.ok()) state.SkipWithError(read.error().message.c_str());
    benchmark::DoNotOptimize(read);
  }
  state.counters["entries"] = static_cast<double>(archive["entries"].size());
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_DiscoverTakeUpAtTheBound)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_desktop
