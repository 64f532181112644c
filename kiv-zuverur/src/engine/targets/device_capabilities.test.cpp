/*
 * Feeds small hand-written capabilities documents to the reader and compares the resulting target
 * with figures worked out by hand. Some tests enter through import, which has to recognise the
 * document's shape first, and others call device_capabilities directly. Documents that are read
 * give a target whose qubits, gate entries, coupling and source note are compared; refused ones
 * must give an exact message or, for broken JSON text, a fixed beginning. The last test takes the
 * target on into job preparation, to hold the note's noise-free remark against the noise a run
 * would get.
 */
#include "engine/targets/device_capabilities.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/targets/importer.hpp"
#include "engine/targets/importer.test.hpp"
#include "engine/targets/job.hpp"

namespace kiv_zuverur::engine::targets::importer {
namespace {

// A hand-written eight-qubit ring; cz fidelities on six of its eight pairs.
Json ring() {
  // Neighbours come both as the string "1" and as the number 7, gate names in mixed case, and T2
  // without a unit, so one document covers all these spellings. The graph lists each edge from one
  // end only: 0-1, 0-7 and then 1-2 up to 6-7.
  Json doc = Json::parse(R"({
    "paradigm": {"qubitCount": 8, "nativeGateSet": ["rx", "RZ", "cz"], "connectivity": {"fullyConnected": false,
      "connectivityGraph": {"0": ["1", 7], "1": ["2"], "2": ["3"], "3": ["4"], "4": ["5"], "5": ["6"], "6": ["7"]}}},
    "service": {"updatedAt": "2026-02-03"},
    "standardized": {
      "oneQubitProperties": {
        "0": {"T1": {"value": 3.596e-05, "unit": "S"}, "T2": {"value": 2e-05},
              "oneQubitFidelity": [{"fidelityType": {"name": "randomized_benchmarking"}, "fidelity": 0.9994},
                                   {"fidelityType": {"name": "READOUT_FIDELITY"}, "fidelity": 0.97}]},
        "1": {"oneQubitFidelity": [{"fidelityType": {"name": "SIMULTANEOUS_RANDOMIZED_BENCHMARKING"}, "fidelity": 0.999}]}
      },
      "twoQubitProperties": {}
    }
  })");
  // Gives figures to the pairs 0-1 to 5-6, which leaves 6-7 and 0-7 without any. The gate is
  // spelled CZ here and cz in the native set, so the two must meet after lower-casing.
  for (int a = 0; a < 6; ++a) {
    doc["standardized"]["twoQubitProperties"][std::to_string(a) + "-" + std::to_string(a + 1)] =
        Json::parse(R"({"twoQubitGateFidelity": [{"gateName": "CZ", "fidelity": 0.99}]})");
  }
  return doc;
}

// The expected values are one less the fidelities in ring(), with times turned into microseconds.
TEST(DeviceCapabilities, ReadsFiguresAndFidelitiesOfANumberedDevice) {
  const auto target = import(ring());
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->name, "imported");
  EXPECT_EQ(target->calibration.timestamp, "2026-02-03");
  ASSERT_EQ(target->qubits.size(), 8u);
  // The labels 0 to 7 all lie below the count of 8, so they serve as indices and no label is kept.
  EXPECT_EQ(target->qubits[0].label, std::nullopt);
  EXPECT_NEAR(*target->qubits[0].t1_us, 35.96, 1e-9);
  // The document gives 2e-05 with no unit; 20 us comes out only if a missing unit is read as
  // seconds.
  EXPECT_NEAR(*target->qubits[0].t2_us, 20.0, 1e-9);
  EXPECT_NEAR(target->qubits[0].readout->p01, 0.03, 1e-12);
  const auto rx = entries_named(*target, "rx");
  ASSERT_EQ(rx.size(), 8u);
  // 1 - 0.9994 = 0.0006 for qubit 0. Qubit 1 states only the simultaneous figure, so 1 - 0.999 =
  // 0.001 is used there, and qubit 2 states nothing, which must stay an absent error and not
  // become zero.
  EXPECT_NEAR(*rx[0]->error, 0.0006, 1e-12);
  EXPECT_NEAR(*rx[1]->error, 0.001, 1e-12);
  EXPECT_EQ(rx[2]->error, std::nullopt);
  // A one-qubit fidelity lands on rx but not on rz, even on qubit 0 where a figure is stated.
  EXPECT_EQ(entries_named(*target, "rz")[0]->error, std::nullopt);
  const auto cz = entries_named(*target, "cz");
  ASSERT_EQ(cz.size(), 8u);
  std::size_t with_error = 0;
  // has_value() counts as 0 or 1, so the sum is the number of cz entries that carry an error.
  for (const GateAt* g : cz) with_error += g->error.has_value();
  EXPECT_EQ(with_error, 6u);
  EXPECT_EQ(target->coupling.size(), 8u);
  const std::string& note = *target->source.note;
  // Eight coupled pairs less the six with a cz fidelity give the 2 in this remark.
  EXPECT_NE(note.find("; 2 native two-qubit gates on pairs with no stated fidelity, listed with no error"),
            std::string::npos)
      << note;
  EXPECT_TRUE(note.ends_with("; one-qubit errors from simultaneous randomized benchmarking where no other is given"))
      << note;
}

TEST(DeviceCapabilities, TheCapabilitiesMayComeAsTextInsideTheAnswer) {
  const Json inner = ring();
  // dump(2) turns the document into an indented string, so the reader has to parse a second time
  // to reach the paradigm.
  const Json answer = {{"deviceName", "ring-8"}, {"deviceCapabilities", inner.dump(2)}};
  const auto target = import(answer);
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->name, "ring-8");
  // The id is taken from the parsed inner document, so neither the wrapper around it nor the
  // indentation of its text changes it.
  EXPECT_EQ(target->calibration.id, content_id(inner));
  const auto broken = device_capabilities(Json{{"deviceCapabilities", "{\"paradigm\": "}});
  ASSERT_FALSE(broken.ok());
  // rfind with start 0 matches only at the beginning, which makes this a prefix check; the
  // parser's own wording after the colon is left open.
  EXPECT_EQ(broken.error().message.rfind("deviceCapabilities is not JSON: ", 0), 0u) << broken.error().message;
}

// With a count of 4, "10" is too large to be an index and "q1" is no number, so every label
// becomes a name, including "1" and "2", which would have fitted.
TEST(DeviceCapabilities, LabelsOutsideTheCountMakeNamedQubits) {
  Json doc = Json::parse(R"({"paradigm": {"qubitCount": 4, "nativeGateSet": ["rz"],
      "connectivity": {"connectivityGraph": {"10": ["2"], "q1": ["1"]}}}})");
  const auto named_qubits = device_capabilities(doc);
  ASSERT_TRUE(named_qubits.ok()) << named_qubits.error().message;
  std::vector<std::string> labels;
  for (const Qubit& q : named_qubits->qubits) labels.push_back(*q.label);
  // Numeric labels come first and in numeric order, so 2 stands before 10, and other names follow.
  EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "10", "q1"}));
  // The pairs are positions in the sorted labels: q1-1 is positions 3 and 0, 10-2 is positions 2
  // and 1, each written smaller first.
  EXPECT_EQ(named_qubits->coupling, (std::vector<Pair>{{0, 3}, {1, 2}}));

  // Within the count the labels are the qubit numbers themselves.
  doc["paradigm"]["qubitCount"] = 11;
  // The count is now 11, so 10 is a valid index; the device has all 11 qubits although the graph
  // mentions two of them.
  doc["paradigm"]["connectivity"]["connectivityGraph"] = Json::parse(R"({"10": ["2"]})");
  const auto numbered = device_capabilities(doc);
  ASSERT_TRUE(numbered.ok()) << numbered.error().message;
  EXPECT_EQ(numbered->qubits.size(), 11u);
  EXPECT_EQ(numbered->coupling, (std::vector<Pair>{{2, 10}}));
}

TEST(DeviceCapabilities, Refusals) {
  struct Case {
    const char* document;
    const char* message;
  };
  // Each document breaks one rule, and the whole message is compared. A null neighbour is reported
  // as an empty name. The fidelity 1.5 is refused through its error, 1 - 1.5 = -0.5, and the
  // message uses the minus sign U+2212, not a hyphen. With 65 qubits all connected there would be
  // 65 * 64 / 2 = 2080 pairs.
  const Case cases[] = {
      {R"({"name": "x"})", "a device-capabilities document has a paradigm"},
      {R"({"paradigm": {}})", "paradigm.qubitCount is the device's qubit count"},
      {R"({"paradigm": {"qubitCount": 2}, "standardized": {"twoQubitProperties": {"0_1": {}}}})",
       R"(twoQubitProperties key "0_1" is two qubits joined by -)"},
      {R"({"paradigm": {"qubitCount": 65, "connectivity": {"fullyConnected": true}}})",
       "65 qubits all connected; at most 64 are taken"},
      {R"({"paradigm": {"qubitCount": 2, "connectivity": {"connectivityGraph": {"0": [null]}}}})",
       R"(the connectivity graph names qubit "")"},
      {R"({"paradigm": {"qubitCount": 2, "nativeGateSet": ["cz"]}, "standardized": {"twoQubitProperties":
          {"0-1": {"twoQubitGateFidelity": [{"gateName": "cz", "fidelity": 1.5}]}}}})",
       "1 \u2212 a two-qubit fidelity is -0.5; it is a probability from 0 to 1"},
      {R"({"paradigm": {"qubitCount": 2}, "standardized": {"oneQubitProperties": {"0": {"T1": {"value": 1, "unit": "h"}}}}})",
       R"(a time in unit "h"; the units read are s, ms, us and ns)"},
  };
  for (const Case& c : cases) {
    const auto target = device_capabilities(Json::parse(c.document));
    ASSERT_FALSE(target.ok()) << c.document;
    EXPECT_EQ(target.error().message, c.message) << c.document;
  }
}

// No connectivity is given, so the pair 0-1 is known from the twoQubitProperties key alone. The
// native cz is still listed on it, beside the iswap that has the stated fidelity.
TEST(DeviceCapabilities, AStatedFidelityAddsItsGateEvenOutsideTheNativeSet) {
  const auto target = device_capabilities(Json::parse(R"({"paradigm": {"qubitCount": 2, "nativeGateSet": ["rz", "cz"]},
      "standardized": {"twoQubitProperties": {"0-1": {"twoQubitGateFidelity": [{"gateName": "ISWAP", "fidelity": 0.98}]}}}})"));
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(Target::gate_names(target->gates), (std::vector<std::string_view>{"cz", "iswap", "rz"}));
  EXPECT_NEAR(*entries_named(*target, "iswap")[0]->error, 0.02, 1e-12);
}

// Small documents in the shapes of three vendors' published capabilities:
// a fully connected ion trap, a superconducting chip with a connectivity
// graph and one with named qubits, each listing gates of three qubits among
// its native set; and a device whose figures are stated only device-wide.
constexpr const char* kCapabilitiesBase =
    "the device-capabilities document of a cloud quantum service; errors are one less each fidelity";
// Expected at the end of the note when neither a qubit nor a pair has a figure of its own.
constexpr const char* kNoiseFree = "; the document states no per-qubit error figures: runs on this target are noise-free";

// Full connection must outweigh the empty graph: three qubits make the pairs 0-1, 0-2 and 1-2, of
// which only 0-1 has a cy fidelity.
constexpr const char* kIonTrap = R"({"deviceName": "trap-3",
  "paradigm": {"qubitCount": 3, "nativeGateSet": ["ccnot", "cy"], "connectivity": {"fullyConnected": true, "connectivityGraph": {}}},
  "standardized": {
    "oneQubitProperties": {
      "0": {"T1": {"value": 10, "unit": "S"}, "oneQubitFidelity": [{"fidelityType": {"name": "RANDOMIZED_BENCHMARKING"}, "fidelity": 0.999}]},
      "1": {"oneQubitFidelity": [{"fidelityType": {"name": "READOUT"}, "fidelity": 0.99}]},
      "2": {"oneQubitFidelity": [{"fidelityType": {"name": "RANDOMIZED_BENCHMARKING"}, "fidelity": 0.998}]}},
    "twoQubitProperties": {"0-1": {"twoQubitGateFidelity": [{"gateName": "CY", "fidelity": 0.97}]}}}})";

// CSWAP and cswap become one name once lower-cased, while Toffoli and ccnot stay two, since names
// are compared and not the gates they stand for.
constexpr const char* kChip = R"({
  "paradigm": {"qubitCount": 4, "nativeGateSet": ["rx", "CSWAP", "rz", "cz", "Toffoli", "ccnot", "cswap"],
    "connectivity": {"fullyConnected": false, "connectivityGraph": {"0": ["1"], "1": ["2"], "2": ["3"]}}},
  "standardized": {
    "oneQubitProperties": {"0": {"oneQubitFidelity": [{"fidelityType": {"name": "RANDOMIZED_BENCHMARKING"}, "fidelity": 0.999}]}},
    "twoQubitProperties": {"0-1": {"twoQubitGateFidelity": [{"gateName": "CZ", "fidelity": 0.95}]},
                           "1-2": {"twoQubitGateFidelity": [{"gateName": "CZ", "fidelity": 0.96}]},
                           "2-3": {"twoQubitGateFidelity": [{"gateName": "CZ", "fidelity": 0.97}]}}}})";

// Named qubits; a stated fidelity for a three-qubit gate on a pair is left
// out as well.
constexpr const char* kNamedChip = R"({
  "paradigm": {"qubitCount": 3, "nativeGateSet": ["x", "cy", "cswap"],
    "connectivity": {"fullyConnected": false, "connectivityGraph": {"q0": ["q1"], "q1": ["q2"]}}},
  "standardized": {
    "oneQubitProperties": {"q0": {"oneQubitFidelity": [{"fidelityType": {"name": "READOUT_FIDELITY"}, "fidelity": 0.98}]}},
    "twoQubitProperties": {"q0-q1": {"twoQubitGateFidelity": [{"gateName": "CCNOT", "fidelity": 0.9},
                                                              {"gateName": "cy", "fidelity": 0.99}]},
                           "q1-q2": {"twoQubitGateFidelity": [{"gateName": "cy", "fidelity": 0.99}]}}}})";

// T1, T2 and readout stated for the device as a whole, beside empty
// per-qubit maps: nothing a run on the target could be made noisy by.
constexpr const char* kDeviceWideOnly = R"({
  "paradigm": {"qubitCount": 4, "nativeGateSet": ["rx", "rz", "cz"], "connectivity": {"fullyConnected": true}},
  "provider": {"T1": {"value": 10, "unit": "S"}, "T2": {"value": 1, "unit": "S"}, "readoutFidelity": 0.995},
  "standardized": {"oneQubitProperties": {}, "twoQubitProperties": {}}})";

// Fidelities stated only for the pairs: the cz errors make runs noisy, so
// nothing is said.
constexpr const char* kPairsOnly = R"({
  "paradigm": {"qubitCount": 2, "nativeGateSet": ["rx", "rz", "cz"], "connectivity": {"fullyConnected": true}},
  "standardized": {"oneQubitProperties": {},
                   "twoQubitProperties": {"0-1": {"twoQubitGateFidelity": [{"gateName": "cz", "fidelity": 0.99}]}}}})";

// Wide gates must vanish from the entries and be named in the note, in the order first met.
TEST(DeviceCapabilities, GatesOfThreeQubitsAreLeftOutAndAFigurelessDeviceSaysItIsNoiseFree) {
  struct Case {
    const char* document;
    std::vector<std::string_view> gate_names;
    // One entry is one gate at one place, so a one-qubit gate counts once per qubit and a
    // two-qubit gate once per pair.
    std::size_t entries;
    std::string remarks;  // the note after the reader's own sentence
  };
  // The entry counts are worked out by hand: the trap has 3 cy; the chip 4 rx, 4 rz and 3 cz; the
  // named chip 3 x and 2 cy; the device-wide one 4 rx, 4 rz and 6 cz; the last one 2 rx, 2 rz and
  // 1 cz. In the named chip, cswap comes from the native set and ccnot from a pair's fidelity,
  // hence their order.
  const Case cases[] = {
      {kIonTrap, {"cy"}, 3,
       "; 2 native two-qubit gates on pairs with no stated fidelity, listed with no error; gates of three or more "
       "qubits left out: ccnot"},
      {kChip, {"cz", "rx", "rz"}, 11, "; gates of three or more qubits left out: cswap, toffoli, ccnot"},
      {kNamedChip, {"cy", "x"}, 5, "; gates of three or more qubits left out: cswap, ccnot"},
      {kDeviceWideOnly, {"cz", "rx", "rz"}, 14,
       "; 6 native two-qubit gates on pairs with no stated fidelity, listed with no error" + std::string(kNoiseFree)},
      {kPairsOnly, {"cz", "rx", "rz"}, 5, ""},
  };
  for (const Case& c : cases) {
    const auto target = import(Json::parse(c.document));
    ASSERT_TRUE(target.ok()) << target.error().message << "\n" << c.document;
    EXPECT_EQ(Target::gate_names(target->gates), c.gate_names) << c.document;
    EXPECT_EQ(target->gates.size(), c.entries) << c.document;
    for (const GateAt& g : target->gates) {
      // Checks every entry's number of qubits against its name, so that no wide gate slips in
      // under a shorter qubit list.
      EXPECT_EQ(g.qubits.size(), two_qubit_name(g.gate) ? 2u : 1u) << g.gate << "\n" << c.document;
    }
    // The whole note is compared, so a remark too many fails as surely as a missing one.
    EXPECT_EQ(*target->source.note, kCapabilitiesBase + c.remarks) << c.document;
  }
}

// The target travels as JSON inside a job request, so its written form is covered too. The
// circuit's h and cx are not among the target's own rx, rz and cz.
TEST(DeviceCapabilities, ATargetSaidToBeNoiseFreeRunsWithoutNoise) {
  const auto target = import(Json::parse(kDeviceWideOnly));
  ASSERT_TRUE(target.ok()) << target.error().message;
  const Json request = {{"qasm", "OPENQASM 3.0; include \"stdgates.inc\"; qubit[2] q; bit[2] c; h q[0]; cx q[0], q[1]; "
                                 "c = measure q;"},
                        {"target", target->to_json()}};
  const auto prepared = job::prepare(request);
  ASSERT_TRUE(prepared.ok()) << prepared.error().message;
  EXPECT_EQ(prepared->noise.channel_count, 0u);
  // Both readout error probabilities must be exactly zero, since readout errors are held apart
  // from the channels counted above.
  for (const auto& [p01, p10] : prepared->noise.readout) {
    EXPECT_EQ(p01, 0.0);
    EXPECT_EQ(p10, 0.0);
  }
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
