/*
 * Checks which source wins when the physical parameters of the qubits in a schedule are gathered:
 * the pulse options first, then the target document, then built-in defaults. Requests here go
 * through gathered(), which reads the options, reads a fixed program that plays on qubits 0 and 1,
 * and hands both to device(). The tests compare the numbers in the device and also the JSON
 * description, whose "from" members tell where a value came from. Refusals are compared as whole
 * messages, code included.
 */
#include "engine/pulse/device.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "engine/pulse/programs.test.hpp"

namespace kiv_zuverur::engine::pulse {
namespace {

// A target of three qubits: qubit 0 with T1 and T2, qubit 1 with a
// frequency, qubit 2 with neither.
Json target_document() {
  // Qubit 1 has no t1_us here, so a T1 found for it must come from the options or be absent.
  return Json::parse(R"({
    "format": "kiv.zuverur.target/1", "name": "bench-3",
    "source": {"format": "hand"}, "calibration": {"id": "c7"},
    "qubits": [{"qubit": 0, "t1_us": 80, "t2_us": 60}, {"qubit": 1, "frequency_ghz": 4.5}, {"qubit": 2}],
    "gates": [{"gate": "x", "qubits": [0]}], "coupling": [[0, 1]]
  })");
}

// The program is added to a copy, so device() sees the request as the test wrote it, without
// "qasm". A refusal from the options or the reader is returned as it is, before device() runs.
Result<Gathered> gathered(const Json& request) {
  const auto options = opts(request);
  if (!options.ok()) return options.error();
  Json with_program = request;
  with_program["qasm"] = testing::on_qubits_01();
  const auto program = read_program(with_program, *options);
  if (!program.ok()) return program.error();
  return device(program->reading.schedule, *options, catalog::JobRequest(request));
}

// A request that is accepted yields the marker "(gathered)", so a missing refusal shows up as a
// plain string mismatch.
std::string device_refusal(const Json& request) {
  const auto got = gathered(request);
  return got.ok() ? std::string("(gathered)") : got.error().message;
}

TEST(PulseDevice, DefaultsForEveryQubitWithoutOptionsOrTarget) {
  const auto got = gathered(Json::object());
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->device.qubits.at(0).frequency_hz, 5.0e9);
  EXPECT_EQ(got->device.qubits.at(1).frequency_hz, 5.1e9);
  EXPECT_EQ(got->device.qubits.at(1).rabi_hz, 5e7);
  EXPECT_EQ(got->device.qubits.at(1).anharmonicity_hz, -3e8);
  EXPECT_FALSE(got->target.has_value());
  // The dumps are compared as text and the JSON type keeps insertion order, so this fixes the
  // order of the members as well as their values.
  const Json expected = Json::parse(R"({"qubit":1,"frequency_hz":5100000000.0,"rabi_hz":50000000.0,
      "anharmonicity_hz":-300000000.0,"t1_ns":null,"t2_ns":null,"from":{"frequency":"default",
      "rabi":"default","anharmonicity":"default","t1":"none","t2":"none"}})");
  EXPECT_EQ(got->description["qubits"][1].dump(), expected.dump());
  EXPECT_EQ(got->description.begin().key(), "levels");
  // rfind with position 0 can match at the start alone, so this tests a prefix.
  EXPECT_EQ(got->description.back().get<std::string>().rfind("each qubit a ladder of its levels", 0), 0u);
}

TEST(PulseDevice, OptionsBeforeTargetBeforeDefaults) {
  // A null target counts as none, so qubit 0 has no T1. The coupling [1, 0] at 2 kHz comes out as
  // [0, 1] at 2000 Hz.
  Json request = Json::parse(R"({"target": null, "pulse": {"qubits": {"1": {"t1_us": 100}},
      "couplings": [{"qubits": [1, 0], "zz_khz": 2}]}})");
  auto got = gathered(request);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got->device.qubits.at(1).t1_ns, 100000.0);
  EXPECT_EQ(got->description["qubits"][1]["from"]["t1"], "pulse");
  EXPECT_EQ(got->description["qubits"][0]["from"]["t1"], "none");
  EXPECT_EQ(got->description["couplings"].dump(), R"([{"qubits":[0,1],"zz_hz":2000.0}])");

  // The pulse options stay in the request, so qubit 1 now has a T1 from them and a frequency from
  // the target.
  request["target"] = target_document();
  got = gathered(request);
  ASSERT_TRUE(got.ok()) << got.error().message;
  const zuverur_pulse::Qubit& q0 = got->device.qubits.at(0);
  EXPECT_EQ(q0.t1_ns, 80000.0);
  EXPECT_EQ(q0.t2_ns, 60000.0);
  EXPECT_EQ(q0.frequency_hz, 5.0e9);  // the target gives none for qubit 0
  EXPECT_EQ(got->device.qubits.at(1).frequency_hz, 4.5e9);
  EXPECT_EQ(got->device.qubits.at(1).t1_ns, 100000.0);  // the options win
  EXPECT_EQ(got->description["qubits"][0]["from"].dump(),
            R"({"frequency":"default","rabi":"default","anharmonicity":"default","t1":"target","t2":"target"})");
  EXPECT_EQ(got->description["qubits"][1]["from"]["frequency"], "target");
  ASSERT_TRUE(got->target.has_value());
  EXPECT_EQ((*got->target)["name"], "bench-3");
  EXPECT_EQ((*got->target)["hash"].get<std::string>().size(), 64u);
  EXPECT_EQ((*got->target)["calibration"].dump(), R"({"id":"c7"})");
}

TEST(PulseDevice, Refusals) {
  // The program acts on qubits 0 and 1, so a target holding qubit 0 alone must be refused. Its
  // coupling list is emptied too, as [0, 1] would name a qubit it no longer has.
  Json small = target_document();
  small["qubits"] = Json::parse(R"([{"qubit": 0}])");
  small["coupling"] = Json::array();
  struct Case {
    Json request;
    std::string refused;
  };
  const Case cases[] = {
      {Json::parse(R"({"pulse": {"qubits": {"5": {}}}})"),
       "pulse.qubits.5: the schedule does not act on qubit 5; it acts on $0, $1 [J040]"},
      {Json::parse(R"({"pulse": {"couplings": [{"qubits": [1, 4], "zz_khz": 1}]}})"),
       "a coupling of 1 and 4: the schedule acts on $0, $1 [J040]"},
      {Json{{"target", small}}, "qubit 1 is not on the target bench-3, which has 1 qubits [J040]"},
      {Json{{"target", 7}},
       "\"target\" is a target document (kiv.zuverur.target/1) or a built-in target's name [J040]"},
  };
  for (const Case& c : cases) EXPECT_EQ(device_refusal(c.request), c.refused) << c.request.dump();
}

TEST(PulseDevice, ListWritesDollarIndices) {
  const std::uint32_t three[] = {0, 2, 5};
  EXPECT_EQ(list(three), "$0, $2, $5");
  EXPECT_EQ(list({}), "no qubit");
}

}  // namespace
}  // namespace kiv_zuverur::engine::pulse
