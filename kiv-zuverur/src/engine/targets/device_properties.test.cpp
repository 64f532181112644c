/*
 * Reads hand-written properties and configuration documents and compares the targets with values
 * worked out by hand. The two reading tests go through import, so recognising the document's kind
 * is covered there, while the refusals and the resonator test call device_properties itself.
 * Units, the choice between competing figures, left-out gates and the wording of notes and errors
 * are all pinned down.
 */
#include "engine/targets/device_properties.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/targets/importer.hpp"

namespace kiv_zuverur::engine::targets::importer {
namespace {

// A hand-written two-qubit properties document.
Json properties() {
  // The two qubits differ on purpose: the first has both readout probabilities and several units,
  // the second has only one of the probabilities, an empty T1 unit and a frequency in Hz. The
  // gates include one that is skipped, one marked not operational and one on three qubits.
  return Json::parse(R"({
    "backend_name": "fake_pair",
    "last_update_date": "2026-01-02T03:04:05Z",
    "qubits": [
      [{"name": "T1", "value": 144.3, "unit": "us"}, {"name": "T2", "value": 0.0001, "unit": "s"},
       {"name": "frequency", "value": 4977, "unit": "MHz"}, {"name": "readout_length", "value": 1.5, "unit": "us"},
       {"name": "prob_meas1_prep0", "value": 0.01}, {"name": "prob_meas0_prep1", "value": 0.03},
       {"name": "readout_error", "value": 0.02}],
      [{"name": "T1", "value": 100, "unit": ""}, {"name": "prob_meas0_prep1", "value": 0.5},
       {"name": "readout_error", "value": 0.02}, {"name": "frequency", "value": 5.1e9, "unit": "Hz"}]
    ],
    "gates": [
      {"gate": "measure", "qubits": [0]},
      {"gate": "ID", "qubits": [0], "parameters": [{"name": "gate_error", "value": 0},
                                                 {"name": "gate_length", "value": 35.5, "unit": "ns"}]},
      {"gate": "cx", "qubits": [1, 0], "parameters": [{"name": "gate_error", "value": 0.01},
                                                    {"name": "operational", "value": 0},
                                                    {"name": "gate_length", "value": 0.3, "unit": "us"}]},
      {"gate": "ccx", "qubits": [0, 1, 1]}
    ]
  })");
}

TEST(DeviceProperties, ReadsQubitAndGateFigures) {
  const auto target = import(properties());
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->name, "fake_pair");
  EXPECT_EQ(target->calibration.timestamp, "2026-01-02T03:04:05Z");
  EXPECT_EQ(target->calibration.id, content_id(properties()));
  const Qubit& q0 = target->qubits[0];
  EXPECT_DOUBLE_EQ(*q0.t1_us, 144.3);
  // 0.0001 s is 100 us; the same 100 comes out for the other qubit's T1, whose empty unit is read
  // as microseconds.
  EXPECT_DOUBLE_EQ(*q0.t2_us, 100.0);
  EXPECT_DOUBLE_EQ(*q0.frequency_ghz, 4.977);
  EXPECT_DOUBLE_EQ(*q0.measure_ns, 1500.0);
  // The two probabilities win over the readout_error of 0.02 that stands beside them.
  EXPECT_EQ(q0.readout, (Readout{0.01, 0.03}));
  const Qubit& q1 = target->qubits[1];
  EXPECT_DOUBLE_EQ(*q1.t1_us, 100.0);
  EXPECT_DOUBLE_EQ(*q1.frequency_ghz, 5.1);
  // A single probability of 0.5 is not enough, so readout_error is used for both directions.
  EXPECT_EQ(q1.readout, (Readout{0.02, 0.02}));

  // Four gates are listed, but measure is skipped and ccx is too wide.
  ASSERT_EQ(target->gates.size(), 2u);
  // The entries come sorted by name, not in document order. Error 1 replaces the stated 0.01
  // because operational is 0, 0.3 us is 300 ns, and the direction {1, 0} is kept.
  EXPECT_EQ(target->gates[0], (GateAt{"cx", {1, 0}, 1.0, 300.0}));
  // A stated error of 0 stays a value of 0 and is not turned into an absent one.
  EXPECT_EQ(target->gates[1], (GateAt{"id", {0}, 0.0, 35.5}));
  // There is no coupling map here, so the pair can come only from the cx entry.
  EXPECT_EQ(target->coupling, (std::vector<Pair>{{0, 1}}));
  EXPECT_EQ(target->source.note, "the per-qubit and per-gate calibration properties of a superconducting-device "
                                 "service; 1 gates marked not operational, given an error of 1; gates of three or "
                                 "more qubits left out: ccx");
}

// The map gives 0-1 in both directions, and the basis holds id, reset and delay, none of which may
// appear among the gates.
TEST(DeviceProperties, AConfigurationAloneGivesItsGatesWithoutErrors) {
  const auto target = import(Json::parse(R"({"backend_name": "conf", "n_qubits": 5,
      "basis_gates": ["id", "rz", "sx", "x", "CX", "reset", "delay"], "coupling_map": [[0, 1], [1, 0], [1, 2]]})"));
  ASSERT_TRUE(target.ok()) << target.error().message;
  EXPECT_EQ(target->qubits.size(), 5u);
  EXPECT_EQ(Target::gate_names(target->gates), (std::vector<std::string_view>{"cx", "rz", "sx", "x"}));
  // cx on the two distinct pairs, and rz, sx and x on each of the five qubits: 2 + 15 = 17
  // entries.
  EXPECT_EQ(target->gates.size(), 2u + 3u * 5u);
  EXPECT_EQ(target->gates[0], (GateAt{"cx", {0, 1}, std::nullopt, std::nullopt}));
  EXPECT_EQ(target->gates[1], (GateAt{"cx", {1, 2}, std::nullopt, std::nullopt}));
  const std::string& note = *target->source.note;
  // The pairs 0-1 and 1-2 join three qubits, while 3 and 4 stand alone, which makes 3 parts.
  EXPECT_TRUE(
      note.ends_with("; the device's configuration alone: its gates and pairs, and no errors; qubits coupled "
                     "to no other: 3, 4; the device falls into 3 connected parts, the largest of 3 qubits"))
      << note;
}

TEST(DeviceProperties, Refusals) {
  struct Case {
    const char* document;
    const char* message;
  };
  // Each message is compared whole. Where a list is at fault, the index counts from zero: the
  // second gate, with qubit 9 of 5, is gates[1]. The pair [2, 2] is refused although both indices
  // are in range, because a qubit is not coupled to itself.
  const Case cases[] = {
      {R"({"properties": {"qubits": [[], [], [], []]}, "configuration": {"n_qubits": 5}})",
       "the properties list 4 qubits and the configuration 5"},
      {R"({"n_qubits": 0, "basis_gates": []})", "0 qubits; a target has 1 to 2048"},
      {R"({"backend_name": "x", "properties": 3})",
       "a device's properties list its qubits, or its configuration gives n_qubits"},
      {R"({"qubits": [[{"name": "T1", "value": 1, "unit": "min"}]], "gates": []})",
       R"(a time in unit "min"; the units read are s, ms, us and ns)"},
      {R"({"qubits": [[{"name": "frequency", "value": 1, "unit": "THz"}]], "gates": []})",
       R"(a frequency in unit "THz"; the units read are GHz, MHz and Hz)"},
      {R"({"qubits": [[{"name": "readout_error", "value": 1.5}]], "gates": []})",
       "readout_error is 1.5; it is a probability from 0 to 1"},
      {R"({"properties": {"qubits": [[], 3]}})", "qubit 1's properties are a list of {name, value, unit}"},
      {R"({"n_qubits": 5, "coupling_map": [[2, 2]]})", "the coupling map's pair [2,2] is not two of the device's 5 qubits"},
      {R"({"n_qubits": 5, "coupling_map": [[1]]})", "the coupling map's pair [1] is not two qubits"},
      {R"({"properties": {"qubits": [[], [], [], [], []], "gates": [{"gate": "x", "qubits": [0]}, {"gate": "cz", "qubits": [0, 9]}]}})",
       "gates[1]'s qubits are among the device's 5"},
      {R"({"properties": {"qubits": [[]], "gates": [{"gate": 1}]}})", "gates[0] names its gate"},
      {R"({"properties": {"qubits": [[]], "gates": [{"gate": "x", "qubits": 0}]}})", "gates[0] lists its qubits"},
      {R"({"properties": {"qubits": [[]], "gates": [{"gate": "x", "qubits": [0], "parameters": [{"name": "gate_error", "value": 1.5}]}]}})",
       "gate_error is 1.5; it is a probability from 0 to 1"},
  };
  for (const Case& c : cases) {
    const auto target = device_properties(Json::parse(c.document));
    ASSERT_FALSE(target.ok()) << c.document;
    EXPECT_EQ(target.error().message, c.message) << c.document;
  }
}

// Place 5 takes part in move gates and has no one-qubit gate, whereas 0 and 1 have both.
TEST(DeviceProperties, MovePlacesWithoutOneQubitGatesAreResonators) {
  Json doc = Json::parse(R"({"properties": {"qubits": [[], [], [], [], [], []], "gates": [
      {"gate": "x", "qubits": [0]}, {"gate": "x", "qubits": [1]},
      {"gate": "move", "qubits": [0, 5]}, {"gate": "move", "qubits": [1, 5]}]}})");
  const auto target = device_properties(doc);
  ASSERT_TRUE(target.ok()) << target.error().message;
  // Places 2 to 4 have no gates at all and must not be marked: lacking one-qubit gates is not
  // enough without a move.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(target->qubits[i].resonator, i == 5) << i;
}

}  // namespace
}  // namespace kiv_zuverur::engine::targets::importer
