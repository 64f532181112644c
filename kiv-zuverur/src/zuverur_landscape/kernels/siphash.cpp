/*
 * Computes a keyed 64-bit SipHash: the keys set up the four state words, the message is absorbed
 * eight bytes at a time, and a closing word and the finalisation rounds follow.
 */
#include "zuverur_landscape/kernels/siphash.hpp"

#include <bit>

namespace kiv_zuverur::zuverur_landscape::siphash {
namespace {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void absorb(std::uint64_t word, int rounds) {
    // The word enters v3 before the rounds and v0 after them; swapping the two would give other
    // hashes.
    v3 ^= word;
    for (int r = 0; r < rounds; ++r) round();
    v0 ^= word;
  }
};

// Shifting by position gives the same word on machines of either byte order. At most 8 bytes may
// be passed, and an empty span gives 0.
std::uint64_t little_endian_word(std::span<const std::uint8_t> bytes) {
  std::uint64_t word = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) word |= std::uint64_t{bytes[k]} << (8 * k);
  return word;
}

}  // namespace

std::uint64_t hash(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> message, int c_rounds,
                   int d_rounds) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  // A 15-byte message has 8 whole bytes here and leaves 7, the most that can remain, so the
  // closing word's top byte stays free.
  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) s.absorb(little_endian_word(message.subspan(at, 8)), c_rounds);
  // The last word holds the leftover bytes and, in its top byte, the length.
  const std::uint64_t last = little_endian_word(message.subspan(whole)) | (std::uint64_t{message.size() & 0xff} << 56);
  s.absorb(last, c_rounds);
  s.v2 ^= 0xff;
  for (int r = 0; r < d_rounds; ++r) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace kiv_zuverur::zuverur_landscape::siphash
