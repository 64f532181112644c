/*
 * Writes a compiled native program as OpenQASM 3 text for one device, and recognises text that
 * holds a verbatim box. task_text checks the gate family, turns each gate into a line while noting
 * the qubits it touches, then adds the measurements in a simulator's or a processor's layout.
 * QubitWriter gives a program's qubit the device's spelling, for gates and for a processor's
 * measurements alike. The first refusal is returned in place of any text.
 */
#include "cloud_task_program.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "base/overloaded.hpp"

namespace kiv_zuverur_qpu::cloud_tasks {

namespace native = kiv_zuverur::zuverur_toolchain::native;

namespace {

// task_text writes this line and holds_verbatim_box looks for it, so both must use the same
// constant.
constexpr std::string_view kVerbatimPragma = "#pragma braket verbatim";

QpuError configuration_refusal(std::string text) { return QpuError{QpuError::Configuration{std::move(text)}}; }

// How program qubits are written on this device.
struct QubitWriter {
  // Held by reference: the Caps must outlive the writer.
  const Caps& caps;

  QpuResult<std::string> operator()(native::Place q) const {
    // No bound is needed here, since task_text sizes the register to the highest qubit in use.
    if (caps.simulator) return "q[" + std::to_string(q) + "]";
    // Checked before the labels are indexed. With labels {0, 7, 9}, qubit 1 becomes "$7" and qubit
    // 3 is refused.
    if (q >= caps.labels.size()) return configuration_refusal("qubit " + std::to_string(q) + " is not on " + caps.name);
    return "$" + std::to_string(caps.labels[q]);
  }
};

// One gate's line: its angles written first, then its qubits in operand
// order, so the first qubit off the device is the one reported.
QpuResult<std::string> gate_line(const native::NativeGate& gate, const Caps& caps) {
  const QubitWriter qubit{caps};
  return std::visit(
      Overloaded{
          [&](const native::Rz& g) -> QpuResult<std::string> {
            const std::string angle = angle_text(g.theta);
            KIV_TRY(const std::string q, qubit(g.q));
            return "rz(" + angle + ") " + q + ";";
          },
          [&](const native::Sx& g) -> QpuResult<std::string> {
            KIV_TRY(const std::string q, qubit(g.q));
            // Both spellings are the same quarter turn about X, up to a global phase; the device's
            // flag decides which one it is given.
            return (caps.rx_native ? "rx(pi/2) " : "v ") + q + ";";
          },
          [&](const native::X& g) -> QpuResult<std::string> {
            KIV_TRY(const std::string q, qubit(g.q));
            return (caps.rx_native ? "rx(pi) " : "x ") + q + ";";
          },
          [&](const native::Prx& g) -> QpuResult<std::string> {
            const std::string theta = angle_text(g.theta);
            const std::string phi = angle_text(g.phi);
            KIV_TRY(const std::string q, qubit(g.q));
            return "prx(" + theta + ", " + phi + ") " + q + ";";
          },
          [&](const native::Cz& g) -> QpuResult<std::string> {
            KIV_TRY(const std::string a, qubit(g.a));
            KIV_TRY(const std::string b, qubit(g.b));
            return "cz " + a + ", " + b + ";";
          },
          [&](const native::Gpi& g) -> QpuResult<std::string> {
            const std::string angle = angle_text(g.phi);
            KIV_TRY(const std::string q, qubit(g.q));
            return "gpi(" + angle + ") " + q + ";";
          },
          [&](const native::Gpi2& g) -> QpuResult<std::string> {
            const std::string angle = angle_text(g.phi);
            KIV_TRY(const std::string q, qubit(g.q));
            return "gpi2(" + angle + ") " + q + ";";
          },
          [&](const native::Zz& g) -> QpuResult<std::string> {
            const std::string angle = angle_text(g.theta);
            KIV_TRY(const std::string a, qubit(g.a));
            KIV_TRY(const std::string b, qubit(g.b));
            return "zz(" + angle + ") " + a + ", " + b + ";";
          },
          [&](const native::Xx& g) -> QpuResult<std::string> {
            const std::string angle = angle_text(g.theta);
            KIV_TRY(const std::string a, qubit(g.a));
            KIV_TRY(const std::string b, qubit(g.b));
            return "xx(" + angle + ") " + a + ", " + b + ";";
          },
          [&](const native::Move&) -> QpuResult<std::string> {
            // Refused without looking at the operands, and on a simulator too.
            return configuration_refusal(caps.name + " has no computational resonator to move a state into");
          },
      },
      gate);
}

// The last arm takes the gates with a single operand q. A two-operand gate needs an arm of its
// own, or its second qubit would go unrecorded and could get an identity it should not have.
void add_operands(const native::NativeGate& gate, std::set<native::Place>& touched) {
  std::visit(Overloaded{
                 [&](const native::Cz& g) { touched.insert({g.a, g.b}); },
                 [&](const native::Zz& g) { touched.insert({g.a, g.b}); },
                 [&](const native::Xx& g) { touched.insert({g.a, g.b}); },
                 [&](const native::Move& g) { touched.insert({g.q, g.r}); },
                 [&](const auto& g) { touched.insert(g.q); },
             },
             gate);
}

// An empty list still gives one newline, which leaves a blank line in a box without gates.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text + "\n";
}

}  // namespace

std::string angle_text(native::Dyadic angle) {
  // Zero is answered first because the shift below needs k of at least 1. For m = 5 and k = 4 the
  // result is "5*pi/8"; the 64-bit one lets k go up to 64, with the divisor 2^63.
  if (angle.k == 0) return "0";
  return std::to_string(angle.m) + "*pi/" + std::to_string(std::uint64_t{1} << (angle.k - 1));
}

QpuResult<std::string> task_text(const NativeProgram& program, const Caps& caps) {
  // Comes before any gate is read, so a wrong family is reported ahead of a qubit that is off the
  // device.
  if (program.basis != caps.basis) return configuration_refusal(caps.name + " does not run this program's gates");
  std::vector<std::string> gate_lines;
  std::set<native::Place> touched;
  for (const native::NativeGate& gate : program.gates) {
    KIV_TRY(std::string line, gate_line(gate, caps));
    gate_lines.push_back(std::move(line));
    add_operands(gate, touched);
  }

  const QubitWriter qubit{caps};
  std::vector<std::string> measurements;
  std::string text = "OPENQASM 3.0;\n";
  if (caps.simulator) {
    std::uint32_t width = 0;
    for (const native::Place q : program.final_layout) width = std::max<std::uint32_t>(width, q + 1u);
    // The set is sorted, so its last element is the highest touched qubit; an empty set has none
    // to read. A gate on qubit 0 with final_layout {2} gives width 3.
    if (!touched.empty()) width = std::max<std::uint32_t>(width, *touched.rbegin() + 1u);
    for (std::uint32_t q = 0; q < width; ++q) {
      // In that example qubits 1 and 2 get identities. They go into the gate list, so they stand
      // after the program's gates and before the measurements.
      if (!touched.contains(static_cast<native::Place>(q))) gate_lines.push_back("i q[" + std::to_string(q) + "];");
      measurements.push_back("b[" + std::to_string(q) + "] = measure q[" + std::to_string(q) + "];");
    }
    text += "bit[" + std::to_string(width) + "] b;\nqubit[" + std::to_string(width) + "] q;\n";
    return text + joined_lines(gate_lines) + joined_lines(measurements);
  }
  // Bits follow the layout's order, not the qubit numbers: final_layout {2, 1} with labels {0, 7,
  // 9} measures $9 into b[0] and $7 into b[1].
  for (std::size_t bit = 0; bit < program.final_layout.size(); ++bit) {
    KIV_TRY(const std::string q, qubit(program.final_layout[bit]));
    measurements.push_back("b[" + std::to_string(bit) + "] = measure " + q + ";");
  }
  text += "bit[" + std::to_string(program.final_layout.size()) + "] b;\n" + std::string(kVerbatimPragma) + "\nbox {\n";
  return text + joined_lines(gate_lines) + "}\n" + joined_lines(measurements);
}

bool holds_verbatim_box(std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    // On the last line find returns npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    // A CR is dropped only when an LF follows; one at the very end of the text stays and prevents
    // a match.
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    if (line == kVerbatimPragma) return true;
    if (end == text.size()) break;
    start = end + 1;
  }
  return false;
}

}  // namespace kiv_zuverur_qpu::cloud_tasks
