/*
 * Walks a program backwards from each qubit to collect the qubits and gates that can affect it,
 * and prices the route by the widest such cone. Each qubit costs one full pass over the ops; the
 * winner's width and gate count become the cost figures.
 */
#include "engine/shortcuts/cone.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "qasm/program.hpp"

namespace kiv_zuverur::engine::shortcuts {
namespace {

// The backward light cone of qubit q: the ops from the last to the first,
// each that meets the cone widening it by its qubits.
Cone cone_of(const qasm::Program& program, std::uint32_t q) {
  // One bit per qubit, rounded up to whole words: 65 qubits take (65 + 63) / 64 = 2.
  std::vector<std::uint64_t> in_cone((std::size_t{program.qubit_count} + 63) / 64, 0);
  const auto holds = [&](std::uint32_t qubit) { return (in_cone[qubit / 64] >> (qubit % 64) & 1U) != 0; };
  Cone cone{1, q, 0};
  in_cone[q / 64] |= std::uint64_t{1} << (q % 64);
  for (auto op = program.ops.rbegin(); op != program.ops.rend(); ++op) {
    bool meets = false;
    for (const std::uint32_t qubit : op->qubits) meets = meets || holds(qubit);
    if (!meets) continue;
    ++cone.gates;
    for (const std::uint32_t qubit : op->qubits) {
      // Bits are set as the loop goes, so a qubit named twice in an op widens the cone once.
      if (holds(qubit)) continue;
      in_cone[qubit / 64] |= std::uint64_t{1} << (qubit % 64);
      ++cone.width;
    }
  }
  return cone;
}

}  // namespace

Cone widest_cone(const qasm::Program& program) {
  Cone widest;
  for (std::uint32_t q = 0; q < program.qubit_count; ++q) {
    const Cone cone = cone_of(program, q);
    if (q == 0 || cone.width > widest.width) widest = cone;
  }
  return widest;
}

Route light_cone_route(const qasm::Program& program) {
  const Cone cone = widest_cone(program);
  nlohmann::ordered_json size = nlohmann::ordered_json::object();
  size["widest"] = cone.width;
  size["qubit"] = cone.qubit;
  // 16 * 2^width is taken in double, since 2^64 and up would not fit a 64-bit integer; width 3
  // gives 128.
  return priced("a one-qubit expectation value needs only its backward light cone: at most " +
                    std::to_string(cone.width) + " qubits (that of qubit " + std::to_string(cone.qubit) + ")",
                Cost{16.0 * std::exp2(static_cast<double>(cone.width)),
                     static_cast<double>(cone.width) + lg(static_cast<double>(cone.gates))},
                std::move(size));
}

}  // namespace kiv_zuverur::engine::shortcuts
