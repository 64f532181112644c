// The convergence monitor: over one person's history, whether the programs
// drift toward what a model proposed and how much of the head the model
// wrote; across participants, how alike their designs are (the Vendi score,
// the average gate mix, the most typical and most unusual design) and
// whether they narrow over time. Pure computations on the caller's thread;
// the platform's maths, since nothing here is hashed or sealed. The long
// ones take a `stop` flag, read between two units of their work (a version
// followed, a row of distances, a row of a Jacobi sweep): once it is seen
// set they fail "cancelled".
#pragma once

#include <atomic>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/versions/history.hpp"
#include "qasm/elab/read.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::converge {

// One participant's design as the cohort compares them.
struct Design {
  std::string name;
  std::string qasm;
  std::optional<std::uint64_t> at;  // orders designs in time; its unit is the caller's
};

// A cohort's distances grow as the square and its Jacobi sweeps as the cube
// of the designs (200 take about 0.2 s, 1,000 most of a minute): the command
// takes at most this many and refuses more, naming the bound; the desktop
// runs a large cohort as a blocking task. The study's own calls of `cohort`
// run on their caller's thread and are not bounded here.
inline constexpr std::size_t kMostDesigns = 1'000;

// Three decimals, halves away from zero; a value that is not finite is null.
// Every fraction the monitor and the study answer is written this way.
nlohmann::ordered_json thousandths(double value);

// The least-squares slope of values placed at 0, 1, 2, ...; none below
// three values.
std::optional<double> slope(const std::vector<double>& ys);

// "inputs" of a call's arguments (or a study record) as a map of 64-bit
// integers: none when absent or null, or when the value is not an object;
// "inputs: {}" with the reader's description and its code when it does not
// read (`named_call::stored_inputs`).
Result<qasm::Inputs> inputs_of(const nlohmann::ordered_json& args);

// Runs one monitor operation by its exact name ("history", "cohort") on the
// arguments. "inputs" is read first, whatever the name.
Result<nlohmann::ordered_json> call(std::string_view name, const nlohmann::ordered_json& args,
                                    const std::atomic<bool>* stop = nullptr);

// The indices reachable from `index` by following parents, itself included.
std::set<std::size_t> ancestry(const std::vector<versions::Version>& versions, std::size_t index);

// The "history" answer: the series of the person's versions measured against
// the model's proposals among their ancestors, the trends and the verdict.
Result<nlohmann::ordered_json> history(const versions::History& history, const qasm::Inputs& inputs,
                                       const std::atomic<bool>* stop = nullptr);

// What the verdict of a history is made from: the head's model share, the
// trend window's slopes and its distances (the rounded values as written).
struct Trends {
  std::optional<double> share;
  std::optional<double> distance_trend;
  std::optional<double> share_trend;
  std::vector<double> distances;
  bool any_entry = false;
};

struct Verdict {
  bool converging = false;
  std::string why;
};

// The first rule that applies: a head the model wrote at least half of; a
// distance falling faster than 0.05 a version, converging when the share
// rises too or the last distance is under 0.25; otherwise holding its own.
Verdict verdict(const Trends& trends);

// The "cohort" answer over designs in the caller's order; windows of time are
// measured when there are at least two, every design is stamped and each
// window holds two designs or more.
Result<nlohmann::ordered_json> cohort(const std::vector<Design>& designs, const qasm::Inputs& inputs,
                                      std::uint64_t windows, const std::atomic<bool>* stop = nullptr);

// The Vendi score of n designs from their distances (rows of n, zero on the
// diagonal): exp of the entropy of the similarity kernel's eigenvalues, found
// by cyclic Jacobi sweeps. 0 for no designs; a score its flag cut short is
// not a number.
double vendi(const std::vector<std::vector<double>>& rows, const std::atomic<bool>* stop = nullptr);

}  // namespace kiv_zuverur::engine::converge
