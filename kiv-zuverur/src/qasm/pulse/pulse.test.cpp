#include "qasm/pulse/pulse.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace kiv_zuverur::qasm::pulse {
namespace {

diag::Result<Reading> read_at(std::string_view source, double dt_ns = 0.5) {
  Options options;
  options.dt_ns = dt_ns;
  return read(source, options);
}

// The refusal of `source`, as "line: message [code]".
std::string read_refusal(std::string_view source, double dt_ns = 0.5) {
  const auto reading = read_at(source, dt_ns);
  if (reading.ok()) return "read";
  return reading.error().to_string();
}

TEST(PulseRead, SamplePeriodIsPositiveAndFinite) {
  struct Case {
    double dt;
    std::string shown;
  };
  const Case cases[] = {{0.0, "0"},
                        {-1.0, "-1"},
                        {std::numeric_limits<double>::infinity(), "inf"},
                        {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
  for (const Case& c : cases) {
    const auto reading = read_at("OPENQASM 3;", c.dt);
    ASSERT_FALSE(reading.ok());
    EXPECT_EQ(reading.error(), diag::Diagnostic("the sample period is " + c.shown +
                                                    " ns; it is a positive number of nanoseconds",
                                                "Q458"));
  }
  EXPECT_TRUE(read_at("", std::numeric_limits<double>::denorm_min()).ok());
}

TEST(PulseRead, EmptyProgramsGiveEmptySchedules) {
  for (std::string_view source : {"", "OPENQASM 3;", "OPENQASM 3; include \"stdgates.inc\"; gate g q { x q; }"}) {
    const auto reading = read_at(source);
    ASSERT_TRUE(reading.ok()) << reading.error().to_string();
    EXPECT_TRUE(reading->notes.empty());
    const nlohmann::ordered_json doc = reading->schedule.to_json();
    EXPECT_EQ(doc["duration"], 0);
    for (const char* member : {"ports", "frames", "waveforms", "instructions", "calls", "bits", "qubits"}) {
      EXPECT_TRUE(doc[member].empty()) << member;
    }
  }
}

TEST(PulseRead, ProgramLevelRefusals) {
  struct Case {
    std::string source;
    std::string refused;
  };
  const std::vector<Case> cases = {
      {"qubit[2] q;",
       "line 1: a pulse program names physical qubits ($0, $1, …), which its calibrations and ports name; a declared "
       "qubit reaches no port [Q460]"},
      {"reset $0;",
       "line 1: `reset` in a pulse run: the schedule starts from the ground state; calibrate a reset as pulses if it "
       "needs one [Q460]"},
      {"bit[1] c;\nif (c[0]) x $0;",
       "line 2: a statement a pulse program does not take: it holds calibrations (`cal`, `defcal`), constants, bits, "
       "and gate calls, measurements, barriers and delays on physical qubits [Q460]"},
      {"defcalgrammar \"openqasm\";",
       "line 1: `defcalgrammar \"openqasm\"`: the pulse reader reads the calibration grammar \"openpulse\" alone "
       "[Q454]"},
      {"defcal x q { }",
       "line 1: a `defcal` over the qubit argument q: the pulse reader takes calibrations of physical qubits ($0), "
       "each naming its own frames [Q455]"},
      {"defcal x { }", "line 1: the `defcal` of x names no physical qubit ($0) [Q004]"},
      {"defcal rx(,) $0 { }", "line 1: expected a parameter [Q004]"},
      {"defcal rx(theta) $0 { }",
       "line 1: theta is not declared: a calibration names the ports, frames, waveforms and values its `cal` blocks "
       "declare, and its own parameters [Q102]"},
      {"defcal rx(true) $0 { }", "line 1: a calibration's fixed parameter is a number, not a boolean [Q455]"},
      {"defcal x $0 -> bit }", "line 1: a `defcal` has a body in braces [Q004]"},
      {"defcal x $0 }", "line 1: a `defcal` has a body in braces [Q004]"},
      {"bit[65] c;", "line 1: a bit register's size is a whole number from 1 to 64, not a number [Q460]"},
      {"bit[2.5] c;", "line 1: a bit register's size is a whole number from 1 to 64, not a number [Q460]"},
      {"bit[true] c;", "line 1: a bit register's size is a whole number from 1 to 64, not a boolean [Q460]"},
      {"bit c = 0;",
       "line 1: a pulse program's bits are written by its measurements: declare them without a value (`bit[2] c;`) "
       "[Q460]"},
      {"bit[2] c;\nbit[2] c;", "line 2: c is declared twice [Q101]"},
      {"bit[2] c;\nc = measure $0;",
       "line 2: c is 2 bits: measure one qubit into one bit (`c[0] = measure $0;`) [Q321]"},
      {"bit[2] c;\nc[2] = measure $0;", "line 2: c has bits 0 to 1 [Q107]"},
      {"bit[2] c;\nd = measure $0;", "line 2: d is not a declared bit [Q102]"},
      {"bit[2] c;\nd[0] = measure $0;", "line 2: d is not a declared bit register [Q102]"},
      {"bit[2] c;\nc[0, 1] = measure $0;", "line 2: a measurement in a pulse run is written to one bit [Q460]"},
      {"inv @ x $0;",
       "line 1: a modifier on a gate in a pulse run: each gate plays its own calibration, so calibrate the gate the "
       "modifier makes and call it [Q460]"},
      {"x[100dt] $0;",
       "line 1: a gate's duration in a pulse run: the gate lasts as long as its calibration plays [Q460]"},
      {"rx(true) $0;", "line 1: a gate's parameter is a number, not a boolean [Q460]"},
      {"x q;", "line 1: a pulse program acts on physical qubits ($0, $1, …) [Q460]"},
      {"cx $1, $01;", "line 1: $01 is named twice [Q109]"},
      {"const int tau = 2;", "line 1: tau is a built-in name [Q106]"},
      {"const int n = 2.5;", "line 1: an int is a whole number, not 2.5 [Q112]"},
      {"float x = 1.0;",
       "line 1: a statement a pulse program does not take: it holds calibrations (`cal`, `defcal`), constants, bits, "
       "and gate calls, measurements, barriers and delays on physical qubits [Q460]"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_refusal(c.source), c.refused) << c.source;
}

TEST(PulseRead, RefusalsAreLocatedInTheWholeProgram) {
  const auto reading = read_at("OPENQASM 3;\nbit[2] c;\n  c[7] = measure $0;");
  ASSERT_FALSE(reading.ok());
  EXPECT_EQ(reading.error().location(), (diag::Location{3, 5, 1}));

  const auto argument = read_at("OPENQASM 3;\n  defcal x $0, q { }");
  ASSERT_FALSE(argument.ok());
  EXPECT_EQ(argument.error().location(), (diag::Location{2, 16, 1}));
}

TEST(PulseRead, GrammarBitsAndCalibrationsAreKept) {
  const std::string source =
      "OPENQASM 3;\ndefcalgrammar \"openpulse\";\nbit[2] c;\ncreg d[1];\nbit b;\npragma keep me\n"
      "const float amp = 2 * 0.25;\ndefcal rx(angle[20] theta) $0 { }\ndefcal rx(pi / 2) $0 { }\n"
      "defcal measure $007 -> bit { }\ncal { }";
  const auto reading = read_at(source);
  ASSERT_TRUE(reading.ok()) << reading.error().to_string();
  const Schedule& s = reading->schedule;
  EXPECT_EQ(s.grammar, std::optional<std::string>("openpulse"));
  EXPECT_EQ(s.bits, (std::vector<std::string>{"c[0]", "c[1]", "d[0]", "b"}));
  ASSERT_EQ(s.calibrations.size(), 5u);
  EXPECT_EQ(s.calibrations[0], "defcalgrammar \"openpulse\";");
  EXPECT_EQ(s.calibrations[3], "defcal measure $007 -> bit { }");
  EXPECT_EQ(s.calibrations[4], "cal { }");
  std::vector<std::string> notes;
  for (const auto& n : reading->notes) notes.push_back(n.code() + " " + n.message());
  EXPECT_EQ(notes, (std::vector<std::string>{"Q013 `pragma keep me` is kept, not applied",
                                             "Q453 the `defcal` of rx read as OpenPulse; it runs at each call",
                                             "Q453 the `defcal` of rx read as OpenPulse; it runs at each call",
                                             "Q453 the `defcal` of measure read as OpenPulse; it runs at each call",
                                             "Q453 a `cal` block read as OpenPulse and run here"}));
}

TEST(PulseRead, DelaysOnQubitsWithoutFramesMoveNoFrame) {
  for (std::string_view source : {"delay[100dt] $5;", "delay[100dt];", "barrier $5; delay[50ns] $5, $6;"}) {
    const auto reading = read_at(source);
    ASSERT_TRUE(reading.ok()) << source << ": " << reading.error().to_string();
    EXPECT_EQ(reading->schedule.duration, 0u);
    EXPECT_TRUE(reading->schedule.instructions.empty());
  }
  EXPECT_EQ(read_refusal("delay[10.3ns] $0;"),
            "line 1: the delay is 20.6 samples at dt = 0.5 ns: a duration in a calibration is a whole number of "
            "samples (write it in dt) [Q458]");
  EXPECT_EQ(read_refusal("delay[4194304dt] $0; delay[1dt] $0;"), "line 1: the schedule runs past 4194304 samples [Q458]");
  EXPECT_EQ(read_refusal("delay[100] $0;"), "line 1: the delay is a duration: give it a unit (`160dt`, `80ns`) [Q406]");
}

}  // namespace
}  // namespace kiv_zuverur::qasm::pulse
