/*
 * Spends a work budget step by step; the first refusal latches, so later steps are refused too.
 */
#include "zuverur_tn/meter.hpp"

#include "saturating.hpp"

namespace kiv_zuverur::zuverur_tn {

bool Meter::afford(std::uint64_t price) {
  if (stopped() || price > left()) {
    refused_ = true;
    return false;
  }
  // Cannot wrap: price is at most budget_ - spent_ here.
  spent_ += price;
  return true;
}

void Meter::charge(std::uint64_t price) { spent_ = saturating_add(spent_, price); }

Meter Meter::part(std::uint64_t budget) const { return Meter(budget < left() ? budget : left(), stop_); }

bool Meter::stopped() const { return refused_ || cancelled(); }

}  // namespace kiv_zuverur::zuverur_tn
