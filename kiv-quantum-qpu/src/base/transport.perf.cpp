// Requests per second through the curl transport against the loopback
// server: one curl process and one private configuration file per request,
// no connection reuse.
//
// For comparison: an in-process client such as libcurl's easy interface,
// reusing one connection, pays neither the process start nor the
// configuration file, so on loopback it answers many times more requests per
// second. The transport accepts that cost for a simpler and safer edge: one
// short-lived process per request, credentials never on a command line, and
// no TLS library in the application's own process. A provider job makes a
// handful of requests, each waiting on a remote service far longer than the
// process start.
#include <benchmark/benchmark.h>

#include "loopback_server.test.hpp"
#include "transport.hpp"

namespace kiv_zuverur_qpu::transport {
namespace {

void BM_CurlRequestOnLoopback(benchmark::State& state) {
  testing::LoopbackServer server;
  server.answer("POST", "/v1/status", {200, R"({"ok":true,"status":"done"})"});
  const Curl curl("curl", 20);
  Request request{Method::Post, server.url("/v1/status"), {}, std::string(R"({"op":"status","job":"j-1"})"), true};
  request = std::move(request).header("Content-Type", "application/json").header("Authorization", "Bearer cred-123");
  for (auto _ : state) {
    auto response = curl.send(request);
    if (!response.ok()) {
      state.SkipWithError(response.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(response.value().body.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurlRequestOnLoopback)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kiv_zuverur_qpu::transport
