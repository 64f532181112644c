#include "engine/compile/phase_fold.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/compile/fixture.test.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;

constexpr const char* kFoldProofHow =
    "the phase polynomial recomputed: the same gates once the phases are taken out, and the same angle on every "
    "parity, in whole eighths of a turn";
constexpr const char* kFoldExactHow =
    "the phase polynomial recomputed: the same gates once the phases are taken out, and the same angle on every "
    "parity to the rounding of the sums";

Result<PassOutput> phase_fold_of(const std::vector<Op>& ops) {
  return fixture::builtin_on("phase_fold", ops, Basis::CliffordT, 2);
}

using fixture::gate_op;

TEST(PhaseFoldPass, MergesPhasesOnOneParityAndProvesTheResult) {
  const Op t0 = gate_op(Kind::T, {0});
  const Op h0 = gate_op(Kind::H, {0});
  const Op x0 = gate_op(Kind::X, {0});
  const Op cx = gate_op(Kind::Cx, {0, 1});
  const struct {
    const char* name;
    std::vector<Op> in;
    std::vector<Op> out;
    std::uint64_t merged;
    bool proof;
  } cases[] = {
      {"empty", {}, {}, 0, true},
      {"t;t", {t0, t0}, {gate_op(Kind::S, {0})}, 1, true},
      {"t;h;t", {t0, h0, t0}, {t0, h0, t0}, 0, true},
      // Both t on the parity of q[0] and q[1]: one s at the first t's place.
      {"cx;t;cx;cx;t",
       {cx, gate_op(Kind::T, {1}), cx, cx, gate_op(Kind::T, {1})},
       {cx, gate_op(Kind::S, {1}), cx, cx},
       1,
       true},
      // The first t sees the complement: its −π/4 and the second's π/4 cancel.
      {"x;t;x;t", {x0, t0, x0, t0}, {x0, x0}, 1, true},
      // Summed on the complement's side (−2 eighths) and turned back by the
      // first term's sign: an s, not an sdg.
      {"x;t;t", {x0, t0, t0}, {x0, gate_op(Kind::S, {0})}, 1, true},
      {"rz(0.3);rz(0.4)",
       {gate_op(Kind::Rz, {0}, {0.3}), gate_op(Kind::Rz, {0}, {0.4})},
       {gate_op(Kind::Rz, {0}, {0.4 + (0.3 + -0.0)})},
       1,
       false},
      {"lone rz(0.3)", {gate_op(Kind::Rz, {0}, {0.3}), h0}, {gate_op(Kind::Rz, {0}, {0.3}), h0}, 0, false},
  };
  for (const auto& c : cases) {
    const Result<PassOutput> out = phase_fold_of(c.in);
    ASSERT_TRUE(out.ok()) << c.name;
    EXPECT_EQ(out->ops, c.out) << c.name;
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["how"] = c.proof ? kFoldProofHow : kFoldExactHow;
    record["verdict"] = c.proof ? "proof" : "exact";
    record["merged"] = c.merged;
    EXPECT_EQ(out->record, record) << c.name;
    EXPECT_EQ(out->distance, 0.0);
    EXPECT_FALSE(out->approximated.has_value());
    EXPECT_FALSE(out->rotation_records.has_value());
  }
}

TEST(PhaseFoldPass, AnAngleThatCannotBeComparedRejectsTheOutput) {
  // A NaN never agrees with itself, so the recomputed polynomial cannot prove
  // even the untouched gate: the pass gives its input back, rejected.
  const std::vector<Op> in = {gate_op(Kind::Rz, {1}, {std::numeric_limits<double>::quiet_NaN()}),
                              gate_op(Kind::T, {0}), gate_op(Kind::T, {0})};
  const Result<PassOutput> out = phase_fold_of(in);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->record.dump(),
            R"({"how":"the phase polynomial recomputed","verdict":"rejected",)"
            R"("why":"a parity carries NaN in one and NaN in the other"})");
  ASSERT_EQ(out->ops.size(), in.size());
  EXPECT_EQ(out->ops[1], in[1]);
  EXPECT_EQ(out->distance, 0.0);
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
