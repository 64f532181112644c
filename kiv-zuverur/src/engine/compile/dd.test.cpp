/*
 * Runs the decoupling pass by its built-in name and compares its exact output, op by op, with
 * circuits worked out by hand. One table covers the placement of pulses, another the circuits
 * returned untouched with their reason. The last test drives a whole compile, to see the pass run
 * after twirling and its record reach the certificate.
 */
#include "engine/compile/dd.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/compile/fixture.test.hpp"
#include "engine/catalog/registry.hpp"
#include "qasm/elab/read.hpp"

namespace kiv_zuverur::engine::compile {
namespace {

using qasm::Kind;
using qasm::Op;
using fixture::gate_op;

// The options live on this frame and the pass gets a pointer to them, which holds for the length
// of the call. The check is an EXPECT because gtest's ASSERT macros need a function that returns
// void.
PassOutput decoupled_with(std::optional<DdSequence> sequence, const std::vector<Op>& ops, std::uint32_t qubits) {
  Options options;
  options.dd = sequence;
  Result<PassOutput> out = builtin_pass("dd", PassInput{ops, &options, 0.0, qubits});
  EXPECT_TRUE(out.ok());
  return std::move(out).value();
}

Op dd_x(std::uint32_t q) { return gate_op(Kind::X, {q}); }
Op dd_y(std::uint32_t q) { return gate_op(Kind::Y, {q}); }
Op dd_h(std::uint32_t q) { return gate_op(Kind::H, {q}); }

// The expected lists follow from the layers. In the first case x(0) sits in layer 0, the three
// h(1) in layers 0 to 2 and the cx in layer 3, so qubit 0 idles in layers 1 and 2. The gap of 2
// gives offsets 2 >> 2 = 0 and 6 >> 2 = 1, one pulse in each layer, written before that layer's
// h(1).
TEST(DdPass, SpreadsPulsesOverIdleWindows) {
  const struct {
    const char* what;
    std::optional<DdSequence> sequence;
    std::vector<Op> in;
    std::uint32_t qubits;
    std::vector<Op> out;
    std::uint64_t windows;
  } cases[] = {
      {"xx between two gates of qubit 0",
       DdSequence::Xx,
       {dd_x(0), dd_h(1), dd_h(1), dd_h(1), gate_op(Kind::Cx, {0, 1})},
       2,
       {dd_x(0), dd_h(1), dd_x(0), dd_h(1), dd_x(0), dd_h(1), gate_op(Kind::Cx, {0, 1})},
       1},
      {"no sequence named is xx; qubit 1 idles to the end",
       std::nullopt,
       {dd_h(0), dd_h(0), dd_h(0), dd_h(1)},
       2,
       {dd_h(0), dd_h(1), dd_x(1), dd_h(0), dd_x(1), dd_h(0)},
       1},
      {"ops of one layer keep their input order after its pulses",
       DdSequence::Xx,
       {dd_h(0), dd_h(0), dd_h(1), dd_h(2), dd_h(2), dd_h(2)},
       3,
       {dd_h(0), dd_h(1), dd_h(2), dd_x(1), dd_h(0), dd_h(2), dd_x(1), dd_h(2)},
       1},
      // Gap 5: offsets ⌊5/8⌋, ⌊15/8⌋, ⌊25/8⌋, ⌊35/8⌋ = 0, 1, 3, 4.
      {"xy4 over a gap of 5",
       DdSequence::Xy4,
       {dd_h(0), dd_h(1), dd_h(1), dd_h(1), dd_h(1), dd_h(1), dd_h(1)},
       2,
       {dd_h(0), dd_h(1), dd_x(0), dd_h(1), dd_y(0), dd_h(1), dd_h(1), dd_x(0), dd_h(1), dd_y(0), dd_h(1)},
       1},
      {"xy4 over a gap of 4 fills every layer",
       DdSequence::Xy4,
       {dd_h(0), dd_h(1), dd_h(1), dd_h(1), dd_h(1), dd_h(1)},
       2,
       {dd_h(0), dd_h(1), dd_x(0), dd_h(1), dd_y(0), dd_h(1), dd_x(0), dd_h(1), dd_y(0), dd_h(1)},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PassOutput out = decoupled_with(c.sequence, c.in, c.qubits);
    // Order counts in this comparison: the same gates in another sequence fail, even where they
    // would compute the same circuit.
    EXPECT_EQ(out.ops, c.out);
    EXPECT_EQ(out.record["verdict"], "proof");
    // A case that names no sequence expects "xx" through this same test, since an empty optional
    // is not equal to Xy4.
    EXPECT_EQ(out.record["sequence"], c.sequence == DdSequence::Xy4 ? "xy4" : "xx");
    EXPECT_EQ(out.record["windows"], c.windows);
    EXPECT_EQ(out.record["pulses"], c.windows * (c.sequence == DdSequence::Xy4 ? 4 : 2));
    // The ladder may leave the whole circuit undecided, so the test asks merely that it found no
    // difference.
    EXPECT_NE(out.record["whole"]["verdict"], "different");
    EXPECT_EQ(out.distance, 0.0);
  }
}

// In the second case the cx is qubit 1's first gate and sits in the last layer, 3: the three
// layers before it do not count, and the window after it has length 0. The first case has the gap
// of 2 that xx would fill, but xy4 needs 4.
TEST(DdPass, SkipsWithoutAWindowAsLongAsTheSequence) {
  const struct {
    const char* what;
    DdSequence sequence;
    std::vector<Op> in;
    const char* why;
  } cases[] = {
      {"a gap of 2 is too short for xy4",
       DdSequence::Xy4,
       {dd_x(0), dd_h(1), dd_h(1), dd_h(1), gate_op(Kind::Cx, {0, 1})},
       "no qubit idles for 4 layers or more"},
      {"idle layers before a qubit's first gate stay empty",
       DdSequence::Xx,
       {dd_h(0), dd_h(0), dd_h(0), gate_op(Kind::Cx, {0, 1})},
       "no qubit idles for 2 layers or more"},
      {"no ops", DdSequence::Xx, {}, "no qubit idles for 2 layers or more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PassOutput out = decoupled_with(c.sequence, c.in, 2);
    // A skipped circuit comes back in its input order, not regrouped by layers.
    EXPECT_EQ(out.ops, c.in);
    EXPECT_EQ(out.record["verdict"], "skipped");
    EXPECT_EQ(out.record["why"], c.why);
  }
}

// At level 0 the standard pipeline is "lower" alone, so twirl and dd are the second and third of
// the three records. Qubit 0 has no gate after the cx while qubit 1 takes two more, which leaves a
// window of at least 2 layers for xx.
TEST(DdPass, TwirlThenDecouplingEndAStandardCompile) {
  const qasm::Program program =
      qasm::parse("OPENQASM 3.0; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; h q[1]; h q[1]; c[0] = measure q[0];")
          .value();
  Options options;
  options.basis = Basis::Standard;
  options.level = 0;
  options.twirl = 1;
  options.dd = DdSequence::Xx;
  const Result<Compiled> compiled = compile_in(registry::builtins().passes, program, options, {});
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  const nlohmann::ordered_json& passes = compiled->certificate["passes"];
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[1]["pass"], "twirl");
  EXPECT_EQ(passes[1]["check"]["verdict"], "proof");
  EXPECT_EQ(passes[1]["check"]["seed"], 1);
  EXPECT_EQ(passes[2]["pass"], "dd");
  // The pass writes "proof" only when it filled a window; with none, this would read "skipped".
  EXPECT_EQ(passes[2]["check"]["verdict"], "proof");
  EXPECT_GT(compiled->program.ops.size(), program.ops.size());
  EXPECT_NE(compiled->certificate["whole"]["verdict"], "different");
}

}  // namespace
}  // namespace kiv_zuverur::engine::compile
