/*
 * Exercises the lowering of detector-circuit text by comparing whole operation lists, measurement
 * indices, tags and refusal texts with values worked out by hand. Most tests go through `read`,
 * which expects a circuit, or `refusal`, which turns the outcome into a string. Tests of the work
 * bound also call the line and block readers and `lower_items` themselves, because a refused
 * `parse` hands back only the error and not how far lowering got. Memory limits are computed from
 * `reading_bytes` and `kBytesPerWork`, not written as fixed byte counts, so they follow the sizes
 * of the records.
 */
#include "zuverur_frame/zuverur_frame.hpp"

#include "zuverur_frame/line_texts.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kiv_zuverur::zuverur_frame {
namespace {

using U32s = std::vector<std::uint32_t>;

// A refusal is recorded as a failure that does not stop the test, and an empty circuit comes back
// so that the caller's other expectations can still run.
Circuit read(std::string_view text) {
  auto c = parse(text);
  if (!c) ADD_FAILURE() << text << ": " << c.error().display();
  return c.ok() ? std::move(c).value() : Circuit{};
}

// "(read)" marks a text that parsed, so an unexpected success shows up as a plain string mismatch
// and the error is touched only when there is one.
std::string refusal(std::string_view text) {
  auto c = parse(text);
  return c.ok() ? "(read)" : c.error().display();
}

// Comments and blank lines alone make a valid circuit of nothing, not a refusal.
TEST(FrameCircuit, EmptyText) {
  const Circuit c = read("# nothing here\n\n");
  EXPECT_TRUE(c.ops.empty());
  EXPECT_EQ(c.qubits, 0u);
  EXPECT_EQ(c.measurements, 0u);
}

// Each display is compared whole, so the wording and the line number are both pinned. Lines are
// counted in the full text, also inside a block.
TEST(FrameCircuit, Refusals) {
  struct Case {
    const char* text;
    const char* display;
  };
  // Some rows sit right at a limit. DEPOLARIZE1 is refused at 0.76 while 0.75 is read in a later
  // test, and a channel of 0.6, 0.3 and 0.3 fails on its sum, 1.2. `X 16777215` alone fills the
  // 16777216 qubits, so the carrier that `E` adds is one too many. A REPEAT 0 body is still
  // checked, and 60000000 passes over a TICK are refused though they make no operation.
  const Case cases[] = {
      {"FOO 0", "line 1: unsupported instruction 'FOO'"},
      {"H 0\nREPEAT 0 {\nFOO 0\n}", "line 3: unsupported instruction 'FOO'"},
      {"REPEAT 0 {\nX_ERROR(1.5) 0\n}", "probability 1.5 is out of range"},
      {"M 0\nDETECTOR rec[-2]", "line 2: measurement record out of range"},
      {"DETECTOR 0", "line 1: DETECTOR takes rec[-k] targets"},
      {"CX 0 1 2", "line 1: two-qubit gate needs an even number of targets"},
      {"CX 0 1 2 2", "line 1: two-qubit gate on one qubit"},
      {"DEPOLARIZE1(0.76) 0", "probability 0.76 is out of range"},
      {"DEPOLARIZE2(0.94) 0 1", "probability 0.94 is out of range"},
      {"X_ERROR 0", "line 1: missing probability"},
      {"Z_ERROR(-0.5) 0", "probability -0.5 is out of range"},
      {"M(1.5) 0", "probability 1.5 is out of range"},
      {"H !0", "line 1: 'H' takes qubit targets"},
      {"CZ X0 X1", "line 1: 'CZ' takes qubit targets"},
      {"R rec[-1]", "line 1: 'R' takes qubit targets"},
      {"C_XYZ(0.1) 0", "line 1: C_XYZ takes no arguments"},
      {"E X0", "line 1: E takes one probability"},
      {"CORRELATED_ERROR(0.1) 5", "line 1: CORRELATED_ERROR takes Pauli targets, like X1 Y2 Z3"},
      {"E(0.1) !X0", "line 1: E takes Pauli targets, like X1 Y2 Z3"},
      {"E(1.1) X0", "probability 1.1 is out of range"},
      {"PAULI_CHANNEL_1(0.1, 0.1) 0", "line 1: PAULI_CHANNEL_1 takes three probabilities: of X, of Y and of Z"},
      {"PAULI_CHANNEL_1(0.6, 0.3, 0.3) 0", "probability 1.2 is out of range"},
      {"PAULI_CHANNEL_1(0.3, 0.3, 0.3) 0",
       "line 1: PAULI_CHANNEL_1(0.3, 0.3, 0.3): its exclusive outcomes have no form as independent X, Y and Z flips, "
       "which this simulator and a detector error model both need"},
      {"PAULI_CHANNEL_1(0.1, 0.1, 0) 0",
       "line 1: PAULI_CHANNEL_1(0.1, 0.1, 0): its exclusive outcomes have no form as independent X, Y and Z flips, "
       "which this simulator and a detector error model both need"},
      {"M 0\nOBSERVABLE_INCLUDE rec[-1]", "line 2: missing observable index"},
      {"M 0\nOBSERVABLE_INCLUDE(64) rec[-1]", "line 2: observable index must be 0..=63"},
      {"M 0\n\nOBSERVABLE_INCLUDE(1.5) rec[-1]", "line 3: observable index must be 0..=63"},
      {"OBSERVABLE_INCLUDE(0) 3", "line 1: OBSERVABLE_INCLUDE takes rec[-k] and Pauli targets"},
      {"X 16777216", "line 1: qubit 16777216 is past the 16777216 a circuit here holds"},
      {"X 16777215\nH 0\nE(0.1) X0",
       "line 3: 16777217 qubits with the correlated errors' carrier, past the 16777216 a circuit here holds"},
      {"REPEAT 60000000 {\nTICK\n}",
       "line 1: the circuit unrolls to more than 50000000 operations and passes through its blocks"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(c.text), c.display) << c.text;
}

// Detector entries take memory as operations do, so a short text cannot
// unroll into unbounded detectors either.
TEST(FrameCircuit, DetectorEntriesCountTowardsTheBound) {
  // One detector of 5000 targets, each naming the same measurement; repeated targets are counted
  // one by one.
  std::string detector = "DETECTOR";
  for (int i = 0; i < 5000; ++i) detector += " rec[-1]";
  // 100000 passes of 5000 entries come to 500 million, ten times the bound, though the only
  // operation is the M. The line named is that of the REPEAT.
  EXPECT_EQ(refusal("M 0\nREPEAT 100000 {\n" + detector + "\n}"),
            "line 2: the circuit unrolls to more than 50000000 operations and passes through its blocks");
  // The same block at 100 passes has 500000 entries and is read, so it is the product that is
  // refused and not the long detector.
  EXPECT_EQ(read("M 0\nREPEAT 100 {\n" + detector + "\n}").detectors.size(), 100u);
}

// A block is priced whole after its first pass, so one past the bound is
// refused before its other passes are lowered; an outer block is named when
// its passes would carry an inner block that fits past the bound.
TEST(FrameCircuit, ABlockPastTheBoundIsRefusedAfterItsFirstPass) {
  // In the second row the operations alone, 2 × 20000000, would fit; the passes bring them to 60
  // million. In the third the inner block leaves 3 operations after one outer pass, and 10000000
  // such passes go past the bound. In the last, 30000000 passes fit by themselves, so the row
  // holds only if an empty detector has a price too.
  const struct {
    const char* text;
    const char* display;
    std::size_t ops;  // lowered when refused
  } cases[] = {
      {"REPEAT 100000000 {\nX_ERROR(0.1) 0\n}",
       "line 1: the circuit unrolls to more than 50000000 operations and passes through its blocks", 1},
      {"H 0\nREPEAT 20000000 {\nCX 0 1\nM 1\n}",
       "line 2: the circuit unrolls to more than 50000000 operations and passes through its blocks", 3},
      {"REPEAT 10000000 {\nREPEAT 3 {\nH 0\n}\n}",
       "line 1: the circuit unrolls to more than 50000000 operations and passes through its blocks", 3},
      // A detector without targets still holds its list and coordinates.
      {"REPEAT 30000000 {\nDETECTOR\n}",
       "line 1: the circuit unrolls to more than 50000000 operations and passes through its blocks", 0},
  };
  for (const auto& c : cases) {
    // The steps before lowering are done by hand here so that `circuit` can still be inspected
    // after the refusal.
    const auto numbered = zuverur_qec_text::lines(c.text);
    std::size_t position = 0;
    const auto items = zuverur_qec_text::circuit_block(numbered, position, false, 0, 0);
    // Must stop the test on failure, since `items` is dereferenced below.
    ASSERT_TRUE(items.ok()) << c.text;
    Circuit circuit;
    std::vector<double> shift;
    LowerState state;
    const FrameResult<Unit> lowered = lower_items(*items, circuit, shift, state);
    ASSERT_FALSE(lowered.ok()) << c.text;
    EXPECT_EQ(lowered.error().display(), c.display) << c.text;
    // The count shows that lowering stopped after one pass: H, CX and M make 3 in the second row,
    // where a second pass would have made 5.
    EXPECT_EQ(circuit.ops.size(), c.ops) << c.text;
    // The whole `parse` must give the same refusal as the direct call.
    EXPECT_EQ(refusal(c.text), c.display) << c.text;
  }
}

// What reading a text takes before it is lowered: the text, its numbered
// lines and its items.
std::uint64_t reading_bytes(std::string_view text) {
  const auto numbered = zuverur_qec_text::lines(text);
  zuverur_qec_text::ReadBudget budget;
  std::size_t position = 0;
  // The budget is filled in by this call, so `held_bytes` may only be read after it.
  EXPECT_TRUE(zuverur_qec_text::circuit_block(numbered, position, false, 0, 0, &budget).ok());
  return text.size() + zuverur_qec_text::lines_bytes(text) + budget.held_bytes;
}

// Within a memory the bound is the work that what reading the text leaves
// holds at `kBytesPerWork`, met the same way by blocks before they unroll
// and by operations written out; the text within it reads as it does
// without one.
TEST(FrameCircuit, WithinAMemoryTheBoundIsWhatItHolds) {
  // Half a unit above 100 units, so the bound rounds down to 100 operations and does not sit on an
  // exact multiple.
  const std::uint64_t work = 100 * kBytesPerWork + kBytesPerWork / 2;
  const std::string past =
      "the circuit unrolls to more than 100 operations and passes through its blocks, which take more than the " +
      std::to_string(work) + " bytes it may hold";
  // Adding the text's own reading cost leaves `work` bytes for lowering, whatever the length of
  // the text, so one expected message serves all the cases.
  const auto within = [&](std::string_view text) {
    auto c = parse(text, reading_bytes(text) + work);
    return c.ok() ? std::string("(read)") : c.error().display();
  };
  std::string written_out;
  // Each line is 15 bytes with its newline, which the `substr` below relies on.
  for (int i = 0; i < 101; ++i) written_out += "X_ERROR(0.1) 0\n";
  EXPECT_EQ(within("REPEAT 1000000 {\nX_ERROR(0.1) 0\n}"), "line 1: " + past);
  // 60 passes of one operation, with the H before them, come to 121 units. The 61 operations alone
  // would have fitted in 100.
  EXPECT_EQ(within("H 0\nREPEAT 60 {\nCX 0 1\n}"), "line 2: " + past);
  // Without a block the refusal falls on the operation that goes past the bound, here the 101st
  // line.
  EXPECT_EQ(within(written_out), "line 101: " + past);
  // Drops the first line and leaves exactly 100 operations, the most that fit: reaching the bound
  // is allowed, passing it is not.
  const std::string hundred = written_out.substr(15);
  EXPECT_EQ(within(hundred), "(read)");
  EXPECT_EQ(parse(hundred, reading_bytes(hundred) + work).value().ops, read(hundred).ops);
  // With no memory given, the 101 operations are read, so the refusal above came from the memory
  // alone.
  EXPECT_EQ(refusal(written_out), "(read)");
}

// A long text is refused where its items pass what the memory leaves
// beside the text and its lines, before the rest is read into items.
TEST(FrameCircuit, ALongTextIsRefusedWhereItsItemsPassTheMemory) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "X_ERROR(0.1) " + std::to_string(i) + "\n";
  const std::uint64_t reading = reading_bytes(text);
  // Half of what reading takes, so the limit is met while items are being read and lowering never
  // starts.
  const std::uint64_t memory = reading / 2;
  auto c = parse(text, memory);
  ASSERT_FALSE(c.ok());
  // What is left for the items once the text and its lines are paid for. The subtraction is
  // unsigned, so those two have to take less than half of the reading cost.
  const std::uint64_t left = memory - text.size() - zuverur_qec_text::lines_bytes(text);
  EXPECT_EQ(c.error().message,
            "the text's items read so far take more than the " + std::to_string(left) + " bytes they may hold");
  // A line strictly inside the text shows that reading stopped partway, neither at the start nor
  // after the last item.
  EXPECT_GT(c.error().line, 1u);
  EXPECT_LT(c.error().line, 4000u);
  // Twice the reading cost plus one unit for each of the 4000 operations is enough.
  EXPECT_TRUE(parse(text, 2 * reading + 4000 * kBytesPerWork).ok());
}

// Packing numbers the qubits used in the order of their indices; the tables
// kept per qubit then follow them, and the shots sampled stay the same.
TEST(FrameCircuit, PackedQubitsAreTheQubitsUsed) {
  // Three qubits are used: 9, 16777214 and the carrier, 16777215. Packing makes them 0, 1 and 2.
  // The 40000 in QUBIT_COORDS is used by no operation, so it gets no number.
  Circuit sparse = read("R 9 16777214\nCX 16777214 9\nX_ERROR(0.2) 16777214\nE(0.1) X9\nM 9 16777214\n"
                        "DETECTOR rec[-1]\nDETECTOR rec[-2]\nOBSERVABLE_INCLUDE(0) rec[-1]\nQUBIT_COORDS 40000");
  EXPECT_EQ(sparse.qubits, 16777216u);  // the carrier after the highest named
  const Circuit as_read = sparse;
  pack_qubits(sparse);
  EXPECT_EQ(sparse.qubits, 3u);
  // The same circuit written with the packed numbers; its carrier is 2, right after the highest
  // qubit named.
  const Circuit dense = read("R 0 1\nCX 1 0\nX_ERROR(0.2) 1\nE(0.1) X0\nM 0 1\n"
                             "DETECTOR rec[-1]\nDETECTOR rec[-2]\nOBSERVABLE_INCLUDE(0) rec[-1]");
  EXPECT_EQ(sparse.ops, dense.ops);
  // Detectors hold measurement indices and not qubits, so renumbering must leave them alone.
  EXPECT_EQ(sparse.detectors, as_read.detectors);
  EXPECT_EQ(sparse.measurements, as_read.measurements);
  // Packing a packed circuit changes nothing, because its qubits are already numbered in order
  // without gaps.
  Circuit packed_twice = sparse;
  pack_qubits(packed_twice);
  EXPECT_EQ(packed_twice.ops, sparse.ops);
  Circuit empty;
  pack_qubits(empty);
  EXPECT_EQ(empty.qubits, 0u);
}

TEST(FrameCircuit, GatesMeasurementsAndNoise) {
  // Several names lower to less, or to more, than they say. S_DAG becomes S, C_XYZ becomes S then
  // H, C_ZYX becomes H then S, the `!` of `M !0` leaves no trace, and X makes no operation. A list
  // of four CNOT targets becomes two pairs.
  const Circuit c = read(
      "H 0\nS_DAG 1\nSQRT_X 2\nC_XYZ 0\nC_ZYX 1\nCNOT 0 1 2 3\nZCZ 1 2\nSWAP 0 3\nX 5\nRX 1\nR 2\n"
      "M !0\nMX(0.25) 1\nMRX 2\nMR 3\nX_ERROR(0.1) 0\nY_ERROR(0.2) 1\nDEPOLARIZE1(0.75) 2\nDEPOLARIZE2(0.1) 0 1");
  // DEPOLARIZE1 appears as a `PauliError` of kind 3, and the measurement indices 0 to 3 run on
  // across M, MX, MRX and MR.
  const std::vector<Op> expected = {
      Op::H{0},
      Op::S{1},
      Op::SqrtX{2},
      Op::S{0},
      Op::H{0},
      Op::H{1},
      Op::S{1},
      Op::Cx{0, 1},
      Op::Cx{2, 3},
      Op::Cz{1, 2},
      Op::Swap{0, 3},
      Op::Reset{1, false},
      Op::Reset{2, true},
      Op::Measure{0, true, false, 0, 0.0},
      Op::Measure{1, false, false, 1, 0.25},
      Op::Measure{2, false, true, 2, 0.0},
      Op::Measure{3, true, true, 3, 0.0},
      Op::PauliError{0, 0, 0.1},
      Op::PauliError{1, 1, 0.2},
      Op::PauliError{3, 2, 0.75},
      Op::Depolarize2{0, 1, 0.1},
  };
  EXPECT_EQ(c.ops, expected);
  EXPECT_EQ(c.qubits, 6u);  // X 5 names qubit 5 though it makes no operation
  EXPECT_EQ(c.measurements, 4u);
  // Untagged operations still get an entry, 0, so `op_tags` stays as long as `ops`.
  EXPECT_EQ(c.op_tags, U32s(expected.size(), 0));
  // QUBIT_COORDS and TICK do not count their targets.
  EXPECT_EQ(read("QUBIT_COORDS(1, 2) 7\nTICK").qubits, 0u);
}

TEST(FrameCircuit, DetectorsAndObservables) {
  // The first M records measurements 0 and 1, the block of count 0 adds none, and the three passes
  // add 2, 3 and 4. The same `rec[-1]` therefore resolves to a new absolute index on each pass.
  const Circuit c = read(
      "M 0 1\nDETECTOR(1, 2) rec[-1] rec[-2] rec[-1]\nSHIFT_COORDS(0, 0, 1)\nREPEAT 0 {\nM 0\n}\n"
      "REPEAT 3 {\nM 0\nDETECTOR(5, 6, 7) rec[-1]\nSHIFT_COORDS(0, 0, 1)\n}\nOBSERVABLE_INCLUDE(2) rec[-1] Z3 rec[-5]");
  EXPECT_EQ(c.measurements, 5u);
  // The repeated `rec[-1]` of the first detector is kept, giving 1, 0, 1; duplicates are not
  // cancelled.
  EXPECT_EQ(c.detectors, (std::vector<U32s>{{1, 0, 1}, {2}, {3}, {4}}));
  // A shift applies only to detectors after it and adds up over passes: 7 + 1 in the first pass,
  // then 9 and 10. The first detector comes before any shift and keeps its two coordinates.
  EXPECT_EQ(c.coords, (std::vector<std::vector<double>>{{1, 2}, {5, 6, 8}, {5, 6, 9}, {5, 6, 10}}));
  // Including index 2 first creates empty lists for 0 and 1. With five measurements, `rec[-1]` is
  // 4 and `rec[-5]` is 0.
  EXPECT_EQ(c.observables, (std::vector<U32s>{{}, {}, {4, 0}}));
  // The Pauli target Z3 becomes an operation instead of a list entry, and its qubit counts towards
  // `qubits`.
  EXPECT_EQ(c.ops.back(), Op(Op::ObservablePauli{3, 2, 3}));
  EXPECT_EQ(c.qubits, 4u);
  EXPECT_EQ(read("DETECTOR").detectors, (std::vector<U32s>{{}}));
  EXPECT_EQ(read("DETECTOR").coords, (std::vector<std::vector<double>>{{}}));
}

// A correlated error is one X flip of the carrier, spread to the targets by controlled gates, so
// all of them are hit together or not at all. An X target takes a Cx, a Z target a Cz and a Y
// target both. The closing reset clears the carrier for the next error.
TEST(FrameCircuit, CorrelatedErrorsThroughTheCarrier) {
  const Circuit c = read("E(0.1) X0 Z1");
  EXPECT_EQ(c.qubits, 3u);
  EXPECT_EQ(c.ops, (std::vector<Op>{Op::PauliError{0, 2, 0.1}, Op::Cx{2, 0}, Op::Cz{2, 1}, Op::Reset{2, true}}));
  // The H on qubit 4 makes the carrier 5, although the error itself names only qubit 1.
  const Circuit y = read("H 4\nCORRELATED_ERROR(0.2) Y1");
  EXPECT_EQ(y.qubits, 6u);
  EXPECT_EQ(y.ops,
            (std::vector<Op>{Op::H{4}, Op::PauliError{0, 5, 0.2}, Op::Cx{5, 1}, Op::Cz{5, 1}, Op::Reset{5, true}}));
}

// An operation's tag number is the place of its tag in `tags`, from 1. The one E lowers to three
// operations that all carry tag 2, the untagged X_ERROR gets 0, and the second use of `a` reuses
// 1.
TEST(FrameCircuit, Tags) {
  const Circuit c = read("H[a] 0\nE[b](0.1) X0\nX_ERROR(0.1) 1\nCZ[a] 0 1");
  EXPECT_EQ(c.tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(c.op_tags, (U32s{1, 2, 2, 2, 0, 1}));
}

TEST(FrameCircuit, PauliChannels) {
  // Rates of zero make no operation, so a channel with X alone is a single flip.
  EXPECT_EQ(read("PAULI_CHANNEL_1(0.1, 0, 0) 0").ops, (std::vector<Op>{Op::PauliError{0, 0, 0.1}}));
  // A certain X followed by a Z half the time leaves X or Y with probability 0.5 each, up to
  // phase.
  EXPECT_EQ(read("PAULI_CHANNEL_1(0.5, 0.5, 0) 0").ops,
            (std::vector<Op>{Op::PauliError{0, 0, 1.0}, Op::PauliError{2, 0, 0.5}}));
  // Independent flips at the rates found give the exclusive channel's law.
  const double px = 0.1, py = 0.01, pz = 0.02;
  const Rates r = pauli_channel_rates(px, py, pz).value();
  // The probability of exactly this pattern of the three independent flips.
  auto law = [&](bool a, bool b, bool c) { return (a ? r.x : 1 - r.x) * (b ? r.y : 1 - r.y) * (c ? r.z : 1 - r.z); };
  // Y and Z together act as X up to phase, so X results from X alone or from the other two; the
  // next lines do the same for Y and Z. All three at once cancel out.
  EXPECT_NEAR(law(1, 0, 0) + law(0, 1, 1), px, 1e-12);
  EXPECT_NEAR(law(0, 1, 0) + law(1, 0, 1), py, 1e-12);
  EXPECT_NEAR(law(0, 0, 1) + law(1, 1, 0), pz, 1e-12);
  EXPECT_FALSE(pauli_channel_rates(0.3, 0.3, 0.3).has_value());
}

TEST(FrameCircuit, FirstLineSearchesBlocks) {
  const std::vector<zuverur_qec_text::Line> numbered = zuverur_qec_text::lines("H 0\nREPEAT 2 {\nX 0\nE(0.1) X1\n}");
  std::size_t position = 0;
  const auto items = zuverur_qec_text::circuit_block(numbered, position, false, 0, 0).value();
  EXPECT_EQ(first_line(items, {"E", "CORRELATED_ERROR"}), 4u);
  EXPECT_EQ(first_line(items, {"M"}), std::nullopt);
}

// These kinds carry no line number, so their texts name an operation or a value instead. NaN has a
// fixed spelling that does not depend on the platform's formatting.
TEST(FrameErrors, Displays) {
  EXPECT_EQ(FrameError::not_deterministic(7).display(),
            "a detector or observable is not deterministic (it anticommutes with op 7)");
  EXPECT_EQ(FrameError::probability(std::nan("")).display(), "probability NaN is out of range");
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_frame
