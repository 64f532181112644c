/*
 * Checks the envelope's total and payload against sums worked out by hand, with and without a
 * contract and with odd values for the declared bytes.
 */
#include "engine/wasmq/envelope.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::engine::wasmq {
namespace {

TEST(WasmqEnvelope, WithoutAContractOnlyTheFixedPartAndTheWidths) {
  const Envelope e = envelope_bytes(nullptr, Json{{"qubits", 2}});
  // 212 fixed bytes, one digit for the qubits, and one each for the shots and seed, which are
  // missing and count as 0.
  EXPECT_EQ(e.total, 215u);
  EXPECT_EQ(e.payload, 0u);
}

TEST(WasmqEnvelope, DeclaredBytesWidthsAndCanonicalText) {
  const Json contract = Json::parse(
      R"({"program": {"bytes": 100}, "modules": [{"bytes": 10, "priors": [{"bytes": 5}, {"bytes": true}]}],
          "run": {"shots": 1000, "seed": 7}})");
  const Envelope e = envelope_bytes(&contract, Json{{"qubits", 12}});
  // 100 + 10 + 5; the prior whose bytes are `true` adds nothing.
  EXPECT_EQ(e.payload, 115u);
  EXPECT_EQ(e.total, 452u);  // 212 + 2 + 4 + 1 + 118 + 115
}

TEST(WasmqEnvelope, OnlyCountsAddToThePayload) {
  struct Case {
    const char* bytes;
    unsigned payload;
  };
  // 100.0 is whole and counts as 100, while 9007199254740992 is one past the largest count and
  // adds nothing.
  for (const Case c : {Case{"100.0", 100}, Case{"-1", 0}, Case{"0.5", 0}, Case{"9007199254740992", 0}}) {
    const Json contract = Json::parse(std::string(R"({"program":{"bytes":)") + c.bytes + "}}");
    EXPECT_EQ(envelope_bytes(&contract, Json()).payload, c.payload) << c.bytes;
  }
  // Modules held in an object add no bytes, yet the text counts in full.
  const Json odd = Json::parse(R"({"modules":{"m":{"bytes":10}}})");
  const Envelope e = envelope_bytes(&odd, Json());
  EXPECT_EQ(e.payload, 0u);
  // The 3 is one digit each for the missing qubits, shots and seed.
  EXPECT_EQ(e.total, 212u + 3u + std::string(R"({"modules":{"m":{"bytes":10}}})").size());
  // A present null contract still writes its text.
  const Json null_contract;
  EXPECT_EQ(envelope_bytes(&null_contract, Json()).total, 212u + 3u + 4u);
}

}  // namespace
}  // namespace kiv_zuverur::engine::wasmq
