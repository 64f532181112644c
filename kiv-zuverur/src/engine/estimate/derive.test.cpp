/*
 * Holds the counts, notes, digests and refusal messages of derive and derive_document to exact
 * values. Program cases wrap a body with program and send it through derive_qasm; document cases
 * hand derive_document counts already read, filled in by document_counts. Refusals are compared by
 * their whole message, so rewording one means changing its case here. Expected doubles repeat the
 * chain of divisions that yields them, because EXPECT_EQ allows no rounding difference. The T cost
 * of a rotation is not fixed: cases read it from the result and check how the other fields follow
 * from it.
 */
#include "engine/estimate/derive.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/estimate/interchange.hpp"

namespace kiv_zuverur::engine::estimate {
namespace {

using json::Json;

// The bit register is as wide as the qubit register, so a body can measure any qubit into the bit
// of the same index.
std::string program(int qubits, const std::string& body) {
  return "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\nbit[" +
         std::to_string(qubits) + "] c;\n" + body;
}

// With the default budget of 0.001, a program with rotations has a third of it, about 3.3e-4, to
// share among them.
Result<Derived> derive_qasm(const std::string& text, double budget = 0.001) {
  return derive(Json{{"qasm", text}}, budget);
}

// A derived result turns into a fixed text, so the message is read only where there is an error,
// and a case can also expect success by comparing with "(derived)".
std::string refusal(const Result<Derived>& derived) {
  return derived ? std::string("(derived)") : derived.error().message;
}

// A member that is null counts as not given. The number of members is checked before their types:
// in the last case "qasm" is a number, yet the message is about giving three. The members are
// named in the order qasm, counts, routine, whatever order the request has.
TEST(DeriveRoad, OneComputationMemberIsTaken) {
  struct Case {
    Json request;
    std::string message;
  };
  const Case cases[] = {
      {Json::array(), "give \"qasm\" (the program), \"counts\" (a logical-counts document) or \"routine\" (a routine "
                      "document) [QE08]"},
      {Json{{"qasm", nullptr}}, "give \"qasm\" (the program), \"counts\" (a logical-counts document) or \"routine\" "
                                "(a routine document) [QE08]"},
      {Json{{"qasm", 42}}, "\"qasm\" is the program's text [QE08]"},
      {Json{{"qasm", "x"}, {"routine", Json::object()}},
       "give one of \"qasm\", \"counts\" and \"routine\", not qasm and routine [QE08]"},
      {Json{{"routine", 1}, {"counts", 1}, {"qasm", 1}},
       "give one of \"qasm\", \"counts\" and \"routine\", not qasm and counts and routine [QE08]"},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal(derive(c.request, 0.001)), c.message) << c.request.dump();
}

// Only the first letter of the code is held, so the reader can renumber its refusals without
// touching this case.
TEST(DeriveProgram, ReaderRefusalPassesThroughWithItsCode) {
  const auto derived = derive_qasm("OPENQASM 3.0;\nqubit q;\nfoo q;\n");
  ASSERT_FALSE(derived);
  EXPECT_EQ(derived.error().code().substr(0, 1), "Q");
}

// The thousand rotations share one angle, so there is one record with count 1000, and totals are
// that record's T count times 1000.
TEST(DeriveProgram, RepeatedAngleIsSynthesisedOnce) {
  std::string body;
  for (int i = 0; i < 1000; ++i) body += "rz(0.1) q[" + std::to_string(i) + "];\n";
  const auto derived = derive_qasm(program(1000, body));
  ASSERT_TRUE(derived) << derived.error().message;
  EXPECT_EQ(derived->counts["rotations"], 1000);
  EXPECT_EQ(derived->counts["angles"], 1);
  ASSERT_EQ(derived->rotations.size(), 1u);
  const Json& record = derived->rotations[0];
  EXPECT_EQ(record["angle"], 0.1);
  EXPECT_EQ(record["count"], 1000);
  // The word's length depends on the search, so it is taken from the record and used as the
  // yardstick for the fields below.
  const std::uint64_t t_count = record["t_count"].get<std::uint64_t>();
  EXPECT_GT(t_count, 0u);
  EXPECT_EQ(derived->rotation_t, 1000 * t_count);
  EXPECT_EQ(derived->counts["rotation_t"], 1000 * t_count);
  // All on different qubits: one layer whose weight is the word's T count.
  EXPECT_EQ(derived->counts["rotation_layers"], 1);
  EXPECT_EQ(*derived->t_depth, t_count);
  // Each qubit carries a single rotation, so the program is as deep as one word has gates,
  // Clifford gates included.
  EXPECT_EQ(*derived->depth, record["gates"].get<std::uint64_t>());
  EXPECT_EQ(derived->epsilon["synthesis"], 0.001 / 3);
  // The share is divided by the rotations, not by the distinct angles: 0.001 / 3 / 1000 is about
  // 3.3e-7 for each, although only one word is synthesised.
  EXPECT_EQ(derived->epsilon["each"], 0.001 / 3 / 1000);
  EXPECT_EQ(derived->epsilon["t_per_rotation"]["min"], t_count);
  EXPECT_EQ(derived->epsilon["t_per_rotation"]["max"], t_count);
  EXPECT_LE(derived->epsilon["bound"].get<double>(), 0.001 / 3);
}

TEST(DeriveProgram, AnglesAreTheSameOnlyWhenTheirBitsAre) {
  const auto derived =
      derive_qasm(program(1, "rz(0.1) q[0];\nrz(0.10000000000000002) q[0];\nrz(0.1) q[0];\n"));
  ASSERT_TRUE(derived) << derived.error().message;
  EXPECT_EQ(derived->counts["angles"], 2);
  ASSERT_EQ(derived->rotations.size(), 2u);
  EXPECT_EQ(derived->rotations[0]["count"], 2);
  EXPECT_EQ(derived->rotations[1]["count"], 1);
  EXPECT_EQ(derived->rotations[1]["angle"], 0.10000000000000002);
}

TEST(DeriveProgram, TooManyAnglesAreRefusedBeforeTheBudget) {
  std::string body;
  // to_string writes six decimals and the step is 0.0001, so the angles run from 0.100000 to
  // 0.509600 without two texts falling together.
  for (int i = 0; i < 4097; ++i) body += "rz(" + std::to_string(0.1 + 0.0001 * i) + ") q[0];\n";
  // The budget alone would be refused too; the angle limit comes first.
  EXPECT_EQ(refusal(derive_qasm(program(1, body), 1e-15)),
            "4097 distinct rotation angles, more than an estimate here synthesises (4096) [QE03]");
}

// One angle used 10000 times: 1e-12 / 3 / 10000 is about 3.3e-17, below kFinestEpsilon. Divided by
// the one distinct angle the share would be 3.3e-13 and would pass, so the case also fixes what
// the share is divided by.
TEST(DeriveProgram, TooFineAShareIsRefused) {
  std::string body;
  for (int i = 0; i < 10000; ++i) body += "rz(0.1) q[0];\n";
  EXPECT_EQ(refusal(derive_qasm(program(1, body), 1e-12)),
            "a synthesis budget of 3.3333333333333334e-13 shared by 10000 rotations leaves 3.3333333333333335e-17 "
            "each, below the 1e-15 a rotation is synthesised to; give a larger budget [QE04]");
}

TEST(DeriveProgram, NonCliffordLayersGiveTheTDepth) {
  struct Case {
    std::string body;
    std::uint64_t t_depth;
    std::uint64_t depth;
  };
  // In the first case cx adds no T layer but carries the dependence from q[0] to q[1], so the
  // second T waits: T depth 2, depth 3. A measurement adds to the depth alone. In the last case
  // ccx fills one layer and the two T gates, on different qubits, share the next.
  const Case cases[] = {
      {"t q[0];\ncx q[0], q[1];\nt q[1];\n", 2, 3},
      {"t q[0];\nt q[1];\n", 1, 1},
      {"t q[0];\nt q[0];\n", 2, 2},
      {"t q[0];\nmeasure q[0] -> c[0];\n", 1, 2},
      {"ccx q[0], q[1], q[2];\nt q[2];\nt q[0];\n", 2, 2},
  };
  for (const Case& c : cases) {
    const auto derived = derive_qasm(program(3, c.body));
    ASSERT_TRUE(derived) << c.body << derived.error().message;
    EXPECT_EQ(*derived->t_depth, c.t_depth) << c.body;
    EXPECT_EQ(derived->counts["t_depth"], c.t_depth) << c.body;
    EXPECT_EQ(derived->counts["non_clifford_depth"], c.t_depth) << c.body;
    EXPECT_EQ(*derived->depth, c.depth) << c.body;
  }
}

// A layer weighs as much as its heaviest member, not the sum: the lone T gate runs beside the
// rotation's word, so the T depth is t_count and not t_count + 1.
TEST(DeriveProgram, RotationAndTInOneLayerWeighTheRotation) {
  const auto derived = derive_qasm(program(2, "rz(0.3) q[0];\nt q[1];\n"));
  ASSERT_TRUE(derived) << derived.error().message;
  const std::uint64_t t_count = derived->rotations[0]["t_count"].get<std::uint64_t>();
  EXPECT_EQ(derived->counts["non_clifford_depth"], 1);
  EXPECT_EQ(derived->counts["rotation_layers"], 1);
  EXPECT_EQ(derived->counts["rotation_steps"], t_count);
  EXPECT_EQ(*derived->t_depth, t_count);
  EXPECT_EQ(derived->rotation_depth, 1u);
}

TEST(DeriveProgram, NothingToEstimateIsRefused) {
  const std::string refused =
      "the program measures nothing and has no T gate, rotation or Toffoli: in this model it takes no logical step, "
      "and there is nothing to estimate [QE05]";
  EXPECT_EQ(refusal(derive_qasm(program(2, "h q[0];\ncx q[0], q[1];\n"))), refused);
  // A reset counts as a measurement, so this program takes a logical step although its gates are
  // all Clifford.
  EXPECT_EQ(refusal(derive_qasm(program(2, "h q[1];\nreset q[1];\nh q[1];\n"))), "(derived)");
  const auto measured = derive_qasm(program(1, "measure q[0] -> c[0];\n"));
  ASSERT_TRUE(measured) << measured.error().message;
  EXPECT_EQ(measured->measurements, 1u);
}

// Only a `measure` the program writes keeps its measurements: the word in a
// comment or a string does not, and neither does the readout the reader
// adds to a program that writes none. The text is looked at token by token
// up to the first `measure`, never held as a whole list of tokens.
TEST(DeriveProgram, OnlyMeasurementsTheProgramWritesAreCounted) {
  // Each body holds a T gate, so a program with no measurement still derives instead of being
  // refused as having nothing to estimate.
  const struct {
    const char* body;
    std::uint64_t measurements;
  } cases[] = {
      {"t q[0];\n// measure q[0] -> c[0];\n", 0},
      {"t q[0];\n/* measure */\n", 0},
      {"t q[0];\nmeasure q[0] -> c[0];\n", 1},
      {"measure q[0] -> c[0];\nt q[0];\n", 1},
  };
  for (const auto& c : cases) {
    const auto derived = derive_qasm(program(1, c.body));
    ASSERT_TRUE(derived) << c.body << derived.error().message;
    EXPECT_EQ(derived->measurements, c.measurements) << c.body;
  }
}

// A program without rotations still gives an empty array of records, unlike a document, whose
// records are null. The share per rotation is null in the answer but 0 in the field epsilon_each.
TEST(DeriveProgram, WithoutRotationsTheBoundIsTheEmptySum) {
  const auto derived = derive_qasm(program(1, "t q[0];\n"));
  ASSERT_TRUE(derived) << derived.error().message;
  const Json& epsilon = derived->epsilon;
  EXPECT_EQ(epsilon["synthesis"], 0.0);
  EXPECT_TRUE(epsilon["each"].is_null());
  EXPECT_TRUE(epsilon["t_per_rotation"].is_null());
  ASSERT_TRUE(epsilon["bound"].is_number_float());
  // The empty sum is negative zero. An equality check cannot tell it from 0.0, so the sign bit is
  // looked at; it would show in the written JSON.
  EXPECT_TRUE(std::signbit(epsilon["bound"].get<double>()));
  EXPECT_EQ(derived->rotations, Json::array());
  EXPECT_EQ(derived->epsilon_each, 0.0);
  EXPECT_EQ(derived->origin, "circuit");
  EXPECT_EQ(derived->counts["bound"], "exact");
}

TEST(DeriveProgram, LadderAndBranchNotesAndCounts) {
  // Three controls need one ancilla: a Toffoli computes the AND of two controls into it, a second
  // one acts on the target, a third uncomputes, which gives 3 Toffolis and 5 + 1 logical qubits.
  // The measure and the reset make 2 measurements, and the if turns the bound from exact to upper.
  const auto derived = derive_qasm(program(5,
                                           "ctrl(3) @ x q[0], q[1], q[2], q[3];\n"
                                           "measure q[0] -> c[0];\n"
                                           "if (c[0]) { t q[4]; }\n"
                                           "reset q[1];\n"));
  ASSERT_TRUE(derived) << derived.error().message;
  EXPECT_EQ(derived->ancillas, 1u);
  EXPECT_EQ(derived->logical_qubits, 6u);
  EXPECT_EQ(derived->counts["ladders"], 1);
  EXPECT_EQ(derived->counts["toffolis"], 3);
  EXPECT_EQ(derived->counts["resets"], 1);
  EXPECT_EQ(derived->counts["measurements"], 2);
  EXPECT_EQ(derived->counts["bound"], "upper");
  EXPECT_TRUE(derived->branches);
  ASSERT_EQ(derived->notes.size(), 2u);
  EXPECT_EQ(derived->notes[0],
            "1 gate(s) under several controls are written through 1 clean ancilla(s), computed and uncomputed by "
            "Toffolis; the ancillas are counted in logical_qubits.");
  EXPECT_EQ(derived->notes[1],
            "The program branches on what it measured: every step is counted once, so the counts and the estimate "
            "bound every run's from above.");
}

// The added newline changes no count, but it changes the digest: a program's text is hashed as it
// stands, without any normal form.
TEST(DeriveProgram, TheDigestIsThatOfTheTextByteForByte) {
  const std::string text = program(1, "t q[0];\n");
  const auto a = derive_qasm(text);
  const auto b = derive_qasm(text + "\n");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->digest, hash::blake3(text));
  EXPECT_NE(a->digest, b->digest);
}

TEST(DeriveProgram, OnlyTheFirstAngleRecordsAreListed) {
  // Angles this close to 0 have the identity within their share: quick to synthesise.
  std::string body;
  // There are 65 angles, one more than kListedAngles. Each has 0.5 / 3 / 65, about 2.6e-3, of
  // error to spend, far above the largest angle, 6.5e-5. Only the list is cut; the counts still
  // say 65.
  for (int i = 1; i <= 65; ++i) body += "rz(" + std::to_string(i) + "e-6) q[0];\n";
  const auto derived = derive_qasm(program(1, body), 0.5);
  ASSERT_TRUE(derived) << derived.error().message;
  EXPECT_EQ(derived->counts["angles"], 65);
  EXPECT_EQ(derived->counts["rotations"], 65);
  ASSERT_EQ(derived->rotations.size(), 64u);
  EXPECT_EQ(derived->rotations[63]["angle"], 64e-6);
}

// The last argument is the rotation depth. Fields not set here keep the defaults of Imported, so a
// case that needs them sets them on the result.
interchange::Imported document_counts(std::uint64_t qubits, std::uint64_t t_gates, std::uint64_t rotations,
                                      std::uint64_t depth) {
  interchange::Imported counts;
  counts.qubits = qubits;
  counts.t_gates = t_gates;
  counts.rotations = rotations;
  counts.rotation_depth = depth;
  return counts;
}

TEST(DeriveDocument, TheBudgetIsSplitByWhatTheCountsHold) {
  const Json document = {{"numQubits", 3}};
  // Without rotations no synthesis share is set aside, and the T states are the 5 T gates alone.
  const auto t_only = derive_document(document, "counts", document_counts(3, 5, 0, 0), 0.01);
  ASSERT_TRUE(t_only) << t_only.error().message;
  EXPECT_EQ(t_only->epsilon["synthesis"], 0.0);
  EXPECT_TRUE(t_only->epsilon["each"].is_null());
  EXPECT_EQ(t_only->epsilon["bound"], 0);
  EXPECT_TRUE(t_only->epsilon["t_per_rotation"].is_null());
  EXPECT_EQ(t_only->isa.t_states, 5u);
  EXPECT_EQ(t_only->rotations, nullptr);
  // A document has no steps to lay out in layers, so the T depth stays empty rather than 0.
  EXPECT_FALSE(t_only->t_depth);

  const auto rotations = derive_document(document, "counts", document_counts(3, 5, 10, 2), 0.01);
  ASSERT_TRUE(rotations) << rotations.error().message;
  EXPECT_EQ(rotations->synthesis_share, 0.01 / 3);
  EXPECT_EQ(rotations->epsilon_each, 0.01 / 3 / 10);
  const std::uint64_t t_max = rotations->epsilon["t_per_rotation"]["max"].get<std::uint64_t>();
  EXPECT_LE(rotations->epsilon["t_per_rotation"]["min"].get<std::uint64_t>(), t_max);
  // Every rotation is priced at the dearest of the reference angles, so the total is a plain
  // product with t_max; the rotation depth of 2 is multiplied in the same way for the steps.
  EXPECT_EQ(rotations->rotation_t, 10 * t_max);
  EXPECT_EQ(rotations->counts["rotation_steps"], 2 * t_max);
  EXPECT_EQ(rotations->counts["t_states"], 5 + 10 * t_max);
  // Written as ten times the share of each, because multiplying back need not round to exactly
  // 0.01 / 3.
  EXPECT_EQ(rotations->epsilon["bound"], 10 * (0.01 / 3 / 10));
}

// The finest-share limit holds for documents with the same message as for programs, and the
// rotation depth of 1 plays no part in it.
TEST(DeriveDocument, TooFineAShareIsRefused) {
  EXPECT_EQ(refusal(derive_document(Json::object(), "counts", document_counts(3, 0, 10000, 1), 1e-12)),
            "a synthesis budget of 3.3333333333333334e-13 shared by 10000 rotations leaves 3.3333333333333335e-17 "
            "each, below the 1e-15 a rotation is synthesised to; give a larger budget [QE04]");
}

TEST(DeriveDocument, NotesSummaryAndDigest) {
  interchange::Imported counts = document_counts(4, 0, 4, 4);
  // The flag brings the note about the missing depth; the depth of 4 already equals the 4
  // rotations, one layer each.
  counts.depth_defaulted = true;
  counts.not_read = {"depth", "t_depth"};
  const Json document = Json::parse(R"({"version": "v1", "program": {"name": "a", "resources": []}})");
  const auto derived = derive_document(document, "routine", counts, 0.1);
  ASSERT_TRUE(derived) << derived.error().message;
  ASSERT_EQ(derived->notes.size(), 3u);
  EXPECT_EQ(derived->notes[0], "The counts are the routine document's, as given; its digest is BLAKE3 of its "
                               "canonical JSON.");
  EXPECT_EQ(derived->notes[1], "The routine gives no rotation_depth: each rotation is taken as its own layer.");
  EXPECT_EQ(derived->notes[2], "Resources not read: depth, t_depth.");
  EXPECT_EQ(derived->counts["not_read"], Json::array({"depth", "t_depth"}));
  EXPECT_EQ(derived->counts["bound"], "as given");
  EXPECT_EQ(derived->origin, "routine");

  // The same document with its keys in another order, at both levels, must give the same digest.
  const Json reordered = Json::parse(R"({"program": {"resources": [], "name": "a"}, "version": "v1"})");
  const auto same = derive_document(reordered, "routine", counts, 0.1);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->digest, derived->digest);
  // The canonical text has sorted keys and no spaces, and the digest is taken over exactly these
  // bytes.
  EXPECT_EQ(derived->digest, hash::blake3(std::string(R"({"program":{"name":"a","resources":[]},"version":"v1"})")));
}

TEST(DeriveDocument, OverflowAndNothingToEstimateAreRefused) {
  EXPECT_EQ(refusal(derive_document(Json::object(), "counts", document_counts(3, 0, 0, 0), 0.001)),
            "the program measures nothing and has no T gate, rotation or Toffoli: in this model it takes no logical "
            "step, and there is nothing to estimate [QE05]");
  // A single rotation at depth 2^62 passes 64 bits once it costs 4 T gates, since 4 · 2^62 is
  // 2^64. The product must be refused, not wrapped round to a small count.
  EXPECT_EQ(refusal(derive_document(Json::object(), "counts", document_counts(3, 0, 1, 1ull << 62), 0.001)),
            "the counts overflow 64 bits [QE07]");
}

}  // namespace
}  // namespace kiv_zuverur::engine::estimate
