// Helpers for bits held in 64-bit words: bit matrices, shared by the
// stabilizer tableau and the Pauli frames, and counting.
#pragma once

#include <cstdint>

namespace kiv_zuverur::bit_words {

// Transposes a 64×64 bit block in place: bit i of a[j] moves to bit j of a[i].
void transpose64(std::uint64_t a[64]);

// The set bits of x, counted inline in a few instructions: the compiler's own
// count calls a library routine when the build does not assume the
// processor's counting instruction.
inline unsigned count_ones(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
}

}  // namespace kiv_zuverur::bit_words
