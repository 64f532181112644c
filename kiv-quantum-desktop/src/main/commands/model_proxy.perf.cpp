// What the proxy adds on the way to a model server: one chat call through it
// against the same request written straight to the same loopback server,
// each timed to its first answer byte and to its last. The server answers at
// once, so the difference is the proxy's own share (loading libcurl's handle,
// the address check, the request line, the copy of the answer and the
// redaction of every credential held, in every layer of the answer). The
// answer is a chat reply of prose with line breaks and quotes written as
// JSON escapes, up to the proxy's bound of 10 MiB.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/fake_program.test.hpp"

#include "main/commands/model_proxy.hpp"
#include "main/commands/model_server.test.hpp"

namespace kiv_zuverur_desktop {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kManyConnections = 1u << 20;
const std::string kRequest = R"({"model":"m","messages":[{"role":"user","content":"Explain this circuit."}]})";

std::string answer_of_size(std::int64_t bytes) {
  std::string answer = R"({"choices":[{"message":{"content":")";
  const std::string prose = R"(The Bell pair's counts agree: \"00\" and \"11\" only, caf\u00e9 na\u00efve.\n)";
  while (answer.size() < static_cast<std::size_t>(bytes)) answer += prose;
  return answer + R"("}}]})";
}

// A person's configuration with three provider credentials held (one in
// the file store, one in a command, one in a variable the list names), so
// that every answer is redacted of them.
struct HeldCredentials {
  HeldCredentials() {
    std::filesystem::create_directories(home / "kiv" / "zuverur-provider-credentials");
    home.write(
        "kiv/zuverur-providers.json",
        R"({"version":1,"providers":[{"name":"lab","kind":"http","endpoint":"https://lab.test/v1",)"
        R"("credential":"file"},{"name":"run","kind":"process","command":["/opt/run","--token=cmd/WRITTEN+tok3"],)"
        R"("credential":{"env":"KIV_BENCH_LAB_KEY"}}]})");
    home.write("kiv/zuverur-provider-credentials/lab", "Zq7-SECRET tok/en+9=X!");
    ::chmod((home / "kiv" / "zuverur-provider-credentials" / "lab").c_str(), 0600);
  }
  kiv_zuverur_qpu::testing::TempFolder home;
  kiv_zuverur_qpu::testing::ScopedEnv xdg{"XDG_CONFIG_HOME", home.path().c_str()};
  kiv_zuverur_qpu::testing::ScopedEnv list{"KIV_ZUVERUR_PROVIDERS", nullptr};
  kiv_zuverur_qpu::testing::ScopedEnv place{"KIV_ZUVERUR_CREDENTIALS", "file"};
  kiv_zuverur_qpu::testing::ScopedEnv variable{"KIV_BENCH_LAB_KEY", "wJalrXUtnFEMI/K7MDENG+bPxRfiCY"};
};

void BM_ChatThroughTheProxy(benchmark::State& state) {
  const HeldCredentials held;
  testing::FakeModelServer server(200, answer_of_size(state.range(0)), std::chrono::milliseconds(0), kManyConnections);
  const std::string base = server.base();
  for (auto _ : state) {
    std::string answer = chat(base, kRequest);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ChatThroughTheProxy)->Arg(64)->Arg(1 << 20)->Arg(10000000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same request on a plain socket: the floor any client pays. Reports the
// time to the first answer byte beside the whole exchange.
void BM_ChatStraightToTheServer(benchmark::State& state) {
  testing::FakeModelServer server(200, answer_of_size(state.range(0)), std::chrono::milliseconds(0), kManyConnections);
  const std::string head = "POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\ncontent-type: application/json\r\n"
                           "Content-Length: " +
                           std::to_string(kRequest.size()) + "\r\n\r\n" + kRequest;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(server.port());
  double first_byte_seconds = 0;
  char buffer[65536];
  for (auto _ : state) {
    const auto start = Clock::now();
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      state.SkipWithError("connect failed");
      ::close(socket);
      break;
    }
    ::send(socket, head.data(), head.size(), MSG_NOSIGNAL);
    std::size_t total = 0;
    for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
      if (total == 0) first_byte_seconds += std::chrono::duration<double>(Clock::now() - start).count();
      total += static_cast<std::size_t>(n);
    }
    ::close(socket);
    benchmark::DoNotOptimize(total);
  }
  state.counters["first_byte_us"] =
      benchmark::Counter(first_byte_seconds * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ChatStraightToTheServer)
    ->Arg(64)
    ->Arg(1 << 20)
    ->Arg(10000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace kiv_zuverur_desktop
