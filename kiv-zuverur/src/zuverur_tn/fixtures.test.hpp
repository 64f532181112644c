// What the tensor-network tests share: entries compared bit for bit, the
// sweep path, random circuits of H, T, CX and CZ, and of the gates that
// controls written out give.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "numeric/gates.hpp"
#include "splitmix.hpp"
#include "zuverur_tn/plan.hpp"
#include "zuverur_tn/sweeps.hpp"

namespace kiv_zuverur::zuverur_tn::fixtures {

using linalg::C;

// Each entry as the bit patterns of its two parts.
inline std::vector<std::uint64_t> bits(const std::vector<C>& entries) {
  std::vector<std::uint64_t> out;
  for (const C& z : entries) {
    out.push_back(std::bit_cast<std::uint64_t>(z.re));
    out.push_back(std::bit_cast<std::uint64_t>(z.im));
  }
  return out;
}

// Complex entries with normally distributed parts, the same for a seed.
inline std::vector<C> random_entries(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> d;
  std::vector<C> out(count);
  for (auto& z : out) z = C{d(rng), d(rng)};
  return out;
}

// The tensor ids 0 … n − 1.
inline std::vector<std::size_t> all_ids(std::size_t n) {
  std::vector<std::size_t> ids(n);
  for (std::size_t i = 0; i < n; ++i) ids[i] = i;
  return ids;
}

// Tensors 0 and 1 first, then each next tensor into the running result.
inline std::vector<Step> sweep_path(std::size_t tensors) { return zuverur_tn::sweep_path(all_ids(tensors)); }

// The path that takes the tensors in an order shuffled by `seed`: on a
// lattice its tensors grow far wider than a good path's.
inline std::vector<Step> shuffled_path(std::size_t tensors, std::uint64_t seed) {
  std::vector<std::size_t> order = all_ids(tensors);
  splitmix::SplitMix64 random(seed);
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.next() % i]);
  return zuverur_tn::sweep_path(order);
}

inline gates::Gate gate(std::vector<std::uint32_t> qubits, std::vector<C> matrix) {
  gates::Gate g;
  g.qubits = std::move(qubits);
  g.matrix = std::move(matrix);
  return g;
}

inline const double kHalfRoot = 1.0 / std::sqrt(2.0);

inline gates::Gate hadamard(std::uint32_t q) {
  return gate({q}, {{kHalfRoot, 0}, {kHalfRoot, 0}, {kHalfRoot, 0}, {-kHalfRoot, 0}});
}

inline gates::Gate t_gate(std::uint32_t q) { return gate({q}, {{1, 0}, {0, 0}, {0, 0}, {kHalfRoot, kHalfRoot}}); }

// Controlled-X with the control listed first.
inline gates::Gate cx(std::uint32_t control, std::uint32_t target) {
  std::vector<C> m(16);
  m[0] = m[5] = m[11] = m[14] = C{1, 0};
  return gate({control, target}, std::move(m));
}

inline gates::Gate cz(std::uint32_t a, std::uint32_t b) {
  std::vector<C> m(16);
  m[0] = m[5] = m[10] = C{1, 0};
  m[15] = C{-1, 0};
  return gate({a, b}, std::move(m));
}

// A Hadamard on every qubit, then `count` gates drawn from H, T and CX.
inline std::vector<gates::Gate> random_h_t_cx(std::uint32_t n, std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<gates::Gate> list;
  for (std::uint32_t q = 0; q < n; ++q) list.push_back(hadamard(q));
  std::uniform_int_distribution<std::uint32_t> qubit(0, n - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t kind = static_cast<std::uint32_t>(rng() % 3);
    const std::uint32_t a = qubit(rng);
    if (kind == 0) {
      list.push_back(hadamard(a));
    } else if (kind == 1) {
      list.push_back(t_gate(a));
    } else {
      std::uint32_t b = qubit(rng);
      while (b == a) b = qubit(rng);
      list.push_back(cx(a, b));
    }
  }
  return list;
}

// Circuits of controlled gates written out, as the modifiers give them: H,
// T, CX, CZ and the three-qubit CCZ (diagonal) and Toffoli, on random qubits.
inline std::vector<gates::Gate> controlled_circuit(std::uint32_t n, std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<gates::Gate> list;
  const auto distinct = [&](std::size_t k) {
    std::vector<std::uint32_t> q(n);
    for (std::uint32_t i = 0; i < n; ++i) q[i] = i;
    std::shuffle(q.begin(), q.end(), rng);
    q.resize(k);
    return q;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const auto kind = rng() % 6;
    if (kind == 0) list.push_back(hadamard(distinct(1)[0]));
    if (kind == 1) list.push_back(t_gate(distinct(1)[0]));
    if (kind == 2) {
      const auto q = distinct(2);
      list.push_back(cx(q[0], q[1]));
    }
    if (kind == 3) {
      const auto q = distinct(2);
      list.push_back(cz(q[0], q[1]));
    }
    if (kind >= 4 && n >= 3) {
      std::vector<C> m(64);
      for (std::size_t d = 0; d < 8; ++d) m[d * 8 + d] = C{1, 0};
      if (kind == 4) {
        m[63] = C{-1, 0};
      } else {
        m[6 * 8 + 6] = m[7 * 8 + 7] = C{0, 0};
        m[6 * 8 + 7] = m[7 * 8 + 6] = C{1, 0};
      }
      list.push_back(gate(distinct(3), std::move(m)));
    }
  }
  return list;
}

// A rows × cols lattice of tensors, each sharing one leg of dimension `bond`
// with every neighbour; tensor r·cols + c sits at row r, column c.
struct Grid {
  Shape shape;
  std::vector<std::uint64_t> dims;
};

inline Grid grid(std::size_t rows, std::size_t cols, std::uint64_t bond) {
  Grid g;
  g.shape.resize(rows * cols);
  const auto link = [&g, bond](std::size_t a, std::size_t b) {
    const Leg leg = static_cast<Leg>(g.dims.size());
    g.dims.push_back(bond);
    g.shape[a].push_back(leg);
    g.shape[b].push_back(leg);
  };
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) {
      if (c + 1 < cols) link(r * cols + c, r * cols + c + 1);
      if (r + 1 < rows) link(r * cols + c, (r + 1) * cols + c);
    }
  return g;
}

// The state a SplitMix64 generator seeded with `seed` reaches after `draws`
// outputs.
inline std::uint64_t state_after(std::uint64_t seed, std::uint64_t draws) {
  return seed + draws * splitmix::kIncrement;
}

// Whether the path contracts n tensors into one: n − 1 steps, each naming
// two ids that exist at that point and that no earlier step used.
inline bool is_complete_path(std::size_t n, const std::vector<Step>& path) {
  if (n == 0 || path.size() != n - 1) return false;
  std::vector<bool> used(n + path.size(), false);
  for (std::size_t k = 0; k < path.size(); ++k) {
    const auto [a, b] = path[k];
    if (a == b || a >= n + k || b >= n + k || used[a] || used[b]) return false;
    used[a] = used[b] = true;
  }
  return true;
}

}  // namespace kiv_zuverur::zuverur_tn::fixtures
