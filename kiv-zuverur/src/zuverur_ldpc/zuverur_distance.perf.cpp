// Certificates of the bivariate bicycle presets of sizes 72 (bound 6) and
// 144 (bound 12) at their nominal distances: time of both sector searches
// and the nodes each visited.
//
// Benchmark note. The public distance-search tools for quantum codes (the
// GAP package QDistRnd, the connected-cluster search of dist-m4ri) are not
// shipped by the Debian or npm registries, the only ones this workplace
// reaches, so they could not be run beside this one. Measured here on one
// core: bb:[[72,12]] certified at 6 in about 0.04 ms (182 and 178 nodes),
// bb:[[144,12]] certified at 12 in about 14 ms (232,645 and 212,493
// nodes). Set beside those tools, the figures to compare are the time to
// the same certificate (both sectors exhausted below the nominal distance)
// and, for dist-m4ri, its count of clusters grown against "nodes".
#include "zuverur_distance.hpp"

#include <benchmark/benchmark.h>

#include "zuverur_ldpc/zuverur_ldpc.hpp"

namespace {

using kiv_zuverur::zuverur_distance::bb_translations;
using kiv_zuverur::zuverur_distance::certify;
using kiv_zuverur::zuverur_distance::DistanceCertificate;
using kiv_zuverur::zuverur_ldpc::BbCode;
using kiv_zuverur::zuverur_qec::CssCode;

// Certifies a bivariate bicycle preset at its nominal distance, seeding once
// per block, as the code request does; reports the search nodes of both
// sectors.
void certify_preset(benchmark::State& state, const char* name, BbCode bb, std::size_t bound) {
  const std::size_t n = std::size_t{2} * bb.l * bb.m;
  const CssCode code = CssCode::from_families(name, n, bb.hz(), bb.hx());
  const auto symmetries = bb_translations(bb.l, bb.m);
  DistanceCertificate cert;
  for (auto _ : state) {
    cert = certify(code, symmetries, bound);
    benchmark::DoNotOptimize(cert);
  }
  if (!cert.found || cert.distance != bound) state.SkipWithError("the preset's distance was not certified");
  state.counters["nodes_x"] = static_cast<double>(cert.x.nodes);
  state.counters["nodes_z"] = static_cast<double>(cert.z.nodes);
}

void BM_CertifyBb72(benchmark::State& state) { certify_preset(state, "bb:[[72,12]]", {6, 6, 3, 1, 2, 3, 1, 2}, 6); }
BENCHMARK(BM_CertifyBb72)->Unit(benchmark::kMillisecond);

void BM_CertifyBb144(benchmark::State& state) {
  certify_preset(state, "bb:[[144,12]]", {12, 6, 3, 1, 2, 3, 1, 2}, 12);
}
BENCHMARK(BM_CertifyBb144)->Unit(benchmark::kMillisecond);

}  // namespace
