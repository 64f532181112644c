// Circuits the chain's forecast tests and benchmarks share: the gates by
// name, random gates on pairs any distance apart, random Clifford circuits
// and their inverses, and the Toffoli written out in Clifford and T gates
// as a gate under two controls reaches the chain.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numeric/gates.hpp"
#include "numeric/random_gates.test.hpp"

namespace kiv_zuverur::zuverur_mpsim::circuits {

using gates::Gate;
using linalg::C;

inline Gate h(std::uint32_t q) {
  const double s = std::sqrt(0.5);
  return gates::one(q, {C{s, 0}, C{s, 0}, C{s, 0}, C{-s, 0}});
}
inline Gate x(std::uint32_t q) { return gates::one(q, {C{}, C{1, 0}, C{1, 0}, C{}}); }
inline Gate s(std::uint32_t q) { return gates::one(q, {C{1, 0}, C{}, C{}, C{0, 1}}); }
inline Gate sdg(std::uint32_t q) { return gates::one(q, {C{1, 0}, C{}, C{}, C{0, -1}}); }
inline Gate t(std::uint32_t q) { return gates::one(q, {C{1, 0}, C{}, C{}, C{std::sqrt(0.5), std::sqrt(0.5)}}); }
inline Gate tdg(std::uint32_t q) { return gates::one(q, {C{1, 0}, C{}, C{}, C{std::sqrt(0.5), -std::sqrt(0.5)}}); }
inline Gate two(std::uint32_t a, std::uint32_t b, std::vector<C> m) { return Gate{{a, b}, std::move(m)}; }
inline Gate cx(std::uint32_t a, std::uint32_t b) {
  std::vector<C> m(16);
  m[0] = m[5] = m[11] = m[14] = C{1, 0};
  return two(a, b, std::move(m));
}
inline Gate cz(std::uint32_t a, std::uint32_t b) {
  std::vector<C> m(16);
  m[0] = m[5] = m[10] = C{1, 0};
  m[15] = C{-1, 0};
  return two(a, b, std::move(m));
}
inline Gate swap(std::uint32_t a, std::uint32_t b) {
  std::vector<C> m(16);
  m[0] = m[6] = m[9] = m[15] = C{1, 0};
  return two(a, b, std::move(m));
}

// Two different qubits of n, any distance apart.
inline void distant_pair(std::uint32_t n, std::mt19937_64& rng, std::uint32_t& a, std::uint32_t& b) {
  a = static_cast<std::uint32_t>(rng() % n);
  b = static_cast<std::uint32_t>(rng() % (n - 1));
  if (b >= a) ++b;
}

// Gates at random qubits, any distance apart: random one-qubit unitaries,
// CX, and random two-qubit unitaries; with `layer`, after an H on every
// qubit.
inline std::vector<Gate> scattered(std::uint32_t n, std::size_t count, std::uint64_t seed, bool layer) {
  std::mt19937_64 rng(seed);
  std::vector<Gate> list;
  if (layer) {
    for (std::uint32_t q = 0; q < n; ++q) list.push_back(h(q));
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t a = 0, b = 0;
    distant_pair(n, rng, a, b);
    switch (rng() % 3) {
      case 0: list.push_back(Gate{{a}, random_gates::random_unitary(2, rng)}); break;
      case 1: list.push_back(cx(a, b)); break;
      default: list.push_back(Gate{{a, b}, random_gates::random_unitary(4, rng)}); break;
    }
  }
  return list;
}

// Random H, S, CX, CZ and swaps, pairs any distance apart.
inline std::vector<Gate> clifford(std::uint32_t n, std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Gate> list;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t a = 0, b = 0;
    distant_pair(n, rng, a, b);
    switch (rng() % 5) {
      case 0: list.push_back(h(a)); break;
      case 1: list.push_back(s(a)); break;
      case 2: list.push_back(cx(a, b)); break;
      case 3: list.push_back(cz(a, b)); break;
      default: list.push_back(swap(a, b)); break;
    }
  }
  return list;
}

// The inverse of a circuit of the gates above (S the only one that is not
// its own inverse).
inline std::vector<Gate> inverse(const std::vector<Gate>& list) {
  std::vector<Gate> out;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    out.push_back(*it == s(it->qubits[0]) ? sdg(it->qubits[0]) : *it);
  }
  return out;
}

// The Toffoli on controls a, b and target c in H, T, T† and six CX.
inline void toffoli(std::vector<Gate>& list, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const std::vector<Gate> steps{h(c), cx(b, c), tdg(c), cx(a, c), t(c), cx(b, c), tdg(c),  cx(a, c),
                                t(b), t(c),     h(c),   cx(a, b), t(a), tdg(b),   cx(a, b)};
  list.insert(list.end(), steps.begin(), steps.end());
}

}  // namespace kiv_zuverur::zuverur_mpsim::circuits
