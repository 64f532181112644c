#include "engine/rewrite/loop.hpp"

#include <algorithm>
#include <span>

#include "result.hpp"

namespace kiv_zuverur::engine::rewrite {

namespace {

// The gate list with a gap at the scan position: the gates before the scan
// sit at the front of the buffer and those from it on at the back. A step
// found at the scan looks only forward, so it is found on the back part
// alone, and applying it moves only the gates it spans, never the rest of a
// long list.
class GapList {
 public:
  explicit GapList(std::vector<qasm::Op> ops) : buffer_(std::move(ops)) {}

  std::size_t size() const { return front_ + (buffer_.size() - back_); }

  // Puts the gap before position p (at most size()).
  void seek(std::size_t p) {
    while (front_ > p) {
      --front_;
      --back_;
      if (front_ != back_) buffer_[back_] = std::move(buffer_[front_]);
    }
    while (front_ < p) {
      if (front_ != back_) buffer_[front_] = std::move(buffer_[back_]);
      ++front_;
      ++back_;
    }
  }

  // The gates from the gap on.
  std::span<const qasm::Op> rest() const { return std::span<const qasm::Op>(buffer_).subspan(back_); }

  // Applies a step whose positions count from the gap.
  void apply(const Step& step) {
    const std::size_t last = *std::max_element(step.positions.begin(), step.positions.end());
    const auto removed = [&](std::size_t r) {
      return std::find(step.positions.begin(), step.positions.end(), r) != step.positions.end();
    };
    const auto put_at = [&](std::size_t r) {
      return std::count_if(step.replacement.begin(), step.replacement.end(),
                           [r](const auto& put) { return put.first == r; });
    };
    for (const std::size_t r : step.positions) {
      if (put_at(r) > 1) internal_fault("a rewrite that puts two gates where it took one");
    }
    // Written from the right end of the span down: the gates only move right
    // into the room the removed ones leave, never over one not yet read.
    std::size_t next = back_ + last + 1;
    for (std::size_t r = last + 1; r-- > 0;) {
      const std::size_t from = back_ + r;
      if (!removed(r)) {
        --next;
        if (next != from) buffer_[next] = std::move(buffer_[from]);
        continue;
      }
      for (const auto& [at, op] : step.replacement) {
        if (at == r) buffer_[--next] = op;
      }
    }
    back_ = next;
  }

  std::vector<qasm::Op> take() && {
    seek(size());
    buffer_.resize(front_);
    return std::move(buffer_);
  }

 private:
  std::vector<qasm::Op> buffer_;
  // Positions 0 to front_ − 1 are buffer_[0, front_); the positions from
  // front_ on are buffer_[back_, end).
  std::size_t front_ = 0;
  std::size_t back_ = 0;
};

void shift_positions(Step& step, std::size_t by) {
  for (std::size_t& p : step.positions) p += by;
  for (auto& put : step.replacement) put.first += by;
}

}  // namespace

Result<Rewritten> simplify_within(std::vector<qasm::Op> ops, Checker& checker, const Limits& limits,
                                  std::string_view name, std::uint64_t held, const Admit& admit) {
  GapList list(std::move(ops));
  std::vector<Step> steps;
  std::uint64_t steps_held = 0;
  std::size_t start = 0;
  while (steps.size() < kMostSteps) {
    bool taken = false;
    for (std::size_t p = start; p < list.size(); ++p) {
      if (limits.stopped()) return cancelled();
      list.seek(p);
      std::optional<Step> step = first_step_at(list.rest(), 0, checker, admit);
      if (!step) continue;
      list.apply(*step);
      shift_positions(*step, p);
      // The list of steps grows by doubling, so its room is counted at twice
      // the steps it holds.
      steps_held += 2 * step_bytes(*step);
      const std::uint64_t need = add_bytes(add_bytes(held, checker.bytes()), steps_held);
      if (need > limits.memory_bytes) {
        return over_memory(name, "keeping the steps of this rewriting", need, limits.memory_bytes);
      }
      steps.push_back(std::move(*step));
      start = p < kRescanBack ? 0 : p - kRescanBack;
      taken = true;
      break;
    }
    if (taken) continue;
    // A scan that began past 0 may have missed a step its own rewrites
    // opened further back; only a clean scan from 0 ends the loop.
    if (start == 0) break;
    start = 0;
  }
  return Rewritten{std::move(list).take(), std::move(steps)};
}

Rewritten simplify_ops(std::vector<qasm::Op> ops, Checker& checker, const Admit& admit) {
  auto rewritten = simplify_within(std::move(ops), checker, Limits{}, "simplify", 0, admit);
  // Without a stop flag or a memory bound nothing ends the loop early.
  if (!rewritten) internal_fault("an unbounded rewriting that failed");
  return std::move(rewritten).value();
}

Rewritten simplify(std::vector<qasm::Op> ops, const Admit& admit) {
  Checker checker;
  return simplify_ops(std::move(ops), checker, admit);
}

}  // namespace kiv_zuverur::engine::rewrite
