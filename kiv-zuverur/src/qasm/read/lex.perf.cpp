#include "qasm/read/lex.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A program of every common construct, repeated to the asked size.
std::string program(std::size_t bytes) {
  const std::string head = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[64] q;\nbit[64] c;\n";
  const std::string body =
      "// one layer\nh q[0];\ncx q[0], q[1];\nrz(0.25 * \u03c0) q[2]; /* a rotation */\n"
      "delay[100ns] q[3];\n@kiv.max_iterations 10\nwhile (c[0] == 0) { x q[4]; c[0] = measure q[4]; }\n"
      "angle[32] a = 1.5e-3 + 2im * 0x1F;\nif (c >= 0b1010) { U(0.1, 0.2, 0.3) q[5]; }\n";
  std::string s = head;
  while (s.size() < bytes) s += body;
  return s;
}

void BM_LexProgram(benchmark::State& state) {
  const std::string src = program(static_cast<std::size_t>(state.range(0)));
  std::size_t count = 0;
  for (auto _ : state) {
    auto r = kiv_zuverur::qasm::lex::lex(src);
    count = r.value().size();
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LexProgram)->Arg(1 << 12)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 24);

// Texts built to provoke repeated scanning; the time per byte must stay flat
// as they grow.
void BM_LexAdversarial(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(1));
  std::string src;
  switch (state.range(0)) {
    case 0: src = "1" + std::string(n, 'a'); break;               // a number's suffix run
    case 1: src = "cal " + std::string(n, '{'); break;            // a verbatim block that never closes
    case 2: src = "/*" + std::string(n, '*'); break;              // a comment that never closes
    case 3: src = std::string(n, '1') + ".5"; break;              // a very long real number
    case 4: for (std::size_t i = 0; i < n / 2; ++i) src += "0b"; break;
  }
  for (auto _ : state) benchmark::DoNotOptimize(kiv_zuverur::qasm::lex::lex(src).ok());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * src.size()));
}
BENCHMARK(BM_LexAdversarial)->ArgsProduct({{0, 1, 2, 3, 4}, {1 << 14, 1 << 20}});

}  // namespace
