#include "engine/rewrite/checker.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/equal/equal.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

using Refs = std::span<const qasm::Op* const>;

// The qubits a window touches, sorted, while there are at most
// kWidestWindow of them.
class Touched {
 public:
  // False once the window touches more than kWidestWindow qubits.
  bool add(Refs ops) {
    for (const qasm::Op* op : ops) {
      for (const std::uint32_t q : op->qubits) {
        if (std::find(qubits_.begin(), qubits_.begin() + count_, q) != qubits_.begin() + count_) continue;
        if (count_ == kWidestWindow) return false;
        qubits_[count_++] = q;
      }
    }
    std::sort(qubits_.begin(), qubits_.begin() + count_);
    return true;
  }
  std::size_t count() const { return count_; }
  std::uint32_t rank(std::uint32_t q) const {
    return static_cast<std::uint32_t>(std::lower_bound(qubits_.begin(), qubits_.begin() + count_, q) -
                                      qubits_.begin());
  }

 private:
  std::array<std::uint32_t, kWidestWindow> qubits_{};
  std::size_t count_ = 0;
};

void append_count(std::string& key, std::size_t count) {
  const auto value = static_cast<std::uint32_t>(count);
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  key.append(bytes, sizeof value);
}

// Every kind, qubit rank and parameter bit pattern, with the counts that make
// the text unambiguous: equal keys are equal windows wherever they act.
void append_window_key(std::string& key, Refs ops, const Touched& touched) {
  append_count(key, ops.size());
  for (const qasm::Op* op : ops) {
    key += static_cast<char>(op->kind);
    append_count(key, op->qubits.size());
    // Ranks are below kWidestWindow, one byte each.
    for (const std::uint32_t q : op->qubits) key += static_cast<char>(touched.rank(q));
    append_count(key, op->params.size());
    for (const double p : op->params) {
      char bytes[sizeof p];
      std::memcpy(bytes, &p, sizeof p);
      key.append(bytes, sizeof p);
    }
  }
}

// The window's gates on qubits renumbered by rank, as a program of its own.
qasm::Program window_program(Refs ops, const Touched& touched) {
  qasm::Program program;
  program.qubit_count = static_cast<std::uint32_t>(touched.count());
  program.ops.reserve(ops.size());
  for (const qasm::Op* op : ops) {
    qasm::Op copy{op->kind, {}, op->params};
    copy.qubits.reserve(op->qubits.size());
    for (const std::uint32_t q : op->qubits) copy.qubits.push_back(touched.rank(q));
    program.ops.push_back(std::move(copy));
  }
  return program;
}

// The one Pauli axis a gate is built from on one of its qubits (see
// qasm::Axis). Two gates that have the same known axis on every qubit they
// share commute exactly, whatever their angles; nothing need be computed.
using Axis = qasm::Axis;

Axis axis_on(const qasm::Op& op, std::size_t position) {
  // A gate held whole lists its extra controls first.
  const std::size_t extra = op.qubits.size() - std::min<std::size_t>(op.qubits.size(), qasm::kind_arity(op.kind));
  if (position < extra) return Axis::Z;
  const std::size_t own = position - extra;
  const auto& axes = qasm::gate_record(op.kind).axes;
  return own < axes.size() ? axes[own] : Axis::Unknown;
}

// Whether the two gates commute by their axes alone: on every shared qubit
// both have the same known axis.
bool commute_by_axes(const qasm::Op& a, const qasm::Op& b) {
  for (std::size_t i = 0; i < a.qubits.size(); ++i) {
    const auto found = std::find(b.qubits.begin(), b.qubits.end(), a.qubits[i]);
    if (found == b.qubits.end()) continue;
    const Axis axis = axis_on(a, i);
    if (axis == Axis::Unknown || axis != axis_on(b, static_cast<std::size_t>(found - b.qubits.begin()))) {
      return false;
    }
  }
  return true;
}

std::vector<const qasm::Op*> refs_of(std::span<const qasm::Op> ops) {
  std::vector<const qasm::Op*> refs;
  refs.reserve(ops.size());
  for (const qasm::Op& op : ops) refs.push_back(&op);
  return refs;
}

}  // namespace

bool Checker::same(std::span<const qasm::Op> before, std::span<const qasm::Op> after) {
  return same(Refs(refs_of(before)), Refs(refs_of(after)));
}

bool Checker::same(Refs before, Refs after) {
  Touched touched;
  if (!touched.add(before) || !touched.add(after) || touched.count() == 0) return false;
  key_.clear();
  append_window_key(key_, before, touched);
  key_ += '|';
  append_window_key(key_, after, touched);
  if (const auto found = answers_.find(key_); found != answers_.end()) return found->second;
  const bool proved = equiv::proved_equal(window_program(before, touched), window_program(after, touched));
  remember(proved);
  return proved;
}

void Checker::remember(bool proved) {
  // A map node (the key's own record, the answer, the link and the hash),
  // its bucket, and the key's characters once they outgrow the record.
  constexpr std::uint64_t kNodeBytes = 96;
  const std::uint64_t entry = kNodeBytes + (key_.size() > 15 ? key_.size() + 17 : 0);
  if (bytes_ + entry > most_bytes_) {
    answers_ = {};
    bytes_ = 0;
  }
  answers_.emplace(key_, proved);
  bytes_ += entry;
}

bool Checker::commute(const qasm::Op& a, const qasm::Op& b) {
  const bool shared = std::any_of(a.qubits.begin(), a.qubits.end(), [&](std::uint32_t q) {
    return std::find(b.qubits.begin(), b.qubits.end(), q) != b.qubits.end();
  });
  if (!shared) return true;
  const qasm::Op* const ab[] = {&a, &b};
  const qasm::Op* const ba[] = {&b, &a};
  // Wider than a window, nothing is proved, by axes or otherwise.
  if (Touched touched; !touched.add(Refs(ab))) return false;
  if (commute_by_axes(a, b)) return true;
  return same(Refs(ab), Refs(ba));
}

}  // namespace kiv_zuverur::engine::rewrite
