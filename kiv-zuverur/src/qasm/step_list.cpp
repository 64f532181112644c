#include "qasm/step_list.hpp"

#include <algorithm>

namespace kiv_zuverur::qasm::step_list {

void StepList::push_back(Instr step) {
  if (const auto* gate = std::get_if<instr::Gate>(&step); gate && gate->op == gates_) {
    ++gates_;
  } else {
    kept_.push_back(std::move(step));
    at_.push_back(size_);
  }
  ++size_;
}

Instr& StepList::operator[](std::size_t i) {
  if (i >= size_) internal_fault("a step past the end of the step list");
  // The kept steps before place i; the rest of the places before it are
  // Gate steps, counted in order.
  const auto before = static_cast<std::size_t>(std::lower_bound(at_.begin(), at_.end(), i) - at_.begin());
  if (before < at_.size() && at_[before] == i) return kept_[before];
  made_ = instr::Gate{i - before};
  return made_;
}

std::vector<Instr> StepList::written() const {
  std::vector<Instr> out;
  out.reserve(size_);
  std::size_t gate = 0;
  std::size_t next = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    if (next < at_.size() && at_[next] == i) {
      out.push_back(kept_[next++]);
    } else {
      out.emplace_back(instr::Gate{gate++});
    }
  }
  return out;
}

std::vector<Instr> StepList::take() {
  std::vector<Instr> out = written();
  *this = StepList();
  return out;
}

}  // namespace kiv_zuverur::qasm::step_list
