#include "engine/synth/phase.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "engine/synth/quarter.hpp"
#include "qasm/gate_table.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::synth::phase {

namespace {

using qasm::Kind;
using qasm::Op;

struct Wire {
  Parity parity;
  bool complemented = false;
};

std::optional<double> phase_angle(const Op& op) {
  if (qasm::gate_record(op.kind).z_angle) {
    if (op.params.empty()) internal_fault("a " + std::string(qasm::kind_name(op.kind)) + " op without its angle");
    return op.params[0];
  }
  return qasm::gate_record(op.kind).phase;
}

Parity symmetric_difference(const Parity& a, const Parity& b) {
  Parity out;
  out.reserve(a.size() + b.size());
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

class Walker {
 public:
  explicit Walker(std::uint32_t n) : wires_(n), fresh_(n) {
    for (std::uint32_t q = 0; q < n; ++q) wires_[q].parity = {q};
  }

  std::optional<Term> step(const Op& op, std::size_t index) {
    for (const std::uint32_t q : op.qubits) {
      if (q >= wires_.size()) internal_fault("an op on qubit " + std::to_string(q) + " of a block of " +
                                             std::to_string(wires_.size()) + " qubits");
    }
    if (const auto angle = phase_angle(op)) {
      const Wire& w = wire(op, 0);
      return Term{w.parity, index, w.complemented ? -1.0 : 1.0, *angle};
    }
    switch (qasm::gate_record(op.kind).wire_effect) {
      case qasm::WireEffect::Keeps: break;
      case qasm::WireEffect::Flips: wire(op, 0).complemented = !wire(op, 0).complemented; break;
      case qasm::WireEffect::AddsControl: {
        const Wire& control = wire(op, 0);
        Wire& target = wire(op, 1);
        target.parity = symmetric_difference(target.parity, control.parity);
        target.complemented = target.complemented != control.complemented;
        break;
      }
      case qasm::WireEffect::Exchanges: std::swap(wire(op, 0), wire(op, 1)); break;
      case qasm::WireEffect::FlipsUnderBoth: refresh(wire(op, 2)); break;
      case qasm::WireEffect::Mixes:
        for (const std::uint32_t q : op.qubits) refresh(wires_[q]);
        break;
    }
    return std::nullopt;
  }

 private:
  Wire& wire(const Op& op, std::size_t position) {
    if (op.qubits.size() <= position) {
      internal_fault("a " + std::string(qasm::kind_name(op.kind)) + " op with too few qubits");
    }
    return wires_[op.qubits[position]];
  }

  void refresh(Wire& w) {
    w.parity = {fresh_++};
    w.complemented = false;
  }

  std::vector<Wire> wires_;
  std::uint32_t fresh_;
};

}  // namespace

std::vector<std::optional<Term>> walk(std::uint32_t n, std::span<const Op> ops) {
  Walker walker(n);
  std::vector<std::optional<Term>> terms;
  terms.reserve(ops.size());
  for (std::size_t i = 0; i < ops.size(); ++i) terms.push_back(walker.step(ops[i], i));
  return terms;
}

Polynomial polynomial(std::uint32_t n, std::span<const Op> ops) {
  Polynomial poly;
  for (const auto& term : walk(n, ops)) {
    if (!term || term->parity.empty()) continue;
    Coefficient& c = poly.try_emplace(term->parity, Coefficient{std::int64_t{0}, 0.0}).first->second;
    if (c.eighths) {
      if (const auto k = synth::quarter_multiple(term->angle)) {
        *c.eighths = term->sign < 0.0 ? *c.eighths - *k : *c.eighths + *k;
      } else {
        c.eighths.reset();
      }
    }
    c.angle = term->sign * term->angle + c.angle;
  }
  return poly;
}

}  // namespace kiv_zuverur::engine::synth::phase
