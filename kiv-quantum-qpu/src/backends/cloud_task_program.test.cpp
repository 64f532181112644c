/*
 * Compares the generated OpenQASM text with what each kind of device should be given, and refusals
 * with their full messages. processor_caps describes a small processor and program_of fills in a
 * program whose basis matches it by default, so each test states only what it is about. angle_text
 * and holds_verbatim_box are also called directly, which reaches their edge cases without a whole
 * program.
 */
#include "cloud_task_program.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv_zuverur_qpu::cloud_tasks::program_text_test {

namespace native = kiv_zuverur::zuverur_toolchain::native;

Caps processor_caps(std::vector<std::uint64_t> labels, bool rx_native) {
  Caps caps;
  caps.name = "Lab-1";
  caps.labels = std::move(labels);
  caps.rx_native = rx_native;
  // Must equal program_of's default, or task_text refuses before it writes a gate.
  caps.basis = native::kRzSxXCz;
  return caps;
}

NativeProgram program_of(std::vector<native::NativeGate> gates, std::vector<native::Place> measured,
                         std::uint8_t basis = native::kRzSxXCz) {
  NativeProgram program;
  program.gates = std::move(gates);
  // Copied here before the next line moves from it; the count further down is read from this copy
  // for the same reason.
  program.final_layout = measured;
  program.layout = std::move(measured);
  program.basis = basis;
  program.qubits = static_cast<std::uint8_t>(program.final_layout.size());
  return program;
}

TEST(TaskText, AProcessorsGatesInTheVerbatimBoxOnItsOwnQubits) {
  // Qubits 1 and 2 are labelled $7 and $9. The layout is out of order on purpose of the check:
  // b[0] must read qubit 2 and b[1] qubit 1.
  const NativeProgram program = program_of({native::Sx{1}, native::Cz{1, 2}}, {2, 1});
  auto text = task_text(program, processor_caps({0, 7, 9}, true));
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(*text,
            "OPENQASM 3.0;\nbit[2] b;\n#pragma braket verbatim\nbox {\nrx(pi/2) $7;\ncz $7, $9;\n}\n"
            "b[0] = measure $9;\nb[1] = measure $7;\n");
  EXPECT_TRUE(holds_verbatim_box(*text));

  // Without a native rx only the first gate's spelling changes.
  text = task_text(program, processor_caps({0, 7, 9}, false));
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find("box {\nv $7;\ncz $7, $9;\n}\n"), std::string::npos) << *text;

  // With no gates the box stays and holds one blank line.
  text = task_text(program_of({}, {0}), processor_caps({4}, false));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "OPENQASM 3.0;\nbit[1] b;\n#pragma braket verbatim\nbox {\n\n}\nb[0] = measure $4;\n");
}

TEST(TaskText, ASimulatorMeasuresItsWholeRegister) {
  Caps caps;
  caps.name = "SV1";
  caps.simulator = true;
  // Only qubit 0 has a gate, but qubit 2 is measured, so the register is three wide and qubits 1
  // and 2 get identities.
  auto text = task_text(program_of({native::X{0}}, {2}), caps);
  ASSERT_TRUE(text.ok()) << text.error().message();
  EXPECT_EQ(*text,
            "OPENQASM 3.0;\nbit[3] b;\nqubit[3] q;\nx q[0];\ni q[1];\ni q[2];\n"
            "b[0] = measure q[0];\nb[1] = measure q[1];\nb[2] = measure q[2];\n");
  EXPECT_FALSE(holds_verbatim_box(*text));

  text = task_text(program_of({native::Rz{1, {3, 2}}, native::Cz{1, 0}}, {0, 1}), caps);
  ASSERT_TRUE(text.ok());
  // Both qubits are touched, so the measurements follow the last gate with no identity between
  // them.
  EXPECT_NE(text->find("rz(3*pi/2) q[1];\ncz q[1], q[0];\nb[0]"), std::string::npos) << *text;
}

TEST(TaskText, AnglesAreMultiplesOfPi) {
  // Each angle is {m, k}: {5, 4} divides by 2^3. The last case has the largest shift a 64-bit one
  // allows, 63.
  const std::vector<std::pair<native::Dyadic, std::string>> cases = {
      {{0, 0}, "0"}, {{1, 1}, "1*pi/1"}, {{1, 3}, "1*pi/4"}, {{5, 4}, "5*pi/8"},
      {{1, 64}, "1*pi/9223372036854775808"}};
  for (const auto& [angle, text] : cases) EXPECT_EQ(angle_text(angle), text) << text;
  // The angle's text comes before its qubit's, also in a refusal's order.
  auto prx = task_text(program_of({native::Prx{0, {1, 2}, {3, 3}}}, {0}, native::kPrxCz),
                       [] {
                         Caps caps = processor_caps({5}, false);
                         // processor_caps sets another family, which would be refused for a prx
                         // program.
                         caps.basis = native::kPrxCz;
                         return caps;
                       }());
  ASSERT_TRUE(prx.ok());
  EXPECT_NE(prx->find("prx(1*pi/2, 3*pi/4) $5;"), std::string::npos) << *prx;
}

TEST(TaskText, RefusesWhatTheDeviceCannotRun) {
  const Caps five = processor_caps({0, 1, 2, 3, 4}, false);
  struct Case {
    NativeProgram program;
    std::string refusal;
  };
  // Index 4 is the last label, so the cz fails on its second operand only. The next case has a
  // good gate and fails on its measurement, and the last is refused for its family before its gate
  // is looked at.
  const std::vector<Case> cases = {
      {program_of({native::X{0}, native::Cz{4, 5}}, {0}), "configuration: qubit 5 is not on Lab-1"},
      {program_of({native::X{0}}, {5}), "configuration: qubit 5 is not on Lab-1"},
      {program_of({native::Move{0, 1}}, {0}), "configuration: Lab-1 has no computational resonator to move a state into"},
      {program_of({native::Gpi{0, {1, 1}}}, {0}, native::kGpiZz), "configuration: Lab-1 does not run this program's gates"},
  };
  for (const Case& c : cases) {
    auto text = task_text(c.program, five);
    // Stops the test here, since the error below can be read only from a refusal.
    ASSERT_FALSE(text.ok()) << c.refusal;
    EXPECT_EQ(text.error().message(), c.refusal);
  }
}

TEST(TaskText, TheVerbatimPragmaMustStandOnItsOwnLine) {
  // The CR before the LF does not count, and a text without a final newline matches too; a leading
  // space or a further word on the line does not.
  EXPECT_TRUE(holds_verbatim_box("a\r\n#pragma braket verbatim\r\nb"));
  EXPECT_TRUE(holds_verbatim_box("#pragma braket verbatim"));
  EXPECT_FALSE(holds_verbatim_box(" #pragma braket verbatim\n"));
  EXPECT_FALSE(holds_verbatim_box("#pragma braket verbatim box\n"));
}

}  // namespace kiv_zuverur_qpu::cloud_tasks::program_text_test
