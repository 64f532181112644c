// Helpers for bit matrices held in 64-bit words, shared by the stabilizer
// tableau and the Pauli frames.
#pragma once

#include <cstdint>

namespace kiv_zuverur::bit_words {

// Transposes a 64×64 bit block in place: bit i of a[j] moves to bit j of a[i].
void transpose64(std::uint64_t a[64]);

}  // namespace kiv_zuverur::bit_words
