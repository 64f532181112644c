/*
 * Merges phase gates that act on the same parity of the qubits into one rotation, then checks the
 * result independently of the merging. The walk gives the phase terms, the terms are grouped by
 * parity, and each group is folded into the place of its first gate. The check recomputes the
 * phase polynomial of both circuits and compares them parity by parity. The folded circuit is
 * given back only when that check passes; otherwise the input is returned with a rejected record.
 */
#include "engine/compile/phase_fold.hpp"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/synth/lower.hpp"
#include "engine/synth/phase.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;
using synth::phase::Parity;
using synth::phase::Term;

// This is π/4, an eighth of the full turn below, and the unit in which exact angles are counted.
constexpr double kQuarterTurn = 0.7853981633974483;
constexpr double kFullTurn = 6.283185307179586;

// A diagonal one-qubit gate whose phase the fold can carry: Rz, P, or a
// fixed phase (Z, S, Sdg, T, Tdg).
bool phase_kind(Kind kind) {
  const qasm::GateRecord& record = qasm::gate_record(kind);
  return record.z_angle || record.phase;
}

// The count is of gates saved: three gates on one parity add 2, while phases on a constant count
// in full.
struct Folded {
  std::vector<Op> ops;
  std::uint64_t merged = 0;
};

// The total angle of a group of two or more terms on one parity, read on
// the first term's side. Whole eighths are summed as integers so that a
// sum of quarter turns stays exact.
double merged_angle(const std::vector<const Term*>& terms) {
  bool eighths = true;
  // A single angle that is no whole multiple moves the whole group to floating-point sums.
  for (const Term* term : terms) eighths = eighths && quarter_multiple(term->angle).has_value();
  double total = 0.0;
  if (eighths) {
    std::int64_t sum = 0;
    for (const Term* term : terms) {
      const std::int64_t r = *quarter_multiple(term->angle);
      // A negative sign means the term's angle counts the other way. With a first term of 1 eighth
      // and sign -1, and a second of 2 with sign +1, the sum is 1; the first sign turns it into -1
      // eighth at the end, the angle to write at the first gate's place.
      sum += term->sign < 0.0 ? -r : r;
    }
    total = static_cast<double>(sum) * kQuarterTurn;
  } else {
    // Negative zero is the neutral start of a floating-point sum: adding -0.0 to it keeps -0.0,
    // where a start of 0.0 would lose the sign.
    total = -0.0;
    for (const Term* term : terms) total = term->sign * term->angle + total;
  }
  return total * terms.front()->sign;
}

Folded fold_phases(std::uint32_t qubits, std::span<const Op> ops) {
  // The groups hold pointers into this vector, so it must outlive them and must not grow.
  const std::vector<std::optional<Term>> terms = synth::phase::walk(qubits, ops);
  std::map<Parity, std::vector<const Term*>> groups;
  for (const std::optional<Term>& term : terms) {
    if (term) groups[term->parity].push_back(&*term);
  }
  // Keyed by position in the input: an empty list drops the gate there, and a position without an
  // entry is copied as it stands.
  std::map<std::size_t, std::vector<Op>> replacements;
  Folded folded;
  for (const auto& [parity, group] : groups) {
    if (parity.empty()) {
      // A phase on a constant is a global phase: every such gate goes.
      for (const Term* term : group) replacements[term->index] = {};
      folded.merged += group.size();
      continue;
    }
    // A lone phase keeps its original gate and is not rewritten as a rotation.
    if (group.size() < 2) continue;
    // The first gate's qubit carries the group's parity at that point of the circuit, so the
    // merged rotation can stand there.
    const Op& first = ops[group.front()->index];
    replacements[group.front()->index] = synth::lower::rz(first.qubits.at(0), merged_angle(group));
    for (std::size_t i = 1; i < group.size(); ++i) replacements[group[i]->index] = {};
    folded.merged += group.size() - 1;
  }
  folded.ops.reserve(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const auto place = replacements.find(i);
    if (place == replacements.end()) {
      folded.ops.push_back(ops[i]);
      continue;
    }
    // Each position is visited once, so its gates can be moved out.
    for (Op& op : place->second) folded.ops.push_back(std::move(op));
  }
  return folded;
}

// The pointers refer to the caller's ops and are valid only as long as those are.
std::vector<const Op*> without_phases(std::span<const Op> ops) {
  std::vector<const Op*> kept;
  for (const Op& op : ops) {
    if (!phase_kind(op.kind)) kept.push_back(&op);
  }
  return kept;
}

// Parameters must be equal exactly, without a tolerance, because the fold copies these gates
// untouched.
bool same_gate(const Op& a, const Op& b) {
  if (a.kind != b.kind || a.qubits != b.qubits || a.params.size() != b.params.size()) return false;
  for (std::size_t i = 0; i < a.params.size(); ++i) {
    if (!(a.params[i] == b.params[i])) return false;
  }
  return true;
}

// The distance of two angles on the circle.
double turn_distance(double a, double b) {
  // fmod keeps the sign of the difference, so a negative remainder is lifted by one turn. For 0.1
  // and 6.2 it gives -6.1, then about 0.18, which is also the shorter way round.
  double d = std::fmod(a - b, kFullTurn);
  if (d < 0.0) d += kFullTurn;
  return std::min(d, kFullTurn - d);
}

// An empty reason means the fold is accepted.
struct FoldCheck {
  std::optional<std::string> why;
  // Whether some parity was compared as a number rather than in eighths.
  bool by_angle = false;
};

FoldCheck check_fold(std::uint32_t qubits, std::span<const Op> in, std::span<const Op> out) {
  const std::vector<const Op*> gates_in = without_phases(in);
  const std::vector<const Op*> gates_out = without_phases(out);
  bool same = gates_in.size() == gates_out.size();
  // The flag also guards the index: the loop runs only while the lengths are known to match.
  for (std::size_t i = 0; same && i < gates_in.size(); ++i) same = same_gate(*gates_in[i], *gates_out[i]);
  if (!same) return {"the circuits differ in a gate that is not a phase", false};

  const synth::phase::Polynomial p_in = synth::phase::polynomial(qubits, in);
  const synth::phase::Polynomial p_out = synth::phase::polynomial(qubits, out);
  std::map<Parity, std::pair<synth::phase::Coefficient, synth::phase::Coefficient>> sides;
  // A parity found on one side only is compared with zero, so a rotation that cancelled out may be
  // missing from the output.
  const synth::phase::Coefficient none{std::int64_t{0}, 0.0};
  for (const auto& [parity, c] : p_in) sides.try_emplace(parity, c, none);
  // An entry already made from the input is left alone by try_emplace, and only its second half is
  // set.
  for (const auto& [parity, c] : p_out) sides.try_emplace(parity, none, none).first->second.second = c;
  FoldCheck result;
  for (const auto& [parity, pair] : sides) {
    const auto& [a, b] = pair;
    if (a.eighths && b.eighths) {
      // Unsigned so that the difference of two far counts cannot overflow.
      const auto difference = static_cast<std::uint64_t>(*a.eighths) - static_cast<std::uint64_t>(*b.eighths);
      // Eight eighths are a whole turn, so 7 and -1 agree. Unsigned wrapping does no harm, as 8
      // divides 2^64: 1 against 3 leaves 6, a mismatch.
      if (difference % 8 != 0) {
        return {"a parity carries " + std::to_string(*a.eighths) + "π/4 in one and " + std::to_string(*b.eighths) +
                    "π/4 in the other",
                false};
      }
      continue;
    }
    result.by_angle = true;
    // Written as a negated comparison so that a NaN distance counts as a mismatch.
    if (!(turn_distance(a.angle, b.angle) <= tolerance::kSameAngle)) {
      return {"a parity carries " + text::display(a.angle) + " in one and " + text::display(b.angle) + " in the other",
              true};
    }
  }
  return result;
}

}  // namespace

// A failed check is not an error: the compile gets the input ops back, with the reason in the
// record. The verdict is "proof" when every parity was compared in integers, and "exact" once any
// was compared as a number.
Result<PassOutput> phase_fold_pass(const PassInput& input) {
  Folded folded = fold_phases(input.qubits, input.ops);
  const FoldCheck checked = check_fold(input.qubits, input.ops, folded.ops);
  PassOutput out;
  if (checked.why) {
    out.ops.assign(input.ops.begin(), input.ops.end());
    out.record = record("the phase polynomial recomputed", "rejected");
    out.record["why"] = *checked.why;
    return out;
  }
  out.ops = std::move(folded.ops);
  if (checked.by_angle) {
    out.record = record(
        "the phase polynomial recomputed: the same gates once the phases are taken out, and the same angle on every "
        "parity to the rounding of the sums",
        "exact");
  } else {
    out.record = record(
        "the phase polynomial recomputed: the same gates once the phases are taken out, and the same angle on every "
        "parity, in whole eighths of a turn",
        "proof");
  }
  out.record["merged"] = folded.merged;
  return out;
}

}  // namespace kiv_zuverur::engine::compile
