// The work a path search or a contraction may spend, in units of about one
// elementary operation (a leg compared or stored, an entry copied, a complex
// multiply-add), and the flag that ends it early. A step is priced from the
// sizes it is given and runs only when its price fits what is left, so the
// work spent never passes the budget; the prices are fixed formulas, so where
// a budget stops a search is a function of its inputs, never of the machine.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

namespace kiv_zuverur::zuverur_tn {

inline constexpr std::uint64_t kNoBudget = std::numeric_limits<std::uint64_t>::max();

class Meter {
 public:
  Meter() = default;
  Meter(std::uint64_t budget, const std::atomic<bool>* stop) : budget_(budget), stop_(stop) {}

  // Charges `price` when it fits what is left and the flag is not set;
  // otherwise charges nothing, and the meter stays spent for what follows.
  bool afford(std::uint64_t price);

  // Charges a step that must run whatever is left (the price may pass the
  // budget; nothing afforded after it then fits).
  void charge(std::uint64_t price);

  // A meter for one part of the work: at most `budget` of what is left, the
  // same flag. The part's refusals stay its own; charge what it spent here.
  Meter part(std::uint64_t budget) const;

  // Whether the flag was set, or a step did not fit.
  bool stopped() const;
  bool cancelled() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  std::uint64_t spent() const { return spent_; }
  std::uint64_t budget() const { return budget_; }
  std::uint64_t left() const { return spent_ >= budget_ ? 0 : budget_ - spent_; }
  const std::atomic<bool>* stop_flag() const { return stop_; }

 private:
  std::uint64_t budget_ = kNoBudget;
  std::uint64_t spent_ = 0;
  bool refused_ = false;
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace kiv_zuverur::zuverur_tn
