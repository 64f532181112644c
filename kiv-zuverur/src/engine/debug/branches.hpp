// The tree of every path through a program's measurements in the middle (and
// its resets, on a pure state): each branching point with the probability of
// each outcome and of the path so far, each path ending in a leaf with the
// distribution of the final measurements. A noiseless Clifford program is
// decided by a stabilizer tableau beside the state, and its weights are exact.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/prepare.hpp"
#include "engine/debug/state.hpp"
#include "engine/run/dynamic.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::debug {

// The most leaves a tree holds.
inline constexpr std::size_t kMostLeaves = 1024;
// The most branching points one path passes: the tree is nested that deep,
// and its answer must stay within what a reader and a writer of JSON can walk.
inline constexpr std::size_t kMostBranchingDepth = 1024;

// One path, copied whole at every branching point.
struct Branch {
  std::vector<std::uint8_t> bits;                            // the classical record
  Json events = Json::array();                               // the branching steps passed, each with "outcome" and "p"
  std::vector<std::uint8_t> outcomes;                        // one per branching point passed
  std::vector<std::pair<std::uint32_t, std::uint32_t>> finals;  // final measurements met: (qubit, bit)
  std::optional<dynamic::Stabilizer> tableau;                // only in exact Clifford mode
  State state;
  std::size_t position = 0;  // the next step
  double weight = 1.0;       // the path's probability so far
  std::uint32_t halvings = 0;  // outcomes of exact probability 1/2 on the path
};

// The walk over every path of one prepared program.
struct Walk {
  const Prepared* prepared = nullptr;
  bool exact = false;            // the tableau decides the outcomes
  const std::atomic<bool>* stop = nullptr;  // once set, the walk fails at its next step
  Json leaves = Json::array();   // finished leaf records, in the order they finished

  // Follows the branch to the end of each of its paths, outcome 0 before 1:
  // {"leaf": index} when no branching point comes, else the branching node.
  Result<Json> walk(Branch branch, std::size_t depth = 0);

 private:
  Result<Json> split(Branch& branch, std::uint32_t qubit, std::optional<std::uint32_t> bit, std::size_t depth);
  Json finish(const Branch& branch);
};

// The outcome tree answer of a debugger request ("qasm", "inputs", "noise",
// "method"), or the first failure's message. `stop`, when given and set,
// ends the walk between two steps.
Result<Json> branches(const Json& request, const std::atomic<bool>* stop = nullptr);
// The same of a program as prepared.
Result<Json> branches(const Prepared& prepared, const std::atomic<bool>* stop = nullptr);

// The exact probability of a path of h halvings: "1", "1/2", … "1/2^62" in
// decimal, then "2^-63" and on.
std::string exact_weight(std::uint32_t halvings);

}  // namespace kiv_zuverur::engine::debug
