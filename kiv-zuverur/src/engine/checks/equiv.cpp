#include "engine/checks/equiv.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/rewrite/rewrite.hpp"
#include "qasm/program.hpp"
#include "qasm/elab/read.hpp"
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

json::Json equivalent(std::string_view first, std::string_view second) {
  // Both are read before either result is looked at.
  auto a = qasm::parse_lines_with(first, qasm::Inputs{});
  auto b = qasm::parse_lines_with(second, qasm::Inputs{});
  if (!a) return unchecked("the first program does not read: " + a.error().message);
  if (!b) return unchecked("the second program does not read: " + b.error().message);
  return equivalent_programs(a->first, b->first);
}

}  // namespace kiv_zuverur::engine::equiv
