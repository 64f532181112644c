/*
 * Checks the two-qubit resynthesis pass, first alone on short op lists and then inside a whole
 * compile. The table says how many blocks must be replaced and which ops must survive ahead of the
 * replacement; the rest of the output is judged by its wires, its two-qubit gate count and its
 * matrix, so the tests do not fix the exact gates the decomposition picks. The last test runs the
 * level-2 pipeline and reads the certificate, where both resynthesis passes must have done some
 * work.
 */
#include "engine/compile/resynth_2q.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/compile/fixture.test.hpp"
#include "engine/synth/mat.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;
using fixture::gate_op;

// Three qubits suffice because the op lists given to it name no wire above 2. The matrices are 8 ×
// 8 even when only one pair is used, so a change on the third wire would show as well.
double distance_on_three(const std::vector<Op>& a, const std::vector<Op>& b) {
  return synth::mat::distance(synth::mat::Dense::of(3, a), synth::mat::Dense::of(3, b));
}

// True for an empty list, so a replacement that vanishes altogether also satisfies a case that
// names one qubit.
bool only_on(const std::vector<Op>& ops, std::uint32_t qubit) {
  for (const Op& op : ops) {
    for (const std::uint32_t q : op.qubits) {
      if (q != qubit) return false;
    }
  }
  return true;
}

// Counts gates by their wires and not by their cost: a swap adds 1 here although it is worth three
// CNOTs, and a ccx adds nothing.
std::size_t two_qubit_count(const std::vector<Op>& ops) {
  std::size_t n = 0;
  for (const Op& op : ops) n += op.qubits.size() == 2 ? 1 : 0;
  return n;
}

TEST(Resynth2q, ReplacesOnlyBlocksThatSaveCnots) {
  const struct {
    const char* what;
    std::vector<Op> in;
    Basis basis;
    // How many blocks the pass must report as replaced; 0 means the output has to equal the input
    // op for op.
    std::uint64_t blocks;
    std::vector<Op> kept;  // the output's first ops; the rest, if any, is the replacement
    int replacement_on;    // the one qubit the replacement acts on, or −1 for any
  } cases[] = {
      {"a lone cx with a neighbour is not tried",
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::H, {0})},
       Basis::CliffordT,
       0,
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::H, {0})},
       -1},
      {"a swap needs its three cnots",
       {gate_op(Kind::Swap, {0, 1})},
       Basis::Standard,
       0,
       {gate_op(Kind::Swap, {0, 1})},
       -1},
      {"two cx are nothing", {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {0, 1})}, Basis::CliffordT, 1, {}, -1},
      {"a gate on another pair splits the blocks",
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {1, 2}), gate_op(Kind::Cx, {0, 1})},
       Basis::CliffordT,
       0,
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {1, 2}), gate_op(Kind::Cx, {0, 1})},
       -1},
      {"a waiting h joins the block, written after the other pair's gate",
       {gate_op(Kind::H, {0}), gate_op(Kind::Cx, {1, 2}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {0, 1})},
       Basis::CliffordT,
       1,
       {gate_op(Kind::Cx, {1, 2})},
       0},
      {"a three-qubit gate clears the waiting h",
       {gate_op(Kind::H, {0}), gate_op(Kind::Ccx, {0, 1, 2}), gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {0, 1})},
       Basis::CliffordT,
       1,
       {gate_op(Kind::H, {0}), gate_op(Kind::Ccx, {0, 1, 2})},
       -1},
      {"a closed pair starts again with what waited",
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {1, 2}), gate_op(Kind::H, {0}), gate_op(Kind::Cx, {0, 1}),
        gate_op(Kind::Cx, {0, 1})},
       Basis::Standard,
       1,
       {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::Cx, {1, 2})},
       0},
      {"four alternating cx need at most three",
       {gate_op(Kind::Cx, {0, 2}), gate_op(Kind::Rz, {2}, {0.3}), gate_op(Kind::Cx, {2, 0}), gate_op(Kind::Cx, {0, 2}),
        gate_op(Kind::Cx, {2, 0})},
       Basis::Standard,
       1,
       {},
       -1},
  };
  for (const auto& c : cases) {
    const Result<PassOutput> out = fixture::builtin_on("resynth_2q", c.in, c.basis);
    ASSERT_TRUE(out.ok()) << c.what;
    EXPECT_EQ(out->record["verdict"], "exact") << c.what;
    EXPECT_EQ(out->record["blocks"], c.blocks) << c.what;
    // The pass records the largest block distance but returns the sum of them. The two agree here
    // because a case replaces at most one block.
    EXPECT_EQ(out->record["distance"], out->distance) << c.what;
    EXPECT_FALSE(out->approximated.has_value()) << c.what;
    if (c.blocks == 0) {
      EXPECT_EQ(out->ops, c.in) << c.what;
      EXPECT_EQ(out->distance, 0.0) << c.what;
      continue;
    }
    // Stops the test before the iterators below are formed, since an output shorter than the kept
    // ops would put them past its end.
    ASSERT_GE(out->ops.size(), c.kept.size()) << c.what;
    // In each case with a replaced block, that block's last op is also the last op of the input.
    // The replacement is written there, so whatever is kept comes first. With h(0), cx(1,2),
    // cx(0,1), cx(0,1) the block holds indices 0, 2 and 3, and cx(1,2) moves to the front.
    const std::vector<Op> head(out->ops.begin(), out->ops.begin() + static_cast<std::ptrdiff_t>(c.kept.size()));
    const std::vector<Op> tail(out->ops.begin() + static_cast<std::ptrdiff_t>(c.kept.size()), out->ops.end());
    EXPECT_EQ(head, c.kept) << c.what;
    // In the cases that set this qubit the two cx cancel and leave the h on wire 0, so a two-qubit
    // gate left in the tail would fail here.
    if (c.replacement_on >= 0) {
      EXPECT_TRUE(only_on(tail, static_cast<std::uint32_t>(c.replacement_on))) << c.what;
    }
    // Compares the replacement with the whole input: four alternating cx must come down to three
    // or fewer.
    EXPECT_LT(two_qubit_count(tail), two_qubit_count(c.in)) << c.what;
    EXPECT_LE(out->distance, 1e-9) << c.what;
    // Measured afresh from input to output, independently of the distance the pass reports about
    // itself.
    EXPECT_LE(distance_on_three(out->ops, c.in), 1e-9) << c.what;
  }
}

// One cx with an h beside it is not worth trying, so this is the record of a pass that changed
// nothing. The verdict is "exact" even then, unlike the one-qubit pass, which says "proof" when it
// measured no run.
TEST(Resynth2q, RecordsInOrder) {
  const std::vector<Op> in = {gate_op(Kind::Cx, {0, 1}), gate_op(Kind::H, {0})};
  const Result<PassOutput> out = fixture::builtin_on("resynth_2q", in, Basis::CliffordT);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->record.dump(),
            "{\"how\":\"each block compared with its replacement on their 4×4 matrices\",\"verdict\":\"exact\","
            "\"blocks\":0,\"distance\":0.0}");
}

// The level-2 standard pipeline with both resynthesis passes real (phase_fold
// stands by, keeping its input): the dense whole check still holds.
TEST(Resynth2q, ALevelTwoCompileStillPassesTheWholeCheck) {
  const fixture::Rule rule = [](std::string_view name, const PassInput& input) -> Result<PassOutput> {
    if (name == "phase_fold") return fixture::same_ops(input, "exact");
    return builtin_pass(name, input);
  };
  qasm::Program program;
  program.qubit_count = 3;
  program.bit_count = 3;
  program.pairs = {{0, 0}, {1, 1}, {2, 2}};
  // The first seven ops act on wires 0 and 1 alone and hold four cx. A two-qubit unitary needs at
  // most three CNOTs, so this block has something to save. The two neighbouring rz on wire 2 can
  // merge, which gives the one-qubit pass a run to measure.
  program.ops = {gate_op(Kind::H, {0}),        gate_op(Kind::Cx, {0, 1}),     gate_op(Kind::Rz, {1}, {0.3}),
                 gate_op(Kind::Cx, {1, 0}),    gate_op(Kind::Rx, {0}, {0.2}), gate_op(Kind::Cx, {0, 1}),
                 gate_op(Kind::Cx, {1, 0}),    gate_op(Kind::T, {2}),         gate_op(Kind::Ry, {2}, {0.7}),
                 gate_op(Kind::Cx, {1, 2}),    gate_op(Kind::Rz, {2}, {0.1}), gate_op(Kind::Rz, {2}, {0.4}),
                 gate_op(Kind::Swap, {0, 2})};
  Options options;
  options.basis = Basis::Standard;
  options.level = 2;
  const auto compiled = compile_in(fixture::passes(fixture::kAllNames, rule), program, options, {});
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const auto& certificate = compiled->certificate;
  EXPECT_EQ(certificate["whole"]["how"], "the dense unitaries of the whole program and the whole output");
  // The distance of the whole output is held to the bound the certificate itself states, with 1e-9
  // of slack.
  EXPECT_LE(certificate["whole"]["distance"].get<double>(), certificate["epsilon"]["bound"].get<double>() + 1e-9);
  // Summed over the pass records, so the test does not depend on where in the pipeline a pass
  // stands or on how often it runs.
  std::uint64_t blocks = 0, measured_runs = 0;
  for (const auto& record : certificate["passes"]) {
    if (record["pass"] == "resynth_2q") blocks += record["check"]["blocks"].get<std::uint64_t>();
    if (record["pass"] == "resynth_1q") measured_runs += record["check"]["measured_runs"].get<std::uint64_t>();
  }
  // Without these two lower bounds the test would also succeed on a compile in which neither pass
  // replaced anything, and the whole check would then say nothing about them.
  EXPECT_GE(blocks, 1u);
  EXPECT_GE(measured_runs, 1u);
  EXPECT_LT(certificate["output"]["counts"]["cnots"], certificate["source"]["counts"]["cnots"]);
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
