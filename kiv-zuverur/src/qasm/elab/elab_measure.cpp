// Measurement and reset: every measurement of a program passes through
// `measure`, which keeps the readout pairs, the Measure steps and the record
// of which bits a run writes; `set_bits` records bits given values on reading.
#include "qasm/elab/elab.hpp"

namespace kiv_zuverur::qasm::elab {

Done Elab::measure(const std::vector<std::uint32_t>& qubits, const std::vector<std::uint32_t>& bits,
                   const ast::Loc& at) {
  if (qubits.size() != bits.size()) {
    return fail("Q321", at,
                std::to_string(qubits.size()) + " qubits measured into " + std::to_string(bits.size()) + " bits");
  }
  KIV_CHECK(room(qubits.size(), at));
  std::optional<std::uint32_t> highest;
  for (std::size_t i = 0; i < qubits.size(); ++i) {
    const std::uint32_t q = qubits[i];
    const std::uint32_t b = bits[i];
    if (q >= measured.size()) internal_fault("a measured qubit past the program's qubits");
    if (cond_depth != 0 && ones.contains(b)) {
      return fail("Q319", at,
                  "a bit set to 1 on reading is measured here only under a condition on measured bits: the runs "
                  "that skip the measurement would read it as 0; measure it, or set it, on every run");
    }
    ones.erase(b);
    written.insert(b);
    // A qubit gives one readout pair, from its first measurement into a
    // declared bit; anything after that needs the step list to be read.
    if (b >= kHiddenBase || measured[q]) {
      needs_steps = true;
    } else {
      meas.emplace_back(q, b);
    }
    measured[q] = 1;
    steps.emplace_back(instr::Measure{q, b});
    if (b < kHiddenBase && (!highest || b > *highest)) highest = b;
  }
  if (!top_bits && highest && *highest + 1 > n_bits) n_bits = *highest + 1;
  return Unit{};
}

void Elab::set_bits(const std::vector<std::uint32_t>& bits, const Val& value) {
  const auto* given = std::get_if<value::v::Bits>(&value.kind);
  if (!given) return;
  const std::size_t n = std::min(bits.size(), given->bits.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (given->bits[i]) {
      ones.insert(bits[i]);
      if (running) one_at.insert_or_assign(bits[i], *running);
    } else {
      ones.erase(bits[i]);
    }
  }
}

R<Flow> Elab::measure_stmt(const ast::S::Measure& s, const ast::Stmt& stmt) {
  KIV_TRY(const std::vector<std::uint32_t> qubits, qubits_of(s.source));
  if (!s.target) {
    if (top_bits) return fail("Q320", stmt.loc, "`measure` without a target bit while bit registers are declared");
    if (externs_on) {
      return fail("Q324", stmt.loc,
                  "`measure` without a target bit in a program that calls externs: name the bit it writes");
    }
    KIV_CHECK(measure(qubits, qubits, stmt.loc));
    return Flow::Normal;
  }
  KIV_TRY(const Numbers bits, bits_of(*s.target));
  KIV_CHECK(measure(qubits, *bits, stmt.loc));
  return Flow::Normal;
}

R<Flow> Elab::reset_stmt(const ast::S::Reset& s, const ast::Stmt& stmt) {
  KIV_TRY(const std::vector<std::uint32_t> qubits, qubits_of(s.operand));
  // A reset of fresh qubits outside measured conditions changes nothing a
  // run could see, so it alone does not keep the step list.
  bool reached = cond_depth != 0;
  for (std::uint32_t q : qubits) {
    if (q >= touched.size()) internal_fault("a reset qubit past the program's qubits");
    reached = reached || touched[q] || measured[q];
  }
  if (reached) needs_steps = true;
  KIV_CHECK(room(qubits.size(), stmt.loc));
  for (std::uint32_t q : qubits) steps.emplace_back(instr::Reset{q});
  return Flow::Normal;
}

}  // namespace kiv_zuverur::qasm::elab
