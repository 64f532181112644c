// What removing a target's credentials costs a provider's text: every text a
// provider answers passes through it before anything is shown, stored or
// sealed, and a model server's answer of up to 10 MiB does too. Three
// credentials (a key, an access key id and a secret, as a cloud target holds
// them) over texts that hold none of them, and one that holds each in a few
// of the forms a service may echo.
//
// Figures (release build, this project's 8-core machine, shared): 180 MB/s
// over 4 KiB, 225 MB/s over 1 MiB and over 10 MiB of clean text; 42 MB/s over
// 1 MiB holding an echo every 4 KiB. A text is copied once and written anew
// only where it held a credential; one without an escape is searched for the
// base64 forms as written before any run is read, so the base64 forms cost
// clean text nothing measurable.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qpu.hpp"

namespace kiv_zuverur_qpu {
namespace {

const std::vector<Secret> kSecrets = {{"Zq7-SECRET tok/en+9=X!"}, {"AKIAEXAMPLEKEY0001"}, {"wJalrXUtnFEMI/K7MDENG+bPxRfiCY"}};

// How a benchmark's text is written.
enum Text : std::int64_t {
  kCompact = 0,  // compact JSON, no credential in it
  kEchoing = 1,  // compact JSON echoing the credentials every 4 KiB
  kPretty = 2,   // JSON laid out on indented lines, with JSON text in its strings
  kEscaped = 3,  // every character of it a JSON or percent escape
};

// Text of `bytes` bytes that reads like a provider's JSON answer.
std::string answer_text(std::size_t bytes, Text kind) {
  std::string text;
  const std::string piece = R"({"id":"job-0001","status":"done","note":"queued on device lab-7 at 12:00",)";
  const std::string echoed = R"("echo":"WnE3LVNFQ1JFVCB0b2svZW4rOT1YIQ== akiaexamplekey0001 Basic dTpacTctU0VDUkVU"},)";
  const std::string pretty =
      "{\r\n  \"id\": \"job-0001\",\r\n  \"status\": \"done\",\r\n  \"body\": \"{\\\"url\\\":\\\"https:\\/\\/lab.test\\/v1\\\"}\"\r\n},\r\n";
  const std::string escaped = R"(\u0071\u0075\u0065%75%65\/\u0064+)";
  while (text.size() < bytes) {
    switch (kind) {
      case kCompact:
        text += piece + "},";
        break;
      case kEchoing:
        text += text.size() % 4096 < piece.size() ? piece + echoed : piece + "},";
        break;
      case kPretty:
        text += pretty;
        break;
      case kEscaped:
        text += escaped;
        break;
    }
  }
  return text;
}

void BM_RedactAll(benchmark::State& state) {
  const std::string text = answer_text(static_cast<std::size_t>(state.range(0)), static_cast<Text>(state.range(1)));
  for (auto _ : state) {
    std::string redacted = redact_all(text, kSecrets);
    benchmark::DoNotOptimize(redacted.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RedactAll)
    ->Args({4 << 10, kCompact})
    ->Args({1 << 20, kCompact})
    ->Args({1 << 20, kEchoing})
    ->Args({10 << 20, kCompact})
    ->Args({10 << 20, kPretty})
    ->Args({10 << 20, kEscaped})
    ->Args({64 << 20, kPretty})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kiv_zuverur_qpu
