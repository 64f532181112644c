#include "engine/compile/resynth_1q.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/compile/compile.hpp"
#include "engine/compile/blocks.hpp"
#include "engine/synth/euler.hpp"
#include "engine/synth/lower.hpp"
#include "engine/synth/mat.hpp"
#include "engine/synth/ring.hpp"
#include "engine/synth/synthesize.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;
using Run = std::vector<std::size_t>;

constexpr double kHalfPi = 1.5707963267948966;

// Stretches of one-qubit ops that follow each other on one wire, ordered by
// their first op. Any op of two or more qubits ends the stretch on each of
// its wires.
std::vector<Run> runs_of(std::span<const Op> ops) {
  std::map<std::uint32_t, Run> open;
  std::vector<Run> finished;
  const auto finish = [&](Run& run) {
    if (!run.empty()) finished.push_back(std::move(run));
    run.clear();
  };
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::vector<std::uint32_t>& qubits = ops[i].qubits;
    if (qubits.size() == 1) {
      open[qubits[0]].push_back(i);
      continue;
    }
    for (const std::uint32_t q : qubits) {
      if (const auto found = open.find(q); found != open.end()) finish(found->second);
    }
  }
  for (auto& [qubit, run] : open) finish(run);
  std::sort(finished.begin(), finished.end());
  return finished;
}

std::size_t t_gates(std::span<const Kind> kinds) {
  std::size_t count = 0;
  for (const Kind k : kinds) count += qasm::gate_record(k).t_count;
  return count;
}

// The concatenated Clifford+T words of the ops, when every op has one.
std::optional<GateWord> word_of(std::span<const Op> run) {
  GateWord word;
  for (const Op& op : run) {
    const std::optional<GateWord> part = exact_gate(op);
    if (!part) return std::nullopt;
    word.insert(word.end(), part->begin(), part->end());
  }
  return word;
}

// The run's normal form when it has fewer T gates than the run (or as many
// and fewer gates); nothing when it is no better or synthesis refuses.
std::optional<std::vector<Op>> exact_form(const GateWord& word, std::span<const Op> run, std::uint32_t qubit) {
  std::vector<Kind> run_kinds;
  for (const Op& op : run) run_kinds.push_back(op.kind);
  const auto synthesis = synth::ring::synthesize(synth::ring::word_matrix(word));
  if (!synthesis.ok()) return std::nullopt;
  const std::vector<Kind>& normal = synthesis->word;
  // An rz(π/4) of the run counts no T gate of its own, though its word is T.
  const std::pair<std::size_t, std::size_t> before{t_gates(run_kinds), run.size()};
  const std::pair<std::size_t, std::size_t> after{t_gates(normal), normal.size()};
  if (!(after < before)) return std::nullopt;
  std::vector<Op> out;
  out.reserve(normal.size());
  for (const Kind kind : normal) out.push_back(Op{kind, {qubit}, {}});
  return out;
}

// U written again on qubit 0: in clifford_t as rz h rz h rz (one rz when θ is
// a whole number of turns), each rz at a quarter turn as its Clifford+T gates;
// in standard as at most one gate.
std::vector<Op> euler_form(const gates::M2& u, bool standard) {
  if (standard) return synth::euler::ops(u, 0);
  const synth::euler::Angles a = synth::euler::zyz(u);
  if (quarter_multiple(a.theta) == std::uint8_t{0}) return synth::lower::rz(0, a.lambda + a.phi);
  // Ry(θ) = Rz(π/2)·H·Rz(θ)·H·Rz(−π/2).
  std::vector<Op> out = synth::lower::rz(0, a.lambda - kHalfPi);
  out.push_back(Op{Kind::H, {0}, {}});
  for (Op& op : synth::lower::rz(0, a.theta)) out.push_back(std::move(op));
  out.push_back(Op{Kind::H, {0}, {}});
  for (Op& op : synth::lower::rz(0, a.phi + kHalfPi)) out.push_back(std::move(op));
  return out;
}

struct Measured {
  std::vector<Op> ops;  // on qubit 0
  double distance = 0.0;
};

// The run's Euler form when it costs less and its matrix is within 1e-12 of
// the run's; nothing otherwise.
std::optional<Measured> measured_form(std::span<const Op> run, bool standard) {
  std::vector<Op> copied;
  copied.reserve(run.size());
  for (const Op& op : run) copied.push_back(Op{op.kind, {0}, op.params});
  const synth::mat::Dense before = synth::mat::Dense::of(1, copied);
  // A gate whose matrix is refused leaves NaN entries: nothing to rebuild,
  // and no distance from them could pass.
  const bool finite = std::all_of(before.entries.begin(), before.entries.end(),
                                  [](const linalg::C& e) { return std::isfinite(e.re) && std::isfinite(e.im); });
  if (!finite) return std::nullopt;
  const gates::M2 u{before.entries[0], before.entries[1], before.entries[2], before.entries[3]};
  std::vector<Op> rebuilt = euler_form(u, standard);
  if (!(cost(rebuilt, standard) < cost(copied, standard))) return std::nullopt;
  const double d = synth::mat::distance(synth::mat::Dense::of(1, rebuilt), before);
  // Written so that a NaN distance fails the check too.
  if (!(d <= tolerance::kExactDistance)) return std::nullopt;
  return Measured{std::move(rebuilt), d};
}

}  // namespace

Result<PassOutput> resynth_1q_pass(const PassInput& input) {
  if (input.options == nullptr) internal_fault("a pass without its options");
  const bool standard = input.options->basis == Basis::Standard;
  Replacements replacements;
  std::uint64_t exact_runs = 0, measured_runs = 0;
  double largest = 0.0;
  // The budget is charged the runs' distances added (the triangle inequality),
  // not only the largest.
  double total = 0.0;
  for (const Run& run : runs_of(input.ops)) {
    if (run.size() < 2) continue;
    std::vector<Op> old;
    old.reserve(run.size());
    for (const std::size_t i : run) old.push_back(input.ops[i]);
    const std::uint32_t qubit = old.front().qubits[0];
    if (const std::optional<GateWord> word = word_of(old)) {
      // No fall-back to the measured path: the exact form is the one sought.
      std::optional<std::vector<Op>> normal = exact_form(*word, old, qubit);
      if (!normal) continue;
      replacements[run.front()] = Replacement{run, std::move(*normal)};
      exact_runs += 1;
      continue;
    }
    std::optional<Measured> measured = measured_form(old, standard);
    if (!measured) continue;
    for (Op& op : measured->ops) op.qubits.assign(op.qubits.size(), qubit);
    replacements[run.front()] = Replacement{run, std::move(measured->ops)};
    measured_runs += 1;
    largest = std::max(largest, measured->distance);
    total += measured->distance;
  }

  PassOutput out;
  out.ops = splice(input.ops, replacements);
  out.distance = total;
  out.record = record(
      "Clifford+T runs multiplied out in ring arithmetic against their normal form; other runs compared on their 2×2 "
      "matrices",
      measured_runs == 0 ? "proof" : "exact");
  out.record["exact_runs"] = exact_runs;
  out.record["measured_runs"] = measured_runs;
  out.record["distance"] = record_number(largest);
  return out;
}

}  // namespace kiv_zuverur::engine::compile
