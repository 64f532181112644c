// Saved landscape jobs written by hand in the answer document's form, for
// the tests of their checks: a request, and a run or replay answer whose
// digests, hash and energies are worked out from it as a landscape job
// would write them, stamped as a sealed result is.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/landscape/landscape.hpp"
#include "engine/schema.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "zuverur_landscape/program.hpp"
#include "zuverur_landscape/run.hpp"

namespace kiv_zuverur::engine::landscape::testing {

using Json = nlohmann::ordered_json;
namespace zl = zuverur_landscape;

// Three variables in a chain; it settles. The same chain sampled.
inline const std::string kSettling = "vars 3\nagree 0 1\nagree 1 2\nminimize steps=60\n";
// The t0=2 here is the temperature that compare_answer quotes in its first solver's name,
// "starting at 2", so the two are changed together.
inline const std::string kSampling = "vars 3\nagree 0 1\nagree 1 2\nsolve t0=2 restarts=4 steps=30\n";

// The request must hold a program string that the reader accepts, because the result is unwrapped
// with no check.
inline zl::program::Program program_of(const Json& request) {
  return zl::program::read(request["program"].get<std::string>()).value();
}

// Builds the plan the request asks for, so that the mode, sweeps and digests in an answer come
// from the same source as the request. With no temperature key the optional stays empty and the
// program alone decides the plan.
inline zl::run::Plan plan_of(const Json& request) {
  std::optional<double> temperature;
  if (request.contains("temperature")) {
    const Json& t = request["temperature"];
    // A request may write a temperature as a number or as text, so 0.5 and "0.5" give the same
    // plan. A null is not read as absent here: nlohmann's get<double> throws on it.
    temperature = t.is_string() ? std::stod(t.get<std::string>()) : t.get<double>();
  }
  return zl::run::Plan::of(program_of(request), temperature).value();
}

// Every mode other than settle is given the sampling kernel.
inline const char* kernel_of(zl::run::Plan::Mode mode) {
  return mode == zl::run::Plan::Mode::settle ? "kiv.zuverur.landscape/settle" : "kiv.zuverur.landscape/sample";
}

// The head every answer of the reference member starts with.
inline Json head_for(zl::run::Plan::Mode mode) {
  Json head = Json::object();
  head["protocol"] = "kiv.zuverur.landscape/1";
  head["label"] = "The reference member runs on this computer.";
  // Rule 6 ties the parity "reference" to the id cpu:reference, in both directions, so a test that
  // changes one of them alone should expect that message.
  head["member"] = Json{{"id", "cpu:reference"}, {"class", "cpu"}, {"kernel", kernel_of(mode)}, {"parity", "reference"}};
  return head;
}

// A plus sign gives 1, a minus sign -1 and every other character 0, so "+0-" becomes 1, 0, -1. No
// character is refused.
inline std::vector<std::int8_t> cells_of(const std::string& state) {
  std::vector<std::int8_t> out;
  for (const char c : state) out.push_back(c == '+' ? 1 : c == '-' ? -1 : 0);
  return out;
}

// One seed's run answer for `state`, with its truth (the lowest energy -2 of
// the chain, which "+++" reaches).
inline Json run_answer(const Json& request, std::uint64_t seed, const std::string& state) {
  const auto program = program_of(request);
  const auto plan = plan_of(request);
  const auto cells = cells_of(state);
  // The energy is worked out by the program's own landscape, so a caller may pass another state
  // and still get an energy that fits it.
  const std::int64_t energy = program.landscape.energy(cells);
  const bool sampled = plan.mode == zl::run::Plan::Mode::sample;
  // The test against -2 is fixed, as are the truth figures below, so the verdict holds only for
  // the two chain programs at the top. The 27 arrangements are three cell values for each of three
  // variables, 3 x 3 x 3.
  const bool hit = energy == -2;
  Json a = head_for(plan.mode);
  a["program_digest"] = hash::hex(hash::blake3(program.text));
  a["variables"] = program.landscape.n;
  // Text carries every 64-bit seed exactly, while a double is exact only up to 2^53.
  a["seed"] = std::to_string(seed);
  a["mode"] = zl::run::mode_name(plan.mode);
  a["temperature"] = sampled ? plan.temperature : 0.0;
  // Both arms are wrapped in Json because the conditional operator needs one common type.
  a["temperature_from"] = sampled ? Json("program") : Json(nullptr);
  a["restarts"] = plan.mode == zl::run::Plan::Mode::settle ? 1U : plan.restarts;
  a["sweeps"] = plan.sweeps;
  a["state"] = state;
  a["energy"] = energy;
  a["truth"] = Json{{"arrangements", 27}, {"lowest", -2.0}, {"at_lowest", 2}, {"at_lowest_passing", nullptr},
                    {"example", "+++"}};
  a["reached"] = hit;
  a["verdict"] = hit ? "solved" : "missed";
  a["work"] = Json{{"sweeps", 2}, {"accumulates", 8}, {"cell_updates", 6}, {"draws", 0}, {"ended", "came to rest"},
                   {"rests", true}};
  a["joules"] = Json{{"kind", "priced"}, {"metered", nullptr}};
  a["state_hash"] = zl::run::state_hash(cells);
  // The digest covers the same text, seed, plan, cells and energy as the members above. Changing
  // one of those afterwards leaves it stale.
  a["replay"] = zl::run::replay_digest(program.text, seed, plan, cells, energy);
  // head_for writes the protocol but neither the schema nor the engine; this call supplies those
  // two, which rule 2 asks for.
  schema::stamp_as(a, "kiv.zuverur.landscape/1");
  return a;
}

// A replay answer of `states.size()` seeds from `first`, one line each.
inline Json replay_answer(const Json& request, std::uint64_t first, const std::vector<std::string>& states) {
  const auto plan = plan_of(request);
  Json a = head_for(plan.mode);
  a["seeds"] = states.size();
  std::string lines;
  for (std::size_t i = 0; i < states.size(); ++i) {
    // Each line is drawn from a complete run answer for its seed, so its digests are those of a
    // single run. With `first` 5 and two states, the lines are for seeds 5 and 6. The literal 8 in
    // the line equals the accumulates figure that run_answer writes.
    const Json one = run_answer(request, first + i, states[i]);
    lines += std::to_string(first + i) + " " + hash::hex(hash::blake3(json::dump(one))).substr(0, 16) + " " +
             states[i] + " " + json::dump(one["energy"]) + " " + one["verdict"].get<std::string>() + " 8 " +
             one["replay"].get<std::string>().substr(0, 16) + "\n";
  }
  a["lines"] = lines;
  schema::stamp_as(a, "kiv.zuverur.landscape/1");
  return a;
}

// A sweep over 0 and 0.5 with 3 seeds: a settle run once, then a sample.
inline Json sweep_request() {
  // One temperature is a number and the other is text, so both accepted forms pass through the
  // checks.
  return Json{{"program", kSettling}, {"temperatures", Json::array({0, "0.5"})}, {"seeds", 3}};
}

// The mode, kernel and parity must be ones the answer's member states, or rule 12 reports the row.
inline Json sweep_row(double temperature, const char* mode, const char* kernel, int runs) {
  return Json{{"temperature", temperature}, {"is_default", false}, {"mode", mode},   {"kernel", kernel},
              {"parity", "reference"},      {"runs", runs},        {"reached_lowest", 1}, {"passed_checks", nullptr},
              {"best_energy", -2},          {"mean_energy", -2.0}, {"accumulates_per_run", 8}};
}

inline Json sweep_answer() {
  Json a = head_for(zl::run::Plan::Mode::settle);
  // Replaces the member from head_for. A sweep lists its kernels, and the single `kernel` and
  // `parity` keys would break rule 6 beside that list.
  a["member"] = Json{{"id", "cpu:reference"},
                     {"class", "cpu"},
                     {"kernels", Json::array({Json{{"kernel", "kiv.zuverur.landscape/settle"}, {"parity", "reference"}},
                                              Json{{"kernel", "kiv.zuverur.landscape/sample"}, {"parity", "reference"}}})}};
  a["lowest"] = -2.0;
  a["default_temperature"] = 1.0;
  // The request asks for 3 seeds, yet the row at temperature 0 has 1 run, since a settle run is
  // made once; the sampled row has all 3.
  a["rows"] = Json::array({sweep_row(0.0, "settle", "kiv.zuverur.landscape/settle", 1),
                           sweep_row(0.5, "sample", "kiv.zuverur.landscape/sample", 3)});
  schema::stamp_as(a, "kiv.zuverur.landscape/1");
  return a;
}

// A comparison of the sampled chain, 3 seeds: it samples at the program's 2.
inline Json compare_request() { return Json{{"program", kSampling}, {"seeds", 3}}; }

inline Json compare_answer() {
  Json a = head_for(zl::run::Plan::Mode::sample);
  // The sampling kernel stands alone because rule 6 accepts no other in a comparison, even though
  // one of the rows is deterministic.
  a["member"] = Json{{"id", "cpu:reference"},
                     {"class", "cpu"},
                     {"kernels", Json::array({Json{{"kernel", "kiv.zuverur.landscape/sample"}, {"parity", "reference"}}})}};
  a["target"] = -2;
  a["target_is_exact"] = true;
  a["arrangements"] = 27;
  Json rows = Json::array();
  const char* const solvers[] = {"emulator, sampling, starting at 2", "emulator, deterministic", "simulated annealing",
                                 "tabu search", "greedy descent"};
  // Rows 0 and 1 are the emulator's and carry the member's parity; from row 2 on the solvers are
  // classical and their parity is null. The order of `solvers` therefore matters.
  for (int i = 0; i < 5; ++i) {
    rows.push_back(Json{{"solver", solvers[i]},
                        {"classical", i >= 2},
                        {"parity", i >= 2 ? Json(nullptr) : Json("reference")},
                        {"runs", 3},
                        {"reached_target", 3},
                        {"passed_checks", nullptr},
                        {"best_energy", -2},
                        {"operations_per_run", 100},
                        {"accumulates_per_run", 80}});
  }
  a["rows"] = std::move(rows);
  schema::stamp_as(a, "kiv.zuverur.landscape/1");
  return a;
}

using Messages = std::vector<std::string>;

// A change made to a request and its answer, and the problems it must give.
struct Case {
  const char* name;
  std::function<void(Json& request, Json& result)> change;
  // The complete list in the order answer_problems adds it; an empty list means that no rule is
  // broken.
  Messages want;
};

// The request and answer are built afresh for each case, so no change leaks into the next. The
// answer is made before the change runs, so a changed request no longer matches it, and cases must
// list the problems that follow from that too.
inline void expect_cases(const std::vector<Case>& cases, const std::function<Json()>& request_of,
                         const std::function<Json(const Json&)>& answer_for) {
  for (const Case& c : cases) {
    Json request = request_of();
    Json result = answer_for(request);
    c.change(request, result);
    EXPECT_EQ(answer_problems(request, result), c.want) << c.name;
  }
}

}  // namespace kiv_zuverur::engine::landscape::testing
