// The step list the elaborator writes while it reads a program: every op as
// a Gate step, and the measurements, resets, branches and jumps between them.
//
// Most programs never keep their step list (only a program with classical
// control does), and in every list the Gate steps name the ops in order, one
// each. So the Gate steps are only counted, and the other steps are kept
// with their places: the list costs nothing per gate until it is handed over
// whole.
#pragma once

#include <cstddef>
#include <vector>

#include "qasm/program.hpp"

namespace kiv_zuverur::qasm::step_list {

class StepList {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Kept for the callers that make room ahead; the counted Gate steps take
  // none, so nothing is reserved.
  void reserve(std::size_t) {}

  // Appends a step. A Gate step naming the next op in order is counted;
  // every other step is kept.
  void push_back(Instr step);
  template <class S>
  void emplace_back(S step) {
    push_back(Instr{std::move(step)});
  }

  // The step at place i. A kept step is itself and may be changed (jump
  // targets are patched, bit numbers renumbered); a Gate step is made afresh
  // on every read, and changing it changes nothing: no one changes one.
  Instr& operator[](std::size_t i);
  const Instr& operator[](std::size_t i) const { return const_cast<StepList&>(*this)[i]; }

  // The steps that are not counted Gate steps, in order.
  std::vector<Instr>& kept() { return kept_; }

  // The whole list, Gate steps written out; the list is left empty.
  std::vector<Instr> take();
  // The whole list written out, the list left as it is: for a reader that
  // looks at the steps made so far as a list.
  std::vector<Instr> written() const;
  operator std::vector<Instr>() const { return written(); }

 private:
  std::size_t size_ = 0;
  std::size_t gates_ = 0;         // Gate steps counted
  std::vector<Instr> kept_;       // the other steps, in order
  std::vector<std::size_t> at_;   // the place of each of them
  Instr made_;                    // the Gate step last read
};

}  // namespace kiv_zuverur::qasm::step_list
