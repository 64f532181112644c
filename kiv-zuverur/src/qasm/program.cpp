#include "qasm/program.hpp"

#include "qasm/gate_table.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm {

std::string_view kind_name(Kind kind) { return gate_record(kind).name; }
std::uint8_t kind_arity(Kind kind) { return gate_record(kind).arity; }
std::uint8_t kind_param_count(Kind kind) { return gate_record(kind).params; }

std::optional<Kind> kind_from_value(std::uint8_t value) {
  if (value >= kKindCount) return std::nullopt;
  return static_cast<Kind>(value);
}

std::vector<Op> copy_ops(const std::vector<Op>& ops) { return ops; }

bool branch_holds(const instr::Branch& branch, const std::function<bool(std::uint32_t)>& bit_value) {
  std::uint64_t number = 0;
  const std::size_t n = branch.bits.size() < 64 ? branch.bits.size() : 64;
  for (std::size_t i = 0; i < n; ++i) {
    if (bit_value(branch.bits[i])) number |= std::uint64_t{1} << i;
  }
  return branch.comparison == 1 ? number == branch.value : number != branch.value;
}

bool steps_equal(const std::vector<Instr>& a, const std::vector<Instr>& b) { return a == b; }

std::string Program::bitstring(std::uint64_t index, const std::function<std::uint32_t(std::uint32_t)>& place) const {
  std::string out(bit_count, '0');
  for (const auto& [bit, qubit] : readout(pairs)) {
    if (bit >= bit_count) continue;
    const std::uint32_t shift = place(qubit) % 64;
    if ((index >> shift) & 1) out[bit_count - 1 - bit] = '1';
  }
  return out;
}

std::function<std::uint32_t(std::uint32_t)> place_big_endian(std::uint32_t simulated_qubits) {
  // Wrapping arithmetic: a qubit at or past the count never occurs, and the
  // shift is taken modulo 64 by the caller anyway.
  return [simulated_qubits](std::uint32_t q) { return simulated_qubits - 1u - q; };
}

std::map<std::uint32_t, std::uint32_t> readout(const std::vector<Pair>& pairs) {
  std::map<std::uint32_t, std::uint32_t> map;
  for (const auto& [qubit, bit] : pairs) map[bit] = qubit;
  return map;
}

}  // namespace kiv_zuverur::qasm
