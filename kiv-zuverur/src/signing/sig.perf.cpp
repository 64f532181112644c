/*
 * Times verify_strict at two extremes: a valid signature, which runs through every step, and a key
 * refused early. Keys, message and signature are prepared before the loop, so only verification is
 * timed.
 */
#include "sig.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace kiv_zuverur::sig;

void BM_VerifyStrictValid(benchmark::State& state) {
  std::array<std::uint8_t, 32> seed{};
  seed[0] = 1;
  const SigningKey key = SigningKey::from_seed(seed);
  const std::vector<std::uint8_t> message(32, 0x5a);
  const Signature s = key.sign(message);
  const PublicKey pk = key.public_key();
  for (auto _ : state) benchmark::DoNotOptimize(verify_strict(pk, message, s));
}
BENCHMARK(BM_VerifyStrictValid);

void BM_VerifyStrictRefusedKey(benchmark::State& state) {
  PublicKey pk{};
  pk[0] = 1;  // the neutral point: refused after one decompression
  const std::vector<std::uint8_t> message(32, 0x5a);
  // The zero signature is not looked at, because the key is refused first.
  const Signature s{};
  for (auto _ : state) benchmark::DoNotOptimize(verify_strict(pk, message, s));
}
BENCHMARK(BM_VerifyStrictRefusedKey);

}  // namespace
