/*
 * Checks the annealing chain against a plain second version of it, and checks how plans,
 * temperature rules and their printed forms come out. `ring` builds the workloads, and `untabled`
 * walks the same schedule cell by cell, working out the cut points afresh at each step. Whole
 * outcomes are compared, so state, counters and ending must all agree. The tests share no mutable
 * state and can run in any order.
 */
#include "zuverur_landscape/sample.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hash.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::zuverur_landscape::sample {
namespace {

using settle::Ending;
using settle::State;
using settle::Workload;

// The scale of the cut points: a cut at `kTwoTo53` lies at the top of the range and a cut at 0 at
// the bottom.
constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

// A ring of `n` cells, neighbours coupled -1, fields alternating and scaled by `field`.
Workload ring(std::size_t n, std::int64_t field, std::int64_t cost) {
  energy::Landscape landscape(n);
  for (std::size_t i = 0; i < n; ++i) {
    landscape.couple(i, (i + 1) % n, -1);
    // With `field` 1 the fields run 0, -1, -2, 3, -4, 0, 1; the largest size is four times
    // `field`.
    landscape.fields[i] = (i % 3 == 0 ? 1 : -1) * field * static_cast<std::int64_t>(i % 5);
  }
  landscape.cost = cost;
  return Workload(landscape);
}

// The chain as the kernel's rule states it, with no table of cut points.
settle::Outcome untabled(const Workload& w, State state, const std::vector<double>& schedule, std::uint64_t seed) {
  settle::Outcome out;
  for (std::size_t t = 0; t < schedule.size(); ++t) {
    out.accumulates += w.nnz();
    // This branch also keeps `1.0 / schedule[t]` below from dividing by zero.
    if (schedule[t] <= 0.0) {
      state = w.sweep(state);
      continue;
    }
    for (std::size_t i = 0; i < w.n; ++i) {
      const Cuts c = cuts(w.field(state, i), w.cost, 1.0 / schedule[t]);
      // Each cell and step has its own draw number, starting at 1: with 48 cells, step 2 and cell
      // 5 use 2 * 48 + 5 + 1 = 102. Zero-temperature steps use none, but their numbers are still
      // skipped.
      const std::uint64_t r = draw(seed, t * w.n + i + 1);
      // Written in place, so later cells in the same sweep see the new value. When `low` equals
      // `high`, 0 cannot be chosen.
      state[i] = r < c.low ? -1 : (r >= c.high ? 1 : 0);
    }
    out.draws += w.n;
  }
  out.sweeps = static_cast<std::uint32_t>(schedule.size());
  // Must come before the move of `state` below. This probing sweep is not added to the counters.
  out.ending = w.sweep(state) == state ? Ending::AtRest : Ending::NotAtRest;
  out.state = std::move(state);
  return out;
}

TEST(LandscapeSample, CutPointsAtAVeryLowTemperatureAreTheDeterministicRule) {
  // The inverse temperature, 1e6, makes any unit gap in energy decisive. With energy cost·|s| −
  // e·s, e = 5 and cost 2 give 7, 0 and -3 for -1, 0 and +1, so both cuts are 0; e = 2 ties 0 with
  // +1, so the upper cut falls halfway.
  const double g = 1.0 / 0.000001;
  const struct {
    std::int64_t e, cost;
    Cuts want;
  } cases[] = {
      {-5, 2, {kTwoTo53, kTwoTo53}},
      {1, 2, {0, kTwoTo53}},
      {5, 2, {0, 0}},
      {2, 2, {0, kTwoTo53 / 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(cuts(c.e, c.cost, g), c.want) << c.e << " " << c.cost;
  const Cuts thirds = cuts(0, 0, g);
  EXPECT_EQ(thirds.low, kTwoTo53 / 3);
  // Multiply before dividing: the floor of 2^54 / 3 is one more than twice the floor of 2^53 / 3.
  EXPECT_EQ(thirds.high, 2 * kTwoTo53 / 3);
}

TEST(LandscapeSample, AChainIsAFunctionOfItsStartScheduleAndSeed) {
  // Small fields, so that every sweep's cut points depend on its temperature.
  const Workload w = ring(48, 1, 1);
  const State start(48, 0);
  const std::vector<double> schedule = run::Plan{run::Plan::Mode::sample, 1, 12, 3.0, {}}.temperatures();
  const settle::Outcome once = anneal_with(w, start, schedule, 42);
  EXPECT_EQ(anneal_with(w, start, schedule, 42), once);
  EXPECT_EQ(once, untabled(w, start, schedule, 42));
  EXPECT_EQ(once.accumulates, 12 * w.nnz());
  EXPECT_EQ(once.draws, 11 * 48u) << "the last temperature is 0 and draws nothing";
  // Fields past the table's bound are worked out the same way.
  const Workload wide = ring(48, 2000, 3);
  // Field sizes here reach 4 * 2000 = 8000.
  EXPECT_EQ(anneal_with(wide, start, schedule, 7), untabled(wide, start, schedule, 7));

  // Golden: the same bits on every run and machine (an independent
  // re-implementation of the chain gives this digest too).
  const settle::Outcome golden = anneal_with(ring(40, 3, 1), State(40, 0), std::vector<double>(9, 0.75), 2026);
  std::string bytes(golden.state.begin(), golden.state.end());
  // The ending enters as its number, so renumbering `Ending` changes the digest even if the chain
  // stays the same.
  bytes += std::to_string(golden.accumulates) + "/" + std::to_string(golden.draws) + "/" +
           std::to_string(static_cast<int>(golden.ending));
  EXPECT_EQ(hash::hex(hash::blake3(bytes)), "8232176e4e7e823385ea65b495cb6b3a81bfa30f54ffdf0d4f8798307c246472");
}

TEST(LandscapeSample, DeterministicStepsAndEmptySchedules) {
  const Workload w = ring(6, 1, 0);
  const State start = {1, 0, -1, 1, 1, 0};
  const settle::Outcome none = anneal_with(w, start, {}, 1);
  // With no steps the state and counters stay untouched, yet the ending is still judged by one
  // sweep.
  EXPECT_EQ(none, (settle::Outcome{start, 0, 0, 0, w.sweep(start) == start ? Ending::AtRest : Ending::NotAtRest}));
  const std::vector<double> zeros(4, 0.0);
  State swept = start;
  for (int k = 0; k < 4; ++k) swept = w.sweep(swept);
  const settle::Outcome quenched = anneal_with(w, start, zeros, 1);
  EXPECT_EQ(quenched.state, swept);
  EXPECT_EQ(quenched.draws, 0u);
  EXPECT_EQ(quenched.accumulates, 4 * w.nnz());
  EXPECT_EQ(anneal_with(Workload(energy::Landscape(0)), State{}, zeros, 1).ending, Ending::AtRest);
}

TEST(LandscapeRun, PlansAndTheirSchedules) {
  program::Program program;
  program.landscape = energy::Landscape(4);
  for (std::size_t i = 0; i < 4; ++i) program.landscape.couple(i, (i + 1) % 4, 1);
  using Mode = run::Plan::Mode;
  using Source = run::Plan::Source;
  // A 4-ring: 8 entries, 2 couplings a variable, so the default is sqrt(2).
  EXPECT_EQ(run::Plan::of(program, std::nullopt).value(), (run::Plan{Mode::sample, 8, 40, std::sqrt(2.0), Source::default_}));
  // `std::get` throws unless `run` holds a `Solve`, so this relies on that being the default.
  std::get<program::Solve>(program.run).t0 = 0.0;
  EXPECT_EQ(run::Plan::of(program, std::nullopt).value(), (run::Plan{Mode::quench, 8, 40, 0.0, Source::program}));
  // The request wins over the program's own 0 set above.
  EXPECT_EQ(run::Plan::of(program, 0.25).value(), (run::Plan{Mode::sample, 8, 40, 0.25, Source::request}));
  program.run = program::Minimize{60};
  EXPECT_EQ(run::Plan::of(program, 0.0)->mode, Mode::settle);
  EXPECT_EQ(run::Plan::of(program, 0.5).value(), (run::Plan{Mode::sample, 8, 60, 0.5, Source::request}));
  EXPECT_EQ(run::Plan::of(program, -0.5).error(),
            (program::Refusal{std::nullopt, "A temperature cannot be negative. Use 0 for the deterministic mode."}));
  // With no variables there is no average coupling count to take a root of, so a fixed value is
  // expected.
  EXPECT_EQ(run::default_temperature(energy::Landscape(0)), 1.0);

  EXPECT_EQ((run::Plan{Mode::sample, 1, 5, 2.0, {}}.temperatures()), (std::vector<double>{2.0, 1.5, 1.0, 0.5, 0.0}));
  // A single step gets the final 0, not the starting temperature.
  EXPECT_EQ((run::Plan{Mode::sample, 1, 1, 2.0, {}}.temperatures()), std::vector<double>{0.0});
  EXPECT_EQ((run::Plan{Mode::quench, 1, 3, 0.0, {}}.temperatures()), std::vector<double>(3, 0.0));

  const struct {
    double t;
    std::optional<std::string> refused;
  } rule[] = {
      {0.000001, std::nullopt},
      {-0.0, std::nullopt},
      {0.0000009, "A temperature above 0 must be at least 0.000001. Use 0 for the deterministic mode."},
      {-0.5, "A temperature cannot be negative. Use 0 for the deterministic mode."},
      {std::numeric_limits<double>::infinity(), "A temperature must be an ordinary number."},
      {std::nan(""), "A temperature must be an ordinary number."},
  };
  // -0.0 passes because it compares equal to 0, so it is neither negative nor a too-small positive
  // value.
  for (const auto& c : rule) EXPECT_EQ(program::check_temperature(c.t), c.refused) << c.t;
  const struct {
    double t;
    const char* shown;
  } shown[] = {{1.6329931618554521, "1.633"}, {2.25, "2.25"}, {100, "100"}, {-0.5, "-0.5"}, {0.5, "0.5"}, {0.0001, "0"}};
  // Three decimals at most, with trailing zeros dropped: 1.63299… becomes 1.633, and 0.0001 rounds
  // to a bare 0.
  for (const auto& c : shown) EXPECT_EQ(run::shown_temperature(c.t), c.shown);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::sample
