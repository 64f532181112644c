/*
 * Runs the "approximate" pass on hand-written op lists and compares its ops, its records and its
 * refusals with values worked out in the tests. Two helpers do the calling: one fills in the
 * options and the distance already spent, the other flattens the result into a text so that
 * refusals can sit in a table. The expected words and distances come from direct calls to the same
 * synthesis library. The tests therefore pin how the pass shares its budget, places words and
 * keeps its records, not which gates a search finds.
 */
#include "engine/compile/approximate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/synth/rz.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;

// Compared word for word through the whole record, so a new wording in the pass needs the same
// change here.
constexpr const char* kApproximateHow =
    "each rotation's Clifford+T word multiplied out in exact ring arithmetic, and its operator-norm distance to the "
    "rotation recomputed from the word in fixed point and rounded up";

Result<PassOutput> approximate_of(const std::vector<Op>& ops, double epsilon, double spent = 0.0) {
  Options options;
  options.epsilon = epsilon;
  return builtin_pass("approximate", PassInput{ops, &options, spent, 3});
}

std::string approximate_refusal(const std::vector<Op>& ops, double epsilon, double spent = 0.0) {
  // A pass that succeeds gives "approximated", which equals none of the expected messages, so an
  // unwanted success shows as a failed comparison and no error is read from a good result.
  const Result<PassOutput> out = approximate_of(ops, epsilon, spent);
  return out.ok() ? "approximated" : out.error().message;
}

Op rz_on(std::uint32_t qubit, double theta) { return Op{Kind::Rz, {qubit}, {theta}}; }

TEST(ApproximatePass, NothingOffTheQuarterTurnsIsCopiedWithAProof) {
  // The angles are the doubles nearest π/4 and π/2. An Rx at a quarter turn is copied as it
  // stands, while the Rx at 0.3 in the refusal table is not accepted.
  const std::vector<Op> quarter = {rz_on(0, 0.7853981633974483), Op{Kind::H, {1}, {}},
                                   Op{Kind::Rx, {2}, {1.5707963267948966}}};
  for (const auto& [ops, epsilon] : {std::pair{std::vector<Op>{}, 1e-6}, std::pair{std::vector<Op>{}, 0.5},
                                     std::pair{quarter, 1e-3}}) {
    const Result<PassOutput> out = approximate_of(ops, epsilon);
    ASSERT_TRUE(out.ok()) << out.error().message;
    EXPECT_EQ(out->ops, ops);
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["how"] = kApproximateHow;
    record["verdict"] = "proof";
    record["rotations"] = 0;
    // With no rotation to share it, the budget is not divided: the record and `approximated->each`
    // both give the whole ε.
    record["epsilon_each"] = epsilon;
    record["t_count"] = 0;
    record["distance"] = 0.0;
    EXPECT_EQ(out->record, record);
    ASSERT_TRUE(out->rotation_records.has_value());
    EXPECT_TRUE(out->rotation_records->empty());
    ASSERT_TRUE(out->approximated.has_value());
    EXPECT_EQ(out->approximated->count, 0u);
    EXPECT_EQ(out->approximated->each, epsilon);
    EXPECT_EQ(out->distance, 0.0);
  }
}

TEST(ApproximatePass, AnEqualAngleIsSearchedOnceAndEveryWordIsChecked) {
  const std::vector<Op> in = {rz_on(0, 0.3), Op{Kind::Cx, {0, 1}, {}}, rz_on(2, 0.3)};
  const Result<PassOutput> out = approximate_of(in, 1e-6, 4e-7);
  ASSERT_TRUE(out.ok()) << out.error().message;
  // What is left after the earlier passes is split evenly: (1e-6 − 4e-7) / 2 = 3e-7 for each
  // rotation. The share is later compared with EXPECT_EQ, bit for bit, so another order of the
  // same arithmetic could fail on the last digit.
  const double share = (1e-6 - 4e-7) / 2.0;
  const synth::rz::Rotation expected = synth::rz::rz_by(0.3, share).value();
  std::vector<Op> ops;
  // Each rotation gives way to its word in list order on its own qubit, 0 and then 2, and the Cx
  // between them keeps its place.
  for (const Kind kind : expected.word) ops.push_back(Op{kind, {0}, {}});
  ops.push_back(in[1]);
  for (const Kind kind : expected.word) ops.push_back(Op{kind, {2}, {}});
  EXPECT_EQ(out->ops, ops);

  const double d = synth::rz::word_distance(expected.word, 0.3);
  ASSERT_LE(d, share);
  nlohmann::ordered_json entry = nlohmann::ordered_json::object();
  entry["angle"] = 0.3;
  entry["t_count"] = expected.t_count;
  entry["distance"] = d;
  entry["k"] = expected.exponent;
  // There is one entry for each rotation, not for each distinct angle, so the repeated 0.3 is
  // recorded twice.
  EXPECT_EQ(out->rotation_records, (std::vector<nlohmann::ordered_json>{entry, entry}));
  EXPECT_EQ(out->record["verdict"], "approximate");
  EXPECT_EQ(out->record["rotations"], 2);
  EXPECT_EQ(out->record["epsilon_each"], share);
  EXPECT_EQ(out->record["t_count"], 2 * expected.t_count);
  // Distances of separate rotations add, so two words within 3e-7 stay within 6e-7, and with the
  // 4e-7 already spent within the budget of 1e-6.
  EXPECT_EQ(out->record["distance"], d + d);
  EXPECT_EQ(out->distance, d + d);
  ASSERT_TRUE(out->approximated.has_value());
  EXPECT_EQ(out->approximated->count, 2u);
  EXPECT_EQ(out->approximated->each, share);
}

TEST(ApproximatePass, RecordsStopAtSixtyFourWhileTheCountsGoOn) {
  std::vector<Op> in;
  // Even indices turn by 0.3 and odd ones by −1.1, so the 64th rotation (index 63) and the 65th
  // (index 64) have different angles.
  for (int i = 0; i < 65; ++i) in.push_back(rz_on(static_cast<std::uint32_t>(i % 3), i % 2 == 0 ? 0.3 : -1.1));
  const Result<PassOutput> out = approximate_of(in, 0.1);
  ASSERT_TRUE(out.ok()) << out.error().message;
  ASSERT_TRUE(out->rotation_records.has_value());
  ASSERT_EQ(out->rotation_records->size(), kMostRotationRecords);
  // The last record kept is that of index 63, which shows that the 65th rotation is the one left
  // out and that the order is the input's.
  EXPECT_EQ(out->rotation_records->back()["angle"], -1.1);
  EXPECT_EQ(out->record["rotations"], 65);
  EXPECT_EQ(out->approximated->count, 65u);
  EXPECT_LE(out->distance, 0.1);
  std::uint64_t t_count = 0;
  // The input has no T gates of its own, so each T or Tdg in the output comes from a rotation's
  // word, and the recount must match the record although the list of records was cut short.
  for (const Op& op : out->ops) t_count += op.kind == Kind::T || op.kind == Kind::Tdg;
  EXPECT_EQ(out->record["t_count"], t_count);
}

TEST(ApproximatePass, RefusalsEndTheCompile) {
  const std::vector<Op> one = {rz_on(0, 0.3)};
  const struct {
    std::vector<Op> ops;
    double epsilon;
    double spent;
    std::string message;
  } cases[] = {
      {{Op{Kind::Rx, {0}, {0.3}}}, 1e-6, 0.0, "Rx at an arbitrary angle reached the approximation pass unlowered"},
      {{Op{Kind::Cp, {0, 1}, {0.7853981633974483}}, Op{Kind::Rzz, {0, 1}, {0.3}}},
       1e-6,
       0.0,
       "Rzz at an arbitrary angle reached the approximation pass unlowered"},
      // Earlier passes spent more than the budget: the share is negative.
      {one, 1e-6, 2e-6,
       "ε = 1e-6 shared by 1 rotations leaves -1e-6 each, below the 1e-15 a rotation is approximated to; give a "
       "larger ε or fewer rotations"},
      {{rz_on(0, 0.3), rz_on(1, 0.4), rz_on(2, 0.5)}, 1e-15, 0.0,
       "ε = 1e-15 shared by 3 rotations leaves 3.3333333333333336e-16 each, below the 1e-15 a rotation is "
       "approximated to; give a larger ε or fewer rotations"},
  };
  // Two rows turn on the share: 1e-6 − 2e-6 leaves −1e-6 for one rotation, and 1e-15 / 3 is about
  // 3.3e-16, both below the floor of 1e-15. In the Cp and Rzz row the message names Rzz, since Cp
  // at π/4 is a quarter turn.
  for (const auto& c : cases) EXPECT_EQ(approximate_refusal(c.ops, c.epsilon, c.spent), c.message);
  // The search's own refusal is handed on as it stands.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One rotation with nothing spent gets the whole 1e-6, so the direct call has the same arguments
  // as the search inside the pass.
  EXPECT_EQ(approximate_refusal({rz_on(0, nan)}, 1e-6), synth::rz::rz_by(nan, 1e-6).error().message);
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
