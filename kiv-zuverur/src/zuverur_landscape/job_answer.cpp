/*
 * Turns a checked job into one JSON document by running seeds on a certified member and condensing
 * the results. `answer` picks one of four writers by operation name: a run executes one seed,
 * while the others push batches of seeds through `for_each_seed` and fold each result in a lambda.
 * A replay gathers text lines, a sweep keeps running totals per temperature, and a comparison
 * fills one `Tally` per solver. Refusals travel up as return values, so a failing batch drops the
 * rows gathered before it. The member's audit log is shared state, emptied before the work and
 * collected after it.
 */
#include "zuverur_landscape/job_answer.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "hash.hpp"
#include "zuverur_landscape/classical.hpp"
#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/run_seeds.hpp"

namespace kiv_zuverur::zuverur_landscape::job {

namespace {

using program::Refusal;
using run::Found;
using run::Plan;

// How many hex digits of a digest a replay line shows.
constexpr std::size_t kLineDigits = 16;

// A sum past 64 bits sticks at the largest value instead of wrapping to a small one, so a huge
// count never looks cheap.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// Has the same ceiling: 2^40 times 2^40 would wrap to 0 and gives the maximum here.
std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<std::uint64_t>::max() : out;
}

// JSON has no infinity or NaN, so such a value is written as an explicit null.
json::Json finite_or_null(double value) { return std::isfinite(value) ? json::Json(value) : json::Json(nullptr); }

// Every mode but settle, quench included, maps to the sample kernel.
std::string_view kernel_of(const Plan& plan) {
  return plan.mode == Plan::Mode::settle ? member::kSettleKernel : member::kSampleKernel;
}

// Runs `count` seeds from `first` upwards (wrapping) in batches and hands
// each result to `use` with its seed, in seed order; only one batch's
// results are held at a time.
template <class Use>
Result<Unit, Refusal> for_each_seed(const run::Job& job, const Plan& plan, std::uint64_t first, std::uint64_t count,
                                    const member::Certified& member, Use&& use) {
  // The seed list is built whole, eight bytes a seed; the much larger results are what the batches
  // keep small.
  const std::vector<std::uint64_t> seeds = run::job_seeds(first, count);
  for (const auto batch : run::seed_batches(seeds, run::seed_batch(job.program.landscape.n, plan))) {
    KIV_TRY(const std::vector<Found> founds, run::execute_seeds(job, plan, batch, member));
    // Results are matched to seeds by position, so `execute_seeds` has to answer in batch order
    // and with no more results than the batch has seeds.
    for (std::size_t i = 0; i < founds.size(); ++i) use(batch[i], founds[i]);
  }
  return Unit{};
}

// A program without checks passes, since all_of over nothing is true. Callers therefore test
// whether checks exist before they report a count.
bool passes_every_check(const program::Program& program, std::span<const std::int8_t> state) {
  return std::all_of(program.notes.checks.begin(), program.notes.checks.end(),
                     [&](const program::Check& check) { return program::passes(check, state); });
}

json::Json head(const member::Certified& member, json::Json description) {
  return json::Json{{"protocol", kProtocol}, {"label", member.label()}, {"member", std::move(description)}};
}

// substr clamps the length, so a text shorter than 16 characters comes back whole.
std::string first_digits(std::string_view text) { return std::string(text.substr(0, kLineDigits)); }

// A member's text or number as a replay line writes it: a missing number
// is "null", missing text empty.
std::string line_text(const json::Json& document, const char* name) {
  // The type is tested before reading because get on a null or a number would throw.
  const auto found = document.find(name);
  return found != document.end() && found->is_string() ? found->get<std::string>() : std::string();
}
std::string line_number(const json::Json& value) { return value.is_number() ? value.dump() : "null"; }

// `Prepared` carries no plan, so the plan is derived here again from the program and the
// temperature override.
Result<json::Json, Refusal> run_answer(const member::Certified& member, const Prepared& prepared) {
  const run::Job& job = prepared.job;
  KIV_TRY(const Plan plan, Plan::of(job.program, prepared.temperature));
  KIV_TRY(const Found found, run::execute(job, plan, prepared.seed, member));
  return run::answer_of(member, job, plan, prepared.seed, found);
}

// Builds the full run document of each seed and condenses it to seven fields separated by spaces.
// Since the digest is that of the document a single run of the seed gives, one line can be checked
// by running that seed alone.
Result<json::Json, Refusal> replay_answer(const member::Certified& member, const Prepared& prepared) {
  const run::Job& job = prepared.job;
  KIV_TRY(const Plan plan, Plan::of(job.program, prepared.temperature));
  std::string lines;
  // The callback cannot return a refusal through `for_each_seed`, so the first one is parked here
  // and returned after the loop.
  std::optional<Refusal> refused;
  KIV_TRY(const Unit done, for_each_seed(job, plan, prepared.seed, prepared.seeds, member,
                                         [&](std::uint64_t seed, const Found& found) {
                                           // Later seeds still execute after a parked refusal, but
                                           // their results are ignored, which keeps the first
                                           // refusal as the one reported.
                                           if (refused) return;
                                           auto document = run::answer_of(member, job, plan, seed, found);
                                           if (!document.ok()) {
                                             refused = document.error();
                                             return;
                                           }
                                           const json::Json& doc = *document;
                                           // The digest is taken before `answer` adds any `audit`,
                                           // so it depends on the run document alone.
                                           const std::string digest = hash::hex(hash::blake3(json::dump(doc)));
                                           // Subscripting a const document needs the key to exist,
                                           // hence the contains test. Without a `work` part the
                                           // count is looked up at the top level, and a missing
                                           // count ends as null in the line.
                                           const json::Json& work = doc.contains("work") ? doc["work"] : doc;
                                           // An empty text keeps its separating space, so the
                                           // later fields do not shift to the left.
                                           lines += std::to_string(seed) + " " + first_digits(digest) + " " +
                                                    line_text(doc, "state") + " " +
                                                    line_number(doc.value("energy", json::Json())) + " " +
                                                    line_text(doc, "verdict") + " " +
                                                    line_number(work.value("accumulates", json::Json())) + " " +
                                                    first_digits(line_text(doc, "replay")) + "\n";
                                         }));
  (void)done;
  if (refused) return *refused;
  json::Json out = head(member, member::with_capacity(member, member::describe(member, kernel_of(plan))));
  out["seeds"] = prepared.seeds;
  out["lines"] = std::move(lines);
  return out;
}

// What the runs of one row came to.
struct Tally {
  // One energy per seed, kept until the end because a comparison may know its target only after
  // every solver has run.
  std::vector<std::int64_t> energies;
  std::uint64_t passed = 0;
  std::uint64_t accumulates = 0;
  // Accumulates plus the solver's other counted steps: cell updates for the emulator, evaluations
  // for a classical search.
  std::uint64_t operations = 0;

  // Empty when no run was recorded, so that the row shows null and not an invented energy.
  std::optional<std::int64_t> best() const {
    if (energies.empty()) return std::nullopt;
    return *std::min_element(energies.begin(), energies.end());
  }
  // Counts exact matches: energies -3, -1 and -3 with target -3 give 2.
  std::uint64_t hitting(std::int64_t target) const {
    return static_cast<std::uint64_t>(std::count(energies.begin(), energies.end(), target));
  }
};

json::Json nullable(std::optional<std::int64_t> value) { return value ? json::Json(*value) : json::Json(nullptr); }

// Each temperature starts again at the same first seed, so rows differ by plan and not by luck of
// the seed. `sweep_plans` sets the runs of each point, which can be fewer than the seeds asked
// for.
Result<json::Json, Refusal> sweep_answer(const member::Certified& member, const Prepared& prepared) {
  const run::Job& job = prepared.job;
  const program::Program& program = job.program;
  KIV_TRY(const std::vector<run::SweepPoint> points,
          run::sweep_plans(program, prepared.temperatures, prepared.seeds));
  const double default_temperature = run::default_temperature(program.landscape);
  const bool has_checks = !program.notes.checks.empty();
  std::vector<std::string_view> kernels;
  json::Json rows = json::Json::array();
  for (const run::SweepPoint& point : points) {
    std::optional<std::int64_t> best;
    // The sum is 128 bits wide because 64-bit energies can overflow their own type: two of 2^62
    // already make 2^63, one more than it holds.
    __int128 sum = 0;
    std::uint64_t at_lowest = 0;
    std::uint64_t passed = 0;
    std::uint64_t last_accumulates = 0;
    std::uint64_t last_sweeps = 0;
    KIV_TRY(const Unit done, for_each_seed(job, point.plan, prepared.seed, point.runs, member,
                                           [&](std::uint64_t, const Found& found) {
                                             best = best ? std::min(*best, found.energy) : found.energy;
                                             sum += found.energy;
                                             // The known lowest is a double, so the energy is
                                             // converted to match it; the comparison is exact,
                                             // with no tolerance.
                                             if (job.truth && static_cast<double>(found.energy) == job.truth->lowest)
                                               ++at_lowest;
                                             if (has_checks && passes_every_check(program, found.arrangement))
                                               ++passed;
                                             // These two are overwritten by each run, so the row's
                                             // per-run work and price are those of the last seed,
                                             // not a mean.
                                             last_accumulates = found.accumulates;
                                             last_sweeps = found.sweeps;
                                           }));
    (void)done;
    const std::string_view kernel = kernel_of(point.plan);
    kernels.push_back(kernel);
    const json::Json priced =
        price::priced(last_accumulates, point.plan.mode == Plan::Mode::sample, last_sweeps);
    // A price without a `left_out` part counts as 0 left out.
    const double left_out = priced.contains("left_out") ? priced["left_out"].value("pj", 0.0) : 0.0;
    // Null in `reached_lowest` or `passed_checks` means there was no truth or no check to compare
    // with, while 0 means that no run succeeded. The divisor of the mean is at least 1, so a point
    // without runs gives 0. A default temperature of 0 marks no row as the default.
    rows.push_back(json::Json{
        {"temperature", finite_or_null(point.temperature)},
        {"is_default", point.temperature == default_temperature && point.temperature > 0},
        {"mode", run::mode_name(point.plan.mode)},
        {"kernel", kernel},
        {"parity", member::parity(member, kernel)},
        {"runs", point.runs},
        {"reached_lowest", job.truth ? json::Json(at_lowest) : json::Json(nullptr)},
        {"passed_checks", has_checks ? json::Json(passed) : json::Json(nullptr)},
        {"best_energy", nullable(best)},
        {"mean_energy", finite_or_null(static_cast<double>(sum) / static_cast<double>(std::max(point.runs, 1U)))},
        {"accumulates_per_run", last_accumulates},
        {"priced_per_run", "about " + price::joules(priced.value("pj", 0.0))},
        {"left_out_per_run", "about " + price::joules(left_out)}});
  }
  json::Json out = head(member, member::describe_all(member, kernels));
  out["lowest"] = job.truth ? finite_or_null(job.truth->lowest) : json::Json(nullptr);
  out["default_temperature"] = finite_or_null(default_temperature);
  out["rows"] = std::move(rows);
  return out;
}

// The exact lowest as a whole number, saturating; NaN gives 0.
std::int64_t whole_target(double lowest) {
  // NaN fails every comparison, so it would slip past both range tests and reach a cast that is
  // undefined for it.
  if (std::isnan(lowest)) return 0;
  // Both bounds, -2^63 and 2^63, are exact doubles. The upper one must be caught at equality,
  // since 2^63 is one above the largest value; in between, the cast cuts towards zero, so -2.5
  // gives -2.
  if (lowest <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  if (lowest >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(lowest);
}

using Baseline = classical::Outcome (*)(const settle::Workload&, const energy::Landscape&, std::uint64_t,
                                         std::uint64_t);

// Fills five tallies over the same seeds. The order matters: the sampling tally sets the budget of
// the classical searches, and the target is chosen last because it may be the least energy any
// solver found.
Result<json::Json, Refusal> compare_answer(const member::Certified& member, const Prepared& prepared) {
  const run::Job& job = prepared.job;
  const program::Program& program = job.program;
  KIV_TRY(const Plan sampling, run::compare_plan(program, prepared.temperature));
  // Any other mode here is a broken promise of `compare_plan`, not a bad request, so it is a fault
  // and not a refusal.
  if (sampling.mode != Plan::Mode::sample) internal_fault("internal error: entered unreachable code: a comparison samples");
  // Keeps the restarts and sweeps of the sampling plan, so the two emulator rows differ only in
  // mode and temperature.
  const Plan deterministic{Plan::Mode::quench, sampling.restarts, sampling.sweeps, 0.0, sampling.source};
  const std::uint64_t k = prepared.seeds;
  // With n = 17, 2 restarts and 6 sweeps this is 204, charged in full to each emulator run.
  const std::uint64_t cell_updates =
      saturating_mul(saturating_mul(program.landscape.n, sampling.restarts), sampling.sweeps);

  std::vector<Tally> tallies;
  for (const Plan* plan : {&sampling, &deterministic}) {
    Tally tally;
    KIV_TRY(const Unit done, for_each_seed(job, *plan, prepared.seed, k, member, [&](std::uint64_t, const Found& f) {
              tally.energies.push_back(f.energy);
              // Without checks this counts every run, and the row then shows null in its place.
              if (passes_every_check(program, f.arrangement)) ++tally.passed;
              tally.accumulates = saturating_add(tally.accumulates, f.accumulates);
              tally.operations = saturating_add(tally.operations, saturating_add(f.accumulates, cell_updates));
            }));
    (void)done;
    tallies.push_back(std::move(tally));
  }
  // Guards the divisions below against zero seeds.
  const std::uint64_t per_seed = std::max<std::uint64_t>(k, 1);
  // Each search gets the sampling row's mean operations per seed, rounded down: 1001 operations
  // over 2 seeds give 500. This relies on the sampling plan being tallied first.
  const std::uint64_t budget = tallies.front().operations / per_seed;
  for (const Baseline search :
       {&classical::simulated_annealing, &classical::tabu_search, &classical::greedy_descent}) {
    Tally tally;
    for (std::uint64_t i = 0; i < k; ++i) {
      // The unsigned sum wraps past the largest seed just as `for_each_seed` does, so every solver
      // meets the same seeds.
      const classical::Outcome found = search(job.workload, program.landscape, budget, prepared.seed + i);
      tally.energies.push_back(found.best_energy);
      if (passes_every_check(program, found.best)) ++tally.passed;
      tally.accumulates = saturating_add(tally.accumulates, found.work);
      tally.operations = saturating_add(tally.operations, saturating_add(found.work, found.evaluations));
    }
    tallies.push_back(std::move(tally));
  }

  // A known truth sets the target even when no solver reached it.
  std::int64_t target = 0;
  if (job.truth) {
    target = whole_target(job.truth->lowest);
  } else {
    // Without a truth the least energy over all five tallies is the target, so at least one run
    // hits it: bests of -7, -9 and -8 give -9. Only a job without any run falls back to 0.
    std::optional<std::int64_t> least;
    for (const Tally& tally : tallies) {
      if (const auto best = tally.best()) least = least ? std::min(*least, *best) : *best;
    }
    target = least.value_or(0);
  }
  // Names are bound to tallies by position: the two emulator plans first, then the searches in the
  // order of the loop above. A change to either loop must be made here and in the `classical_row`
  // test too.
  const std::string solvers[] = {"emulator, sampling, starting at " + run::shown_temperature(sampling.temperature),
                                 "emulator, deterministic", "simulated annealing", "tabu search", "greedy descent"};
  const bool has_checks = !program.notes.checks.empty();
  json::Json rows = json::Json::array();
  for (std::size_t i = 0; i < tallies.size(); ++i) {
    const bool classical_row = i >= 2;
    const Tally& tally = tallies[i];
    rows.push_back(json::Json{
        {"solver", solvers[i]},
        {"classical", classical_row},
        {"parity", classical_row ? json::Json(nullptr) : json::Json(member::parity(member, member::kSampleKernel))},
        {"runs", k},
        {"reached_target", tally.hitting(target)},
        {"passed_checks", has_checks ? json::Json(tally.passed) : json::Json(nullptr)},
        {"best_energy", nullable(tally.best())},
        {"operations_per_run", tally.operations / per_seed},
        {"accumulates_per_run", tally.accumulates / per_seed}});
  }
  const std::string_view kernels[] = {member::kSampleKernel};
  json::Json out = head(member, member::describe_all(member, kernels));
  out["target"] = target;
  out["target_is_exact"] = job.truth.has_value();
  out["arrangements"] = job.truth ? json::Json(job.truth->arrangements) : json::Json(nullptr);
  out["rows"] = std::move(rows);
  return out;
}

}  // namespace

Result<json::Json, Refusal> answer(const member::Certified& member, const Prepared& prepared) {
  // The audit member reports this job's audits only.
  (void)member.take_audits();
  // Starts as the refusal, which stands when none of the four names below matches.
  Result<json::Json, Refusal> document = Refusal{std::nullopt, "`" + prepared.op + "` is not an operation here."};
  if (prepared.op == "run") document = run_answer(member, prepared);
  if (prepared.op == "replay") document = replay_answer(member, prepared);
  if (prepared.op == "sweep") document = sweep_answer(member, prepared);
  if (prepared.op == "compare") document = compare_answer(member, prepared);
  // After a refusal the audits stay in the log, and the take at the top of the next call clears
  // them.
  if (!document.ok()) return document;
  std::vector<json::Json> audits = member.take_audits();
  // The `audit` member is added only when there is something to report, so its presence means at
  // least one audit was logged.
  if (!audits.empty()) document->operator[]("audit") = json::Json{{"checked", std::move(audits)}};
  return document;
}

}  // namespace kiv_zuverur::zuverur_landscape::job
