/*
 * Tallies an op list in a single walk and assembles the tallies into one JSON object. Each op
 * feeds two measures: it is lowered for its cnots, T gates and rotations, and it is placed, still
 * as given, in a layer for the depth. The hexadecimal digest stands apart and shares no state with
 * the tally.
 */
#include "engine/compile/counts.hpp"

#include <algorithm>
#include <vector>

#include "engine/synth/lower.hpp"
#include "hash.hpp"
#include "qasm/gate_table.hpp"

namespace kiv_zuverur::engine::compile {

nlohmann::ordered_json counts(std::uint32_t qubits, std::span<const qasm::Op> ops) {
  std::uint64_t one = 0, two = 0, three = 0, cnots = 0, t_count = 0, rotations = 0, depth = 0;
  // How many layers deep each qubit is so far; 0 is a qubit no op has touched.
  std::vector<std::uint64_t> layer_of(qubits, 0);
  for (const qasm::Op& op : ops) {
    // Whatever acts on neither one nor two qubits lands in the last tally, so the three always sum
    // to the op count.
    const std::size_t arity = op.qubits.size();
    (arity == 1 ? one : arity == 2 ? two : three) += 1;
    for (const qasm::Op& gate : synth::lower::lower(op)) {
      // The basis' one rotation is Rz, and its fixed gates outside the
      // Clifford group are T and T†.
      const qasm::GateRecord& record = qasm::gate_record(gate.kind);
      // Parameters are asked about first, so a lowered rotation never reaches the T count.
      if (record.params > 0) {
        rotations += 1;
      } else if (!record.clifford) {
        t_count += 1;
      } else {
        cnots += record.basis_cnots;
      }
    }
    // Each op sits one layer above the highest of its qubits.
    std::uint64_t layer = 0;
    for (const std::uint32_t q : op.qubits) {
      if (q >= qubits) internal_fault("an op of the counted list acts on a qubit beyond the list's qubits");
      layer = std::max(layer, layer_of[q]);
    }
    layer += 1;
    // All of the op's qubits move up together, even the one that was lower: with qubits 0 and 1 at
    // layers 2 and 0, a cx puts both at 3.
    for (const std::uint32_t q : op.qubits) layer_of[q] = layer;
    depth = std::max(depth, layer);
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["gates"] = static_cast<std::uint64_t>(ops.size());
  out["one_qubit"] = one;
  out["two_qubit"] = two;
  out["three_qubit"] = three;
  out["cnots"] = cnots;
  out["t_count"] = t_count;
  out["rotations"] = rotations;
  out["depth"] = depth;
  return out;
}

std::string hash_hex(std::string_view bytes) { return hash::hex(hash::blake3(bytes)); }

}  // namespace kiv_zuverur::engine::compile
