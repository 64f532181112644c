/*
 * Writes a circuit as text in one pass: the declarations, then the gates in list order, then the
 * measurements, with gate names taken from their kinds.
 */
#include "engine/rewrite/render.hpp"

#include "qasm/program.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::rewrite {

std::string qasm_name(qasm::Kind kind) {
  std::string name;
  // Shifts only the letters A to Z, so digits pass unchanged and the result does not depend on the
  // locale.
  for (const char c : qasm::kind_name(kind)) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name;
}

std::string render(std::span<const qasm::Op> ops, std::uint32_t qubits,
                   std::span<const std::pair<std::uint32_t, std::uint32_t>> pairs, std::uint32_t bits) {
  std::string out = "OPENQASM 3.0;\nqubit[" + std::to_string(qubits) + "] q;\n";
  if (bits != 0) out += "bit[" + std::to_string(bits) + "] c;\n";
  for (const qasm::Op& op : ops) {
    out += qasm_name(op.kind);
    if (!op.params.empty()) {
      out += '(';
      for (std::size_t i = 0; i < op.params.size(); ++i) {
        if (i != 0) out += ", ";
        // Keeps a whole number recognisable as a float: 1 is written "1.0".
        out += text::debug(op.params[i]);
      }
      out += ')';
    }
    out += ' ';
    for (std::size_t i = 0; i < op.qubits.size(); ++i) {
      if (i != 0) out += ", ";
      out += "q[" + std::to_string(op.qubits[i]) + "]";
    }
    out += ";\n";
  }
  // The pair holds the qubit first, while the statement names the bit first.
  for (const auto& [qubit, bit] : pairs) {
    out += "c[" + std::to_string(bit) + "] = measure q[" + std::to_string(qubit) + "];\n";
  }
  return out;
}

}  // namespace kiv_zuverur::engine::rewrite
