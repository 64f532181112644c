/*
 * Runs the pass registered as "simplify" on small circuits and compares the ops and the record in
 * full. One test fixes the rewriting results and their step counts, and the other fixes the size
 * limit from both sides. Both go through simplify_of, so the pass is reached by its name as well
 * as by its code.
 */
#include "engine/compile/simplify.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;

// The options are static because PassInput holds only their address.
Result<PassOutput> simplify_of(const std::vector<Op>& ops) {
  static const Options options;
  return builtin_pass("simplify", PassInput{ops, &options, 0.0, 2});
}

// Must match the text in simplify_pass word for word, since the whole record is compared.
constexpr const char* kSimplifyHow = "rewrites, each checked on the qubits it touches by tableau or on every basis state";

TEST(SimplifyPass, RewritesExactlyAndCountsTheSteps) {
  // The third case shares both qubits but swaps control and target, so nothing cancels and no step
  // is counted. In the fourth, h x h becomes z in one step and the s on qubit 0 stays.
  const struct {
    std::vector<Op> in;
    std::vector<Op> out;
    std::size_t steps;
  } cases[] = {
      {{}, {}, 0},
      {{Op{Kind::T, {0}, {}}, Op{Kind::Tdg, {0}, {}}}, {}, 1},
      {{Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Cx, {1, 0}, {}}}, {Op{Kind::Cx, {0, 1}, {}}, Op{Kind::Cx, {1, 0}, {}}}, 0},
      {{Op{Kind::H, {1}, {}}, Op{Kind::X, {1}, {}}, Op{Kind::H, {1}, {}}, Op{Kind::S, {0}, {}}},
       {Op{Kind::Z, {1}, {}}, Op{Kind::S, {0}, {}}},
       1},
  };
  for (const auto& c : cases) {
    const Result<PassOutput> out = simplify_of(c.in);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->ops, c.out);
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["how"] = kSimplifyHow;
    record["verdict"] = "exact";
    record["steps"] = c.steps;
    EXPECT_EQ(out->record, record);
    EXPECT_EQ(out->distance, 0.0);
    EXPECT_FALSE(out->approximated.has_value());
    EXPECT_FALSE(out->rotation_records.has_value());
  }
}

TEST(SimplifyPass, TakesAtMost20000GatesWhole) {
  // Pairs of h that cancel, and one more gate when the count is odd.
  const auto circuit = [](std::size_t n) {
    std::vector<Op> ops(n, Op{Kind::H, {0}, {}});
    if (n % 2 == 1) ops.back() = Op{Kind::X, {1}, {}};
    return ops;
  };
  const Result<PassOutput> within = simplify_of(circuit(kMostSimplified));
  ASSERT_TRUE(within.ok());
  EXPECT_TRUE(within->ops.empty());
  EXPECT_EQ(within->record["verdict"], "exact");
  // Each step removes one pair: 20000 gates give 10000 steps.
  EXPECT_EQ(within->record["steps"], kMostSimplified / 2);

  const std::vector<Op> over = circuit(kMostSimplified + 1);
  const Result<PassOutput> skipped = simplify_of(over);
  ASSERT_TRUE(skipped.ok());
  // One gate over the limit, even the pairs that would cancel come back in place.
  EXPECT_EQ(skipped->ops, over);
  EXPECT_EQ(skipped->record.dump(),
            R"j({"how":"none","verdict":"skipped","why":"20001 gates, more than the rewriting pass takes (20000)"})j");
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
