#include "hash.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace kiv_zuverur::hash {
namespace {

// The input of BLAKE3's published test vectors: byte i is i mod 251.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 251);
  return v;
}

TEST(Blake3, EmptyInput) {
  EXPECT_EQ(hex(blake3(std::string_view())), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
}

// Expected digests produced by the b3sum program over the same bytes; the
// lengths straddle the 1024-byte chunk boundary where tree hashing begins.
TEST(Blake3, AgreesWithB3sumAcrossChunkBoundaries) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  const Case cases[] = {
      {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
      {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
      {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
      {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
      {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
      {1 << 20, "74cb441fd087764ca9c3694da742ebe30cbeb3060a17009ca81825c7a8d10343"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(hex(blake3(pattern(c.length))), c.digest);
  }
}

TEST(Blake3, IncrementalEqualsOneShotWhateverTheSplit) {
  const auto bytes = pattern(5000);
  const Digest whole = blake3(bytes);
  for (std::size_t split : {0u, 1u, 63u, 64u, 1024u, 4999u, 5000u}) {
    Blake3Hasher h;
    h.update(std::span(bytes).first(split)).update(std::span(bytes).subspan(split));
    EXPECT_EQ(h.finish(), whole) << split;
  }
}

TEST(Blake3, FinishDoesNotDisturbFurtherInput) {
  Blake3Hasher h;
  h.update(std::string_view("ab"));
  (void)h.finish();
  h.update(std::string_view("c"));
  EXPECT_EQ(h.finish(), blake3(std::string_view("abc")));
}

TEST(Blake3, FixedWidthFieldsAreBigEndian) {
  Blake3Hasher h;
  h.update_u8(7).update_u32_be(0x01020304).update_u64_be(0x0506070809101112ULL).update_f64_be(1.0);
  const std::uint8_t expected[] = {7, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10, 0x11, 0x12, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(h.finish(), blake3(std::span<const std::uint8_t>(expected)));
}

TEST(Blake3, LittleEndianFieldsPutTheLowByteFirst) {
  Blake3Hasher h;
  h.update_u64_le(0x8877665544332211ULL);
  const std::uint8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(h.finish(), blake3(std::span<const std::uint8_t>(expected)));
}

// Keyed digests from `b3sum --keyed` with the key of BLAKE3's published test
// vectors; a keyed hash never equals the plain one, and another key gives
// another digest.
TEST(Blake3, KeyedModeAgreesWithB3sum) {
  Digest key;
  const std::string_view words = "whats the Elvish word for friend";
  std::copy(words.begin(), words.end(), key.begin());
  struct Case {
    std::size_t length;
    const char* digest;
  };
  const Case cases[] = {
      {0, "92b2b75604ed3c761f9d6f62392c8a9227ad0ea3f09573e783f1498a4ed60d26"},
      {1, "6d7878dfff2f485635d39013278ae14f1454b8c0a3a2d34bc1ab38228a80c95b"},
      {1024, "75c46f6f3d9eb4f55ecaaee480db732e6c2105546f1e675003687c31719c7ba4"},
      {1025, "357dc55de0c7e382c900fd6e320acc04146be01db6a8ce7210b7189bd664ea69"},
      {5000, "27dc394fb01f055606c3aedde3a8c3694c34a8c514cc61a27279f1417cc385e0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Blake3Hasher keyed = Blake3Hasher::keyed(key);
    const auto bytes = pattern(c.length);
    keyed.update(std::span(bytes).first(c.length / 2)).update(std::span(bytes).subspan(c.length / 2));
    EXPECT_EQ(hex(keyed.finish()), c.digest);
  }
  Digest other = key;
  other[31] ^= 1;
  EXPECT_NE(Blake3Hasher::keyed(other).finish(), Blake3Hasher::keyed(key).finish());
  // A copy keeps the key.
  const Blake3Hasher copied = Blake3Hasher::keyed(key);
  EXPECT_EQ(hex(Blake3Hasher(copied).finish()), cases[0].digest);
}

TEST(Hex, LowerCaseTwoDigitsPerByte) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(hex(std::span<const std::uint8_t>(bytes)), "000fa0ff");
  std::string kept = "key ";
  append_hex(kept, std::span<const std::uint8_t>(bytes));
  EXPECT_EQ(kept, "key 000fa0ff");
}

TEST(Hex, WordKeepsItsLeadingZerosInEitherCase) {
  struct Case {
    std::uint64_t word;
    Letters letters;
    const char* digits;
  };
  const Case cases[] = {
      {0, Letters::Lower, "0000000000000000"},
      {0xab, Letters::Lower, "00000000000000ab"},
      {0x3ff0000000000000, Letters::Upper, "3FF0000000000000"},
      {0xfedcba9876543210, Letters::Lower, "fedcba9876543210"},
      {0xfedcba9876543210, Letters::Upper, "FEDCBA9876543210"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex_word(c.word, c.letters), c.digits);
  EXPECT_EQ(hex_digit(10), 'a');
  EXPECT_EQ(hex_digit(15, Letters::Upper), 'F');
}

}  // namespace
}  // namespace kiv_zuverur::hash
