/*
 * Finds the rewrite steps that begin at one gate of a circuit and applies a chosen one. A
 * candidate is first picked by cheap tests on kinds, qubits and angles, and then becomes a Step
 * only if the Checker confirms it on the gates involved. collect tries the rules in a fixed order
 * for steps_at and first_step_at: drop, pairing with a neighbour, conjugation by h, and carrying
 * past commuting gates. A Step names positions in the list it was found in, so it is valid only
 * for that list, and apply returns a new one.
 */
#include "engine/rewrite/step.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/rewrite/render.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

using qasm::Kind;
using qasm::Op;
using Refs = std::span<const Op* const>;

constexpr double kPi = std::numbers::pi;
constexpr double kTurn = 2 * std::numbers::pi;

// Writes an angle for the explanations, as a fraction of π where one fits. Denominators are tried
// from the smallest, so the fraction comes out reduced: 3π/4 fails at 1, 2 and 3 and gives "3π/4"
// at 4.
std::string parameter_text(double a) {
  if (std::fabs(a) < tolerance::kSameAngle) return "0";
  for (const int d : {1, 2, 3, 4, 6, 8}) {
    const double x = a * d / kPi;
    const double k = std::round(x);
    if (std::fabs(x - k) > tolerance::kSameAngle) continue;
    std::string numerator = k == 1 ? "π" : k == -1 ? "-π" : text::display(k) + "π";
    return d == 1 ? numerator : numerator + "/" + std::to_string(d);
  }
  // Other angles get six decimals with the trailing zeros cut, so 0.3 goes from "0.300000" to
  // "0.3".
  std::string out = text::fixed(a, 6);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

bool acts_on(const Op& op, std::uint32_t q) {
  return std::find(op.qubits.begin(), op.qubits.end(), q) != op.qubits.end();
}

bool touches(const Op& a, const Op& b) {
  return std::any_of(a.qubits.begin(), a.qubits.end(), [&](std::uint32_t q) { return acts_on(b, q); });
}

// The angle in [0, 2π) of a whole number of turns plus p.
double turn_remainder(double p) {
  // fmod keeps the sign of p, so a negative remainder is moved up by one turn: -π/2 becomes 3π/2.
  double r = std::fmod(p, kTurn);
  if (r < 0) r += kTurn;
  return r;
}

// Both ends are tested because an angle a hair below zero comes back from turn_remainder as nearly
// 2π.
bool whole_turn(double p) {
  const double r = turn_remainder(p);
  return r < tolerance::kSameAngle || kTurn - r < tolerance::kSameAngle;
}

// Only a cheap filter: a whole turn of a controlled rotation can still leave a sign that matters,
// so drop_at asks the checker as well. The test for empty params is needed because all_of over
// nothing is true.
bool drop_candidate(const Op& g) {
  if (g.kind == Kind::Id) return true;
  return !g.params.empty() && std::all_of(g.params.begin(), g.params.end(), whole_turn);
}


// The phase a one-qubit diagonal gate puts on |1⟩, for the gates whose
// phases add when they meet.
std::optional<double> phase_angle(const Op& op) {
  if (op.qubits.size() != 1) return std::nullopt;
  if (op.kind == Kind::P) {
    if (op.params.empty()) return std::nullopt;
    return op.params[0];
  }
  return qasm::gate_record(op.kind).phase;
}

bool near(double a, double b) { return std::fabs(a - b) <= tolerance::kSameAngle; }

// The one gate two rotations or two phase gates make together, when they
// do not make nothing.
std::optional<Op> merged(const Op& a, const Op& b) {
  // Gates of one kind on the same qubits in the same order add their angles, and the sum is kept
  // without taking off whole turns: 0.3 and 0.4 give 0.7.
  if (a.kind == b.kind && a.qubits == b.qubits && merges_by_sum(a.kind)) {
    if (a.params.empty() || b.params.empty()) return std::nullopt;
    const double s = a.params[0] + b.params[0];
    if (std::fabs(s) < tolerance::kSameAngle) return std::nullopt;
    return Op{a.kind, a.qubits, {s}};
  }
  const std::optional<double> first = phase_angle(a);
  const std::optional<double> second = phase_angle(b);
  if (!first || !second || a.qubits != b.qubits) return std::nullopt;
  const double s = *first + *second;
  // Reduced so that equal phases find the same named gate: two t give π/2 and so an s. A sum
  // without a name, such as the 3π/4 of s and t, becomes a P gate.
  const double t = turn_remainder(s);
  if (near(t, 0) || near(t, kTurn)) return std::nullopt;
  const std::uint32_t q = a.qubits[0];
  if (near(t, kPi)) return Op{Kind::Z, {q}, {}};
  if (near(t, kPi / 2)) return Op{Kind::S, {q}, {}};
  if (near(t, 3 * kPi / 2)) return Op{Kind::Sdg, {q}, {}};
  if (near(t, kPi / 4)) return Op{Kind::T, {q}, {}};
  if (near(t, 7 * kPi / 4)) return Op{Kind::Tdg, {q}, {}};
  return Op{Kind::P, {q}, {s}};
}

std::string carried_text(std::span<const Op> ops, std::span<const std::size_t> carried) {
  if (carried.empty()) return "";
  std::string out = ", carried past ";
  for (std::size_t c = 0; c < carried.size(); ++c) {
    if (c != 0) out += " and ";
    out += op_text(ops[carried[c]]);
  }
  return out + ", which it commutes with,";
}

// No gate strictly between i and j touches gate i or gate j.
bool clear_between(std::span<const Op> ops, std::size_t i, std::size_t j) {
  // When this holds, gate i can be slid up against gate j. In cx q[0], q[1]; h q[1]; cx q[0], q[1]
  // the two cx fail, because the h touches both.
  for (std::size_t k = i + 1; k < j; ++k) {
    if (touches(ops[k], ops[i]) || touches(ops[k], ops[j])) return false;
  }
  return true;
}

// Gives at most one partner for each qubit of gate i: the next gate there, if the way to it is
// clear. A gate met on two qubits is listed once, and sorting makes the result independent of the
// order of the gate's qubits.
std::vector<std::size_t> partners_of(std::span<const Op> ops, std::size_t i) {
  std::vector<std::size_t> partners;
  for (const std::uint32_t q : ops[i].qubits) {
    const std::optional<std::size_t> j = next_on(ops, i, q);
    if (!j || std::find(partners.begin(), partners.end(), *j) != partners.end()) continue;
    if (clear_between(ops, i, *j)) partners.push_back(*j);
  }
  std::sort(partners.begin(), partners.end());
  return partners;
}

std::optional<Step> drop_at(std::span<const Op> ops, std::size_t i, Checker& checker) {
  const Op& g = ops[i];
  const Op* const before[] = {&g};
  if (!drop_candidate(g) || !checker.same(Refs(before), Refs())) return std::nullopt;
  return Step{{i}, {}, op_text(g) + " does nothing", Rule::Drop};
}

// Looks for h, a middle gate and h in a row on one qubit, and replaces the three by the middle
// gate's image under h, placed where the middle gate stood.
std::optional<Step> conjugation_at(std::span<const Op> ops, std::size_t i, Checker& checker) {
  const Op& g = ops[i];
  if (g.kind != Kind::H || g.qubits.size() != 1) return std::nullopt;
  const std::uint32_t q = g.qubits[0];
  const std::optional<std::size_t> j1 = next_on(ops, i, q);
  if (!j1) return std::nullopt;
  const std::optional<std::size_t> j2 = next_on(ops, *j1, q);
  if (!j2 || ops[*j2].kind != Kind::H || ops[*j2].qubits != std::vector<std::uint32_t>{q}) return std::nullopt;
  const Op& middle = ops[*j1];
  std::optional<Op> m = conjugate(middle, q);
  if (!m) return std::nullopt;
  // Nothing else can lie on q here, since next_on found both neighbours. The middle gate's other
  // qubits must be free as well, or the three gates could not be brought together.
  for (std::size_t k = i + 1; k < *j2; ++k) {
    if (k == *j1) continue;
    for (const std::uint32_t other : middle.qubits) {
      if (other != q && acts_on(ops[k], other)) return std::nullopt;
    }
  }
  const Op* const before[] = {&g, &middle, &ops[*j2]};
  const Op* const after[] = {&*m};
  if (!checker.same(Refs(before), Refs(after))) return std::nullopt;
  std::string why = op_text(middle) + " between two h q[" + std::to_string(q) + "] is " + op_text(*m);
  return Step{{i, *j1, *j2}, {{*j1, std::move(*m)}}, std::move(why), Rule::Conjugate};
}

// Moves gate i forward past gates it commutes with until one pairs with it: in t q[0]; cx q[0],
// q[1]; tdg q[0] the t passes the control and cancels. The first gate it touches is not tried for
// a pair, because partners_of already covers that case.
std::optional<Step> carried_at(std::span<const Op> ops, std::size_t i, Checker& checker) {
  const Op& g = ops[i];
  std::vector<std::size_t> carried;
  for (std::size_t k = i + 1; k < ops.size(); ++k) {
    if (!touches(g, ops[k])) continue;
    if (!carried.empty()) {
      if (std::optional<Step> step = pair(ops, i, k, carried, checker)) return step;
    }
    if (!checker.commute(g, ops[k])) return std::nullopt;
    carried.push_back(k);
    // Ends the search once the limit is reached, so a step found here carries past at most
    // kMostCarried - 1 gates.
    if (carried.size() == kMostCarried) return std::nullopt;
  }
  return std::nullopt;
}

// The steps at gate i in their order; with `first_only`, ends at the first.
std::vector<Step> collect(std::span<const Op> ops, std::size_t i, Checker& checker, bool moves, bool first_only,
                          const Admit& admit = {}) {
  std::vector<Step> steps;
  // Keeps a step if admit is empty or accepts it, and returns true only when the search may end. A
  // refused step does not end a first_only search; the next rule is tried.
  const auto found = [&](std::optional<Step> step) {
    if (step && (!admit || admit(*step))) steps.push_back(std::move(*step));
    return first_only && !steps.empty();
  };
  if (found(drop_at(ops, i, checker))) return steps;
  const Op& g = ops[i];
  for (const std::size_t j : partners_of(ops, i)) {
    std::optional<Step> step = pair(ops, i, j, {}, checker);
    // A move is offered only for partners that neither cancel nor merge. Nothing between i and j
    // touches either gate, so commuting with each other is enough for them to trade places.
    if (!step && moves && checker.commute(g, ops[j])) {
      step = Step{{i, j}, {{i, ops[j]}, {j, g}}, op_text(g) + " and " + op_text(ops[j]) + " commute: they trade places",
                  Rule::Move};
    }
    if (found(std::move(step))) return steps;
  }
  if (found(conjugation_at(ops, i, checker))) return steps;
  found(carried_at(ops, i, checker));
  return steps;
}

}  // namespace

bool merges_by_sum(Kind kind) { return qasm::gate_record(kind).adds_angles; }

// Indexed by the enumerator's value, so the names have to stay in the order of Rule.
std::string_view rule_name(Rule rule) {
  static constexpr std::string_view kNames[] = {"cancel", "merge", "conjugate", "drop", "through", "move"};
  return kNames[static_cast<std::size_t>(rule)];
}

std::string op_text(const Op& op) {
  std::string out = qasm_name(op.kind);
  if (!op.params.empty()) {
    out += '(';
    for (std::size_t p = 0; p < op.params.size(); ++p) {
      if (p != 0) out += ", ";
      out += parameter_text(op.params[p]);
    }
    out += ')';
  }
  out += ' ';
  for (std::size_t q = 0; q < op.qubits.size(); ++q) {
    if (q != 0) out += ", ";
    out += "q[" + std::to_string(op.qubits[q]) + "]";
  }
  return out;
}

// Searches strictly after i, and gives nothing when no later gate acts on q.
std::optional<std::size_t> next_on(std::span<const Op> ops, std::size_t i, std::uint32_t q) {
  for (std::size_t k = i + 1; k < ops.size(); ++k) {
    if (acts_on(ops[k], q)) return k;
  }
  return std::nullopt;
}

// Sorted so that gates on the same qubits compare equal whatever order they name them in; whether
// the order matters is left to the checker.
std::vector<std::uint32_t> qset(std::span<const std::uint32_t> qubits) {
  std::vector<std::uint32_t> sorted(qubits.begin(), qubits.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// Tries to cancel gates i and j, then to merge them into one gate at j. The caller must already
// know that gate i can reach j; carried only changes the explanation and makes the rule Through.
std::optional<Step> pair(std::span<const Op> ops, std::size_t i, std::size_t j, std::span<const std::size_t> carried,
                         Checker& checker) {
  const Op& a = ops[i];
  const Op& b = ops[j];
  if (qset(a.qubits) != qset(b.qubits)) return std::nullopt;
  const std::string past = carried_text(ops, carried);
  const Op* const both[] = {&a, &b};
  // Cancelling comes first, so merged is asked only about pairs that do not make nothing.
  if (checker.same(Refs(both), Refs())) {
    return Step{{i, j}, {}, op_text(a) + past + " and " + op_text(b) + " cancel",
                carried.empty() ? Rule::Cancel : Rule::Through};
  }
  std::optional<Op> m = merged(a, b);
  if (!m) return std::nullopt;
  const Op* const one[] = {&*m};
  if (!checker.same(Refs(both), Refs(one))) return std::nullopt;
  std::string why = op_text(a) + past + " and " + op_text(b) + " merge into " + op_text(*m);
  return Step{{i, j}, {{j, std::move(*m)}}, std::move(why), carried.empty() ? Rule::Merge : Rule::Through};
}

// Gives what gate becomes between two h on q: a cx with target q turns into a cz, and a cz into a
// cx whose target is q, whichever place q had. A cx with q as control has no single-gate image
// here and gives nothing. Other one-qubit gates take theirs from the gate table.
std::optional<Op> conjugate(const Op& gate, std::uint32_t q) {
  if (gate.qubits.size() == 2 && gate.kind == Kind::Cx && gate.qubits[1] == q) {
    return Op{Kind::Cz, gate.qubits, {}};
  }
  if (gate.qubits.size() == 2 && gate.kind == Kind::Cz && acts_on(gate, q)) {
    const std::uint32_t other = gate.qubits[0] == q ? gate.qubits[1] : gate.qubits[0];
    return Op{Kind::Cx, {other, q}, {}};
  }
  if (gate.qubits != std::vector<std::uint32_t>{q}) return std::nullopt;
  const qasm::GateRecord& record = qasm::gate_record(gate.kind);
  if (!record.h_image || (record.params > 0 && gate.params.empty())) return std::nullopt;
  const qasm::GateStep& image = *record.h_image;
  return Op{image.kind, {q}, qasm::step_params(image, gate.params)};
}

std::vector<Step> steps_at(std::span<const Op> ops, std::size_t i, Checker& checker, bool moves) {
  return collect(ops, i, checker, moves, false);
}

// Leaves moves out: a move keeps the gate count, and the same two gates could trade back at the
// next step.
std::optional<Step> first_step_at(std::span<const Op> ops, std::size_t i, Checker& checker, const Admit& admit) {
  std::vector<Step> steps = collect(ops, i, checker, false, true, admit);
  if (steps.empty()) return std::nullopt;
  return std::move(steps.front());
}

// Copies the list, leaving out the step's positions and writing each replacement at its own. A
// replacement whose position is not among step.positions would never be written.
std::vector<Op> apply(std::span<const Op> ops, const Step& step) {
  std::vector<Op> out;
  out.reserve(ops.size() + step.replacement.size());
  for (std::size_t p = 0; p < ops.size(); ++p) {
    if (std::find(step.positions.begin(), step.positions.end(), p) == step.positions.end()) {
      out.push_back(ops[p]);
      continue;
    }
    for (const auto& [at, op] : step.replacement) {
      if (at == p) out.push_back(op);
    }
  }
  return out;
}

}  // namespace kiv_zuverur::engine::rewrite
