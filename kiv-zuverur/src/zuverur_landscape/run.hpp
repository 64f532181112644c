// The plan of one landscape run and its schedule of temperatures: settle
// from all zeros within a sweep budget, quench chains of deterministic
// sweeps, or sample chains along a temperature that falls to 0. This is the
// one place the default temperature is worked out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"
#include "zuverur_landscape/program.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

struct Plan {
  enum class Mode : std::uint8_t { settle = 0, quench = 1, sample = 2 };
  // Where a chain's temperature came from: the landscape's default, the
  // program's run line, or the request.
  enum class Source : std::uint8_t { default_ = 0, program = 1, request = 2 };

  Mode mode = Mode::settle;
  std::uint32_t restarts = 0;  // chains per seed (quench and sample)
  std::uint32_t sweeps = 0;    // a settle's budget, or each chain's schedule length
  double temperature = 0.0;    // the starting temperature (sample)
  Source source = Source::default_;

  // The plan of a program's run line, or of an override temperature, which
  // must keep the temperature rule (a refusal without a line otherwise).
  static Result<Plan, program::Refusal> of(const program::Program& program, std::optional<double> temperature);

  // The schedule: zeros for settle and quench; for sample, `sweeps` values
  // falling linearly from the temperature to exactly 0.
  std::vector<double> temperatures() const;

  bool operator==(const Plan&) const = default;
};

// The default temperature of a landscape: max(1, sqrt(2 floor(k / 2) / n)),
// k the non-zero coupling entries; 1 with no variables.
double default_temperature(const energy::Landscape& landscape);

// Three decimals, correctly rounded, trailing zeros and point removed:
// 1.63299 is "1.633", 10 is "10", 0.0001 is "0".
std::string shown_temperature(double temperature);

// One row of a sweep: the request's temperature, its plan, and how many
// seeds run it (one for a settle, which no seed changes).
struct SweepPoint {
  double temperature = 0.0;
  Plan plan;
  std::uint32_t runs = 0;
  bool operator==(const SweepPoint&) const = default;
};

// A sweep's rows in the order of the temperatures; the first temperature
// the temperature rule refuses ends it with no rows.
Result<std::vector<SweepPoint>, program::Refusal> sweep_plans(const program::Program& program,
                                                              std::span<const double> temperatures,
                                                              std::uint32_t seeds);

// A comparison always samples, above 0: at the request's temperature when it
// is above 0, else the run line's own when above 0, else the default.
Result<Plan, program::Refusal> compare_plan(const program::Program& program, std::optional<double> temperature);

// A plan and the number of seeds it runs with.
using PlannedRuns = std::pair<Plan, std::uint64_t>;

// The operations a job is estimated to take before it runs: the exhaustive
// truth of a small program, and for every plan its builds, sweeps, sampling
// tables and gradings, all saturating.
std::uint64_t job_operations(const program::Program& program, std::span<const PlannedRuns> plans);

// The bytes a job is estimated to hold with `kept` per-seed records: the
// total, and the part the program itself takes. Saturating.
std::pair<std::uint64_t, std::uint64_t> job_bytes(const program::Program& program, std::uint64_t kept);

// The digest that lets anyone re-run one seed and compare: the program
// text, the seed, the plan, the cells and the energy, as 64 lower-case hex
// digits.
std::string replay_digest(std::string_view text, std::uint64_t seed, const Plan& plan,
                          std::span<const std::int8_t> cells, std::int64_t energy);
// The same digest over the figures as a run document states them: the
// temperature is hashed in the sample mode only, and the restarts as given,
// so that a checker hashes what was written rather than what a plan holds.
std::string replay_digest(std::string_view text, std::uint64_t seed, Plan::Mode mode, double temperature,
                          std::uint64_t restarts, std::uint32_t sweeps, std::span<const std::int8_t> cells,
                          std::int64_t energy);

}  // namespace kiv_zuverur::zuverur_landscape::run

// Runs on a member: one seed's result, the settle and chain runs that give
// it, the demotion an audit ends a run with, and the run document.
#include "zuverur_landscape/member.hpp"
#include "zuverur_landscape/kernels/settle.hpp"
#include "zuverur_landscape/truth.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

// The prepared job every run reads, built by the job layer before any run:
// the program as read (with its text and landscape), the exact truths of
// a small program, and the settle workload of its landscape.
struct Job {
  program::Program program;
  std::optional<truth::Truth> truth;          // the integer landscape's; none above 16 variables
  std::optional<truth::Truth> weights_truth;  // the declared weights'; none without them or above 16
  settle::Workload workload;                  // from program.landscape: its cells and its cost

  Job(program::Program read, std::optional<truth::Truth> landscape_truth,
      std::optional<truth::Truth> declared_weights_truth);

  // The job of a read program: its workload and both exact truths.
  static Result<Job> prepare(program::Program read);
};

// The result of one seed.
struct Found {
  // `ending` of chains, which run every sweep of their schedule; a settle
  // ends as its outcome did (0 at rest, 1 two-cycle, 2 not at rest).
  static constexpr std::uint8_t kEverySweepRun = 255;

  settle::State arrangement;
  std::optional<member::Metered> meter;
  std::int64_t energy = 0;
  std::uint64_t accumulates = 0;
  std::uint64_t draws = 0;
  std::uint64_t sweeps = 0;
  std::uint8_t ending = kEverySweepRun;
  bool operator==(const Found&) const = default;
};

// Runs a plan once for one seed on the member.
Result<Found, program::Refusal> execute(const Job& job, const Plan& plan, std::uint64_t seed,
                                        const member::Certified& member);

// Runs the chains of each seed of a batch on the member's sampling kernel;
// one Found per seed in seed order. `single` is set when exactly one seed
// is given.
Result<std::vector<Found>, program::Refusal> chains_for_seeds(const Job& job, std::span<const double> schedule,
                                                              std::uint32_t restarts,
                                                              std::span<const std::uint64_t> seeds,
                                                              const member::Certified& member, bool single);

// Demotes the member's `kernel` for `reason` (once: a member already
// demoted keeps its first reason), records it in the member's demotions
// store under "{id} {fingerprint}", and gives the refusal that ends the run.
program::Refusal demote(const member::Certified& member, std::string_view kernel, std::string_view reason);

// The run document of one seed. Every combination of inputs gives one; the
// only stop is a program with weights but no quantisation, an internal fault.
Result<json::Json, program::Refusal> answer_of(const member::Certified& member, const Job& job, const Plan& plan,
                                               std::uint64_t seed, const Found& found);

// "settle", "quench" or "sample".
std::string_view mode_name(Plan::Mode mode);

// One character per cell: "+" for +1, "-" for -1, "0" for anything else.
std::string state_text(std::span<const std::int8_t> cells);

// {"arrangements", "lowest", "at_lowest", "at_lowest_passing", "example"}:
// a truth as answers write it, the lowest null when not finite.
json::Json truth_json(const truth::Truth& truth);

// 64-bit FNV-1a over one byte a cell (the cell plus 1), as 16 lower-case
// hex digits.
std::string state_hash(std::span<const std::int8_t> cells);

}  // namespace kiv_zuverur::zuverur_landscape::run
