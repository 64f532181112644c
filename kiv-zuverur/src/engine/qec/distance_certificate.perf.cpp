// The "code" operation certifying a named code at its nominal distance, from
// the name to the answer document: surface:7 (49 qubits, one orbit per
// qubit), bb:72 and bb:144 (two orbits each). Reports the nodes each sector
// search visited.
//
// Benchmark note. The public distance-search tools for quantum codes (the
// GAP package QDistRnd, the connected-cluster search of dist-m4ri) are not
// shipped by the Debian or npm registries, the only ones this workplace
// reaches, so they could not be run beside this one; what to set beside
// them is the time to the same certificate (both sectors exhausted below
// the nominal distance) and, for dist-m4ri, its count of clusters grown
// against "nodes". The two sector searches alone, built with -O2 on one
// core of a machine shared with other builds, took: surface:7 about 0.5 ms
// (1,685 and 1,665 nodes), bb:72 about 0.1 ms (182 and 178), bb:144 about
// 40 ms (232,645 and 212,493); the rotated surface codes further on, at
// their nominal bounds, 1 ms for 9, 31 ms for 11, 0.23 s for 13 and 2 s for
// 15 (8,220,424 and 8,110,084 nodes). The node counts are fixed: the search
// visits the same nodes on every machine.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/qec/code.hpp"

namespace {

using kiv_zuverur::engine::qec::Json;

void certify_named(benchmark::State& state, const char* name) {
  Json args = Json::object();
  args["code"] = name;
  Json certificate;
  for (auto _ : state) {
    auto answer = kiv_zuverur::engine::qec::code(args);
    if (!answer) {
      state.SkipWithError(answer.error().message.c_str());
      return;
    }
    certificate = std::move((*answer)["certificate"]);
    benchmark::DoNotOptimize(certificate);
  }
  if (certificate["distance"] != certificate["bound"]) state.SkipWithError("the nominal distance was not certified");
  state.counters["nodes_x"] = certificate["x"]["nodes"].get<double>();
  state.counters["nodes_z"] = certificate["z"]["nodes"].get<double>();
}

void BM_CertifySurface7(benchmark::State& state) { certify_named(state, "surface:7"); }
BENCHMARK(BM_CertifySurface7)->Unit(benchmark::kMillisecond);

void BM_CertifyBb72(benchmark::State& state) { certify_named(state, "bb:72"); }
BENCHMARK(BM_CertifyBb72)->Unit(benchmark::kMillisecond);

void BM_CertifyBb144(benchmark::State& state) { certify_named(state, "bb:144"); }
BENCHMARK(BM_CertifyBb144)->Unit(benchmark::kMillisecond);

}  // namespace
