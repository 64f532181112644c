// Maps and circuits shared by the compiler's, the check's tests and
// benchmarks: lines of places, cz lists, and seeded random circuits.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "numeric/quantum.hpp"
#include "splitmix.hpp"
#include "zuverur_toolchain/coupling.hpp"

namespace kiv_zuverur::zuverur_toolchain::testing {

// Places 0 to n − 1 joined in a line.
inline native::Coupling line_map(native::Place n) {
  std::vector<native::PlacePair> pairs;
  for (native::Place p = 1; p < n; ++p) pairs.emplace_back(p - 1, p);
  return native::Coupling::create(n, pairs).value();
}

inline quantum::Gate controlled(quantum::BaseGate base, std::vector<std::uint8_t> controls, std::uint8_t target,
                                std::uint16_t k = 0) {
  return quantum::Gate{std::move(controls), k, base, target};
}

// A circuit of cz's, one per pair (first, second).
inline quantum::Circuit cz_circuit(std::uint8_t qubits, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  quantum::Circuit circuit;
  circuit.n_qubits = qubits;
  for (const auto& [a, b] : pairs) circuit.gates.push_back(controlled(quantum::BaseGate::Z, {a}, b));
  return circuit;
}

// A seeded circuit of `count` gates on `qubits` qubits (at least 2): every
// base gate, P of any exponent, one or two controls now and then, so that
// every decomposition of the compiler is taken.
inline quantum::Circuit random_circuit(std::uint8_t qubits, std::size_t count, std::uint64_t seed) {
  using quantum::BaseGate;
  splitmix::SplitMix64 rng(seed);
  const auto pick = [&](std::uint64_t below) { return rng.next() % below; };
  constexpr BaseGate kBases[] = {BaseGate::X, BaseGate::Y,   BaseGate::Z, BaseGate::H,   BaseGate::S,
                                 BaseGate::Sdg, BaseGate::T, BaseGate::Tdg, BaseGate::P};
  quantum::Circuit circuit;
  circuit.n_qubits = qubits;
  for (std::size_t i = 0; i < count; ++i) {
    const auto target = static_cast<std::uint8_t>(pick(qubits));
    const BaseGate base = kBases[pick(std::size(kBases))];
    const std::uint16_t k = base == BaseGate::P ? static_cast<std::uint16_t>(1 + pick(12)) : 0;
    std::vector<std::uint8_t> controls;
    const std::uint64_t arity = pick(10);
    const std::size_t wanted = arity < 4 ? 1 : (arity == 4 && qubits > 2 ? 2 : 0);
    while (controls.size() < wanted) {
      const auto c = static_cast<std::uint8_t>(pick(qubits));
      if (c == target || std::find(controls.begin(), controls.end(), c) != controls.end()) continue;
      controls.push_back(c);
    }
    circuit.gates.push_back(controlled(base, std::move(controls), target, k));
  }
  return circuit;
}

}  // namespace kiv_zuverur::zuverur_toolchain::testing
