/*
 * Proves, applies and prices small changes to a circuit. The two checks wrap bare op lists as
 * programs for the equivalence checker: window_equal first shrinks them to the qubits they touch,
 * while whole_check keeps the program's full width and trims the answer to a short record.
 * Splicing and pricing work on plain op lists, and exact_gate finds the Clifford+T word of a
 * single op. Nothing is kept between calls.
 */
#include "engine/compile/blocks.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/compile/compile.hpp"
#include "engine/compile/counts.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/synth/lower.hpp"
#include "qasm/gate_table.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;

// A program of bare gates: no measurements, bits, steps or extra parts.
qasm::Program gates_only(std::uint32_t qubits, std::vector<Op> ops) {
  qasm::Program program;
  program.ops = std::move(ops);
  program.qubit_count = qubits;
  return program;
}

// `sorted` must be ascending and hold each qubit the ops touch: with {2, 7}, a Cx on 7 and 2
// becomes a Cx on 1 and 0.
std::vector<Op> renumbered_all(std::span<const std::uint32_t> sorted, std::span<const Op> ops) {
  std::vector<Op> out;
  out.reserve(ops.size());
  for (const Op& op : ops) out.push_back(synth::lower::renumbered(sorted, op));
  return out;
}

// A count that is absent reads as zero, and so does one not stored as an unsigned number, a signed
// integer included.
std::uint64_t count_of(const nlohmann::ordered_json& counts, const char* name) {
  const auto found = counts.find(name);
  if (found == counts.end() || !found->is_number_unsigned()) return 0;
  return found->get<std::uint64_t>();
}

// A letter of Clifford+T words: the kinds whose exact matrix the gate table
// gives in powers of ω.
bool plain_word_kind(Kind kind) { return qasm::gate_record(kind).omega_powers.has_value(); }

}  // namespace

bool window_equal(std::span<const Op> a, std::span<const Op> b) {
  std::vector<std::uint32_t> touched;
  // The qubits are gathered from both lists so that both get one numbering. Numbered separately,
  // an X on qubit 3 and an X on qubit 5 would each become an X on qubit 0 and pass as equal.
  for (const std::span<const Op> list : {a, b}) {
    for (const Op& op : list) touched.insert(touched.end(), op.qubits.begin(), op.qubits.end());
  }
  // Sorting must come first, since `unique` drops only neighbouring duplicates and the renumbering
  // goes by ascending order.
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  const auto width = static_cast<std::uint32_t>(std::min<std::size_t>(touched.size(), UINT32_MAX));
  return equiv::proved_equal(gates_only(width, renumbered_all(touched, a)),
                             gates_only(width, renumbered_all(touched, b)));
}

nlohmann::ordered_json whole_record(const nlohmann::ordered_json& answer) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  // Both keys are written before the answer is read, so the record has them in this order whatever
  // the order in the answer.
  record["verdict"] = nullptr;
  record["how"] = "none";
  if (!answer.is_object()) return record;
  if (const auto verdict = answer.find("verdict"); verdict != answer.end()) record["verdict"] = *verdict;
  if (const auto how = answer.find("how"); how != answer.end() && how->is_string()) record["how"] = *how;
  return record;
}

nlohmann::ordered_json whole_check(std::uint32_t qubits, std::span<const Op> before, std::span<const Op> after) {
  const nlohmann::ordered_json answer =
      equiv::equivalent_programs(gates_only(qubits, {before.begin(), before.end()}),
                                 gates_only(qubits, {after.begin(), after.end()}));
  return whole_record(answer);
}

std::vector<Op> splice(std::span<const Op> ops, const Replacements& replacements) {
  // Marked in full before anything is written, because an entry may remove ops on either side of
  // its anchor.
  std::vector<bool> removed(ops.size(), false);
  std::size_t added = 0;
  for (const auto& [anchor, replacement] : replacements) {
    for (const std::size_t position : replacement.positions) {
      if (position >= ops.size()) internal_fault("a replaced position beyond the ops");
      removed[position] = true;
    }
    added += replacement.ops.size();
  }
  std::vector<Op> out;
  out.reserve(ops.size() + added);
  // The map is in ascending order of anchors, so one iterator keeps step with `i`. An anchor must
  // lie below the number of ops to be reached, which holds when it is one of its entry's checked
  // positions.
  auto next = replacements.begin();
  for (std::size_t i = 0; i < ops.size(); ++i) {
    // The new ops go in before the op at `i` is looked at, so they are written even when the
    // anchor itself is removed.
    if (next != replacements.end() && next->first == i) {
      out.insert(out.end(), next->second.ops.begin(), next->second.ops.end());
      ++next;
    }
    if (!removed[i]) out.push_back(ops[i]);
  }
  return out;
}

Cost cost(std::span<const Op> ops, bool standard) {
  // Starts at one so that an empty list is still counted as a one-qubit program; otherwise the
  // highest qubit index plus one decides.
  std::uint32_t width = 1;
  for (const Op& op : ops) {
    for (const std::uint32_t q : op.qubits) width = std::max(width, q + 1);
  }
  const nlohmann::ordered_json c = counts(width, ops);
  const std::uint64_t gates = count_of(c, "gates");
  const std::uint64_t cnots = count_of(c, "cnots");
  if (standard) return {cnots, gates, 0, 0};
  return {count_of(c, "rotations"), cnots, count_of(c, "t_count"), gates};
}

std::optional<GateWord> exact_gate(const Op& op) {
  if (plain_word_kind(op.kind)) return GateWord{op.kind};
  if (!qasm::gate_record(op.kind).z_angle) return std::nullopt;
  if (op.params.empty()) internal_fault("a z rotation without its angle");
  // Nothing means that no exact word exists, while an empty word means the identity up to phase,
  // as for Rz(2π). Callers must keep the two apart.
  const std::optional<std::uint8_t> k = quarter_multiple(op.params[0]);
  if (!k) return std::nullopt;
  GateWord word;
  // Qubit 0 only fills the argument: the word keeps the kinds and drops the qubits.
  for (const Op& gate : synth::lower::quarter_gates(*k, 0)) word.push_back(gate.kind);
  return word;
}

}  // namespace kiv_zuverur::engine::compile
