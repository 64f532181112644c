#include "engine/methods/tensor_network.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/refusal.hpp"
#include "engine/run/run.hpp"
#include "engine/stop_flag.hpp"
#include "qasm/program.hpp"
#include "saturating.hpp"
#include "text.hpp"
#include "zuverur_tn/contract_plan.hpp"
#include "zuverur_tn/find_path.hpp"
#include "zuverur_tn/meter.hpp"
#include "zuverur_tn/network.hpp"
#include "zuverur_tn/price.hpp"
#include "zuverur_tn/pursuit.hpp"
#include "zuverur_tn/sweeps.hpp"

namespace kiv_zuverur::engine::run {

namespace {

// What each working tensor entry of a contraction is counted at.
constexpr double kBytesPerLargestEntry = zuverur_tn::kBytesPerEntry;

std::string str(std::uint64_t v) { return catalog::count_text(v); }

// One amplitude, planned: its network and the plan it will be contracted
// along, whose contraction is already charged to the job.
struct Planned {
  std::string bits;
  zuverur_tn::Network network;
  zuverur_tn::Plan plan;
};

using zuverur_tn::holds;

// `later`, a search of restarts after those `found` holds, joined onto it:
// the work of both, the cheaper plan (the earlier on ties), and whether
// the later search was cancelled or its pursuit gave up.
void join_later(zuverur_tn::Found& found, zuverur_tn::Found later) {
  found.spent = saturating_add(found.spent, later.spent);
  found.cancelled = found.cancelled || later.cancelled;
  found.gave_up = later.gave_up;
  if (later.plan && (!found.plan || later.plan->cost() < found.plan->cost())) found.plan = std::move(later.plan);
}

class Amplitude {
 public:
  Amplitude(const zuverur_tn::Network& network, std::size_t restarts, const catalog::NetworkPrice& price,
            std::uint64_t memory_bytes, zuverur_tn::Meter& job)
      : network_(network),
        shape_(zuverur_tn::Network::shape(network.tensors)),
        restarts_(restarts),
        price_(price),
        memory_(memory_bytes),
        job_(job) {}

  const zuverur_tn::Shape& shape() const { return shape_; }

  // The cheaper of the two sweeps, costed on a meter of its own: the plan
  // the search must beat, and the one contracted when the search's budget
  // met no plan of its own. Each sweep's costing is kept for the restarts,
  // which start from the sweeps and would otherwise cost them again.
  std::optional<zuverur_tn::Plan> sweep(const std::array<std::vector<zuverur_tn::Step>, 2>& sweeps) {
    zuverur_tn::Meter sweeping(std::min(price_.search, job_.left()), job_.stop_flag());
    const zuverur_tn::SearchOptions options{};
    const zuverur_tn::PlanContext context{options, shape_, network_.dims, network_.open};
    std::optional<zuverur_tn::Plan> best;
    const std::uint64_t share = sweeping.left() / sweeps.size();
    costings_.assign(sweeps.size(), {});
    for (std::size_t s = 0; s < sweeps.size(); ++s) {
      const std::vector<zuverur_tn::Step>& path = sweeps[s];
      if (path.size() + 1 != shape_.size()) continue;
      zuverur_tn::Meter part = sweeping.part(share);
      costings_[s] = zuverur_tn::costing_within(context, path, part);
      sweeping.charge(part.spent());
      const std::optional<zuverur_tn::Plan>& costed = costings_[s].plan;
      if (costed && (!best || costed->cost() < best->cost())) best = costed;
    }
    job_.charge(sweeping.spent());
    return best;
  }

  // The restarts' search within `budget` units in all, the sweep fitting
  // the job at `sweep_need`: looking for a cheaper plan may not spend the
  // work the sweep's contraction needs. Where the whole budget leaves that,
  // the restarts run at once; where it does not, the first runs alone
  // within what the sweep leaves, and the others within what the cheaper
  // of the sweep and the first's plan leaves (a first plan far cheaper
  // than the sweep gives them their whole depth back).
  zuverur_tn::Found search(const std::array<std::vector<zuverur_tn::Step>, 2>& sweeps, std::uint64_t budget,
                           std::uint64_t sweep_need) {
    const std::size_t searches = std::max<std::size_t>(restarts_, 1);
    const std::uint64_t spare = job_.left() - std::min(sweep_need, job_.left());
    keep(sweep_need);
    if (budget <= spare) {
      zuverur_tn::Found found =
          zuverur_tn::find_path_within(shape_, network_.dims, network_.open, zuverur_tn::SearchOptions{}, restarts_,
                                       sweeps, budget / searches, job_.stop_flag(), 0, nullptr, costings_);
      job_.charge(found.spent);
      return found;
    }
    zuverur_tn::Found found =
        zuverur_tn::find_path_within(shape_, network_.dims, network_.open, zuverur_tn::SearchOptions{}, 1, sweeps,
                                     std::min(budget / searches, spare), job_.stop_flag(), 0, nullptr, costings_);
    job_.charge(found.spent);
    if (found.cancelled || searches == 1) return found;
    if (found.plan) {
      if (const std::optional<std::uint64_t> need = fitting_price(*found.plan)) keep(*need);
    }
    join_later(found, others(sweeps, budget, 1));
    return found;
  }

  // The first restart of the search alone, judged as it runs by whether a
  // plan the rest of the job can contract is still within its reach: it
  // ends where it finds none is (`gave_up`), and otherwise runs as it would
  // among the others. A first restart that ends undecided (its need still
  // falling fast enough that the rest of the search might bring it within)
  // is followed by the second alone, judged on as the same search's work
  // after it: restarts end near one another's cost, so where a second one
  // does not bring the need down, the restarts after it would not either,
  // and the job is refused after two restarts' work rather than all.
  // The judging is charged to the job; the plan it refined last comes back
  // in `judged`, a candidate as the search's are (its slicing, where the
  // judge chose it, kept for `sliced`), and `pursued` says how many
  // restarts ran.
  zuverur_tn::Found pursue(const std::array<std::vector<zuverur_tn::Step>, 2>& sweeps, std::uint64_t budget,
                           std::optional<zuverur_tn::Plan>& judged, std::size_t& pursued) {
    const std::size_t searches = std::max<std::size_t>(restarts_, 1);
    const std::uint64_t restart = budget / searches;
    // The judging may spend as much as the whole search (`budget`, every
    // restart) and no more than the search leaves of the job, so that
    // together they stay within it and within the two searches the price
    // allows.
    zuverur_tn::Meter judging = job_.part(std::min(budget, job_.left() - std::min(budget, job_.left())));
    zuverur_tn::Pursuit pursuit(zuverur_tn::Goal{job_.left(), budget, memory_}, judging);
    zuverur_tn::Found found =
        zuverur_tn::find_path_within(shape_, network_.dims, network_.open, zuverur_tn::SearchOptions{}, 1, sweeps,
                                     restart, job_.stop_flag(), 0, &pursuit, costings_);
    pursued = 1;
    if (!found.cancelled && !pursuit.decided() && searches > 1) {
      pursuit.go_on_after(found.spent);
      join_later(found, zuverur_tn::find_path_within(shape_, network_.dims, network_.open, zuverur_tn::SearchOptions{},
                                                     2, sweeps, restart, job_.stop_flag(), 1, &pursuit, costings_));
      pursued = 2;
    }
    job_.charge(judging.spent());
    job_.charge(found.spent);
    judged = pursuit.judged();
    if (judged && pursuit.contracted()) slicings_.push_back(Slicing{*judged, *pursuit.contracted()});
    if (pursuit.won() && pursuit.contracted()) keep(zuverur_tn::contraction_price(*pursuit.contracted()));
    return found;
  }

  // The restarts from `from` on, each with the depth the first had, or
  // less where the job already holds a plan that fits (the pursuit's won
  // plan, the sweep): they may look for a cheaper plan with what that plan
  // leaves of the job, never with the work its contraction needs.
  zuverur_tn::Found others(const std::array<std::vector<zuverur_tn::Step>, 2>& sweeps, std::uint64_t budget,
                           std::size_t from) {
    const std::size_t searches = std::max<std::size_t>(restarts_, 1);
    std::uint64_t depth = budget / searches;
    if (kept_need_ && from < searches) {
      const std::uint64_t spare = job_.left() - std::min(*kept_need_, job_.left());
      depth = std::min(depth, spare / (searches - from));
    }
    zuverur_tn::Found found =
        zuverur_tn::find_path_within(shape_, network_.dims, network_.open, zuverur_tn::SearchOptions{}, searches,
                                     sweeps, depth, job_.stop_flag(), from, nullptr, costings_);
    job_.charge(found.spent);
    return found;
  }

  // What the plan takes as it would be contracted in the job's memory
  // (sliced to fit it where its largest tensor does not), when that fits
  // the work the job has left; the slicing is charged to the job.
  std::optional<std::uint64_t> fitting_price(const zuverur_tn::Plan& plan) {
    if (!within_reach(plan)) return std::nullopt;
    const std::optional<zuverur_tn::Plan> cut = sliced(plan);
    if (!cut || zuverur_tn::contraction_price(*cut) > job_.left()) return std::nullopt;
    return zuverur_tn::contraction_price(*cut);
  }

  // Whether slicing could still bring the plan within the work the job has
  // left: a plan the memory holds needs none, and slicing repeats every step
  // once a slice, so it never costs less than the whole contraction. Choosing
  // the legs of a plan whose whole contraction already passes what is left
  // walks every tensor of its path once a leg, seconds on a wide network,
  // for a plan no slicing can bring within the job.
  bool within_reach(const zuverur_tn::Plan& plan) const {
    return zuverur_tn::holds(plan, memory_) || zuverur_tn::contraction_price(plan) <= job_.left();
  }

  // Whether the legs of this plan were already chosen (by the judge, or
  // when the plan was sliced before), so that it costs nothing more to slice.
  bool already_sliced(const zuverur_tn::Plan& plan) const { return slicing_of(plan) != nullptr; }

  // The plan as the job's memory holds it: itself, or its path with legs
  // sliced until four of its slices at once fit, charged to the job; none
  // when no slicing gets it there or choosing the legs costs more than
  // `spare` or than the job has left.
  std::optional<zuverur_tn::Plan> sliced(const zuverur_tn::Plan& plan,
                                         std::uint64_t spare = zuverur_tn::kNoBudget) {
    // Legs already chosen for the plan are the same choice, paid for once.
    if (const Slicing* known = slicing_of(plan)) return known->contracted;
    const zuverur_tn::SearchOptions options{};
    const zuverur_tn::PlanContext context{options, shape_, network_.dims, network_.open};
    zuverur_tn::Meter slicing = job_.part(spare);
    std::optional<zuverur_tn::Plan> cut = zuverur_tn::as_contracted(context, plan, memory_, slicing);
    job_.charge(slicing.spent());
    if (cut) slicings_.push_back(Slicing{plan, *cut});
    return cut;
  }

 private:
  const zuverur_tn::Network& network_;
  zuverur_tn::Shape shape_;
  std::size_t restarts_;
  const catalog::NetworkPrice& price_;
  std::uint64_t memory_;
  zuverur_tn::Meter& job_;
  // The sweeps' costings, one a sweep, once `sweep` has run.
  std::vector<zuverur_tn::Costing> costings_;
  // Plans whose legs were chosen (the one the pursuit judged last, where
  // its judgment read it so, and those `sliced` has sliced), each with the
  // plan as it would be contracted.
  struct Slicing {
    zuverur_tn::Plan plan;
    zuverur_tn::Plan contracted;
  };
  std::vector<Slicing> slicings_;

  const Slicing* slicing_of(const zuverur_tn::Plan& plan) const {
    for (const Slicing& known : slicings_) {
      if (known.plan == plan) return &known;
    }
    return nullptr;
  }
  // What the cheapest plan known to fit the job takes as contracted (the
  // sweep, the pursuit's won plan, a restart's), once there is one.
  std::optional<std::uint64_t> kept_need_;

  void keep(std::uint64_t need) { kept_need_ = kept_need_ ? std::min(*kept_need_, need) : need; }
};

// What the refusals add when other methods price the job lower than the
// work this one would need.
std::string lower_priced(const LowerPriced& lower, std::uint64_t need) { return lower ? lower(need) : ""; }

Error over_work(const std::string& bits, std::uint64_t price, const zuverur_tn::Meter& job, const std::string& lower) {
  return Error{refusal::tag("amplitude " + bits + ": the cheapest contraction path found takes " + str(price) +
                                " units of work, more than the " + str(job.left()) + " left of the job's " +
                                str(job.budget()) + "; ask for fewer amplitudes, or run a narrower circuit" + lower,
                            "J011")};
}

Error over_memory(const std::string& bits, double largest, std::uint64_t memory, const std::string& lower) {
  return Error{refusal::tag("amplitude " + bits + ": the cheapest contraction path found holds a tensor of " +
                                text::display(largest) + " entries, more than the job's memory of " + str(memory) +
                                " bytes holds with its working copies (" + text::display(kBytesPerLargestEntry) +
                                " bytes an entry)" + lower,
                            "J011")};
}

// Whether the job pays less to contract `a` than `b`, the flops deciding
// between equal prices.
bool pays_less(const zuverur_tn::Plan& a, const zuverur_tn::Plan& b) {
  const std::uint64_t price_a = zuverur_tn::contraction_price(a);
  const std::uint64_t price_b = zuverur_tn::contraction_price(b);
  return price_a < price_b || (price_a == price_b && a.cost() < b.cost());
}

// The candidates in the order a search that keeps only the cheapest would
// take them: its own plan first unless the sweep costs strictly less.
std::vector<zuverur_tn::Plan> in_order(std::optional<zuverur_tn::Plan> found, std::optional<zuverur_tn::Plan> sweep) {
  std::vector<zuverur_tn::Plan> out;
  if (found && sweep && sweep->cost() < found->cost()) std::swap(found, sweep);
  if (found) out.push_back(std::move(*found));
  if (sweep) out.push_back(std::move(*sweep));
  return out;
}

// ⟨bits|U|0…0⟩'s network and the plan it will be contracted along, with
// the contraction charged to `job`. The path search keeps its own fixed
// seed, so the plan, and with it the amplitude's rounding, depends on the
// program, the string, the restarts and the work left alone, never on the
// job's seed or the number of threads. Every step is charged to `job`.
Result<Planned> plan_one(std::uint32_t n, const std::vector<gates::Gate>& gates, const std::string& bits,
                         std::size_t restarts, const catalog::NetworkPrice& price, std::uint64_t memory_bytes,
                         zuverur_tn::Meter& job, const LowerPriced& lower) {
  job.charge(price.network);
  const std::vector<std::uint8_t> output = qubit_values(bits);
  auto built = zuverur_tn::Network::build(n, gates, output);
  if (!built) return built.error().to_error();
  Planned planned{bits, std::move(built->network), {}};
  zuverur_tn::Network& network = planned.network;
  network.reduce();
  if (job.cancelled()) return stop_flag::cancelled();
  const std::vector<zuverur_tn::Place> places = zuverur_tn::tensor_places(network.tensors, built->places);
  const std::array<zuverur_tn::Order, 2> orders = zuverur_tn::sweep_orders(places);
  const std::array<std::vector<zuverur_tn::Step>, 2> sweeps{zuverur_tn::sweep_path(orders[0]),
                                                            zuverur_tn::sweep_path(orders[1])};
  Amplitude amplitude(network, restarts, price, memory_bytes, job);
  std::vector<zuverur_tn::Plan> plans;
  if (amplitude.shape().empty()) {
    plans.emplace_back();
  } else {
    std::optional<zuverur_tn::Plan> sweep = amplitude.sweep(sweeps);
    if (job.cancelled()) return stop_flag::cancelled();
    const std::uint64_t known = sweep ? zuverur_tn::contraction_price(*sweep) : catalog::kMost;
    const std::uint64_t budget = std::min(catalog::path_search_budget(price.search, known), job.left());
    // Where the sweep already fits the job, the search runs within what the
    // sweep leaves (`Amplitude::search`). Otherwise its first restart runs
    // alone, judged as it goes (and the second after it, where the first
    // ends undecided): where the judge finds that no plan within reach can
    // fit, their plan is the one the refusal names; else the other restarts
    // follow, and the cheapest plan of all (the earlier restart on ties) is
    // the whole search's.
    std::optional<zuverur_tn::Plan> found;
    std::optional<zuverur_tn::Plan> judged;
    const std::optional<std::uint64_t> sweep_need = sweep ? amplitude.fitting_price(*sweep) : std::nullopt;
    if (sweep_need) {
      zuverur_tn::Found whole = amplitude.search(sweeps, budget, *sweep_need);
      if (whole.cancelled || job.cancelled()) return stop_flag::cancelled();
      found = std::move(whole.plan);
    } else {
      std::size_t pursued = 0;
      zuverur_tn::Found first = amplitude.pursue(sweeps, budget, judged, pursued);
      if (first.cancelled || job.cancelled()) return stop_flag::cancelled();
      if (!first.gave_up) {
        join_later(first, amplitude.others(sweeps, budget, pursued));
        if (first.cancelled || job.cancelled()) return stop_flag::cancelled();
      }
      found = std::move(first.plan);
    }
    plans = in_order(std::move(found), std::move(sweep));
    // The plan the judge refined may hold smaller tensors than the
    // cheapest the search met, and so need less slicing.
    if (judged) plans.push_back(std::move(*judged));
    if (plans.empty()) {
      return Error{refusal::tag("amplitude " + bits + ": no contraction path of its network of " +
                                    str(amplitude.shape().size()) + " tensors could be costed within the " +
                                    str(budget) + " units of work its path search may take" +
                                    lower_priced(lower, job.spent()),
                                "J011")};
    }
  }

  // The cheapest plan the job's memory holds; when none does, the cheapest
  // that slicing brings within it; and when the one it holds is past the
  // work left, the cheapest sliced one that fits, if any does: a plan of
  // larger tensors may take less sliced than one the memory holds whole
  // (the judge's refined plan most often).
  const zuverur_tn::Plan* chosen = nullptr;
  for (const zuverur_tn::Plan& plan : plans) {
    if (holds(plan, memory_bytes) && (chosen == nullptr || plan.cost() < chosen->cost())) chosen = &plan;
  }
  // The cheapest of the plans the memory does not hold, sliced to fit it,
  // and the least any of them out of reach of slicing takes whole. Sliced
  // plans are compared by what the job pays for them: every slice repeats
  // the path's steps, so of two with the same flops in all the one of more
  // slices takes more, and a choice by flops alone can pass over the one
  // that fits.
  //
  // Choosing a plan's legs is charged to the job, so the plans are sliced
  // in an order that spares it: first those whose legs were already chosen
  // (by the judge, or to see whether the sweep fits), then by their whole
  // contraction, least first. Slicing never takes less than the whole, so
  // once a plan's whole passes the cheapest sliced so far, neither it nor
  // any after it can be cheaper sliced, and they are not sliced at all.
  // Once one fits the work left, the others are sliced only with what it
  // leaves: looking for a cheaper plan never costs the job the one it has.
  std::optional<std::uint64_t> least_whole;
  const auto cheapest_sliced = [&]() {
    std::vector<const zuverur_tn::Plan*> reachable;
    for (const zuverur_tn::Plan& plan : plans) {
      if (holds(plan, memory_bytes)) continue;
      if (!amplitude.within_reach(plan)) {
        const std::uint64_t whole = zuverur_tn::contraction_price(plan);
        least_whole = least_whole ? std::min(*least_whole, whole) : whole;
        continue;
      }
      reachable.push_back(&plan);
    }
    std::stable_sort(reachable.begin(), reachable.end(), [&](const zuverur_tn::Plan* a, const zuverur_tn::Plan* b) {
      const bool free_a = amplitude.already_sliced(*a);
      const bool free_b = amplitude.already_sliced(*b);
      if (free_a != free_b) return free_a;
      return zuverur_tn::contraction_price(*a) < zuverur_tn::contraction_price(*b);
    });
    std::optional<zuverur_tn::Plan> cheapest;
    for (const zuverur_tn::Plan* plan : reachable) {
      std::uint64_t spare = zuverur_tn::kNoBudget;
      if (cheapest) {
        const std::uint64_t best = zuverur_tn::contraction_price(*cheapest);
        if (zuverur_tn::contraction_price(*plan) > best) break;
        if (best <= job.left()) spare = job.left() - best;
      }
      std::optional<zuverur_tn::Plan> sliced = amplitude.sliced(*plan, spare);
      if (sliced && (!cheapest || pays_less(*sliced, *cheapest))) cheapest = std::move(sliced);
    }
    return cheapest;
  };
  std::optional<zuverur_tn::Plan> cut;
  if (chosen != nullptr && zuverur_tn::contraction_price(*chosen) > job.left()) {
    cut = cheapest_sliced();
    if (job.cancelled()) return stop_flag::cancelled();
    if (cut && zuverur_tn::contraction_price(*cut) <= job.left()) {
      chosen = &*cut;
    } else {
      cut.reset();
    }
  } else if (chosen == nullptr) {
    cut = cheapest_sliced();
    if (job.cancelled()) return stop_flag::cancelled();
    if (!cut && least_whole && zuverur_tn::slicing_target(memory_bytes) >= 1.0) {
      const std::string others = lower_priced(lower, saturating_add(job.spent(), *least_whole));
      return over_memory(bits, plans.front().largest, memory_bytes,
                         "; sliced to fit it, it would take no less than its whole contraction's " + str(*least_whole) +
                             " units of work, more than the " + str(job.left()) + " left of the job's " +
                             str(job.budget()) + others);
    }
    if (!cut) {
      const std::uint64_t need = saturating_add(job.spent(), zuverur_tn::contraction_price(plans.front()));
      return over_memory(bits, plans.front().largest, memory_bytes, lower_priced(lower, need));
    }
    chosen = &*cut;
  }
  const std::uint64_t contraction = zuverur_tn::contraction_price(*chosen);
  if (!job.afford(contraction)) {
    if (job.cancelled()) return stop_flag::cancelled();
    const std::string others = lower_priced(lower, saturating_add(job.spent(), contraction));
    if (!cut) return over_work(bits, contraction, job, others);
    // Only slicing brought the plan within the memory, and what it costs so
    // is more than is left: the memory is what stops the job.
    return over_memory(bits, plans.front().largest, memory_bytes,
                       "; sliced to fit it, it would take " + str(contraction) + " units of work, more than the " +
                           str(job.left()) + " left of the job's " + str(job.budget()) + others);
  }
  planned.plan = *chosen;
  return planned;
}

}  // namespace

LowerPriced priced_elsewhere(const registry::Job& job) {
  return [&job](std::uint64_t need) -> std::string {
    if (job.registry == nullptr) return "";
    std::vector<std::pair<std::string, std::uint64_t>> lower;
    for (const registry::Entry* entry : job.registry->auto_order(registry::AutoCase::Amplitudes)) {
      const registry::Method* method = entry->method();
      const std::string& name = entry->identity.name;
      if (method == nullptr || entry->identity.origin != registry::Origin::BuiltIn || name == "tensor_network")
        continue;
      const Result<catalog::Plan> plan = method->plan(job);
      if (plan.ok() && plan->method == name && plan->work < need) lower.emplace_back(name, plan->work);
    }
    if (lower.empty()) return "";
    if (lower.size() == 1) {
      return "; " + lower[0].first + " prices this job lower, at " + str(lower[0].second) + " units of its work";
    }
    std::string out = "; ";
    for (std::size_t i = 0; i < lower.size(); ++i) {
      if (i > 0) out += i + 1 == lower.size() ? " and " : ", ";
      out += lower[i].first + " (" + str(lower[i].second) + " units)";
    }
    return out + " price this job lower, each in units of its own work";
  };
}

std::size_t path_restarts(const catalog::Request& form) {
  return static_cast<std::size_t>(form.options.tensor_network.path_restarts);
}

Status tensor_network(const catalog::Request& form, const catalog::Plan& plan, const std::atomic<bool>* stop,
                      Json& document, NetworkWork* spent, const LowerPriced& lower) {
  const std::size_t restarts = path_restarts(form);
  KIV_TRY(const std::vector<gates::Gate> gates, form.program.matrices());
  const catalog::NetworkPrice price = catalog::tensor_network_price(form);
  zuverur_tn::Meter job(plan.work, stop);
  Json accuracy = Json::object();
  accuracy["class"] = "exact";
  document["accuracy"] = std::move(accuracy);
  // Every amplitude is planned, and its contraction paid for, before any is
  // contracted: a job its work cannot finish is refused before it spends
  // time on contractions whose answers it would not give.
  std::vector<Planned> planned;
  planned.reserve(form.amplitudes.size());
  for (const std::string& bits : form.amplitudes) {
    auto one = plan_one(form.program.qubit_count, gates, bits, restarts, price, plan.memory_bytes, job, lower);
    if (spent != nullptr) spent->spent = job.spent();
    if (!one) return std::move(one).error();
    planned.push_back(std::move(*one));
  }
  double flops = 0.0;
  Json list = Json::array();
  for (const Planned& one : planned) {
    auto tensor = zuverur_tn::contract_plan(one.network, one.plan, job.stop_flag());
    if (!tensor) {
      if (tensor.error().tag == zuverur_tn::TnError::Tag::Cancelled) return stop_flag::cancelled();
      return tensor.error().to_error();
    }
    const std::vector<linalg::C>& data = tensor->data;
    const linalg::C amplitude = data.empty() ? linalg::C{0.0, 0.0} : data.front();
    flops = flops + one.plan.cost();
    list.push_back(amplitude_entry(one.bits, amplitude.re, amplitude.im));
  }
  document["amplitudes"] = std::move(list);
  document["contraction_flops"] = number(flops);
  return success();
}

}  // namespace kiv_zuverur::engine::run
