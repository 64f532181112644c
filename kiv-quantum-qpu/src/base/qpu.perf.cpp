// What removing a target's credentials costs a provider's text: every text a
// provider answers passes through it before anything is shown, stored or
// sealed, and a model server's answer of up to 10 MiB does too. Three
// credentials (a key, an access key id and a secret, as a cloud target holds
// them) over compact JSON that holds none of them, over compact JSON that
// echoes each in a few of the forms a service may write, over JSON laid out
// on indented lines with JSON text inside its strings (line breaks and
// escapes everywhere, as an error page or a pretty-printed answer has them),
// and over a text that is escapes only.
//
// Figures (release build, this project's 15-core machine shared by others, a
// load of about 20; the median of three): 130-180 MB/s over clean compact
// text of 1 and 10 MiB, 65-75 MB/s over 1 MiB echoing every 4 KiB, 60-65
// MB/s over 10 MiB and 45 MB/s over 64 MiB of indented JSON, 35-40 MB/s over
// 10 MiB of escapes only. Before the spellings were read (only the written,
// percent-encoded and one JSON-escaped form), on the same machine at the same
// load: 125-190, 60-70, 55 and 50-70, and 50-60 MB/s: the cost stays linear
// in the text, within a factor of 1.5 where every character is an escape.
// Texts are read once per credential for base64 and once for the spellings;
// each place costs a table look-up unless it can begin an escape, a break or
// the credential, and the common escapes (\", \/, \n, \u00XX of ASCII,
// %XX) are read at once.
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
      case kCompact: text += piece + "},"; break;
      case kEchoing: text += text.size() % 4096 < piece.size() ? piece + echoed : piece + "},"; break;
      case kPretty: text += pretty; break;
      case kEscaped: text += escaped; break;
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
