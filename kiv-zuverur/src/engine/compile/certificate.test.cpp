/*
 * Checks three helpers of the certificate on plain numbers and JSON text, with no circuit built:
 * the cost test that decides whether the dense check runs, the verdict composed from the pass
 * records, and the sentence that states the guarantee.
 */
#include "engine/compile/certificate.hpp"

#include <gtest/gtest.h>

namespace kiv_zuverur::engine::compile {
namespace {

using Json = nlohmann::ordered_json;

TEST(CompileCertificate, DenseWholeCheckOnlyWhereAffordable) {
  EXPECT_TRUE(dense_whole_affordable(3, 100, 100));
  EXPECT_TRUE(dense_whole_affordable(0, 0, 0));
  // Nine qubits fail on the qubit limit alone: 4^9 × 2 = 524288 is far below 2e8.
  EXPECT_FALSE(dense_whole_affordable(9, 1, 1));
  // 4^8 × 3052 = 200015872, just above 2e8; 3051 gives 199950336.
  EXPECT_FALSE(dense_whole_affordable(8, 1526, 1526));
  EXPECT_TRUE(dense_whole_affordable(8, 1526, 1525));
}

TEST(CompileCertificate, ComposedVerdict) {
  // The order of the records does not matter: one approximate outranks any exact, one exact
  // outranks any proof, and an empty list gives proof. Skipped and rejected records do not count.
  const struct {
    const char* records;
    const char* verdict;
  } cases[] = {
      {"[]", "proof"},
      {R"([{"check":{"verdict":"proof"}},{"check":{"verdict":"skipped"}}])", "proof"},
      {R"([{"check":{"verdict":"rejected"}},{"check":{"verdict":"exact"}},{"check":{"verdict":"proof"}}])", "exact"},
      {R"([{"check":{"verdict":"exact"}},{"check":{"verdict":"approximate"}}])", "approximate"},
      // A check without a text verdict is left out.
      {R"([{"check":{"verdict":1}},{"check":{}},{"check":"exact"}])", "proof"},
  };
  for (const auto& c : cases) EXPECT_EQ(composed_verdict(Json::parse(c.records)), c.verdict) << c.records;
}

TEST(CompileCertificate, ReadingNamesTheBoundOrExactness) {
  EXPECT_EQ(reading(0, 1e-6),
            "The output equals the program up to a global phase exactly, to the rounding of doubles at most. On any "
            "input, the output distribution is then within bound of the program's in total variation (so is every "
            "outcome's probability), and an observable's expectation within 2\u00b7bound\u00b7\u2016O\u2016. Hashes "
            "are BLAKE3 of the program as read (written out as OpenQASM 3) and of the output text.");
  // The first 111 characters are just the opening sentence, where the distance spent and the
  // budget are named.
  EXPECT_EQ(reading(2.5e-7, 1e-6).substr(0, 111),
            "The output equals the program up to a global phase to within 2.5e-7 in the operator norm (the budget "
            "was 1e-6).");
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
