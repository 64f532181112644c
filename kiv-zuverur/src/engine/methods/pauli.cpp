/*
 * Estimates the expectation value of each requested observable by propagating it through the
 * program's rotations at a series of falling thresholds. Options and memory first become one set
 * of settings, and the plan's work and the cancel flag are added to them before any propagation
 * runs. The placement then hands in the propagation to use, and the ladder calls it once per
 * observable and rung, all drawing on one work budget. Each raw value and bound is settled against
 * the observable's coefficient before it is written. The last rung's result is the one the
 * observable's entry reports.
 */
#include "engine/methods/pauli.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/catalog/catalog.hpp"
#include "text.hpp"
#include "engine/stop_flag.hpp"
#include "engine/refusal.hpp"
#include "engine/run/run.hpp"
#include "processors.hpp"
#include "qasm/program.hpp"
#include "zuverur_spd/zuverur_spd.hpp"

namespace kiv_zuverur::engine::run {

namespace {

// Set aside from the job's memory for everything but the held terms.
constexpr std::uint64_t kSetAside = std::uint64_t{256} << 20;
// This floor holds even when nothing is left after the set-aside, so a small job still gets a
// workable cap.
constexpr std::uint64_t kLeastTermCap = 65536;

// Every letter but X and Y comes out as Z, so the factors must already hold only those three.
std::uint8_t letter_code(char letter) {
  switch (letter) {
    case 'X': return zuverur_spd::kLetterX;
    case 'Y': return zuverur_spd::kLetterY;
    default: return zuverur_spd::kLetterZ;
  }
}

// The coefficient travels inside the term, so the propagated value and bound come back already
// scaled by it; settle compares them with |c| and must not multiply again.
zuverur_spd::ObservableTerm term_of(const catalog::Observable& o) {
  zuverur_spd::ObservableTerm term;
  term.coefficient = o.coefficient;
  term.pauli.reserve(o.factors.size());
  for (const auto& [qubit, letter] : o.factors) term.pauli.push_back({qubit, letter_code(letter)});
  return term;
}

// "bound" and "peak_terms" of one propagation, added to `entry`.
void write_bound(Json& entry, const Settled& settled, std::uint64_t peak_terms) {
  entry["bound"] = number(settled.bound);
  entry["peak_terms"] = peak_terms;
}

constexpr const char* kNoUsefulBound =
    "the propagation reached no bound below what the observable can be off at all, |coeff| + |value| (its true "
    "value lies within ±|coeff|): each such entry says \"no_useful_bound\", its bound is that, and its value is a "
    "heuristic; a smaller threshold, more memory or a max_weight may bound it";

std::size_t available_threads() { return available_processors(); }

}  // namespace

// For c = -2 and v = 0.5 the trivial bound is 2.5: a propagated bound of 2.4 is kept, while one of
// 2.5 is replaced and marked not useful.
Settled settle(double coefficient, double value, double bound) {
  const double most = std::fabs(coefficient);
  // Without this return the trivial bound would be 0, no bound could lie below it, and an exact
  // zero would be reported as having no useful bound.
  if (most == 0.0) return Settled{0.0, 0.0, true};
  // The true value lies within ±|c|, so a value past it only moves closer
  // when brought back, and no value there is off by more than |c| + |v|.
  const double inside = std::clamp(value, -most, most);
  // Taken from the value after clamping: for c = 1 and v = 1.5 it is 2, not 2.5.
  const double trivial = most + std::fabs(inside);
  // A NaN bound fails this comparison too, and so falls through to the trivial bound.
  if (bound < trivial) return Settled{inside, bound, true};
  return Settled{inside, trivial, false};
}

std::uint64_t memory_term_cap(std::uint32_t qubits, std::uint64_t memory_bytes, std::size_t threads) {
  // The subtraction is unsigned, so a job with less than the set-aside must be caught first or it
  // would wrap to a huge amount.
  const std::uint64_t available = memory_bytes > kSetAside ? memory_bytes - kSetAside : 0;
  return std::max(kLeastTermCap, zuverur_spd::terms_within(qubits, available, threads));
}

std::vector<double> threshold_ladder(double threshold, bool ladder) { return catalog::pauli_rungs(threshold, ladder); }

// Leaves work and stop at their defaults, no limit and no flag; pauli fills both in from the plan
// and the job.
LadderSettings ladder_settings(const catalog::Options& options, std::uint32_t qubits, std::uint64_t memory_bytes,
                               std::size_t threads) {
  const catalog::PauliOptions& asked = options.pauli;
  LadderSettings settings;
  settings.threshold = asked.threshold;
  settings.max_weight = asked.max_weight;
  const std::uint64_t cap = memory_term_cap(qubits, memory_bytes, threads);
  settings.max_terms = cap;
  // An asked cap of 0 becomes 1 and one above the memory's cap comes down to it. The 65536 floor
  // does not apply here, so an asked 1000 stays 1000.
  if (asked.max_terms) settings.max_terms = *asked.max_terms == 0 ? 1 : std::min(*asked.max_terms, cap);
  settings.rungs = threshold_ladder(settings.threshold, asked.ladder);
  return settings;
}

Result<Json> pauli_ladder(const std::vector<catalog::Observable>& observables, const zuverur_spd::RotCircuit& circuit,
                          const LadderSettings& settings, const fabric::Propagation& propagate) {
  // No Pauli string is heavier than 2^32 − 1 qubits, so a larger limit is
  // that one: every string is kept.
  const std::optional<std::uint32_t> max_weight =
      settings.max_weight ? std::optional(static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                *settings.max_weight, std::numeric_limits<std::uint32_t>::max())))
                          : std::nullopt;
  const zuverur_spd::Truncation base{max_weight, settings.threshold};
  // Shared by all observables and rungs: after a first propagation of 60 updates out of 100, the
  // next may make 40.
  std::uint64_t spent = 0;
  Json entries = Json::array();
  for (const catalog::Observable& o : observables) {
    const zuverur_spd::ObservableTerm term = term_of(o);
    Json rungs = Json::array();
    // Both outlive the rung loop, which leaves the asked threshold's result in them for the entry
    // below. This needs at least one rung, with the asked threshold last.
    fabric::Propagated last;
    Settled settled;
    for (const double rung : settings.rungs) {
      zuverur_spd::Truncation truncation = base;
      truncation.threshold = rung;
      truncation.work_budget = settings.work - spent;
      truncation.stop = settings.stop;
      KIV_TRY(last, propagate(circuit, std::span(&term, 1), truncation, settings.max_terms));
      spent += last.result.work;
      if (last.result.stopped) {
        // A stopped result does not say whether the budget or the flag ended it, so the flag is
        // read again, and cancellation wins if both apply. Relaxed order is enough because no
        // other data is passed through the flag.
        if (settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed)) return stop_flag::cancelled();
        return Error{refusal::tag("stopped in " + o.label + " at threshold " + text::display(rung) + ": its propagation "
                                      "passed the " + catalog::count_text(settings.work) + " term updates its plan "
                                      "priced; give a larger threshold, options.max_terms or options.max_weight, or "
                                      "ladder false",
                                  "J011")};
      }
      settled = settle(o.coefficient, last.result.value, last.result.bound);
      Json entry = Json::object();
      entry["threshold"] = rung;
      entry["value"] = number(settled.value);
      write_bound(entry, settled, last.result.peak_terms);
      // Present only when the run ended at a higher threshold than this rung asked for.
      if (last.threshold_reached > rung) entry["threshold_reached"] = number(last.threshold_reached);
      rungs.push_back(std::move(entry));
    }
    Json entry = expectation_entry(o, settled.value);
    write_bound(entry, settled, last.result.peak_terms);
    // Goes on the entry and not on its rungs; pauli looks for this member to choose the accuracy
    // class.
    if (!settled.useful) entry["no_useful_bound"] = true;
    if (last.threshold_reached > settings.threshold) {
      entry["threshold_reached"] = number(last.threshold_reached);
      entry["max_terms"] = settings.max_terms;
    }
    // A single rung would only repeat the entry.
    if (settings.rungs.size() >= 2) entry["ladder"] = std::move(rungs);
    entries.push_back(std::move(entry));
  }
  return entries;
}

Status pauli(const catalog::Request& form, const Json& request, const catalog::Plan& plan,
             const std::atomic<bool>* stop, Json& document) {
  // Read before the document is touched, so a request that fails here leaves no "accuracy" behind.
  KIV_TRY(const fabric::Ask ask, fabric::asked(request));
  return pauli(form, ask, plan, stop, document);
}

Status pauli(const catalog::Request& form, const fabric::Ask& ask, const catalog::Plan& plan,
             const std::atomic<bool>* stop, Json& document) {
  KIV_TRY(const zuverur_spd::RotCircuit circuit, form.program.rotations());
  const std::size_t threads = available_threads();
  LadderSettings settings = ladder_settings(form.options, form.program.qubit_count, plan.memory_bytes, threads);
  settings.work = plan.work;
  settings.stop = stop;
  Json accuracy = Json::object();
  accuracy["class"] = "bounded";
  accuracy["threshold"] = settings.threshold;
  accuracy["max_weight"] = settings.max_weight ? Json(*settings.max_weight) : Json(nullptr);
  // Written before the run so that it stands when the run fails; "bounded" is provisional until
  // the entries are known.
  document["accuracy"] = std::move(accuracy);
  KIV_TRY(fabric::PauliRun ran, fabric::pauli(ask, threads, [&](const fabric::Propagation& propagate) {
            return pauli_ladder(form.observables, circuit, settings, propagate);
          }));
  // The class speaks for the whole document, so one entry without a useful bound is enough to
  // change it.
  const bool unbounded = std::any_of(ran.entries.begin(), ran.entries.end(),
                                     [](const Json& entry) { return entry.contains("no_useful_bound"); });
  if (unbounded) {
    Json& written = document["accuracy"];
    written["class"] = "heuristic";
    written["note"] = kNoUsefulBound;
  }
  if (ran.report) document["fabric"] = std::move(*ran.report);
  document["expectations"] = std::move(ran.entries);
  // An asked cap is changed in two ways only, 0 up to 1 or down to the memory's cap, so testing
  // for 0 is enough to pick the wording.
  if (const std::optional<std::uint64_t> asked = form.options.pauli.max_terms; asked && *asked != settings.max_terms) {
    note(document, "options.max_terms " + std::to_string(*asked) +
                       (*asked == 0 ? " is below 1: 1 used"
                                    : " is more terms than this job's memory holds: " +
                                          std::to_string(settings.max_terms) + " used"));
  }
  return success();
}

}  // namespace kiv_zuverur::engine::run
