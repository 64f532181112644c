#include "engine/formats/held.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

#include "engine/debug/branches.hpp"
#include "engine/checks/equiv.hpp"
#include "engine/equal/equal.hpp"
#include "engine/rewrite/loop.hpp"
#include "engine/rewrite/rewrite.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/program.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::formats {

namespace {

using json::Json;

// The ladder's state vectors stay within what the gate and amplitude bounds
// allow a dense check: 22 qubits.
constexpr std::uint32_t kMostDenseQubits = 22;

Json verdict(const char* verdict, const char* how, std::string why) {
  return Json{{"verdict", verdict}, {"how", how}, {"why", std::move(why)}};
}

bool all_clifford(const qasm::Program& program) { return qasm::Program::lower_clifford(program.ops).ok(); }

std::size_t measures_and_resets(const qasm::Program& program) {
  if (!program.steps) return 0;
  return static_cast<std::size_t>(std::count_if(program.steps->begin(), program.steps->end(), [](const qasm::Instr& s) {
    return std::holds_alternative<qasm::instr::Measure>(s) || std::holds_alternative<qasm::instr::Reset>(s);
  }));
}

// What a comparison would spend: gate applications and amplitude updates.
struct Cost {
  double gates = 0;
  double amplitudes = 0;
};

Cost cost_without_steps(const qasm::Program& a, const qasm::Program& b, double n, double g, double e) {
  if (all_clifford(a) && all_clifford(b)) return {0, n * g};
  if (n <= 8) {
    Cost cost{e * g, e * e * g};
    if (cost.amplitudes > 2e8) cost = {3 * g, e * 3 * g};
    return cost;
  }
  if (n <= kMostDenseQubits) return {3 * g, e * 3 * g};
  return {};
}

// The widest programs with steps whose outcome trees the check prices; wider
// ones are held by the trees' own limits.
constexpr std::uint32_t kWidestTree = 16;

Cost cost_with_steps(const qasm::Program& a, const qasm::Program& b, double n, double g, double e) {
  if (n > kWidestTree) return {};
  const std::size_t m = std::max(measures_and_resets(a), measures_and_resets(b));
  const double gates = g * std::ldexp(1.0, static_cast<int>(std::min<std::size_t>(m, 10)));
  return {gates, e * gates};
}

// What the proof by rewriting proves of each window it meets, in units of
// work: a window of new angles is proved on its own.
constexpr std::uint64_t kWindowWork = 20'000;
// What updating one amplitude of a state, or one qubit's rows of a tableau,
// costs in units of work.
constexpr std::uint64_t kAmplitudeWork = 3;

constexpr std::uint64_t kNoBound = std::numeric_limits<std::uint64_t>::max();

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kNoBound / a) return kNoBound;
  return a * b;
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return b > kNoBound - a ? kNoBound : a + b; }

std::uint64_t power_of_two(std::uint32_t k) { return k >= 64 ? kNoBound : std::uint64_t{1} << k; }

std::uint64_t work_without_steps(const qasm::Program& program, std::uint64_t g) {
  const std::uint64_t n = program.qubit_count;
  if (n > kMostCheckedQubits) return 0;
  if (all_clifford(program)) return plus(times(kAmplitudeWork * n, g), n * n);
  if (n <= equiv::kWidestExact) {
    const std::uint64_t exact = times(g, power_of_two(static_cast<std::uint32_t>(2 * n)));
    if (static_cast<double>(exact) <= equiv::kMostExactWork) return times(kAmplitudeWork, exact);
  }
  std::uint64_t work = 0;
  if (g <= rewrite::kMostProofGates) {
    work = plus(times(rewrite::kRescanBack + 1, times(g, g)), times(kWindowWork, g));
  }
  if (n <= equiv::kWidestDense) {
    work = plus(work, times(kAmplitudeWork * 3 * g, power_of_two(static_cast<std::uint32_t>(n))));
  }
  return work;
}

bool same_step_for_step(const qasm::Program& a, const qasm::Program& b) {
  // Parameters compare as doubles, so a NaN equals nothing.
  return a.qubit_count == b.qubit_count && a.ops == b.ops && a.steps && b.steps && *a.steps == *b.steps &&
         a.pairs == b.pairs && a.bit_count == b.bit_count;
}

}  // namespace

std::uint64_t held_work(const qasm::Program& program, std::uint64_t read_back_ops) {
  const std::uint64_t g = plus(program.ops.size(), read_back_ops);
  if (!program.steps) return work_without_steps(program, g);
  if (program.qubit_count > kWidestTree) return kNoBound;
  const auto m = static_cast<std::uint32_t>(std::min<std::size_t>(measures_and_resets(program), 10));
  return plus(g, times(kAmplitudeWork * g, power_of_two(m + program.qubit_count)));
}

Json held(const qasm::Program& a, std::string_view ta, const qasm::Program& b, std::string_view tb,
          const std::atomic<bool>* stop) {
  const std::uint32_t qubits = std::max(a.qubit_count, b.qubit_count);
  const auto n = static_cast<double>(qubits);
  const auto g = static_cast<double>(a.ops.size() + b.ops.size());
  const double e = std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(qubits, 64)));
  const bool with_steps = a.steps || b.steps;
  if (!with_steps && qubits > kMostCheckedQubits) {
    return verdict("unchecked", "none",
                   std::to_string(qubits) + " qubits: wider than a conversion's check compares (" +
                       std::to_string(kMostCheckedQubits) + "); the `equivalent` command runs it on its own");
  }
  const Cost cost = with_steps ? cost_with_steps(a, b, n, g, e) : cost_without_steps(a, b, n, g, e);
  if (cost.amplitudes > kMostCheckAmplitudes || cost.gates > kMostCheckGates) {
    return verdict("unchecked", "none",
                   "the check would apply " + text::fixed(cost.gates, 0) + " gates to about " +
                       text::exponent(cost.amplitudes, 1) +
                       " amplitudes, more than a conversion spends (262144 gates, 4e9 amplitudes); the "
                       "`equivalent` command runs it on its own");
  }
  if (!with_steps) {
    // Wider non-Clifford programs are priced at nothing above; the ladder is
    // held to the state vectors of the widest dense check, so that a quick
    // command never makes a vector it cannot hold.
    return equiv::equivalent_programs(a, b, equiv::dense_bytes(kMostDenseQubits), stop);
  }
  if (same_step_for_step(a, b)) {
    return verdict("equivalent", "steps", "the same gates, measurements, resets and branches, step for step");
  }
  if (a.bit_count != b.bit_count) {
    return verdict("different", "shape",
                   "one has " + std::to_string(a.qubit_count) + " qubits and " + std::to_string(a.bit_count) +
                       " bits, the other " + std::to_string(b.qubit_count) + " and " + std::to_string(b.bit_count));
  }
  const std::optional<Distribution> da = distribution(ta, stop);
  const std::optional<Distribution> db = distribution(tb, stop);
  if (!da || !db) {
    return verdict("unchecked", "none",
                   "the programs differ step by step, and their branches are more than the debugger enumerates here");
  }
  return compared(*da, *db);
}

std::optional<Distribution> distribution(std::string_view qasm, const std::atomic<bool>* stop) {
  auto tree = debug::branches(Json{{"qasm", std::string(qasm)}}, stop);
  if (!tree.ok()) return std::nullopt;
  const Json* leaves = json::member(*tree, "leaves");
  if (leaves == nullptr || !leaves->is_array() || leaves->empty()) return std::nullopt;
  Distribution out;
  double total = 0;
  for (const Json& leaf : *leaves) {
    const Json* weight = json::member(leaf, "weight");
    const Json* finals = json::member(leaf, "final");
    if (weight == nullptr || !weight->is_number() || finals == nullptr || !finals->is_array()) return std::nullopt;
    for (const Json& entry : *finals) {
      const Json* p = json::member(entry, "p");
      const Json* bits = json::member(entry, "bits");
      if (p == nullptr || !p->is_number() || bits == nullptr || !bits->is_string()) return std::nullopt;
      const double share = weight->get<double>() * p->get<double>();
      out[bits->get<std::string>()] += share;
      total += share;
    }
  }
  if (!(std::fabs(total - 1.0) < tolerance::kSameProbability)) return std::nullopt;
  return out;
}

Json compared(const Distribution& a, const Distribution& b) {
  const auto probability = [](const Distribution& d, const std::string& outcome) {
    const auto found = d.find(outcome);
    return found == d.end() ? 0.0 : found->second;
  };
  // Both maps are walked together in text order.
  auto ia = a.begin();
  auto ib = b.begin();
  while (ia != a.end() || ib != b.end()) {
    const std::string& outcome =
        ib == b.end() || (ia != a.end() && ia->first < ib->first) ? ia->first : ib->first;
    const double pa = probability(a, outcome);
    const double pb = probability(b, outcome);
    if (std::fabs(pa - pb) > tolerance::kSameProbability) {
      return verdict("different", "distribution",
                     "the outcome " + outcome + " has probability " + text::fixed(pa, 9) + " in one and " +
                         text::fixed(pb, 9) + " in the other");
    }
    if (ia != a.end() && ia->first == outcome) ++ia;
    if (ib != b.end() && ib->first == outcome) ++ib;
  }
  return verdict("equivalent", "distribution",
                 "every outcome has the same probability in both, from each branch at its measurements in the middle "
                 "with its weight and each leaf's final measurements: the same results, which is evidence, not a "
                 "proof that the circuits are the same");
}

}  // namespace kiv_zuverur::engine::formats
