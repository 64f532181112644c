/*
 * Puts a gate list into one fixed order by a topological sort, and compares two lists through that
 * order. Each gate waits for the latest earlier gate on each of its qubits, and among the gates
 * that wait for nothing the one with the least key is written next. Because gates sharing a qubit
 * never change places, only the order of independent gates is normalised.
 */
#include "engine/rewrite/canonical.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "engine/rewrite/render.hpp"
#include "numeric/tolerance.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

// Compared field by field; the position makes every key distinct. Keys hold
// their own copies so that comparing them touches no op.
struct CanonicalKey {
  // Lists compare element by element, so {0, 2} comes before {1}. Two ready gates never share a
  // qubit, so the later fields decide only between gates that have no qubits.
  std::vector<std::uint32_t> qubits;
  std::string name;
  // Bits compare as unsigned integers, which gives a strict order even for NaN, where comparing
  // doubles would not.
  std::vector<std::uint64_t> param_bits;
  std::size_t position = 0;

  bool operator<(const CanonicalKey& other) const {
    return std::tie(qubits, name, param_bits, position) <
           std::tie(other.qubits, other.name, other.param_bits, other.position);
  }
};

CanonicalKey canonical_key(const qasm::Op& op, std::size_t position) {
  CanonicalKey key{op.qubits, qasm_name(op.kind), {}, position};
  key.param_bits.reserve(op.params.size());
  for (const double p : op.params) key.param_bits.push_back(std::bit_cast<std::uint64_t>(p));
  return key;
}

}  // namespace

std::vector<qasm::Op> canonical(std::span<const qasm::Op> ops) {
  // One past the highest qubit used, or 0 when no gate has a qubit.
  std::size_t slots = 0;
  for (const qasm::Op& op : ops) {
    for (const std::uint32_t q : op.qubits) slots = std::max<std::size_t>(slots, std::size_t{q} + 1);
  }
  std::vector<std::optional<std::size_t>> latest(slots);
  std::vector<std::size_t> waiting(ops.size(), 0);
  std::vector<std::vector<std::size_t>> successors(ops.size());
  std::vector<std::size_t> predecessors;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    predecessors.clear();
    for (const std::uint32_t q : ops[i].qubits) {
      // The latest gate on a qubit is enough, since it waits in turn for those before it.
      if (latest[q]) predecessors.push_back(*latest[q]);
      latest[q] = i;
    }
    // A predecessor met through several shared qubits counts once, and every
    // successor list comes out in increasing order.
    std::sort(predecessors.begin(), predecessors.end());
    predecessors.erase(std::unique(predecessors.begin(), predecessors.end()), predecessors.end());
    waiting[i] = predecessors.size();
    for (const std::size_t j : predecessors) successors[j].push_back(i);
  }

  std::vector<CanonicalKey> initial;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (waiting[i] == 0) initial.push_back(canonical_key(ops[i], i));
  }
  std::sort(initial.begin(), initial.end());
  std::set<CanonicalKey> ready(std::make_move_iterator(initial.begin()), std::make_move_iterator(initial.end()));

  std::vector<qasm::Op> out;
  out.reserve(ops.size());
  while (!ready.empty()) {
    // The position is read before the erase destroys the key that holds it.
    const std::size_t next = ready.begin()->position;
    ready.erase(ready.begin());
    out.push_back(ops[next]);
    for (const std::size_t s : successors[next]) {
      // For h q[1]; x q[0]; cx q[0], q[1] the cx starts with a count of 2 and enters the set only
      // after both x and h are written.
      if (--waiting[s] == 0) ready.insert(canonical_key(ops[s], s));
    }
  }
  return out;
}

bool same_form(std::span<const qasm::Op> a, std::span<const qasm::Op> b) {
  // Equal lengths also keep second[k] in range below, as canonical keeps the number of gates.
  if (a.size() != b.size()) return false;
  const std::vector<qasm::Op> first = canonical(a);
  const std::vector<qasm::Op> second = canonical(b);
  for (std::size_t k = 0; k < first.size(); ++k) {
    const qasm::Op& x = first[k];
    const qasm::Op& y = second[k];
    if (x.kind != y.kind || x.qubits != y.qubits || x.params.size() != y.params.size()) return false;
    for (std::size_t p = 0; p < x.params.size(); ++p) {
      // Written as a negated less-than so that a NaN angle counts as different, even from itself.
      if (!(std::fabs(x.params[p] - y.params[p]) < tolerance::kSameAngle)) return false;
    }
  }
  return true;
}

}  // namespace kiv_zuverur::engine::rewrite
