#include "zuverur_tn/pursuit.hpp"

#include <algorithm>
#include <cmath>

#include "numeric/repro.hpp"

#include "zuverur_tn/price.hpp"
#include "zuverur_tn/reconfigure.hpp"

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

namespace {

// What choosing the legs to slice `plan` down to `target` entries costs.
std::uint64_t slicing_cost(const PlanContext& context, const Plan& plan, double target) {
  const auto legs = static_cast<std::uint64_t>(std::ceil(std::log2(std::max(plan.largest / target, 1.0)))) + 1;
  return slicing_price(extent_of(context.shape), legs, plan.largest);
}

}  // namespace

std::optional<Plan> as_contracted(const PlanContext& context, const Plan& plan, std::uint64_t memory_bytes,
                                  Meter& meter) {
  if (holds(plan, memory_bytes)) return plan;
  const double target = slicing_target(memory_bytes);
  if (!(target >= 1.0)) return std::nullopt;
  if (!meter.afford(slicing_cost(context, plan, target))) return std::nullopt;
  SearchOptions options = context.options;
  options.size_target = target;
  const PlanContext sliced{options, context.shape, context.dims, context.output};
  Plan cut = plan_of(sliced, plan.path);
  if (!holds(cut, memory_bytes)) return std::nullopt;
  return cut;
}

std::optional<Pursuit::Need> Pursuit::contracted_need(const PlanContext& context, const Plan& plan,
                                                      Meter& meter) const {
  // Slicing repeats every step once a slice, so a plan the memory does not
  // hold needs at least its whole contraction. Where that already passes the
  // goal's work, the slicing cannot bring the plan within it, and what it
  // would need counts only for how fast the need falls: the legs are chosen
  // when the judgment can pay for them (a plan sliced a thousandfold reads
  // as what it is, not as its whole), and where it cannot (a walk of the
  // path for each leg, on a network of tens of thousands of tensors more
  // than the search spends between two checkpoints) the whole stands as a
  // bound.
  const std::uint64_t whole = contraction_price(plan);
  if (!holds(plan, goal_.memory_bytes) && whole > goal_.work) {
    const double target = slicing_target(goal_.memory_bytes);
    if (!(target >= 1.0) || meter.left() < slicing_cost(context, plan, target))
      return Need{static_cast<double>(whole), Need::Kind::bound, std::nullopt};
  }
  const std::optional<Plan> cut = as_contracted(context, plan, goal_.memory_bytes, meter);
  if (cut) {
    // A count that saturates says only that the plan needs at least it.
    const std::uint64_t price = contraction_price(*cut);
    if (price >= kNoBudget) return Need{static_cast<double>(price), Need::Kind::bound, std::nullopt};
    return Need{static_cast<double>(price), Need::Kind::sliced, *cut};
  }
  if (meter.stopped()) return std::nullopt;
  return Need{static_cast<double>(kNoBudget), Need::Kind::bound, std::nullopt};
}

bool Pursuit::keep_on(const PlanContext& context, const Plan& best, std::uint64_t restart_spent) {
  if (decided()) return !gave_up_;
  const std::uint64_t spent = saturating_add(before_, restart_spent);
  while (next_ <= spent && next_ < kNoBudget / 2) next_ *= 2;
  const unsigned widest = context.options.window;
  const unsigned window = std::min(widest, kNarrowWindow + std::min(judgments_, widest));
  const bool again = judged_ && judged_->cost() <= best.cost();
  // The same plan refined at the same window again needs what it needed.
  double need = need_.value_or(0.0);
  Need::Kind kind = need_kind_;
  if (!again || window != judged_window_ || !need_) {
    SearchOptions options = context.options;
    options.window = window;
    const PlanContext at{options, context.shape, context.dims, context.output};
    // A judgment refines for at most what the search has spent beyond the
    // refining before it, so that the judge never outrefines what it
    // judges: on a network of tens of thousands of tensors one narrow pass
    // takes more than the search's trials between two checkpoints. A
    // refinement it stops is judged as far as it went. Reading the refined
    // plan's need (its slicing) may spend as much again, so that a
    // refinement that took all it could does not leave the need unread, and
    // what the reading spends leaves the next refinement as it was; a judge
    // that cannot pay for the slicing, or has nothing left, decides nothing.
    if (judging_->left() == 0 || judging_->cancelled()) return true;
    const std::uint64_t allowance = spent > refined_ ? spent - refined_ : 0;
    Meter refining = judging_->part(allowance);
    Plan refined = reconfigure(at, again ? *judged_ : best, &refining);
    judging_->charge(refining.spent());
    refined_ += refining.spent();
    Meter reading = judging_->part(allowance);
    const std::optional<Need> needed = contracted_need(context, refined, reading);
    judging_->charge(reading.spent());
    if (!needed || judging_->cancelled()) return true;
    need = needed->units;
    kind = needed->kind;
    judged_ = std::move(refined);
    contracted_ = needed->plan;
    judged_window_ = window;
  }
  ++judgments_;
  // A bound stands at or below what its plan needs, so the fall from a
  // sliced need to a bound is at least the plan's own; but a fall read from
  // a bound to a sliced need may fall short of it, and giving up on that
  // could give up on a search that still gains: such a judgment records its
  // need as a first one.
  const bool from_bound = need_kind_ == Need::Kind::bound && kind == Need::Kind::sliced;
  const std::optional<double> before = from_bound ? std::nullopt : need_;
  const double since = judged_at_;
  need_ = need;
  need_kind_ = kind;
  judged_at_ = static_cast<double>(std::max<std::uint64_t>(spent, 1));
  if (!(need > static_cast<double>(goal_.work))) {
    won_ = true;
    return true;
  }
  if (!before) return true;
  // The factor by which the need fell for each doubling of the work since
  // the last judgment (a stretch shorter than one doubling counted as one),
  // at least 1, kept up for every doubling left up to the most the search
  // may spend; in logarithms, so that no product overflows. While the
  // judge's window still widens, most of that fall is the wider window's,
  // and it is kept up only for the widenings still to come.
  const double stretch = std::max((repro::ln(judged_at_) - repro::ln(since)) / kLnTwo, 1.0);
  const double fell = std::max(repro::ln(*before) - repro::ln(need), 0.0) / stretch;
  double doublings = std::max((repro::ln(static_cast<double>(goal_.search)) - repro::ln(judged_at_)) / kLnTwo, 0.0);
  if (window < widest) doublings = std::min(doublings, static_cast<double>(widest - window));
  const double reachable = repro::ln(need) - doublings * fell;
  if (reachable > repro::ln(static_cast<double>(goal_.work))) {
    gave_up_ = true;
    return false;
  }
  return true;
}

}  // namespace kiv_zuverur::zuverur_tn
