#include "engine/compile/resynth_2q.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "engine/compile/blocks.hpp"
#include "engine/synth/kak.hpp"

namespace kiv_zuverur::engine::compile {

namespace {

using qasm::Kind;
using qasm::Op;

// The gates of one pair, lo < hi: for each of the two wires an unbroken
// stretch of its gates.
struct Block {
  std::vector<std::size_t> ops;
  std::uint32_t lo = 0;
  std::uint32_t hi = 0;
};

class BlockFinder {
 public:
  explicit BlockFinder(std::uint32_t wires) : open_(wires), pending_(wires) {}

  void walk(std::span<const Op> ops) {
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const std::vector<std::uint32_t>& q = ops[i].qubits;
      // An op naming one wire twice is no pair: it ends what it touches.
      if (q.size() == 1) {
        one_wire(i, q[0]);
      } else if (q.size() == 2 && q[0] != q[1]) {
        two_wires(i, q[0], q[1]);
      } else {
        for (const std::uint32_t w : q) {
          close(w);
          pending_[w].clear();
        }
      }
    }
  }

  std::vector<Block> take() { return std::move(blocks_); }

 private:
  void one_wire(std::size_t i, std::uint32_t w) {
    if (open_[w]) {
      blocks_[*open_[w]].ops.push_back(i);
    } else {
      pending_[w].push_back(i);
    }
  }

  void two_wires(std::size_t i, std::uint32_t a, std::uint32_t b) {
    if (open_[a] && open_[a] == open_[b]) {
      blocks_[*open_[a]].ops.push_back(i);
      return;
    }
    close(a);
    close(b);
    Block block{{}, std::min(a, b), std::max(a, b)};
    block.ops = std::move(pending_[a]);
    block.ops.insert(block.ops.end(), pending_[b].begin(), pending_[b].end());
    block.ops.push_back(i);
    std::sort(block.ops.begin(), block.ops.end());
    pending_[a].clear();
    pending_[b].clear();
    open_[a] = open_[b] = blocks_.size();
    blocks_.push_back(std::move(block));
  }

  // Both wires of the wire's open block leave it.
  void close(std::uint32_t w) {
    if (!open_[w]) return;
    const Block& block = blocks_[*open_[w]];
    open_[block.lo].reset();
    open_[block.hi].reset();
  }

  std::vector<std::optional<std::size_t>> open_;
  std::vector<std::vector<std::size_t>> pending_;
  std::vector<Block> blocks_;
};

std::size_t two_qubit_ops(std::span<const Op> ops) {
  return static_cast<std::size_t>(
      std::count_if(ops.begin(), ops.end(), [](const Op& op) { return op.qubits.size() == 2; }));
}

// What the block's two-qubit gates cost in CNOTs: 3 for a swap, 1 for any
// other.
std::size_t cnot_weight(std::span<const Op> ops) {
  std::size_t weight = 0;
  for (const Op& op : ops) {
    if (op.qubits.size() == 2) weight += op.kind == Kind::Swap ? 3 : 1;
  }
  return weight;
}

}  // namespace

Result<PassOutput> resynth_2q_pass(const PassInput& input) {
  if (input.options == nullptr) internal_fault("a pass without its options");
  const bool standard = input.options->basis == Basis::Standard;
  // Sized to every wire named, so an op beyond the declared count is read
  // rather than indexed past the end.
  std::uint32_t wires = input.qubits;
  for (const Op& op : input.ops) {
    for (const std::uint32_t q : op.qubits) wires = std::max(wires, q + 1);
  }
  BlockFinder finder(wires);
  finder.walk(input.ops);

  Replacements replacements;
  std::uint64_t replaced = 0;
  double largest = 0.0;
  // What the compile's budget is charged: the blocks' distances add by the
  // triangle inequality, so the largest alone would understate a pass that
  // replaced several.
  double total = 0.0;
  for (const Block& block : finder.take()) {
    if (block.ops.empty()) internal_fault("a block has a gate");
    std::vector<Op> copy;
    copy.reserve(block.ops.size());
    for (const std::size_t i : block.ops) copy.push_back(input.ops[i]);
    const std::size_t weight = cnot_weight(copy);
    // A lone two-qubit gate with its one-qubit neighbours saves nothing.
    if (weight <= 2 && two_qubit_ops(copy) <= 1) continue;
    std::optional<synth::kak::Resynthesis> rebuilt = synth::kak::resynthesize(copy, block.lo, block.hi);
    if (!rebuilt) continue;
    if (!(two_qubit_ops(rebuilt->ops) < weight && cost(rebuilt->ops, standard) < cost(copy, standard))) continue;
    largest = std::max(largest, rebuilt->distance);
    total += rebuilt->distance;
    replaced += 1;
    // Written where the block's last op stood: its waiting one-qubit gates
    // may stand before other pairs' gates on either wire.
    replacements[block.ops.back()] = Replacement{block.ops, std::move(rebuilt->ops)};
  }

  PassOutput out;
  out.ops = splice(input.ops, replacements);
  out.distance = total;
  out.record = record("each block compared with its replacement on their 4×4 matrices", "exact");
  out.record["blocks"] = replaced;
  out.record["distance"] = record_number(largest);
  return out;
}

}  // namespace kiv_zuverur::engine::compile
