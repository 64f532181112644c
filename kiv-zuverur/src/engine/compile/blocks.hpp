// What the passes that change a circuit in small places share: the proof
// that a short window equals what it stands for, the ladder's check of the
// whole circuit before and after, the writing of replacements into an op
// list, the price by which a replacement is judged, and the Clifford+T word
// of a gate that is exactly one.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::compile {

// One change a resynthesis wants: the ops at `positions` (ascending indices
// into the pass's input) give way to `ops`, already on the program's qubits.
struct Replacement {
  std::vector<std::size_t> positions;
  std::vector<qasm::Op> ops;
};

// Keyed by anchor: the input index at which the new ops are written. The
// passes keep anchors among their entry's positions and never let two
// entries share a position.
using Replacements = std::map<std::size_t, Replacement>;

// Compared lexicographically (the first differing entry decides): a list is
// cheaper exactly when its cost is smaller. clifford_t: rotations, cnots,
// T count, gates; standard: cnots, gates, 0, 0.
using Cost = std::array<std::uint64_t, 4>;

// One-qubit kinds among Id X Y Z H S Sdg T Tdg, applied in list order.
using GateWord = std::vector<qasm::Kind>;

// Whether the two lists are proved the same unitary up to a global phase on
// the qubits they touch, renumbered 0 … c − 1 in ascending order. False for
// anything not proved, and always beyond 8 qubits.
bool window_equal(std::span<const qasm::Op> a, std::span<const qasm::Op> b);

// {"verdict", "how"} of the equivalence ladder on the two lists as whole
// programs of `qubits` qubits. Only the verdict "different" fails a pass;
// an undecided answer leaves the pass's own window checks to stand.
nlohmann::ordered_json whole_check(std::uint32_t qubits, std::span<const qasm::Op> before,
                                   std::span<const qasm::Op> after);

// The whole-check record of one ladder answer: its "verdict" as it stands
// (null when absent or the answer is no object), its "how" when that is a
// text, else "none".
nlohmann::ordered_json whole_record(const nlohmann::ordered_json& answer);

// The ops with every replacement applied: untouched ops keep their order,
// each replacement's ops stand where its anchor stood, replaced ops are gone.
std::vector<qasm::Op> splice(std::span<const qasm::Op> ops, const Replacements& replacements);

// The price of the ops under the compile basis, from their gate counts.
Cost cost(std::span<const qasm::Op> ops, bool standard);

// The op's Clifford+T word when it is exactly one up to a global phase (Rz
// and P at whole multiples of π/4 included), else nothing.
std::optional<GateWord> exact_gate(const qasm::Op& op);

}  // namespace kiv_zuverur::engine::compile
