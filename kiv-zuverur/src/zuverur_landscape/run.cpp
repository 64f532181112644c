/*
 * Turns a program that has been read, and perhaps a requested temperature, into plans, estimates
 * what they cost, and hashes a result so that it can be compared with a re-run. A temperature of
 * exactly 0 gives a deterministic plan, a settle for `minimize` and a quench for `solve`, and one
 * above 0 gives sampling chains. The estimates take finished plans with their seed counts and stop
 * at the 64-bit maximum. A Job holds the program beside the truths and the settle workload derived
 * from it.
 */
#include "zuverur_landscape/run.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "domain_tags.hpp"
#include "hash.hpp"
#include "text.hpp"

namespace kiv_zuverur::zuverur_landscape::run {

namespace {

// The chains a settling run line samples with when a temperature is asked for.
constexpr std::uint32_t kSettleRestarts = 8;

Plan quench(std::uint32_t restarts, std::uint32_t sweeps, Plan::Source source) {
  return {Plan::Mode::quench, restarts, sweeps, 0.0, source};
}

Plan sampled(std::uint32_t restarts, std::uint32_t sweeps, double temperature, Plan::Source source) {
  return {Plan::Mode::sample, restarts, sweeps, temperature, source};
}

// On overflow the builtin leaves the wrapped sum in `out`, so the maximum is returned instead; a
// wrapped estimate would make a huge job look small.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? UINT64_MAX : out;
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? UINT64_MAX : out;
}

std::uint64_t nonzero_couplings(const energy::Landscape& landscape) {
  return static_cast<std::uint64_t>(
      std::count_if(landscape.couplings.begin(), landscape.couplings.end(), [](std::int8_t c) { return c != 0; }));
}

// Below this many variables a job checks every arrangement.
constexpr std::size_t kMostExhaustiveVariables = 16;
// A sampling table holds at most this many cells' entries at once.
constexpr std::uint64_t kTableCells = 1048576;
constexpr std::uint64_t kMostTableChains = 4096;

// Writes the low byte first whatever the host's byte order, so digests agree across machines: 258
// in two bytes is 2, 1.
void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

}  // namespace

double default_temperature(const energy::Landscape& landscape) {
  if (landscape.n == 0) return 1.0;
  const auto entries = static_cast<std::uint64_t>(
      std::count_if(landscape.couplings.begin(), landscape.couplings.end(), [](std::int8_t c) { return c != 0; }));
  // A coupled pair counts as two entries, and an odd count is rounded down. Three variables all
  // coupled give 6 entries, a mean of 2 and a temperature of about 1.414; a mean below 1 is raised
  // to 1.
  const double mean = static_cast<double>(2 * (entries / 2)) / static_cast<double>(landscape.n);
  return std::max(1.0, std::sqrt(mean));
}

// The request's temperature goes before the run line's t0, and that before the landscape's
// default. A refusal here carries no line, since the value came from the request and not from the
// text.
Result<Plan, program::Refusal> Plan::of(const program::Program& program, std::optional<double> temperature) {
  if (temperature) {
    if (auto refused = program::check_temperature(*temperature)) return program::Refusal{std::nullopt, *refused};
  }
  if (const auto* line = std::get_if<program::Minimize>(&program.run)) {
    if (!temperature) return Plan{Mode::settle, 0, line->steps, 0.0, Source::default_};
    if (*temperature == 0.0) return Plan{Mode::settle, 0, line->steps, 0.0, Source::request};
    // Above 0 a `minimize` line becomes chains: its step budget turns into the sweeps of each, and
    // the number of chains, which the line cannot give, is fixed.
    return sampled(kSettleRestarts, line->steps, *temperature, Source::request);
  }
  const auto& line = std::get<program::Solve>(program.run);
  if (temperature) {
    if (*temperature == 0.0) return quench(line.restarts, line.steps, Source::request);
    return sampled(line.restarts, line.steps, *temperature, Source::request);
  }
  if (line.t0) {
    if (*line.t0 == 0.0) return quench(line.restarts, line.steps, Source::program);
    return sampled(line.restarts, line.steps, *line.t0, Source::program);
  }
  return sampled(line.restarts, line.steps, default_temperature(program.landscape), Source::default_);
}

std::vector<double> Plan::temperatures() const {
  if (mode != Mode::sample) return std::vector<double>(sweeps, 0.0);
  std::vector<double> out;
  out.reserve(sweeps);
  // A single sweep would divide 0 by 0 below and give NaN, so it runs at 0.
  if (sweeps == 1) return {0.0};
  const double last = static_cast<double>(sweeps) - 1.0;
  // From 2 in five sweeps this gives 2, 1.5, 1, 0.5, 0. Dividing first makes the last fraction
  // exactly 1, so the schedule ends on exactly 0; multiplying first could leave a rounding error.
  for (std::uint32_t k = 0; k < sweeps; ++k) out.push_back(temperature - static_cast<double>(k) / last * temperature);
  return out;
}

Result<std::vector<SweepPoint>, program::Refusal> sweep_plans(const program::Program& program,
                                                              std::span<const double> temperatures,
                                                              std::uint32_t seeds) {
  std::vector<SweepPoint> rows;
  for (const double t : temperatures) {
    if (auto refused = program::check_temperature(t)) return program::Refusal{std::nullopt, *refused};
    if (const auto* line = std::get_if<program::Minimize>(&program.run)) {
      if (t == 0.0) {
        // One run whatever `seeds` says, as a settle gives the same result for each seed.
        rows.push_back({t, Plan{Plan::Mode::settle, 0, line->steps, t, Plan::Source::request}, 1});
      } else {
        rows.push_back({t, sampled(kSettleRestarts, line->steps, t, Plan::Source::request), seeds});
      }
      continue;
    }
    const auto& line = std::get<program::Solve>(program.run);
    rows.push_back({t,
                    t == 0.0 ? quench(line.restarts, line.steps, Plan::Source::request)
                             : sampled(line.restarts, line.steps, t, Plan::Source::request),
                    seeds});
  }
  return rows;
}

Result<Plan, program::Refusal> compare_plan(const program::Program& program, std::optional<double> temperature) {
  if (temperature) {
    if (auto refused = program::check_temperature(*temperature)) return program::Refusal{std::nullopt, *refused};
  }
  const double fallback = default_temperature(program.landscape);
  std::uint32_t restarts = kSettleRestarts;
  std::uint32_t sweeps = 0;
  double own = fallback;
  if (const auto* line = std::get_if<program::Minimize>(&program.run)) {
    sweeps = line->steps;
  } else {
    const auto& solve = std::get<program::Solve>(program.run);
    restarts = solve.restarts;
    sweeps = solve.steps;
    own = solve.t0.value_or(fallback);
  }
  double chosen = fallback;
  // A request of 0 is accepted but cannot be sampled, so it falls through: with t0=0.5 the result
  // is 0.5, and with t0=0 it is the default, which is at least 1.
  if (temperature && *temperature > 0.0) {
    chosen = *temperature;
  } else if (own > 0.0) {
    chosen = own;
  }
  return sampled(restarts, sweeps, chosen, Plan::Source::request);
}

std::uint64_t job_operations(const program::Program& program, std::span<const PlannedRuns> plans) {
  const std::uint64_t n = program.landscape.n;
  const std::uint64_t even = nonzero_couplings(program.landscape) / 2 * 2;
  const bool weighted = program.weights.has_value();
  std::uint64_t items = 0;
  for (const auto& check : program.notes.checks) items = saturating_add(items, program::items(check));

  std::uint64_t total = saturating_mul(n, n);
  if (n <= kMostExhaustiveVariables) {
    std::uint64_t arrangements = 1;
    // Three values per variable. At 16 variables this is 43,046,721, so the plain product cannot
    // overflow.
    for (std::uint64_t k = 0; k < n; ++k) arrangements *= 3;
    total = saturating_add(total, saturating_mul(arrangements, saturating_add(saturating_add(n, items), 1)));
    if (weighted) total = saturating_add(total, saturating_mul(arrangements, saturating_mul(n, n)));
  }
  const std::uint64_t row_work = saturating_add(n, even);
  const std::uint64_t grading = saturating_mul(n, weighted ? saturating_mul(2, n) : n);
  // Chains are split over tables by cell count: 1000 variables allow 1048 chains a table, and 16
  // would allow 65,536 but are capped at 4096. The inner max avoids dividing by zero when there
  // are no variables.
  const std::uint64_t chains_a_table =
      n > kTableCells ? 1 : std::min(kTableCells / std::max<std::uint64_t>(n, 1), kMostTableChains);
  for (const auto& [plan, seeds] : plans) {
    std::uint64_t build = row_work;
    std::uint64_t sweeps = saturating_mul(plan.sweeps, row_work);
    std::uint64_t table = 0;
    // A settle plan stores 0 restarts, so multiplying by them would make its work free; it keeps
    // the cost of one chain.
    if (plan.mode != Plan::Mode::settle) {
      build = saturating_mul(row_work, plan.restarts);
      sweeps = saturating_mul(saturating_mul(plan.restarts, row_work), plan.sweeps);
    }
    if (plan.mode == Plan::Mode::sample) {
      // Rounds up, so a partly filled table counts whole: 4097 chains at 4096 a table need 2.
      const std::uint64_t tables = (static_cast<std::uint64_t>(plan.restarts) + chains_a_table - 1) / chains_a_table;
      table = saturating_mul(saturating_mul(saturating_add(n, saturating_mul(2, even)), plan.sweeps), tables);
    }
    const std::uint64_t per_seed =
        saturating_add(saturating_add(saturating_add(saturating_add(items, grading), build), sweeps), table);
    total = saturating_add(total, saturating_mul(per_seed, seeds));
  }
  return total;
}

std::pair<std::uint64_t, std::uint64_t> job_bytes(const program::Program& program, std::uint64_t kept) {
  constexpr std::uint64_t kJobBase = 1048576;
  constexpr std::uint64_t kRecordBytes = 256;
  constexpr std::uint64_t kKernelBase = 2359296;
  const std::uint64_t n = program.landscape.n;
  const std::uint64_t pairs = nonzero_couplings(program.landscape) / 2;
  const std::uint64_t square = saturating_mul(n, n);
  // One byte for each entry of the full square matrix, zeros included, plus the text; declared
  // weights add 8 bytes an entry.
  std::uint64_t program_bytes = saturating_add(square, program.text.size());
  if (program.weights) program_bytes = saturating_add(program_bytes, saturating_mul(8, square));
  const std::uint64_t rows = saturating_add(saturating_mul(pairs, 64), saturating_mul(16, n));
  const std::uint64_t tables = saturating_add(saturating_mul(pairs, 32), saturating_mul(64, n));
  std::uint64_t bytes = saturating_add(kJobBase, saturating_mul(kept, kRecordBytes));
  for (const std::uint64_t part : {kKernelBase, rows, tables, program_bytes}) bytes = saturating_add(bytes, part);
  return {bytes, program_bytes};
}

std::string replay_digest(std::string_view text, std::uint64_t seed, const Plan& plan,
                          std::span<const std::int8_t> cells, std::int64_t energy) {
  // A settle is hashed as one chain, although its plan stores 0 restarts.
  const std::uint64_t restarts = plan.mode == Plan::Mode::settle ? 1 : plan.restarts;
  return replay_digest(text, seed, plan.mode, plan.temperature, restarts, plan.sweeps, cells, energy);
}

// The order and width of the fields are the format: a change to either changes the digests. The
// text's length goes in before the text, and a zero byte ends the mode name, so neighbouring
// fields cannot run together.
std::string replay_digest(std::string_view text, std::uint64_t seed, Plan::Mode mode, double temperature,
                          std::uint64_t restarts, std::uint32_t sweeps, std::span<const std::int8_t> cells,
                          std::int64_t energy) {
  // Indexed by the value of Mode, so the names must keep the enum's order.
  static constexpr const char* kModeNames[] = {"settle", "quench", "sample"};
  std::vector<std::uint8_t> head(domain_tags::kLandscapeReplay.begin(), domain_tags::kLandscapeReplay.end());
  put_le(head, text.size(), 8);
  hash::Blake3Hasher hasher;
  hasher.update(head).update(text);
  std::vector<std::uint8_t> tail;
  put_le(tail, seed, 8);
  const std::string_view name = kModeNames[static_cast<int>(mode)];
  tail.insert(tail.end(), name.begin(), name.end());
  tail.push_back(0);
  if (mode == Plan::Mode::sample) put_le(tail, std::bit_cast<std::uint64_t>(temperature), 8);
  put_le(tail, restarts, 8);
  put_le(tail, sweeps, 4);
  // Shifts -1, 0 and +1 to the bytes 0, 1 and 2.
  for (const std::int8_t cell : cells) tail.push_back(static_cast<std::uint8_t>(cell + 1));
  put_le(tail, static_cast<std::uint64_t>(energy), 8);
  return hash::hex(hasher.update(tail).finish());
}

std::string shown_temperature(double temperature) {
  // Zeros go first and stop at the point, so 10.000 becomes "10." and then "10", keeping the zero
  // that belongs to the number.
  std::string out = text::fixed(temperature, 3);
  while (!out.empty() && out.back() == '0') out.pop_back();
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// The workload is built from the member `program`, not from `read`, which has been moved from by
// then. This relies on `program` being declared before `workload`.
Job::Job(program::Program read, std::optional<truth::Truth> landscape_truth,
         std::optional<truth::Truth> declared_weights_truth)
    : program(std::move(read)),
      truth(std::move(landscape_truth)),
      weights_truth(std::move(declared_weights_truth)),
      workload(program.landscape) {}

Result<Job> Job::prepare(program::Program read) {
  // Both truths are worked out before `read` is moved into the job. A failure ends the
  // preparation, whereas an empty truth inside a good result is passed on.
  auto landscape_truth = truth::of_landscape(read);
  if (!landscape_truth) return landscape_truth.error();
  auto weights = truth::of_weights(read);
  if (!weights) return weights.error();
  return Job(std::move(read), std::move(*landscape_truth), std::move(*weights));
}

}  // namespace kiv_zuverur::zuverur_landscape::run
