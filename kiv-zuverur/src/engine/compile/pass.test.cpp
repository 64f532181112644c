/*
 * Checks the lookup of passes by exact name, the output of a skipped pass, and how numbers that
 * are not finite are recorded.
 */
#include "engine/compile/pass.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;

TEST(BuiltinPass, OnlyTheExactNameSelectsAPass) {
  const Options options;
  // No ops on one qubit is enough, since the refusals depend on the name alone.
  const PassInput input{{}, &options, 0.0, 1};
  // Near misses in case, hyphen and blanks, then the empty name and an unknown one.
  for (const std::string_view name : {"Simplify", "phase-fold", "lower ", " dd", "LOWER", "", "resynth_3q"}) {
    const Result<PassOutput> out = builtin_pass(name, input);
    ASSERT_FALSE(out.ok()) << name;
    EXPECT_EQ(out.error().message, "no pass " + std::string(name));
  }
  // The same input passes under the exact name, so the refusals above come from the names.
  EXPECT_TRUE(builtin_pass("lower", input).ok());
}

TEST(Unchanged, CopiesTheOpsWithASkippedRecord) {
  const std::vector<Op> ops = {Op{Kind::Rz, {1}, {0.25}}, Op{Kind::Cx, {0, 1}, {}}};
  const PassOutput out = unchanged(ops, "nothing to do");
  EXPECT_EQ(out.ops, ops);
  EXPECT_EQ(out.record.dump(), R"({"how":"none","verdict":"skipped","why":"nothing to do"})");
  EXPECT_FALSE(out.approximated.has_value());
  EXPECT_FALSE(out.rotation_records.has_value());
  EXPECT_EQ(out.distance, 0.0);

  // An empty circuit still gets a full record.
  const PassOutput empty = unchanged({}, "idle");
  EXPECT_TRUE(empty.ops.empty());
  EXPECT_EQ(empty.record.dump(), R"({"how":"none","verdict":"skipped","why":"idle"})");
}

TEST(RecordNumber, NumbersThatAreNotFiniteReadNull) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const double value : {std::numeric_limits<double>::quiet_NaN(), kInf, -kInf}) {
    EXPECT_TRUE(record_number(value).is_null()) << value;
  }
  nlohmann::ordered_json r = record("checked", "exact");
  r["distance"] = record_number(2.5e-13);
  // The member stays in the record with null as its value; it is not left out.
  r["epsilon_each"] = record_number(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(r.dump(), R"({"how":"checked","verdict":"exact","distance":2.5e-13,"epsilon_each":null})");
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
