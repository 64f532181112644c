/*
 * Pins the exact bytes of the tags and checks that they differ from one another. The expected
 * values are written out again here instead of being computed from the header, so an edit to a tag
 * there fails the first test. The second test walks kAll, so a new tag takes part in it once it is
 * listed there.
 */
#include "domain_tags.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kiv_zuverur::domain_tags {
namespace {

// Copies by the span's length, so a zero byte inside a tag does not end the text.
std::string text_of(std::span<const std::uint8_t> tag) { return std::string(tag.begin(), tag.end()); }

TEST(DomainTags, FixedWidthsAndValues) {
  // Stored receipts and sets depend on these exact bytes.
  EXPECT_EQ(text_of(kReceiptDigest), "kiv.zuverur.receipt-digest:");
  // The count covers the ASCII text and its trailing byte, here 19 + 1 = 20, so a changed width
  // fails as well as a changed character.
  EXPECT_EQ(text_of(kMerkleLeaf), std::string("kiv.zuverur.mk.leaf\x01", 20));
  EXPECT_EQ(text_of(kMerkleNode), std::string("kiv.zuverur.mk.node\x01", 20));
  EXPECT_EQ(text_of(kFixedState), std::string("kiv.zuverur.fixed-state\x01", 24));
  EXPECT_EQ(text_of(kFabricCertificate), std::string("kiv.zuverur.fabric-certificate\x01", 31));
  EXPECT_EQ(text_of(kCheckMatrix), std::string("kiv.zuverur.cm\x01", 15));
  EXPECT_EQ(text_of(kFamilies), std::string("kiv.zuverur.fams\x01", 17));
  EXPECT_EQ(text_of(kWasmqTranscript), std::string("kiv.zuverur.wasmq.tx\x01", 21));
  EXPECT_EQ(text_of(kFabricHost), std::string("kiv.zuverur.host\x01", 17));
  EXPECT_EQ(text_of(kNoiseModel), std::string("kiv:qc-noise-model\x01", 19));
  EXPECT_EQ(text_of(kQpuMember), std::string("kiv.zuverur.qpu-member\x01", 23));
  EXPECT_EQ(text_of(kResourceJob), std::string("kiv.zuverur.rjob\x01", 17));
  EXPECT_EQ(text_of(kClockedResourceJob), std::string("kiv.zuverur.clocked-rjob\x01", 25));
  EXPECT_EQ(text_of(kResourceEstimate), std::string("kiv.zuverur.restimate\x01", 22));
  EXPECT_EQ(text_of(kResourcePayload), std::string("kiv.zuverur.rpayload\x01", 21));
  EXPECT_EQ(text_of(kResourceReceiptId), std::string("kiv.zuverur.rreceipt-id\x01", 24));
  EXPECT_EQ(text_of(kDebugStatevector), std::string("kiv:quantum-debug-statevector\x01", 30));
  EXPECT_EQ(text_of(kDebugDensity), std::string("kiv:quantum-debug-density\x01", 26));
  EXPECT_EQ(text_of(kHistoryVersion), std::string("kiv.zuverur.history-version\x01", 28));
  // This tag ends in a zero byte, so the explicit 24 is essential: without it the string would
  // stop after 23 characters.
  EXPECT_EQ(text_of(kLandscapeReplay), std::string("kiv.zuverur.land-replay\x00", 24));
}

TEST(DomainTags, AsciiAndDistinct) {
  for (std::size_t i = 0; i < kAll.size(); ++i) {
    for (std::uint8_t b : kAll[i]) EXPECT_LT(b, 0x80);
    // With j below i each pair is compared once, 190 pairs for 20 tags.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(text_of(kAll[i]), text_of(kAll[j])) << i << " " << j;
  }
}

}  // namespace
}  // namespace kiv_zuverur::domain_tags
