/*
 * Pins run planning, job estimates and the replay digest to values worked out by hand. The
 * planning and estimate tests write small programs as text, read them through one helper and
 * compare whole results, refusal sentences included. The digest test builds the expected bytes
 * itself, so a change in the order or width of a hashed field shows up as a different digest.
 */
#include "zuverur_landscape/run.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "domain_tags.hpp"
#include "hash.hpp"

namespace kiv_zuverur::zuverur_landscape::run {
namespace {

using Mode = Plan::Mode;
using Source = Plan::Source;

program::Program read_text(const std::string& text) {
  auto program = program::read(text);
  EXPECT_TRUE(program.ok()) << (program.ok() ? "" : program.error().plain());
  return std::move(program).value();
}

// Each of the four variables has two neighbours, so the mean number of couplings is 2 and the
// default temperature is the square root of 2.
const std::string kRing = "vars 4\nagree 0 1\nagree 1 2\nagree 2 3\nagree 3 0\n";

TEST(LandscapeRunPlans, SweepRowsFollowTheRequestsTemperatures) {
  const auto settling = read_text(kRing + "minimize steps=60\n");
  const double temperatures[] = {0.0, 0.5};
  // A settle starts from a fixed state and gets 1 seed although 100 were asked for; the sampled
  // row keeps all 100.
  EXPECT_EQ(sweep_plans(settling, temperatures, 100).value(),
            (std::vector<SweepPoint>{{0.0, Plan{Mode::settle, 0, 60, 0.0, Source::request}, 1},
                                     {0.5, Plan{Mode::sample, 8, 60, 0.5, Source::request}, 100}}));
  // A program's own t0 plays no part in a sweep.
  const auto solving = read_text(kRing + "solve t0=3 restarts=5 steps=7\n");
  // The program's solve gives a quench at temperature 0. Its starts are random, so it keeps all 9
  // seeds.
  EXPECT_EQ(sweep_plans(solving, std::span<const double>(temperatures, 1), 9).value(),
            (std::vector<SweepPoint>{{0.0, Plan{Mode::quench, 5, 7, 0.0, Source::request}, 9}}));
  // One negative value refuses the whole sweep, even with valid temperatures on both sides of it.
  const double refused[] = {0.5, -1.0, 2.0};
  EXPECT_EQ(sweep_plans(solving, refused, 9).error().plain(),
            "A temperature cannot be negative. Use 0 for the deterministic mode.");
  EXPECT_TRUE(sweep_plans(solving, {}, 9)->empty());
}

TEST(LandscapeRunPlans, AComparisonAlwaysSamplesAboveZero) {
  const auto own = read_text(kRing + "solve t0=0.25\n");
  const auto settling = read_text(kRing + "minimize\n");
  const auto uncoupled = read_text("vars 3\nsolve t0=0\n");
  const struct {
    const program::Program* program;
    std::optional<double> asked;
    Plan want;
  } cases[] = {
      {&own, std::nullopt, {Mode::sample, 8, 40, 0.25, Source::request}},
      {&own, 2.0, {Mode::sample, 8, 40, 2.0, Source::request}},
      {&own, 0.0, {Mode::sample, 8, 40, 0.25, Source::request}},
      {&settling, std::nullopt, {Mode::sample, 8, 60, std::sqrt(2.0), Source::request}},
      {&uncoupled, 0.0, {Mode::sample, 8, 40, 1.0, Source::request}},
  };
  // An asked temperature of 0 is passed over: the first program falls back to its own t0 of 0.25,
  // and the uncoupled one, whose t0 is also 0, ends at the default's floor of 1.
  for (const auto& c : cases) EXPECT_EQ(compare_plan(*c.program, c.asked).value(), c.want);
  EXPECT_EQ(compare_plan(own, -1.0).error().plain(),
            "A temperature cannot be negative. Use 0 for the deterministic mode.");
}

TEST(LandscapeRunPlans, JobEstimatesCountEveryPart) {
  // Two variables, one coupling (e = 2), one check of two cells (K = 2).
  const auto small = read_text("#! check matches +-\nvars 2\noppose 0 1\nsolve\n");
  // This comes to 4 + 9 * 5 = 49, where 9 is the 3 * 3 arrangements of two three-valued variables.
  const std::uint64_t base = 4 + 9 * (2 + 2 + 1);
  EXPECT_EQ(job_operations(small, {}), base);
  const PlannedRuns settle[] = {{Plan{Mode::settle, 0, 10, 0.0, {}}, 3}};
  // per seed: K 2 + grading 4 + build 4 + sweeps 10 * 4.
  EXPECT_EQ(job_operations(small, settle), base + 3 * (2 + 4 + 4 + 40));
  const PlannedRuns sampled[] = {{Plan{Mode::sample, 5, 10, 1.0, {}}, 2}};
  // build 4 * 5, sweeps 5 * 4 * 10, table (2 + 4) * 10 * ceil(5 / 4096).
  EXPECT_EQ(job_operations(small, sampled), base + 2 * (2 + 4 + 20 + 200 + 60));

  std::string sixteen = "vars 16\nsolve\n";
  // 43046721 is 3 to the power 16. With one more variable the exhaustive part is gone and only 17
  // * 17 = 289 remains.
  EXPECT_EQ(job_operations(read_text(sixteen), {}), 256 + 43046721ull * 17);
  EXPECT_EQ(job_operations(read_text("vars 17\nsolve\n"), {}), 289u);
  const PlannedRuns huge[] = {{Plan{Mode::sample, 100000, 1000000, 1.0, {}}, UINT64_MAX}};
  // The product is far beyond 64 bits, so the estimate must stop at the largest value instead of
  // wrapping to a small one.
  EXPECT_EQ(job_operations(small, huge), UINT64_MAX);

  const std::string text = "vars 3\nweight 0 1 2\nsolve\n";
  const auto weighted = read_text(text);
  // The text is 26 bytes long, which makes this 107.
  const std::uint64_t program_bytes = 9 + text.size() + 72;
  EXPECT_EQ(job_bytes(weighted, 2),
            std::make_pair(1048576 + 512 + 2359296 + (64 + 48) + (32 + 192) + program_bytes, program_bytes));
}

TEST(LandscapeRunPlans, TheReplayDigestCoversEachFieldLittleEndian) {
  const auto le = [](std::uint64_t v, int bytes) {
    std::string out;
    // The cast keeps the low byte of each shift, so the least significant byte comes first on any
    // machine.
    for (int k = 0; k < bytes; ++k) out += static_cast<char>(v >> (8 * k));
    return out;
  };
  const std::string tag(domain_tags::kLandscapeReplay.begin(), domain_tags::kLandscapeReplay.end());
  const std::int8_t cells[] = {1, 0, -1};
  const Plan sample{Mode::sample, 8, 40, 0.5, Source::program};
  // The explicit lengths keep the zero bytes, at which a plain C string would end. Cells are
  // hashed as cell + 1, so 1, 0, -1 become 2, 1, 0, and the text is preceded by its length.
  const std::string expected = tag + le(3, 8) + "abc" + le(7, 8) + std::string("sample\0", 7) +
                               le(std::bit_cast<std::uint64_t>(0.5), 8) + le(8, 8) + le(40, 4) +
                               std::string("\2\1\0", 3) + le(static_cast<std::uint64_t>(-5), 8);
  EXPECT_EQ(replay_digest("abc", 7, sample, cells, -5), hash::hex(hash::blake3(expected)));
  const Plan settle{Mode::settle, 0, 60, 0.0, Source::default_};
  // A settle hashes no temperature, and its restarts count as 1 although the plan holds 0.
  const std::string settled = tag + le(3, 8) + "abc" + le(7, 8) + std::string("settle\0", 7) + le(1, 8) + le(60, 4) +
                              std::string("\2\1\0", 3) + le(static_cast<std::uint64_t>(-5), 8);
  EXPECT_EQ(replay_digest("abc", 7, settle, cells, -5), hash::hex(hash::blake3(settled)));
  // The temperature's source is not hashed; the energy is.
  EXPECT_EQ(replay_digest("abc", 7, Plan{Mode::sample, 8, 40, 0.5, Source::request}, cells, -5),
            replay_digest("abc", 7, sample, cells, -5));
  EXPECT_NE(replay_digest("abc", 7, sample, cells, -4), replay_digest("abc", 7, sample, cells, -5));
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_landscape::run
