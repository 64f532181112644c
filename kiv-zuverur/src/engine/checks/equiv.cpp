#include "engine/checks/equiv.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/rewrite/rewrite.hpp"
#include "lower/clifford.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/program.hpp"
#include "saturating.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::equiv {

namespace {

using json::Json;

// The answer of a rung on state vectors that the memory bound does not let
// run; none when it may run.
std::optional<Json> over_memory(std::uint32_t n, std::uint64_t memory_bytes) {
  const std::uint64_t need = dense_bytes(n);
  if (need <= memory_bytes) return std::nullopt;
  return unchecked(std::to_string(n) + " qubits: the state vectors this check compares need about " +
                   text::mib(need) + ", more than this job was admitted with (" + text::mib(memory_bytes) + ")");
}

// The equivalence checks compare what a program does to its gates' inputs,
// so a program that measures midway, resets or branches has no such single
// unitary or state.
Json with_steps(std::string_view compared) {
  return unchecked(
      "a program measures in the middle, resets after a gate or acts on what it measured; this check compares the " +
      std::string(compared) + " of programs whose measurements all come at the end");
}

Json other_shape(std::uint32_t first, std::uint32_t second) {
  return answer("different", "shape",
                "one has " + std::to_string(first) + " qubits and the other " + std::to_string(second));
}

}  // namespace

Json equivalent_programs(const qasm::Program& first, const qasm::Program& second, std::uint64_t memory_bytes,
                         const std::atomic<bool>* stop) {
  if (first.steps || second.steps) return with_steps("gates");
  const std::uint32_t n = first.qubit_count;
  if (n != second.qubit_count) return other_shape(n, second.qubit_count);
  if (qasm::readout(first.pairs) != qasm::readout(second.pairs)) {
    return answer("different", "shape", "they write different qubits to the bits");
  }
  if (const auto same = same_tableau(n, first, second)) {
    if (*same) {
      return answer("equivalent", "tableau",
                    "both are Clifford circuits with the same tableau: the same unitary up to a global phase, at any "
                    "number of qubits");
    }
    return answer("different", "tableau", "both are Clifford circuits, and their tableaus differ");
  }
  // The dense gates are written once, for the exact rung or the random one,
  // and only at widths where one of them may run.
  std::optional<Dense> dense;
  if (n <= kWidestExact) {
    dense = dense_pair(first, second);
    if (dense->failure.empty() && exact_rung_holds(n, dense->first.size(), dense->second.size())) {
      if (auto over = over_memory(n, memory_bytes)) return std::move(*over);
      return every_basis_input(n, dense->first, dense->second, stop).answer;
    }
  }
  // The memory bound here is the state vectors'; a proof by rewriting is
  // held by its gate count.
  rewrite::Limits proving;
  proving.stop = stop;
  auto proof = rewrite::prove_within(first, second, proving);
  if (!proof) return unchecked(proof.error().message);
  if (*proof) return std::move(**proof);
  if (n > kWidestDense) {
    return unchecked(std::to_string(n) + " qubits and not both Clifford: wider than this check runs (" +
                     std::to_string(kWidestDense) + " qubits)");
  }
  if (auto over = over_memory(n, memory_bytes)) return std::move(*over);
  if (!dense) dense = dense_pair(first, second);
  if (!dense->failure.empty()) return unchecked(dense->failure);
  const std::vector<Preparation> inputs = random_products(n);
  return compare(n, inputs, dense->first, dense->second, "random",
                 [](std::size_t k) { return "random product state " + std::to_string(k + 1); },
                 std::to_string(inputs.size()) +
                     " random product states give the same output up to one global phase: a check, not a proof; two "
                     "different circuits pass it with probability zero",
                 stop);
}

Json same_state(const qasm::Program& first, const qasm::Program& second, std::uint64_t memory_bytes,
                const std::atomic<bool>* stop) {
  if (first.steps || second.steps) return with_steps("states");
  const std::uint32_t n = first.qubit_count;
  if (n != second.qubit_count) return other_shape(n, second.qubit_count);
  if (n > kWidestDense) {
    return unchecked(std::to_string(n) + " qubits: wider than this check runs (" + std::to_string(kWidestDense) +
                     " qubits)");
  }
  if (auto over = over_memory(n, memory_bytes)) return std::move(*over);
  const Dense dense = dense_pair(first, second);
  if (!dense.failure.empty()) return unchecked(dense.failure);
  const Preparation from_zero;
  return compare(
      n, std::span(&from_zero, 1), dense.first, dense.second, "state", [](std::size_t) { return std::string("|0…0⟩"); },
      "from |0…0⟩ both give the same state up to a global phase", stop);
}

json::Json equivalent(std::string_view first, std::string_view second, const std::atomic<bool>* stop) {
  // Both are read before either result is looked at.
  auto a = qasm::parse_lines_with(first, qasm::Inputs{});
  auto b = qasm::parse_lines_with(second, qasm::Inputs{});
  if (!a) return unchecked("the first program does not read: " + a.error().message);
  if (!b) return unchecked("the second program does not read: " + b.error().message);
  return equivalent_programs(a->first, b->first, kUnbounded, stop);
}

namespace {

constexpr auto plus = saturating_add;
constexpr auto times = saturating_times;

std::uint64_t amplitudes(std::uint32_t n) { return n >= 63 ? kMostCount : std::uint64_t{1} << n; }

// A gate taken through a state of n qubits: a fixed cost for the gate (its
// check against the state among it), and each amplitude, the first 1,024 of
// a state dearer than those past them.
std::uint64_t gate_on_state(std::uint32_t n) {
  const std::uint64_t all = amplitudes(n);
  return plus(400 + 3 * std::min<std::uint64_t>(all, 1'024) / 2, all / 4);
}

constexpr std::uint64_t kTableauGateWork = 600;

// The rewriting proof looks again at up to 128 gates before each step it
// takes, so a gate costs more the longer the pair, up to that.
std::uint64_t proof_work(std::uint64_t gates) {
  constexpr std::uint64_t kLookWork = 400;
  constexpr std::uint64_t kMostLookedBack = 128;
  return times(gates, kLookWork * std::min(gates, kMostLookedBack));
}

// The random product states the last rung compares on.
constexpr std::uint64_t kRandomStates = 3;

// Both gate lists taken through `inputs` states of n qubits.
std::uint64_t on_states(std::uint32_t n, std::uint64_t inputs, std::uint64_t gates) {
  return times(inputs, times(gates, gate_on_state(n)));
}

}  // namespace

std::uint64_t dense_ladder_work(std::uint32_t n, std::uint64_t first_gates, std::uint64_t second_gates) {
  const std::uint64_t gates = plus(first_gates, second_gates);
  if (n <= kWidestExact && exact_rung_holds(n, first_gates, second_gates)) {
    return on_states(n, amplitudes(n), gates);
  }
  const std::uint64_t proof = proof_work(gates);
  if (n > kWidestDense) return proof;
  return plus(proof, on_states(n, kRandomStates, gates));
}

std::uint64_t ladder_work(const qasm::Program& first, const qasm::Program& second) {
  // The ladder's first rungs answer from the shapes alone.
  if (first.steps || second.steps) return 0;
  const std::uint32_t n = first.qubit_count;
  if (n != second.qubit_count || qasm::readout(first.pairs) != qasm::readout(second.pairs)) return 0;
  const std::uint64_t gates = plus(first.ops.size(), second.ops.size());
  if (qasm::Program::lower_clifford(first.ops) && qasm::Program::lower_clifford(second.ops)) {
    return times(gates, kTableauGateWork);
  }
  return dense_ladder_work(n, first.ops.size(), second.ops.size());
}

std::uint64_t state_work(std::uint32_t n, std::uint64_t first_gates, std::uint64_t second_gates) {
  if (n > kWidestDense) return 0;
  return on_states(n, 1, plus(first_gates, second_gates));
}

}  // namespace kiv_zuverur::engine::equiv
