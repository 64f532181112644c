/*
 * Runs `hash` and `hash13` over messages of counting bytes and compares them with known results.
 */
#include "zuverur_landscape/kernels/siphash.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace kiv_zuverur::zuverur_landscape::siphash {
namespace {

// The published vectors: key bytes 00..0f, message bytes 00, 01, ... of
// the given length.
TEST(LandscapeSipHash, MatchesThePublishedVectors) {
  struct Case {
    std::size_t length;
    int c, d;
    std::uint64_t expected;
  };
  // Lengths around a multiple of eight matter most: 7 and 15 fill the closing word up to its
  // length byte, while 8 leaves no bytes over.
  const std::vector<Case> cases = {
      {0, 2, 4, 0x726fdb47dd0e0e31ULL},  {15, 2, 4, 0xa129ca6149be45e5ULL}, {63, 2, 4, 0x958a324ceb064572ULL},
      {0, 1, 3, 0xabac0158050fc4dcULL},  {1, 1, 3, 0xc9f49bf37d57ca93ULL},  {7, 1, 3, 0xd3927d989bb11140ULL},
      {8, 1, 3, 0x369095118d299a8eULL},  {15, 1, 3, 0xd320d86d2a519956ULL}, {63, 1, 3, 0x9d199062b7bbb3a8ULL},
  };
  std::vector<std::uint8_t> bytes(64);
  std::iota(bytes.begin(), bytes.end(), 0);
  // Key bytes 00 to 07 read as a little-endian word, so byte 07 ends up on top.
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  for (const Case& c : cases) {
    EXPECT_EQ(hash(k0, k1, std::span(bytes).first(c.length), c.c, c.d), c.expected) << c.length << " " << c.c;
  }
  // Same value as the table's 1-3 case of length 8, which shows that `hash13` passes those round
  // counts.
  EXPECT_EQ(hash13(k0, k1, std::span(bytes).first(8)), 0x369095118d299a8eULL);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::siphash
