// The checks of a saved replay of 100,000 seeds, the most a request may ask
// for: the rules read every line's seven fields, and the statement
// recomputes every line's energy and replay digest from the program.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/landscape/landscape.hpp"
#include "engine/schema.hpp"
#include "zuverur_landscape/program.hpp"
#include "zuverur_landscape/run.hpp"

namespace {

using Json = nlohmann::ordered_json;
namespace landscape = kiv_zuverur::engine::landscape;
namespace zl = kiv_zuverur::zuverur_landscape;

// The same count bounds the lines built, fills both "seeds" members and scales the reported rates,
// so the three stay in step when it changes.
constexpr std::uint64_t kSeeds = 100000;
constexpr std::size_t kVariables = 64;

// Link i joins variable i to (i + 1) % 64, so link 63 leads back to variable 0 and closes the
// ring. Each i divisible by 3 opposes, which gives 22 opposing links and 42 agreeing ones.
std::string ring_program() {
  std::string text = "vars " + std::to_string(kVariables) + "\n";
  for (std::size_t i = 0; i < kVariables; ++i) {
    text += (i % 3 == 0 ? "oppose " : "agree ") + std::to_string(i) + " " + std::to_string((i + 1) % kVariables) + "\n";
  }
  return text + "solve t0=2 restarts=8 steps=40\n";
}

struct Saved {
  Json request;
  Json result;
};

// A replay whose every line is what a landscape job writes for its seed.
const Saved& saved_replay() {
  // The static is built on the first call and shared by both benchmarks. Each calls this before
  // its timed loop, so the building is not measured.
  static const Saved saved = [] {
    Saved made;
    made.request = Json{{"program", ring_program()}, {"seeds", kSeeds}};
    const auto program = zl::program::read(made.request["program"].get<std::string>()).value();
    const auto plan = zl::run::Plan::of(program, std::nullopt).value();
    std::string lines;
    std::vector<std::int8_t> state(kVariables);
    for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
      // The remainder 0, 1 or 2 less one gives a cell of -1, 0 or +1. Seed 5 gives 5, 2, 1, 0 for
      // the first four shifts, hence cells +1, +1, 0, -1. Shifts repeat after 20 variables.
      for (std::size_t i = 0; i < kVariables; ++i) state[i] = static_cast<std::int8_t>((seed >> (i % 20)) % 3) - 1;
      const std::int64_t energy = program.landscape.energy(state);
      // The statement recomputes this digest from the same five values, so a change to one of them
      // here must match what it reads back.
      const std::string digest = zl::run::replay_digest(program.text, seed, plan, state, energy);
      // Seven fields parted by single blanks. The last must be exactly the digest's first 16
      // digits, or the plan is reported as not holding.
      lines += std::to_string(seed) + " " + digest.substr(32, 16) + " " + zl::run::state_text(state) + " " +
               std::to_string(energy) + " unchecked 2560 " + digest.substr(0, 16) + "\n";
    }
    made.result = Json{{"protocol", "kiv.zuverur.landscape/1"},
                       {"label", "The reference member runs on this computer."},
                       {"member", Json{{"id", "cpu:reference"},
                                       {"class", "cpu"},
                                       {"kernel", "kiv.zuverur.landscape/sample"},
                                       {"parity", "reference"}}},
                       {"seeds", kSeeds},
                       {"lines", lines}};
    kiv_zuverur::engine::schema::stamp_as(made.result, "kiv.zuverur.landscape/1");
    return made;
  }();
  return saved;
}

void BM_ReplayRules(benchmark::State& state) {
  const Saved& saved = saved_replay();
  for (auto _ : state) {
    auto problems = landscape::answer_problems(saved.request, saved.result);
    // A problem marks the benchmark as failed, so a time is not reported for a replay the rules
    // refuse.
    if (!problems.empty()) state.SkipWithError(problems.front().c_str());
    benchmark::DoNotOptimize(problems);
  }
  // Lines checked over the whole run, which kIsRate divides by the elapsed time.
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kSeeds),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayRules)->Unit(benchmark::kMillisecond);

void BM_ReplayStatement(benchmark::State& state) {
  const Saved& saved = saved_replay();
  for (auto _ : state) {
    // The empty problem list matters: with a problem in it, the statement leaves "recomputed" null
    // and the costly part is not measured.
    Json made = landscape::statement(saved.request, saved.result, {});
    if (made["recomputed"] != Json{{"energy", true}, {"plan", true}}) state.SkipWithError("not recomputed");
    benchmark::DoNotOptimize(made);
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kSeeds),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayStatement)->Unit(benchmark::kMillisecond);

}  // namespace
