/*
 * Tests how the "pulse" member is read into options and how a program is read with them. Two
 * helpers wrap option text in a request: options_refusal() returns the message for requests that
 * should fail, and read() returns the options for those that should pass. The cases cover
 * defaults, refusals, values at their bounds, the normalising of qubit names and couplings, and
 * the hand-over of the sample period to the program's reader.
 */
#include "engine/pulse/opts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kiv_zuverur::engine::pulse {
namespace {

// The refusal of a request whose "pulse" member is `options` (JSON text).
std::string options_refusal(const std::string& options) {
  // The text is pasted in as the member's value, so it must be valid JSON by itself; a parse error
  // would throw instead of giving a refusal.
  const auto read = opts(Json::parse(R"({"pulse":)" + options + "}"));
  return read.ok() ? std::string("(read)") : read.error().message;
}

Opts read(const std::string& options) {
  const auto read = opts(Json::parse(R"({"pulse":)" + options + "}"));
  // ASSERT macros need a function that returns void, so the failure is recorded here and the
  // defaults are returned to let the test go on.
  if (!read.ok()) ADD_FAILURE() << read.error().message;
  return read.value_or(Opts{});
}

TEST(PulseOpts, AbsentOrNullGiveTheDefaults) {
  // The last request is an array and has no members at all, which also gives the defaults.
  for (const char* request : {R"({})", R"({"pulse":null})", R"({"pulse":{}})", "[1]"}) {
    const auto read = opts(Json::parse(request));
    ASSERT_TRUE(read.ok()) << request;
    EXPECT_EQ(read->dt_ns, 0.5);
    EXPECT_EQ(read->levels, 2u);
    EXPECT_EQ(read->tolerance, 0.000001);
    EXPECT_FALSE(read->substeps.has_value());
    EXPECT_TRUE(read->ports.empty() && read->qubits.empty() && read->couplings.empty());
  }
}

TEST(PulseOpts, RefusalsNameTheMemberAtFault) {
  struct Case {
    const char* options;
    const char* refused;  // before the tag
  };
  // Several cases hold two faults to fix which one is reported: "dt" wins over the bad dt_ns
  // before it, and t3_us over the bad t1_us. Others sit just past a limit, such as 1000.5 ns, 4097
  // substeps or the six-digit qubit name 100000.
  const std::vector<Case> cases = {
      {"[]", "\"pulse\" is an object: the run's options"},
      {R"({"dt_ns":"x","dt":1,"shots":2})",
       "pulse.dt: no such option; the options are dt_ns, levels, tolerance, substeps, qubits, couplings, ports"},
      {R"({"dt_ns":0})", "pulse.dt_ns is 0; the sample period is more than 0 and at most 1000 ns"},
      {R"({"dt_ns":1000.5})", "pulse.dt_ns is 1000.5; the sample period is more than 0 and at most 1000 ns"},
      {R"({"dt_ns":"0.5"})", "pulse.dt_ns is a number"},
      {R"({"levels":2.0})", "pulse.levels is 2 or 3"},
      {R"({"levels":"3"})", "pulse.levels is 2 or 3"},
      {R"({"tolerance":1})", "pulse.tolerance is 1; it is between 0 and 1"},
      {R"({"substeps":0})", "pulse.substeps is at least 1"},
      {R"({"substeps":4097})", "pulse.substeps is a whole number from 0 to 4096"},
      {R"({"substeps":-1})", "pulse.substeps is a whole number from 0 to 4096"},
      {R"({"ports":{"d0":{"kind":"drive"}}})", "pulse.ports.d0.qubit is a whole number from 0 to 65535"},
      {R"({"ports":{"d0":{"kind":"Drive","qubit":0}}})", "pulse.ports.d0.kind is drive, measure or acquire"},
      {R"({"ports":{"d0":{"qubit":0,"gain":1}}})", "pulse.ports.d0.gain: a port gives its kind and its qubit"},
      {R"({"qubits":{"+1":{}}})", "pulse.qubits.+1: a qubit is named by its index, as \"0\""},
      {R"({"qubits":{"q0":{}}})", "pulse.qubits.q0: a qubit is named by its index, as \"0\""},
      {R"({"qubits":{"":{}}})", "pulse.qubits.: a qubit is named by its index, as \"0\""},
      {R"({"qubits":{"100000":{}}})", "pulse.qubits.100000: a qubit is named by its index, as \"0\""},
      {R"({"qubits":{"0":{"t1_us":0}}})", "pulse.qubits.0.t1_us is 0, outside what it can be"},
      {R"({"qubits":{"0":{"frequency_ghz":0}}})", "pulse.qubits.0.frequency_ghz is 0, outside what it can be"},
      {R"({"qubits":{"0":{"t1_us":"x","t3_us":1}}})",
       "pulse.qubits.0.t3_us: no such parameter; the parameters are frequency_ghz, rabi_mhz, anharmonicity_mhz, "
       "t1_us, t2_us"},
      {R"({"couplings":[{"qubits":[2,2],"zz_khz":1}]})", "pulse.couplings[0]: a coupling is between two qubits"},
      {R"({"couplings":[{"qubits":[0,1]}]})", "pulse.couplings[0].zz_khz is a number"},
      {R"({"couplings":[{"qubits":[0,1,2],"zz_khz":1}]})", "pulse.couplings[0].qubits is two qubits' indices"},
  };
  // The tag is added here because these refusals all carry the same code.
  for (const Case& c : cases) EXPECT_EQ(options_refusal(c.options), std::string(c.refused) + " [J040]") << c.options;
}

// Values exactly on an inclusive limit must pass: 1000 ns, 4096 substeps, port qubit 65535, a Rabi
// rate of 0 and an anharmonicity of -100000. The qubit name 99999 is the largest that five digits
// can write.
TEST(PulseOpts, TakesValuesAtTheirBounds) {
  const Opts o = read(R"({"dt_ns":1000,"levels":3,"tolerance":0.5,"substeps":4096,
      "ports":{"m0":{"kind":"measure","qubit":65535}},
      "qubits":{"0":{"rabi_mhz":0,"anharmonicity_mhz":-100000},"99999":{}}})");
  EXPECT_EQ(o.dt_ns, 1000.0);
  EXPECT_EQ(o.levels, 3u);
  EXPECT_EQ(o.tolerance, 0.5);
  EXPECT_EQ(o.substeps, 4096u);
  ASSERT_EQ(o.ports.size(), 1u);
  EXPECT_EQ(o.ports[0], (qasm::pulse::Port{"m0", qasm::pulse::PortKind::Measure, 65535}));
  EXPECT_EQ(o.qubits.size(), 2u);
  EXPECT_TRUE(o.qubits.contains(99999));
  EXPECT_FALSE(read(R"({"substeps":null})").substeps.has_value());
}

TEST(PulseOpts, QubitNamesAreDecimalIndices) {
  const Opts o = read(R"({"qubits":{"7":{"t1_us":1},"007":{"t1_us":2},"0":{}}})");
  // Three names give two entries, since "7" and "007" are both index 7. The map is sorted by
  // index, so qubit 0 comes first although it was given last.
  ASSERT_EQ(o.qubits.size(), 2u);
  EXPECT_EQ(o.qubits.begin()->first, 0u);
  EXPECT_EQ(o.qubits.at(7), Json::parse(R"({"t1_us":2})"));  // the later object holds
}

TEST(PulseOpts, CouplingsAreStoredLowerQubitFirstInHertz) {
  const Opts o = read(R"({"couplings":[{"qubits":[3,1],"zz_khz":-50},{"qubits":[0,"x",1],"zz_khz":1}]})");
  ASSERT_EQ(o.couplings.size(), 2u);
  // [3, 1] is put in order as 1 and 3, and -50 kHz keeps its sign as -50000 Hz.
  EXPECT_EQ(o.couplings[0], (Coupling{1, 3, -50000.0}));
  EXPECT_EQ(o.couplings[1], (Coupling{0, 1, 1000.0}));
}

TEST(PulseProgram, ReadsTheQasmWithTheOptionsOrRefuses) {
  // The program is a number here, which must be refused as a missing one.
  Json request = Json::parse(R"({"qasm":5})");
  auto refused = read_program(request, Opts{});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "a job needs \"qasm\": a pulse program (OpenPulse calibrations on physical qubits) [J001]");

  request["qasm"] = "OPENQASM 3;\nreset $0;";
  refused = read_program(request, Opts{});
  ASSERT_FALSE(refused.ok());
  // The reader's own code comes through unchanged and is not replaced by a J code. The reset
  // stands on the second line of the program, hence the prefix checked next.
  EXPECT_EQ(refused.error().code(), "Q460");
  EXPECT_EQ(refused.error().message.rfind("line 2: ", 0), 0u);

  Opts options;
  // This differs from the default of 0.5, so finding 2.0 in the schedule shows that the option
  // reached the reader.
  options.dt_ns = 2.0;
  request["qasm"] = "OPENQASM 3;";
  const auto read = read_program(request, options);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->text, "OPENQASM 3;");
  EXPECT_EQ(read->reading.schedule.dt_ns, 2.0);
}

}  // namespace
}  // namespace kiv_zuverur::engine::pulse
