// A search of 1,000 evaluations on a three-qubit GHZ preparation written
// with two idle gate pairs, every kept entry sealed: each evaluation reads
// the candidate, holds it to the rules, compares it with the reference on
// the equivalence ladder and measures it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "engine/discover/search.hpp"
#include "signing/sig.hpp"

namespace {

using namespace kiv_zuverur::engine::discover;

constexpr const char* kReference =
    "OPENQASM 3.0;\nqubit[3] q;\nh q[0];\ncx q[0], q[1];\nx q[2];\ncx q[1], q[2];\nx q[2];\nz q[0];\nz q[0];\n";

void BM_SearchOfAThousandEvaluations(benchmark::State& state) {
  const nlohmann::ordered_json document = {{"name", "ghz"},
                                           {"task", "equivalent"},
                                           {"reference", kReference},
                                           {"inputs", nlohmann::ordered_json::object()},
                                           {"cost", {{"gates", 1}, {"depth", 0.5}}}};
  const Evaluator evaluator = Evaluator::make(Spec::from_json(document).value()).value();
  std::array<std::uint8_t, 32> seed{};
  seed.fill(9);
  const kiv_zuverur::sig::SigningKey key = kiv_zuverur::sig::SigningKey::from_seed(seed);
  std::uint64_t kept = 0;
  for (auto _ : state) {
    Archive archive = Archive::new_sealed(evaluator, &key).value();
    kept = search(evaluator, archive, 1, 1000, &key).value().size();
    benchmark::DoNotOptimize(archive);
  }
  state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_SearchOfAThousandEvaluations)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
