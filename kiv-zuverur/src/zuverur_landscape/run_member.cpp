/*
 * Runs one plan on a member and decides whether its answer may stand. `execute` sends a settle
 * plan to `execute_settle` and any other to `chains_for_seeds`; both ask the declared capacity
 * before they call the member, then hold its answer against the host's checks. A kernel graded
 * bit-exact is audited as well, by comparison with the host's own runs, until the member is
 * demoted. With an audit in force, a failed check or comparison goes through `demote`; otherwise a
 * failed check only refuses this run.
 */
#include <algorithm>
#include <limits>

#include "zuverur_landscape/demotions.hpp"
#include "zuverur_landscape/run.hpp"
#include "zuverur_landscape/run_chains.hpp"
#include "zuverur_landscape/run_draw.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

// A settle is run again in full when its cells and coupling entries, times
// its sweeps, stay within this many updates; past it, only its first sweeps
// (and in full one time in eight, by draw).
constexpr std::uint64_t kSettleAuditUpdates = std::uint64_t{1} << 24;

program::Refusal declined(const member::Certified& member, const std::string& reason) {
  return program::Refusal{std::nullopt, "The host declined this job for " + member.member().id() + ": " + reason + "."};
}

program::Refusal failed(const member::Certified& member, const std::string& why) {
  return program::Refusal{std::nullopt, "The member " + member.member().id() + " refused or failed: " + why + "."};
}

// The grade passed in is that of the kernel about to be judged, settle or sample. A demotion for
// either kernel ends the audits of both.
bool audited(const member::Certified& member, member::Grade grade) {
  return grade == member::Grade::bit_exact && !member.demoted();
}

// An overflowing product becomes the largest value instead of wrapping round to a small count that
// a wrong report could match.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// What is wrong with a settle the member reports, checked in this order.
std::optional<std::string> settle_fault(const settle::Outcome& outcome, const settle::Workload& workload,
                                        std::uint32_t planned) {
  // Cells are checked first because the checks of the ending sweep this state, which needs one
  // valid cell for each variable.
  if (auto wrong = member::check_cells(outcome.state, workload)) return wrong;
  if (outcome.sweeps < 1 || outcome.sweeps > planned) {
    return "the member reported " + std::to_string(outcome.sweeps) + " sweeps, and a settle runs between 1 and " +
           std::to_string(planned);
  }
  // A settle costs one accumulate for each coupling entry in each sweep, so 4 sweeps over 4
  // entries must report 16. It makes no random choice, so its draws must be 0.
  const std::uint64_t expected = saturating_product(outcome.sweeps, workload.nnz());
  if (outcome.accumulates != expected || outcome.draws != 0) {
    return "the member reported " + std::to_string(outcome.accumulates) + " accumulates and " +
           std::to_string(outcome.draws) + " draws, and " + std::to_string(outcome.sweeps) +
           " deterministic sweeps are " + std::to_string(expected) + " and none";
  }
  // The claimed ending is replayed with the host's sweep, which costs one sweep for a fixed point
  // and at most two for a two-cycle.
  switch (outcome.ending) {
    case settle::Ending::AtRest:
      if (workload.sweep(outcome.state) != outcome.state) return std::string("the member reported a fixed point that does not rest");
      break;
    case settle::Ending::TwoCycle: {
      const settle::State once = workload.sweep(outcome.state);
      // A two-cycle needs a state that changes in one sweep and returns in the next. A fixed point
      // also returns after two, so `once` must differ from the state.
      if (outcome.sweeps < 2 || once == outcome.state || workload.sweep(once) != outcome.state) {
        return std::string("the member reported a two-cycle that is not one");
      }
      break;
    }
    default:
      // Stopping without rest or cycle is accepted only when the whole plan was used: 4 sweeps of
      // 60 are refused.
      if (outcome.sweeps != planned) {
        return "the member reported running out of sweeps after " + std::to_string(outcome.sweeps) + " of " +
               std::to_string(planned);
      }
  }
  return std::nullopt;
}

// The settle audit: the host's own settle of the zero state, within the
// audit budget, compared with the member's. Logs what was compared.
std::optional<program::Refusal> audit_settle(const Job& job, const Plan& plan, std::uint64_t seed,
                                             const member::Certified& member, const settle::Outcome& reported) {
  const settle::Workload& workload = job.workload;
  // One sweep is charged its cells plus its entries. With 2600 cells and 5198 entries that is 7798
  // updates, and 2^24 / 7798 leaves 2151 sweeps. A workload dearer than the limit still gets one
  // sweep, and the `max` keeps an empty one from dividing by zero.
  const std::uint64_t updates = workload.n + workload.nnz();
  const std::uint64_t budget = updates > kSettleAuditUpdates ? 1 : kSettleAuditUpdates / std::max<std::uint64_t>(updates, 1);
  const auto audited_sweeps = static_cast<std::uint32_t>(std::min<std::uint64_t>(budget, plan.sweeps));
  const settle::State zeros(workload.n, 0);
  std::optional<settle::Outcome> reference = workload.settle(zeros, audited_sweeps);
  std::string note = "whole";
  // A reference that rested or cycled within the budget is already the whole settle, however long
  // the plan. Only one cut short needs a draw, so other settles leave the draw count alone.
  if (budget < plan.sweeps && reference->ending == settle::Ending::NotAtRest) {
    // The low three bits are zero for one value in eight.
    if ((audit_draw(job, seed, kSettleSelector) & 7) == 0) {
      reference = workload.settle(zeros, plan.sweeps);
      note = "whole, drawn";
    } else {
      // The cut-short outcome cannot equal a full one, so it is dropped; the empty reference
      // selects the weaker comparison below.
      reference.reset();
      note = "its first " + std::to_string(audited_sweeps) + " sweeps";
    }
  }
  // Logged before the comparison, so an audit that ends in a demotion is on record too.
  member.log_audit(json::Json{{"seed", std::to_string(seed)}, {"settle", note}});
  // Without a whole reference only the length can be judged: the host was still moving after
  // `audited_sweeps`, so an equal settle must be longer. A claim of 10 sweeps against 2151 fails.
  const bool agrees = reference ? reported == *reference : reported.sweeps > audited_sweeps;
  if (agrees) return std::nullopt;
  return demote(member, member::kSettleKernel,
                "settled a workload of " + std::to_string(workload.n) + " cells to another state than the reference's");
}

Result<Found, program::Refusal> execute_settle(const Job& job, const Plan& plan, std::uint64_t seed,
                                               const member::Certified& member) {
  const settle::Workload& workload = job.workload;
  const capacity::Capacity& declared = member.capacity();
  std::optional<std::string> reason;
  // A settle has no temperature schedule, so its sweep limit is compared here, and `admits` below
  // is given an empty schedule.
  if (declared.sweeps && *declared.sweeps < plan.sweeps) {
    reason = "past its declared capacity: a settle of up to " + std::to_string(plan.sweeps) +
             " sweeps, and it holds " + std::to_string(*declared.sweeps);
  } else {
    reason = declared.admits(workload, {});
  }
  if (reason) return declined(member, *reason);

  // The start must be the zero state, as `audit_settle` starts its reference there; another start
  // would make equal kernels disagree.
  auto settled = member.member().settle(workload, settle::State(workload.n, 0), plan.sweeps);
  if (!settled.ok()) return failed(member, settled.error().message);
  const settle::Outcome& outcome = *settled;
  const bool audit = audited(member, member.settle_grade());
  // The checks come before the audit, so a malformed answer is never compared with a reference and
  // logs no audit.
  if (const auto fault = settle_fault(outcome, workload, plan.sweeps)) {
    if (audit) return demote(member, member::kSettleKernel, "gave an answer the host's checks refuse (" + *fault + ")");
    return failed(member, *fault);
  }
  if (audit) {
    if (auto demoted = audit_settle(job, plan, seed, member, outcome)) return std::move(*demoted);
  }
  Found found;
  found.arrangement = outcome.state;
  found.energy = job.program.landscape.energy(outcome.state);
  found.accumulates = outcome.accumulates;
  found.draws = outcome.draws;
  found.sweeps = outcome.sweeps;
  found.ending = static_cast<std::uint8_t>(outcome.ending);
  found.meter = member.member().meter();
  return found;
}

// What a seed gathers while its chains run.
struct Tally {
  // Until the first chain is added `best` is empty and `best_energy` means nothing, which is why
  // `add` tests `best` first.
  std::optional<settle::State> best;
  std::int64_t best_energy = 0;
  std::uint64_t accumulates = 0;
  std::uint64_t draws = 0;
  // Tells "no call yet" from "a call without a reading"; `meter` is empty in both cases.
  bool meter_set = false;
  std::optional<member::Metered> meter;

  void add(const settle::Outcome& chain, std::int64_t energy) {
    accumulates += chain.accumulates;
    draws += chain.draws;
    // Strictly lower, so of two equal energies the chain added first stays. Callers add chains in
    // the order of their starts.
    if (!best || energy < best_energy) {
      best = chain.state;
      best_energy = energy;
    }
  }

  // The first call's reading is taken as it is; later ones combine with it,
  // and a call without a reading leaves the seed without one.
  void meter_call(const std::optional<member::Metered>& reading) {
    meter = meter_set ? member::Metered::and_(meter, reading) : reading;
    meter_set = true;
  }
};

}  // namespace

Result<Found, program::Refusal> execute(const Job& job, const Plan& plan, std::uint64_t seed,
                                        const member::Certified& member) {
  if (plan.mode == Plan::Mode::settle) return execute_settle(job, plan, seed, member);
  const std::vector<double> schedule = plan.temperatures();
  const std::uint64_t seeds[] = {seed};
  // One seed is a batch of one. The final `true` says that every call serves this seed alone, so
  // readings of several calls may be combined.
  auto found = chains_for_seeds(job, schedule, plan.restarts, seeds, member, true);
  if (!found.ok()) return std::move(found).error();
  return std::move(found->front());
}

// Numbers the chains of all seeds in one row and cuts the row into calls, whether or not a cut
// falls inside a seed. Chain t belongs to seed t / restarts and is its start t % restarts: with 3
// restarts, chain 7 is start 1 of the third seed. With seeds given, `restarts` must be at least 1,
// or a tally ends without a best chain.
Result<std::vector<Found>, program::Refusal> chains_for_seeds(const Job& job, std::span<const double> schedule,
                                                              std::uint32_t restarts,
                                                              std::span<const std::uint64_t> seeds,
                                                              const member::Certified& member, bool single) {
  const settle::Workload& workload = job.workload;
  // Asked before the test for no seeds, so a schedule past the capacity is declined even when
  // nothing would run.
  if (const auto reason = member.capacity().admits(workload, schedule)) return declined(member, *reason);
  if (seeds.empty()) return std::vector<Found>{};
  const bool audit = audited(member, member.sample_grade());
  const std::uint64_t batch = chains_per_call(workload.n, member.capacity());
  const std::uint64_t total = seeds.size() * static_cast<std::uint64_t>(restarts);
  std::vector<Tally> tallies(seeds.size());
  std::vector<std::vector<std::uint32_t>> audited_starts(seeds.size());

  for (std::uint64_t first = 0; first < total; first += batch) {
    const std::uint64_t end = std::min(total, first + batch);
    std::vector<Chain> chains;
    chains.reserve(end - first);
    // A chain's start depends on its seed, its start number and the cell count, not on the call it
    // falls in, so another batch size runs the same chains.
    for (std::uint64_t t = first; t < end; ++t) chains.push_back(chain_start(seeds[t / restarts], t % restarts, workload.n));
    auto ran = member.member().chains(workload, chains, schedule);
    if (!ran.ok()) return failed(member, ran.error().message);
    const std::vector<settle::Outcome>& outcomes = *ran;
    // Outcomes are matched to chains by position from here on, so the count must agree before the
    // audit or the tallies index them.
    if (outcomes.size() != chains.size()) {
      return failed(member, "it returned " + std::to_string(outcomes.size()) + " chains for " +
                                std::to_string(chains.size()));
    }
    // Taken before the next chains call, since a reading belongs to the call just made.
    const std::optional<member::Metered> reading = member.member().meter();
    if (audit) {
      if (auto demoted = audit_call(job, member, ChainCall{first, chains, outcomes}, seeds, restarts, schedule,
                                    audited_starts)) {
        return std::move(*demoted);
      }
    }
    for (std::uint64_t t = first; t < end; ++t) {
      const settle::Outcome& outcome = outcomes[t - first];
      if (const auto refused = member::check_chain(outcome, workload, schedule)) {
        if (audit) return demote(member, member::kSampleKernel, "gave a chain the host's checks refuse (" + *refused + ")");
        return failed(member, *refused);
      }
      tallies[t / restarts].add(outcome, workload_energy(workload, outcome.state));
    }
    // A call covers one seed whole when it begins at that seed's start 0 and holds exactly
    // `restarts` chains. With 2 restarts, chains 2 and 3 do; chains 0 to 3 cover two seeds and
    // their reading belongs to neither.
    const bool one_seed_whole = first % restarts == 0 && end - first == restarts;
    const std::optional<member::Metered> attributed = single || one_seed_whole ? reading : std::nullopt;
    // Each seed the call touched is told, even of a missing reading, so no seed keeps a sum that
    // leaves out part of its work. Chains 4 to 7 with 3 restarts touch tallies 1 and 2.
    for (std::uint64_t k = first / restarts; k <= (end - 1) / restarts; ++k) tallies[k].meter_call(attributed);
  }

  if (audit) {
    // Written once all calls have passed, so a run that ended in a refusal logs no chains.
    for (std::size_t k = 0; k < seeds.size(); ++k) {
      std::vector<std::uint32_t>& starts = audited_starts[k];
      std::sort(starts.begin(), starts.end());
      member.log_audit(json::Json{{"seed", std::to_string(seeds[k])}, {"chains", starts}});
    }
  }
  std::vector<Found> out;
  out.reserve(seeds.size());
  for (Tally& tally : tallies) {
    if (!tally.best) internal_fault("a run has at least one start");
    Found found;
    // The energy is computed before the next line moves the state away.
    found.energy = job.program.landscape.energy(*tally.best);
    found.arrangement = std::move(*tally.best);
    found.meter = std::move(tally.meter);
    found.accumulates = tally.accumulates;
    found.draws = tally.draws;
    found.sweeps = static_cast<std::uint64_t>(schedule.size()) * restarts;
    found.ending = Found::kEverySweepRun;
    out.push_back(std::move(found));
  }
  return out;
}

// Marks the member demoted and builds the refusal. The first reason is kept: a later call changes
// and records nothing, and its refusal repeats the first reason, even for another kernel.
program::Refusal demote(const member::Certified& member, std::string_view kernel, std::string_view reason) {
  const std::string demotion = "its " + std::string(kernel) + " kernel, graded bit-exact, " + std::string(reason);
  const std::string kept = member.with_demoted([&](std::optional<std::string>& demoted) {
    if (!demoted) {
      const std::string key = member.member().id() + " " + member.member().fingerprint();
      const Status recorded = member.demotions().record(key, demotion, member);
      // A store that fails does not undo the demotion; the failure is added to the kept reason, so
      // later refusals tell of it as well.
      demoted = recorded.ok() ? demotion
                              : demotion + " (the host could not keep this demotion past this process: " +
                                    recorded.error().message + ")";
    }
    return *demoted;
  });
  return program::Refusal{std::nullopt, "The host's audit found that the member " + member.member().id() +
                                            " gave other bits than the reference's, and demoted it to uncertified: " +
                                            kept + "."};
}

}  // namespace kiv_zuverur::zuverur_landscape::run
