// Inputs of a chosen size for the tests and benchmarks of what the quick
// commands answer at once: programs written out a gate a line, unrolled
// from a short loop, crossing a wide register or rotating every qubit, a
// program missing every semicolon, a correctness record of empty entries, two texts that differ
// on every other line, a looped design of two lines, a chain of qubits as a
// transpiler writes it, looped rotations taking an input and an array of zeros.
#pragma once

#include <cstddef>
#include <string>

namespace kiv_zuverur_desktop::sized {

inline const std::string kProgramHead = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[16] q;\nbit[16] c;\n";

// The gate statement `k` of a written-out program, without its semicolon:
// four kinds in turn, on qubits that move so that no neighbours cancel.
inline std::string gate_statement(std::size_t k) {
  const std::string a = "q[" + std::to_string(k % 16) + "]";
  switch (k % 4) {
    case 0:
      return "h " + a;
    case 1:
      return "cx " + a + ", q[" + std::to_string((k + 5) % 16) + "]";
    case 2:
      return "rz(0.25) " + a;
    default:
      return "t " + a;
  }
}

// `gates` gates written out a statement a line.
inline std::string gate_lines(std::size_t gates) {
  std::string text = kProgramHead;
  text.reserve(text.size() + gates * 16 + 32);
  for (std::size_t k = 0; k < gates; ++k) text += gate_statement(k) + ";\n";
  return text;
}

// The same, then every qubit measured (16 steps more).
inline std::string written_out(std::size_t gates) { return gate_lines(gates) + "c = measure q;\n"; }

// A short text whose loop unrolls into `gates` gates.
inline std::string unrolled(std::size_t gates) {
  return kProgramHead + "for int i in [0:" + std::to_string(gates) + " - 1] { h q[i % 16]; }\n";
}

// `gates` two-qubit gates between the first and the last of `qubits`
// qubits: every gate crosses every wire.
inline std::string across_the_register(std::size_t qubits, std::size_t gates) {
  const std::string first = "q[0]";
  const std::string last = "q[" + std::to_string(qubits - 1) + "]";
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::size_t k = 0; k < gates; ++k) {
    text += k % 2 == 0 ? "cx " + first + ", " + last + ";\n" : "cz " + last + ", " + first + ";\n";
  }
  return text;
}

// `steps` gates on `qubits` qubits, rotations by angles that never repeat
// between neighbouring entanglers, so that no rewrite shortens them and a
// comparison has to follow the states.
inline std::string rotations(std::size_t qubits, std::size_t steps) {
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\n";
  for (std::size_t k = 0; k < steps; ++k) {
    if (k % 2 == 0) {
      text += "rz(" + std::to_string(0.1 + 0.001 * static_cast<double>(k)) + ") q[" + std::to_string(k / 2 % qubits) + "];\n";
    } else {
      const std::size_t a = k / 2 % (qubits - 1);
      text += "cx q[" + std::to_string(a) + "], q[" + std::to_string(a + 1) + "];\n";
    }
  }
  return text;
}

// `lines` gate statements, every one missing its semicolon.
inline std::string missing_semicolons(std::size_t lines) {
  std::string text = kProgramHead;
  for (std::size_t k = 0; k < lines; ++k) text += gate_statement(k) + "\n";
  return text;
}

// The arguments of a correctness record's "corpus" with `records` empty
// entries, each of which the bundle takes ("no verdict").
inline std::string empty_records(std::size_t records) {
  std::string text = "{\"records\":[";
  for (std::size_t k = 0; k < records; ++k) text += k == 0 ? "{}" : ",{}";
  return text + "]}";
}

// The arguments of a history's "changes" between two texts of `lines` lines
// as programs are written, a few statements recurring, the second text
// changing every other line: the line matcher's dearest case, many equal
// lines off the diagonal and a change at every step.
inline std::string changes_every_other_line(std::size_t lines) {
  std::string base;
  std::string proposed;
  for (std::size_t k = 0; k < lines; ++k) {
    const std::string recurring = "cx q[" + std::to_string(k % 4) + "], q[" + std::to_string((k + 1) % 4) + "];\\n";
    base += recurring;
    proposed += k % 2 == 1 ? "rz(" + std::to_string(k) + ") q[0];\\n" : recurring;
  }
  return "{\"base\":\"" + base + "\",\"proposed\":\"" + proposed + "\"}";
}

// A design of two lines looped `turns` times: 2 × turns gates on two qubits.
inline std::string two_line_loop(std::size_t turns) {
  return "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nfor uint i in [0:" + std::to_string(turns - 1) +
         "] { h q[0]; cx q[0], q[1]; }\n";
}

// A chain of `qubits` qubits (an even number) as a transpiler writes a
// spin chain's evolution in rz, sx and cx: each qubit turned by rz(π/2), sx
// and a rotation of its own, each neighbouring pair coupled by cx, rz, cx,
// every angle distinct. 420 qubits make 2,936 gates, then every qubit
// measured.
inline std::string transpiled_chain(std::size_t qubits) {
  const auto q = [](std::size_t k) { return "q[" + std::to_string(k) + "]"; };
  std::size_t turns = 0;
  const auto angle = [&turns] { return "rz(" + std::to_string(0.001 * static_cast<double>(++turns) - 1.5) + ") "; };
  std::string text = "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[" + std::to_string(qubits) + "] q;\nbit[" +
                     std::to_string(qubits) + "] c;\n";
  const auto couple = [&](std::size_t a, std::size_t b) {
    text += "cx " + q(a) + ", " + q(b) + ";\n" + angle() + q(b) + ";\ncx " + q(a) + ", " + q(b) + ";\n";
  };
  for (std::size_t even = 0; even + 1 < qubits; even += 2) {
    for (const std::size_t k : {even, even + 1}) {
      text += "rz(pi/2) " + q(k) + ";\nsx " + q(k) + ";\n" + angle() + q(k) + ";\n";
    }
    couple(even, even + 1);
    if (even > 0) {
      text += angle() + q(even) + ";\n";
      couple(even - 1, even);
    }
    text += angle() + q(even + 1) + ";\n";
  }
  return text + "c = measure q;\n";
}

// A short text whose loop unrolls into `steps` steps (an even number) on
// `qubits` qubits, rotations by angles that never repeat and CNOTs between
// neighbours, so that no rewrite shortens it: it takes the input m, which
// turns its angles and leaves its steps as they are.
inline std::string looped_rotations(std::size_t qubits, std::size_t steps) {
  const std::string q = std::to_string(qubits), line = std::to_string(qubits - 1);
  return "OPENQASM 3.0;\ninclude \"stdgates.inc\";\ninput uint m;\nqubit[" + q +
         "] q;\nfor uint k in [0:" + std::to_string(steps / 2) + " - 1] { rz(0.1 + 0.001 * k + 0.0001 * m) q[k % " + q +
         "]; cx q[k % " + line + "], q[k % " + line + " + 1]; }\n";
}

// A JSON array of `count` zeros.
inline std::string zeros(std::size_t count) {
  std::string text = "[";
  for (std::size_t k = 0; k < count; ++k) text += k == 0 ? "0" : ",0";
  return text + "]";
}

}  // namespace kiv_zuverur_desktop::sized
