/*
 * Tests how listed() shortens its input: at most 64 sentences are kept, with a last line for the
 * rest, and a sentence over 256 bytes is cut and marked.
 */
#include "engine/wasmq.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::wasmq {
namespace {

std::vector<std::string> numbered(std::size_t n) {
  std::vector<std::string> sentences;
  for (std::size_t i = 0; i < n; ++i) sentences.push_back("rule 1: sentence " + std::to_string(i));
  return sentences;
}

TEST(Listed, KeepsSixtyFourSentencesAndSaysHowManyWentOut) {
  EXPECT_EQ(listed(numbered(64)), numbered(64));
  const auto seventy = listed(numbered(70));
  ASSERT_EQ(seventy.size(), 65u);
  EXPECT_EQ(seventy[63], "rule 1: sentence 63");
  // 70 - 64 leaves 6 dropped, so the count line sits at index 64, after the last sentence kept.
  EXPECT_EQ(seventy[64], "and 6 more");
  EXPECT_EQ(listed(numbered(65)).back(), "and 1 more");
}

TEST(Listed, CutsLongSentencesWhereACharacterStarts) {
  const std::string ellipsis = "\xE2\x80\xA6";
  EXPECT_EQ(listed({std::string(300, 'a')}), std::vector<std::string>{std::string(256, 'a') + ellipsis});
  EXPECT_EQ(listed({std::string(256, 'a')}), std::vector<std::string>{std::string(256, 'a')});
  // A two-byte character over bytes 255 and 256 is left out whole.
  const std::string straddling = std::string(255, 'a') + "\xC3\xA9" + "bc";
  // Byte 256 is 0xA9, a continuation byte, so the cut steps back to 255, where the character
  // starts.
  EXPECT_EQ(listed({straddling}), std::vector<std::string>{std::string(255, 'a') + ellipsis});
  // One that ends at byte 256 stays.
  const std::string ending = std::string(254, 'a') + "\xC3\xA9" + "bc";
  // Here byte 256 is 'b', so the cut stays put.
  EXPECT_EQ(listed({ending}), std::vector<std::string>{std::string(254, 'a') + "\xC3\xA9" + ellipsis});
}

}  // namespace
}  // namespace kiv_zuverur::engine::wasmq
