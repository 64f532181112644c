#include "engine/synth/lower.hpp"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>

#include "engine/synth/quarter.hpp"
#include "engine/synth/mat.hpp"
#include "qasm/gate_table.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::synth::lower {

namespace {

using qasm::Kind;
using qasm::Op;

// Appends basis gates to one lowering.
class Emit {
 public:
  explicit Emit(std::vector<Op>& out) : out_(out) {}

  void one(Kind kind, std::uint32_t q) { out_.push_back(Op{kind, {q}, {}}); }
  void cx(std::uint32_t control, std::uint32_t target) { out_.push_back(Op{Kind::Cx, {control, target}, {}}); }
  void rz(std::uint32_t q, double theta) {
    auto gates = lower::rz(q, theta);
    out_.insert(out_.end(), gates.begin(), gates.end());
  }

  // A z rotation by x on b controlled by a; the halves are products with
  // ±0.5 so that a quarter-turn half still lowers exactly.
  void controlled_rz(std::uint32_t a, std::uint32_t b, double x) {
    rz(b, x * 0.5);
    cx(a, b);
    rz(b, x * -0.5);
    cx(a, b);
  }

  // exp(−ix/2 Z⊗Z) on a, b.
  void zz(std::uint32_t a, std::uint32_t b, double x) {
    cx(a, b);
    rz(b, x);
    cx(a, b);
  }

 private:
  std::vector<Op>& out_;
};

// The table reads qubits and parameters by position: an op of any other
// shape would come out as the wrong gates, so it stops here instead.
void expect_shape(const Op& op) {
  const std::size_t arity = qasm::kind_arity(op.kind);
  if (op.qubits.size() < arity) {
    internal_fault(std::string(qasm::kind_name(op.kind)) + " with fewer qubits than its kind takes reached the basis lowering");
  }
  if (op.qubits.size() > arity) {
    internal_fault(std::string(qasm::kind_name(op.kind)) +
                   " held whole reached the basis lowering; write it in standard gates first (Program::lowered)");
  }
  if (op.params.size() < qasm::kind_param_count(op.kind)) {
    internal_fault(std::string(qasm::kind_name(op.kind)) + " without its parameters reached the basis lowering");
  }
}

}  // namespace

std::vector<Op> quarter_gates(std::size_t k, std::uint32_t qubit) {
  std::vector<Op> out;
  Emit e(out);
  switch (k) {
    case 0:
      break;
    case 1:
      e.one(Kind::T, qubit);
      break;
    case 2:
      e.one(Kind::S, qubit);
      break;
    case 3:
      e.one(Kind::S, qubit);
      e.one(Kind::T, qubit);
      break;
    case 4:
      e.one(Kind::Z, qubit);
      break;
    case 5:
      e.one(Kind::Z, qubit);
      e.one(Kind::T, qubit);
      break;
    case 6:
      e.one(Kind::Sdg, qubit);
      break;
    case 7:
      e.one(Kind::Tdg, qubit);
      break;
    default:
      break;
  }
  return out;
}

std::vector<Op> rz(std::uint32_t qubit, double theta) {
  if (const auto k = synth::quarter_multiple(theta)) return quarter_gates(*k, qubit);
  return {Op{Kind::Rz, {qubit}, {theta}}};
}

std::vector<Op> lower(const Op& op) {
  expect_shape(op);
  std::vector<Op> out;
  Emit e(out);
  const auto& q = op.qubits;
  const auto& p = op.params;
  const qasm::GateRecord& record = qasm::gate_record(op.kind);
  // The fixed gates of a change of basis, on each qubit in turn for each gate.
  const auto each = [&e](std::span<const Kind> kinds, std::initializer_list<std::uint32_t> qubits) {
    for (Kind k : kinds) {
      for (std::uint32_t qubit : qubits) e.one(k, qubit);
    }
  };
  if (record.adds_angles && record.controls == 0) {
    // A rotation about its axis on each qubit: Rz, or the ZZ rotation.
    const qasm::Axis axis = record.axes[0];
    if (record.arity == 1) {
      each(qasm::into_z(axis), {q[0]});
      e.rz(q[0], p[0]);
      each(qasm::out_of_z(axis), {q[0]});
    } else {
      each(qasm::into_z(axis), {q[0], q[1]});
      e.zz(q[0], q[1], p[0]);
      each(qasm::out_of_z(axis), {q[0], q[1]});
    }
    return out;
  }
  if (record.adds_angles && record.target != Kind::P) {
    // A controlled rotation: the controlled Z one in the target's basis.
    const qasm::Axis axis = qasm::gate_record(record.target).axes[0];
    each(qasm::into_z(axis), {q[1]});
    e.controlled_rz(q[0], q[1], p[0]);
    each(qasm::out_of_z(axis), {q[1]});
    return out;
  }
  if (record.basis_gate) {
    out.push_back(op);
    return out;
  }
  // Written in its basis steps where it has them, else in its QIR steps;
  // either way each step lowers here.
  const std::span<const qasm::GateStep> steps = record.basis_steps.empty() ? record.qir_steps : record.basis_steps;
  for (const qasm::GateStep& step : steps) {
    const std::vector<Op> gates = lower(qasm::step_op(step, q, p));
    out.insert(out.end(), gates.begin(), gates.end());
  }
  return out;
}

Op renumbered(std::span<const std::uint32_t> sorted, const Op& op) {
  const auto position = [&](std::uint32_t qubit) -> std::uint32_t {
    if (sorted.size() < 2) return 0;
    std::size_t base = 0;
    std::size_t size = sorted.size();
    while (size > 1) {
      const std::size_t half = size / 2;
      if (qubit >= sorted[base + half]) base += half;
      size -= half;
    }
    return sorted[base] == qubit ? static_cast<std::uint32_t>(base) : 0;
  };
  Op local{op.kind, {}, op.params};
  local.qubits.reserve(op.qubits.size());
  for (const std::uint32_t qubit : op.qubits) local.qubits.push_back(position(qubit));
  return local;
}

double check(const Op& op) {
  std::vector<std::uint32_t> sorted = op.qubits;
  std::sort(sorted.begin(), sorted.end());
  const auto n = static_cast<std::uint32_t>(sorted.size());
  const Op gate[] = {renumbered(sorted, op)};
  std::vector<Op> parts = lower(op);
  for (Op& part : parts) part = renumbered(sorted, part);
  return mat::distance(mat::Dense::of(n, gate), mat::Dense::of(n, parts));
}

std::optional<Op> Stream::next() {
  while (cursor_ == current_.size()) {
    if (next_op_ == ops_.size()) return std::nullopt;
    current_ = lower(ops_[next_op_++]);
    cursor_ = 0;
  }
  return std::move(current_[cursor_++]);
}

}  // namespace kiv_zuverur::engine::synth::lower
