// SipHash with c compression and d finalisation rounds, 64-bit output:
// SipHash-1-3 names the demotions' side files, SipHash-2-4 is the
// published original the rounds are checked against.
#pragma once

#include <cstdint>
#include <span>

namespace kiv_zuverur::zuverur_landscape::siphash {

// The keys k0 and k1 are the 16 key bytes read as two little-endian words.
std::uint64_t hash(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message, int c_rounds,
                   int d_rounds);

inline std::uint64_t hash13(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message) {
  return hash(k0, k1, message, 1, 3);
}

}  // namespace kiv_zuverur::zuverur_landscape::siphash
