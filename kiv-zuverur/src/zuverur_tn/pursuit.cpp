#include "zuverur_tn/pursuit.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/repro.hpp"

#include "zuverur_tn/price.hpp"

namespace kiv_zuverur::zuverur_tn {

namespace {
constexpr double kLnTwo = 0.6931471805599453;
}  // namespace

bool holds(const Plan& plan, std::uint64_t memory_bytes) {
  return !(plan.largest * kBytesPerEntry > static_cast<double>(memory_bytes));
}

double slicing_target(std::uint64_t memory_bytes) {
  return std::floor(static_cast<double>(memory_bytes) / (kBytesPerEntry * kSlicesAtOnce));
}

std::optional<Plan> as_contracted(const PlanContext& context, const Plan& plan, std::uint64_t memory_bytes,
                                  Meter& meter) {
  if (holds(plan, memory_bytes)) return plan;
  const double target = slicing_target(memory_bytes);
  if (!(target >= 1.0)) return std::nullopt;
  const auto legs = static_cast<std::uint64_t>(std::ceil(std::log2(std::max(plan.largest / target, 1.0)))) + 1;
  if (!meter.afford(slicing_price(extent_of(context.shape), legs))) return std::nullopt;
  SearchOptions options = context.options;
  options.size_target = target;
  const PlanContext sliced{options, context.shape, context.dims, context.output};
  Plan cut = plan_of(sliced, plan.path);
  if (!holds(cut, memory_bytes)) return std::nullopt;
  return cut;
}

bool Pursuit::keep_on(const PlanContext& context, const Plan& best, std::uint64_t spent, bool ahead) {
  if (decided()) return !gave_up_;
  while (next_ <= spent && next_ < kNoBudget / 2) next_ *= 2;
  // While the refinement is still to come, what the plan takes unsliced is
  // judged instead: no slicing of it costs less, and the refinement may
  // take away what slicing it adds, as it takes away large tensors.
  if (ahead != judging_lower_) {
    judging_lower_ = ahead;
    need_.reset();
  }
  // The same plan judged again needs what it needed.
  double need = need_.value_or(0.0);
  if (ahead) {
    need = static_cast<double>(contraction_price(best));
  } else if (!need_ || best.cost() != judged_cost_) {
    const std::optional<Plan> cut = as_contracted(context, best, goal_.memory_bytes, *judging_);
    if (!cut && judging_->stopped()) return true;
    need = cut ? static_cast<double>(contraction_price(*cut)) : static_cast<double>(kNoBudget);
    judged_cost_ = best.cost();
  }
  const std::optional<double> before = need_;
  const double since = judged_at_;
  need_ = need;
  judged_at_ = static_cast<double>(std::max<std::uint64_t>(spent, 1));
  if (!(need > static_cast<double>(goal_.work))) {
    // Only a plan as it would be contracted wins.
    won_ = !ahead;
    return true;
  }
  if (!before) return true;
  // The factor by which the need fell for each doubling of the work since
  // the last judgment (a stretch shorter than one doubling counted as one),
  // at least 1, kept up for every doubling left up to the most the search
  // may spend; in logarithms, so that no product overflows.
  const double stretch = std::max((repro::ln(judged_at_) - repro::ln(since)) / kLnTwo, 1.0);
  const double fell = std::max(repro::ln(*before) - repro::ln(need), 0.0) / stretch;
  const double doublings =
      std::max((repro::ln(static_cast<double>(goal_.search)) - repro::ln(judged_at_)) / kLnTwo, 0.0);
  const double reachable = repro::ln(need) - doublings * fell;
  if (reachable > repro::ln(static_cast<double>(goal_.work))) {
    gave_up_ = true;
    return false;
  }
  return true;
}

}  // namespace kiv_zuverur::zuverur_tn
