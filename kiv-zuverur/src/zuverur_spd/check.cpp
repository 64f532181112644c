#include "zuverur_spd/check.hpp"

#include <string>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "text.hpp"

namespace kiv_zuverur::zuverur_spd {
namespace {

// Checks the qubits of one op or term against the register, each named at
// most once. `marks` holds, per qubit, the number of the last group that
// named it, so it never needs clearing between groups.
class QubitGroups {
 public:
  explicit QubitGroups(std::uint32_t qubits) : qubits_(qubits), marks_(qubits, 0) {}

  void next() { ++group_; }

  Status name(std::uint32_t q) {
    if (q >= qubits_) {
      return Error{"qubit " + std::to_string(q) + " of a " + std::to_string(qubits_) + "-qubit register"};
    }
    if (marks_[q] == group_) return Error{"qubit " + std::to_string(q) + " named twice"};
    marks_[q] = group_;
    return success();
  }

  Status factors(std::span<const Factor> pauli) {
    next();
    for (const Factor& f : pauli) KIV_CHECK(name(f.qubit));
    return success();
  }

  Status pair(std::uint32_t a, std::uint32_t b) {
    next();
    KIV_CHECK(name(a));
    return name(b);
  }

 private:
  std::uint32_t qubits_;
  std::vector<std::uint64_t> marks_;
  std::uint64_t group_ = 0;
};

Status check_op(const Op& op, QubitGroups& groups) {
  if (const auto* r = std::get_if<op::Rotation>(&op)) {
    if (r->pauli.empty()) return Error{"a rotation about the identity"};
    KIV_CHECK(groups.factors(r->pauli));
    if (!gates::angle_within(r->angle)) {
      return Error{"angle " + text::display(r->angle) + " is not finite or exceeds " +
                   text::display(gates::kAngleLimit)};
    }
    return success();
  }
  if (const auto* p = std::get_if<op::PauliClifford>(&op)) {
    if (p->quarter_turns < 1 || p->quarter_turns > 3) {
      return Error{"quarter turns " + std::to_string(p->quarter_turns) + "; expected 1, 2 or 3"};
    }
    if (p->pauli.empty()) return Error{"a rotation about the identity"};
    return groups.factors(p->pauli);
  }
  if (const auto* g = std::get_if<op::Cx>(&op)) return groups.pair(g->control, g->target);
  if (const auto* g = std::get_if<op::Cz>(&op)) return groups.pair(g->a, g->b);
  if (const auto* g = std::get_if<op::Swap>(&op)) return groups.pair(g->a, g->b);
  groups.next();
  return std::visit(
      [&](const auto& one) -> Status {
        if constexpr (requires { one.qubit; }) {
          return groups.name(one.qubit);
        } else {
          internal_fault("every op with two qubits or a factor list handled above");
        }
      },
      op);
}

}  // namespace

Status check(const RotCircuit& circuit, std::span<const ObservableTerm> observable) {
  if (circuit.qubits < 1 || circuit.qubits > kMaxQubits) {
    return Error{std::to_string(circuit.qubits) + " qubits; at most " + std::to_string(kMaxQubits)};
  }
  QubitGroups groups(circuit.qubits);
  for (const Op& op : circuit.ops) KIV_CHECK(check_op(op, groups));
  for (const ObservableTerm& term : observable) KIV_CHECK(groups.factors(term.pauli));
  return success();
}

}  // namespace kiv_zuverur::zuverur_spd
