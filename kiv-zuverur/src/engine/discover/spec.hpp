// A discovery specification: what a search for better programs is after and
// how each candidate is judged. It names the task, the reference program, the
// integer inputs at which both are read, the rules a candidate keeps, the
// weights that turn measures into one cost, the two measures that span the
// archive's map, and the search's budget. Everything here is a pure function
// of its arguments.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/elab/read.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::discover {

// What a correct candidate is: the same unitary as the reference up to a
// global phase, or the same state from |0…0⟩ up to a global phase.
enum class Task { equivalent, prepares };

// Which qubits may act together: any, or only consecutive ones on a line.
enum class Connectivity { all, line };

std::string_view word(Task task);
std::string_view word(Connectivity connectivity);

// The search's limits; neither the check nor the digest looks at them.
struct Budget {
  std::optional<std::uint64_t> evaluations;
  std::optional<double> seconds;
  std::optional<double> joules;
  bool operator==(const Budget&) const = default;
};

// The only names a cost weight or an axis may use, in the order messages
// list them; each is a member of the critique's measures object.
inline constexpr std::array<std::string_view, 9> kMeasures = {
    "qubits", "gates", "one_qubit", "two_qubit", "three_qubit", "t_count", "non_clifford", "depth", "two_qubit_depth"};

// One value for every input, ordered by name.
using Instance = qasm::Inputs;

// The x axis, then the y axis.
using Axes = std::array<std::string, 2>;

// ("two_qubit", "depth").
Axes default_axes();

// The most instances a specification may check.
inline constexpr std::uint64_t kMostSizes = 64;

struct Spec {
  std::string name;
  Task task = Task::equivalent;
  std::string reference;
  // Each input's values as given: order and repetitions kept.
  std::map<std::string, std::vector<std::int64_t>, std::less<>> inputs;
  // The allowed gate names as given; none means every gate is allowed.
  std::optional<std::vector<std::string>> gates;
  Connectivity connectivity = Connectivity::all;
  std::map<std::string, double, std::less<>> cost;
  Axes axes = default_axes();
  Budget budget;

  // Reads the document, then checks it. A reader's fault is "the
  // specification: {fault}"; the check's message comes unchanged.
  static Result<Spec> from_json(const nlohmann::ordered_json& document);

  // The first broken rule of the cost, the axes, the reference's inputs and
  // the number of sizes; gates, connectivity, budget and name are free.
  Status check() const;

  // 64 lower-case hexadecimal digits: BLAKE3 of the canonical text of the
  // specification with its defaults written out and its budget left empty,
  // so that an archive can name the specification it was built for.
  std::string digest() const;

  // Every combination of the inputs' distinct values: names in ascending
  // order, the first varying slowest, each name's values ascending. One
  // empty instance when there are no inputs.
  std::vector<Instance> instances() const;
};

// "m = 1, n = 4"; the empty instance is the empty text.
std::string describe(const Instance& instance);

// A set of input names as messages write it: {"m", "n"}, or {}.
std::string name_set(const std::set<std::string, std::less<>>& names);

}  // namespace kiv_zuverur::engine::discover
