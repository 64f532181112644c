// Whether a path search can still win: what a plan costs as the job would
// contract it (whole when the memory holds its largest tensor, else sliced
// until four slices at once fit), and the judge that stops a search at its
// checkpoints once the cheapest plan it has met, refined, needs more than
// the work left and the rate at which its need still falls, kept up over all
// the work the search may yet spend, would not bring it there. Everything is counted
// in the meter's units, so where a search gives up is a function of its
// inputs, never of the machine.
#pragma once

#include <cstdint>
#include <optional>

#include "saturating.hpp"
#include "zuverur_tn/meter.hpp"
#include "zuverur_tn/plan.hpp"

namespace kiv_zuverur::zuverur_tn {

// Each working tensor of a contraction is held about six times (its
// operands, their permuted copies, the product), 16 bytes an entry.
inline constexpr double kBytesPerEntry = 96.0;
// A plan sliced to fit the memory keeps its tensors to what this many of
// its slices at once hold with their working copies: its slices run side by
// side, and tensors near the whole memory would leave the machine paging.
inline constexpr double kSlicesAtOnce = 4.0;

// Whether the memory holds the plan's largest tensor with its copies.
bool holds(const Plan& plan, std::uint64_t memory_bytes);

// The entries a sliced plan's largest tensor may hold.
double slicing_target(std::uint64_t memory_bytes);

// The plan as the job would contract it: itself when the memory holds it;
// else its path with legs sliced until four slices fit, that costing charged
// to the meter (`slicing_price`). Nothing when no slicing gets it there or
// the meter cannot pay for the slicing.
std::optional<Plan> as_contracted(const PlanContext& context, const Plan& plan, std::uint64_t memory_bytes,
                                  Meter& meter);

// What a search is pursuing: the work its plan's contraction may take, the
// most the whole search may spend, and the memory the contraction has.
struct Goal {
  std::uint64_t work = 0;
  std::uint64_t search = 0;
  std::uint64_t memory_bytes = 0;
};

// The search's checkpoints lie at this many units of its work and at every
// doubling after it; it can give up from the second on.
inline constexpr std::uint64_t kFirstCheckpoint = 125000000;

class Pursuit {
 public:
  // The judging (the refining and slicing of the plans judged) is charged
  // to `judging`, not to the search, so that a search judged runs as one
  // not judged until the pursuit gives up; a judgment refines for at most
  // what the search has spent beyond the refining before it, and spends as
  // much again at most reading the need of what it refined.
  Pursuit(const Goal& goal, Meter& judging) : goal_(goal), judging_(&judging) {}

  // Whether the search's work has reached its next checkpoint and the
  // pursuit is still undecided.
  bool due(std::uint64_t spent) const { return !decided() && saturating_add(before_, spent) >= next_; }

  // The search goes on in another restart, after `spent` units of the
  // restarts before it: the work the restart reports is counted after
  // theirs, so that the restarts are judged as one search that goes on.
  void go_on_after(std::uint64_t spent) { before_ = spent; }

  // Judges the cheapest plan the search itself has met (warm starts left
  // out) when the search has spent `spent` in this restart (after what the
  // restarts before it spent, `go_on_after`), refined first: the trials' plans
  // stand far above what the search's refinement makes of them (largest
  // tensors, and with them the slicing, most of all), so a judge of the
  // plans as met would give up on networks the refinement brings within
  // reach. The plan refined is the cheaper of that plan and the one the
  // last judgment refined; the refinement is `reconfigure` at a window one
  // wider at each judgment, from `kNarrowWindow` up to the options' own, so
  // that its work grows with the search's and what the wider windows gain
  // is part of the fall the judge reads. It is won when the refined plan
  // needs no more than the goal's work; it is given up when the factor by
  // which the need fell for each doubling of the search's work since the
  // last judgment, repeated for every doubling the search may still make up
  // to the goal's `search` (while the window still widens, for no more
  // doublings than widenings are left: most of that fall is the wider
  // window's), would not bring it within (the first judgment only records
  // the need). False when given up: the search ends there. A judging meter
  // that cannot pay decides nothing.
  bool keep_on(const PlanContext& context, const Plan& best, std::uint64_t spent);

  bool won() const { return won_; }
  bool gave_up() const { return gave_up_; }
  bool decided() const { return won_ || gave_up_; }

  // The need at the last judgment: what the plan judged would take as
  // contracted, the largest count when no slicing fits it; none before.
  std::optional<double> need() const { return need_; }

  // The plan the last judgment refined and judged: one the job may
  // contract, as the search's own plans; none before the first.
  const std::optional<Plan>& judged() const { return judged_; }

  // The plan judged as the job would contract it (itself where the memory
  // holds it, else sliced to fit), when the last judgment read its need so;
  // none where it read a bound.
  const std::optional<Plan>& contracted() const { return contracted_; }

 private:
  // What a plan would take as the job contracts it, and of which kind that
  // figure is: the plan's own (sliced to fit, or whole where the memory
  // holds it), or a bound from below (its whole contraction, a count that
  // saturates, the largest count where no slicing fits it).
  struct Need {
    enum class Kind { sliced, bound };
    double units = 0.0;
    Kind kind = Kind::sliced;
    std::optional<Plan> plan;  // the plan as contracted, for its own need
  };

  // What `plan` would take as the job contracts it: as sliced to fit
  // (`as_contracted`, charged to `meter`), the largest count when no slicing
  // fits it; none when `meter` cannot pay. When the memory does not hold the
  // plan, its whole contraction already passes the work and `meter` cannot
  // pay for the slicing, that whole, as a bound.
  std::optional<Need> contracted_need(const PlanContext& context, const Plan& plan, Meter& meter) const;

  Goal goal_;
  Meter* judging_;
  std::uint64_t before_ = 0;  // what the restarts before this one spent
  std::uint64_t next_ = kFirstCheckpoint;
  std::uint64_t refined_ = 0;  // what the judgments have spent refining
  std::optional<double> need_;
  Need::Kind need_kind_ = Need::Kind::sliced;  // the kind of need_
  std::optional<Plan> judged_;
  std::optional<Plan> contracted_;
  unsigned judgments_ = 0;
  unsigned judged_window_ = 0;  // the window the judged plan was refined at
  double judged_at_ = 1.0;      // the work spent at the last judgment
  bool won_ = false;
  bool gave_up_ = false;
};

}  // namespace kiv_zuverur::zuverur_tn
