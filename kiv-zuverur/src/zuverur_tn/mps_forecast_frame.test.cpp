#include "zuverur_tn/mps_forecast_frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numeric/linalg.hpp"
#include "zuverur_tn/mps_circuits.test.hpp"

namespace kiv_zuverur::zuverur_mpsim::frame_tests {
namespace {

using gates::Gate;
using linalg::C;
using namespace circuits;

// The state vector of n qubits, qubit q the bit q of the index.
void apply(std::vector<C>& psi, const Gate& g) {
  const std::size_t k = g.qubits.size(), d = std::size_t{1} << k;
  std::vector<C> out(psi.size());
  for (std::size_t i = 0; i < psi.size(); ++i) {
    std::size_t row = 0;
    for (std::size_t j = 0; j < k; ++j) row = row << 1 | (i >> g.qubits[j] & 1U);
    for (std::size_t col = 0; col < d; ++col) {
      std::size_t from = i;
      for (std::size_t j = 0; j < k; ++j) {
        const std::size_t bit = col >> (k - 1 - j) & 1U;
        from = (from & ~(std::size_t{1} << g.qubits[j])) | bit << g.qubits[j];
      }
      out[i] = out[i] + g.matrix[row * d + col] * psi[from];
    }
  }
  psi = std::move(out);
}

// log2 of the Schmidt rank of the state across `part` | the rest.
std::uint32_t entanglement(const std::vector<C>& psi, std::uint32_t n, const std::vector<std::uint32_t>& part) {
  std::vector<std::uint32_t> rest;
  for (std::uint32_t q = 0; q < n; ++q)
    if (std::find(part.begin(), part.end(), q) == part.end()) rest.push_back(q);
  const std::size_t rows = std::size_t{1} << part.size(), cols = std::size_t{1} << rest.size();
  std::vector<C> m(rows * cols);
  for (std::size_t i = 0; i < psi.size(); ++i) {
    std::size_t r = 0, c = 0;
    for (const std::uint32_t q : part) r = r << 1 | (i >> q & 1U);
    for (const std::uint32_t q : rest) c = c << 1 | (i >> q & 1U);
    m[r * cols + c] = psi[i];
  }
  return static_cast<std::uint32_t>(std::bit_width(linalg::rank(std::move(m), rows, cols)) - 1);
}

// A gate on b under control a (a the high bit of its index).
Gate controlled(std::uint32_t a, std::uint32_t b, const gates::M2& u) {
  std::vector<C> m(16);
  m[0] = m[5] = C{1, 0};
  m[10] = u[0];
  m[11] = u[1];
  m[14] = u[2];
  m[15] = u[3];
  return two(a, b, std::move(m));
}
gates::M2 hadamard() {
  const Gate g = h(0);
  return gates::M2{g.matrix[0], g.matrix[1], g.matrix[2], g.matrix[3]};
}
// diag(1, e^(iπ·turns)).
gates::M2 phase(double turns) {
  return gates::M2{C{1, 0}, C{}, C{}, C{std::cos(3.141592653589793 * turns), std::sin(3.141592653589793 * turns)}};
}
Gate z(std::uint32_t q) { return gates::one(q, phase(1.0)); }

struct Case {
  std::string name;
  std::vector<Gate> gates;
  bool exact;  // a Clifford circuit: the bound is the rank itself
};

TEST(CliffordFrame, BoundsTheSchmidtRankAcrossEveryCutAfterEveryGate) {
  constexpr std::uint32_t n = 8;
  std::vector<Case> table;
  table.push_back({"Clifford gates on distant pairs", clifford(n, 80, 1), true});
  std::vector<Gate> undone = clifford(n, 40, 2);
  const std::vector<Gate> back = inverse(undone);
  undone.insert(undone.end(), back.begin(), back.end());
  table.push_back({"a Clifford circuit and its inverse", undone, true});
  std::vector<Gate> with_t = clifford(n, 60, 3);
  for (std::size_t i = 0; i < with_t.size(); i += 7) with_t.insert(with_t.begin() + i, t(i % n));
  table.push_back({"Clifford and T gates", with_t, false});
  std::vector<Gate> toffolis = clifford(n, 20, 4);
  toffoli(toffolis, 0, 4, 7);
  const std::vector<Gate> mix = clifford(n, 20, 5);
  toffolis.insert(toffolis.end(), mix.begin(), mix.end());
  toffoli(toffolis, 6, 1, 3);
  table.push_back({"distant Toffolis among Clifford gates", toffolis, false});
  table.push_back({"random gates", scattered(n, 40, 6, true), false});

  // Controls in basis states the tableau's signs tell apart: |1⟩ by X, by
  // H·Z·H and by an H, a CX onto a |0⟩, S·S, the CX again and an H (the
  // sign then comes through the tableau's own Clifford steps); |0⟩ by a CX
  // from a |1⟩ and an X. A
  // gate on them acts as the one-qubit gate its control value picks, so
  // the whole circuit stays a stabilizer circuit and the bound exact (a
  // wrong sign turns an H on a target into none, or the reverse, and the
  // CX after it then entangles where the frame says not).
  std::vector<Gate> basis{x(0), h(1), z(1), h(1), h(2), cx(2, 3), s(2), s(2), cx(2, 3), h(2), cx(0, 3), x(3)};
  for (std::uint32_t q = 4; q < n; q += 2) basis.push_back(h(q));
  basis.push_back(cx(4, 5));
  basis.push_back(controlled(0, 5, hadamard()));  // H, control |1⟩
  basis.push_back(controlled(3, 7, hadamard()));  // none, control |0⟩
  basis.push_back(cx(5, 7));
  basis.push_back(controlled(2, 6, hadamard()));  // H, control |1⟩: |+⟩ to |0⟩
  basis.push_back(cx(6, 5));
  basis.push_back(controlled(1, 6, phase(0.5)));   // S, control |1⟩
  basis.push_back(controlled(3, 4, phase(0.25)));  // none, control |0⟩
  for (std::uint32_t round = 0; round < 12; ++round) {
    const std::uint32_t a = round % 4, b = (round + 1) % 4, target = 4 + (round * 3) % 4;
    toffoli(basis, a, b, target);
    basis.push_back(cx(target, 4 + (target + 1) % 4));
    basis.push_back(h(target));
    if (round % 3 == 0) basis.push_back(cx(a, b));  // basis states stay basis states
    if (round % 4 == 1) basis.push_back(swap(b, a));
  }
  table.push_back({"gates on basis-state controls of every sign", basis, true});

  // Random Clifford circuits undone around X and Z flips leave qubits 0 … 5
  // in basis states whose signs the tableau holds as products of its
  // generators (gates on basis-state controls act as one-qubit gates, so
  // the way back is not the way there); each then controls an H on a |+⟩
  // whose CX shows which value the frame read.
  for (std::uint64_t seed = 30; seed < 34; ++seed) {
    std::mt19937_64 rng(seed);
    std::vector<Gate> undone_around = clifford(6, 40, seed);
    for (std::uint32_t q = 0; q < 6; ++q) {
      if (rng() % 2 == 0) undone_around.push_back(x(q));
      if (rng() % 2 == 0) undone_around.push_back(z(q));
    }
    const std::vector<Gate> way_back = inverse(clifford(6, 40, seed));
    undone_around.insert(undone_around.end(), way_back.begin(), way_back.end());
    for (std::uint32_t q = 0; q < 6; ++q) {
      for (const Gate& g : {h(6), controlled(q, 6, hadamard()), cx(6, 7), cx(6, 7), controlled(q, 6, hadamard()), h(6)})
        undone_around.push_back(g);
    }
    table.push_back({"a Clifford circuit undone around flips, seed " + std::to_string(seed), undone_around, true});
  }

  // The same controls in superposition, or entangled with the targets: no
  // rule applies, and a T on a qubit in superposition must count.
  std::vector<Gate> superposed{h(0), h(1), x(2), cx(0, 2), h(3)};
  for (std::uint32_t q = 4; q < n; ++q) superposed.push_back(h(q));
  for (std::uint32_t round = 0; round < 8; ++round) {
    const std::uint32_t a = round % 4, b = (round + 2) % 4, target = 4 + round % 4;
    toffoli(superposed, a, b, target);
    superposed.push_back(controlled(b, 4 + (target + 1) % 4, phase(0.3)));
    superposed.push_back(t(target));
    superposed.push_back(h(target));
    superposed.push_back(t(target));
  }
  table.push_back({"Toffolis and controlled phases on controls in superposition", superposed, false});

  // A control in a basis state until the target's T and a CX back make it
  // part of a superposition; then its gates count.
  std::vector<Gate> spoiled{x(0),
                            h(4),
                            t(4),
                            controlled(0, 4, phase(0.2)),
                            cx(4, 0),
                            controlled(0, 5, hadamard()),
                            t(0),
                            cx(0, 6),
                            controlled(6, 1, phase(0.7)),
                            h(1),
                            cx(1, 2)};
  toffoli(spoiled, 0, 1, 3);
  spoiled.push_back(cx(3, 7));
  table.push_back({"a control that leaves its basis state", spoiled, false});

  std::vector<std::uint32_t> shuffled{3, 0, 6, 1, 7, 4, 2, 5};
  for (const Case& c : table) {
    CliffordFrame frame(n);
    std::vector<C> psi(std::size_t{1} << n);
    psi[0] = C{1, 0};
    std::vector<std::uint32_t> exponents;
    for (std::size_t step = 0; step < c.gates.size(); ++step) {
      apply(psi, c.gates[step]);
      frame.apply(c.gates[step]);
      // A stabilizer circuit never fills the span.
      if (c.exact) {
        ASSERT_TRUE(frame.on()) << c.name << ", gate " << step;
      }
      if (!frame.on()) break;
      for (const std::vector<std::uint32_t>& order : {std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}, shuffled}) {
        frame.exponents(order, exponents);
        for (std::uint32_t cut = 1; cut < n; ++cut) {
          const std::vector<std::uint32_t> part(order.begin(), order.begin() + cut);
          const std::uint32_t rank = entanglement(psi, n, part);
          if (c.exact) {
            ASSERT_EQ(exponents[cut], rank) << c.name << ", gate " << step << ", cut " << cut;
          } else {
            ASSERT_GE(exponents[cut], rank) << c.name << ", gate " << step << ", cut " << cut;
          }
        }
      }
    }
  }
}

// Along random Clifford circuits of mostly CX, CZ, swaps and flips (an H
// now and then), every qubit the state holds in a basis state, |0⟩ or |1⟩,
// controls an H on another qubit, whose CX onto a third then entangles or
// not by that value: the frame must read the value its signs give as the
// state holds it, and so stay exact.
TEST(CliffordFrame, ReadsEachBasisStateAsTheStateHoldsIt) {
  constexpr std::uint32_t n = 8;
  const std::vector<std::uint32_t> order{0, 1, 2, 3, 4, 5, 6, 7};
  for (std::uint64_t seed = 40; seed < 44; ++seed) {
    std::mt19937_64 rng(seed);
    CliffordFrame frame(n);
    std::vector<C> psi(std::size_t{1} << n);
    psi[0] = C{1, 0};
    std::vector<std::uint32_t> exponents;
    for (std::size_t step = 0; step < 120; ++step) {
      std::uint32_t a = 0, b = 0;
      distant_pair(n, rng, a, b);
      const std::uint64_t kind = rng() % 9;
      const Gate g = kind == 0   ? h(a)
                     : kind == 1 ? s(a)
                     : kind == 2 ? x(a)
                     : kind == 3 ? z(a)
                     : kind <= 5 ? cx(a, b)
                     : kind <= 7 ? cz(a, b)
                                 : swap(a, b);
      apply(psi, g);
      frame.apply(g);
      for (std::uint32_t q = 0; q < n; ++q) {
        double one = 0.0;
        for (std::size_t i = 0; i < psi.size(); ++i)
          if ((i >> q & 1U) != 0) one += psi[i].re * psi[i].re + psi[i].im * psi[i].im;
        if (one > 1e-9 && one < 1 - 1e-9) continue;
        const std::uint32_t target = (q + 1 + static_cast<std::uint32_t>(step) % (n - 1)) % n;
        std::uint32_t third = (target + 1) % n;
        if (third == q) third = (third + 1) % n;
        CliffordFrame probe = frame;
        std::vector<C> probed = psi;
        for (const Gate& p : {controlled(q, target, hadamard()), cx(target, third)}) {
          apply(probed, p);
          probe.apply(p);
        }
        ASSERT_TRUE(probe.on());
        probe.exponents(order, exponents);
        for (std::uint32_t cut = 1; cut < n; ++cut) {
          const std::vector<std::uint32_t> part(order.begin(), order.begin() + cut);
          ASSERT_EQ(exponents[cut], entanglement(probed, n, part))
              << "seed " << seed << ", gate " << step << ", control " << q << " (" << one << "), cut " << cut;
        }
      }
    }
  }
}

// A truncation keeps a projector of the state on one side of a cut: after
// any operator on a few qubits (here a random matrix, not unitary) and the
// frame told of them, the bound holds through the gates after it, Toffolis
// on basis-state controls among them.
TEST(CliffordFrame, AnOperatorOnSomeQubitsKeepsTheBound) {
  constexpr std::uint32_t n = 8;
  const std::vector<std::uint32_t> natural{0, 1, 2, 3, 4, 5, 6, 7}, shuffled{3, 0, 6, 1, 7, 4, 2, 5};
  for (std::uint64_t seed = 50; seed < 54; ++seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> normal;
    std::vector<Gate> list{x(0), x(1)};
    const std::vector<Gate> mix = clifford(n, 60, seed);
    for (std::size_t i = 0; i < mix.size(); ++i) {
      list.push_back(mix[i]);
      if (i % 9 == 4) list.push_back(t(static_cast<std::uint32_t>(rng() % n)));
      if (i % 20 == 10) toffoli(list, 0, 1, 2 + static_cast<std::uint32_t>(rng() % 6));
    }
    CliffordFrame frame(n);
    std::vector<C> psi(std::size_t{1} << n);
    psi[0] = C{1, 0};
    std::vector<std::uint32_t> exponents;
    for (std::size_t step = 0; step < list.size() && frame.on(); ++step) {
      const Gate& g = list[step];
      apply(psi, g);
      frame.apply(g);
      if (step % 25 == 12) {
        std::uint32_t a = 0, b = 0;
        distant_pair(n, rng, a, b);
        std::vector<C> m;
        for (int e = 0; e < 16; ++e) m.push_back(C{normal(rng), normal(rng)});
        const Gate any = two(a, b, std::move(m));
        apply(psi, any);
        frame.project(std::uint64_t{1} << a | std::uint64_t{1} << b);
      }
      if (!frame.on()) break;
      for (const std::vector<std::uint32_t>& order : {natural, shuffled}) {
        frame.exponents(order, exponents);
        for (std::uint32_t cut = 1; cut < n; ++cut) {
          const std::vector<std::uint32_t> part(order.begin(), order.begin() + cut);
          ASSERT_GE(exponents[cut], entanglement(psi, n, part))
              << "seed " << seed << ", gate " << step << ", cut " << cut;
        }
      }
    }
  }
}

TEST(CliffordFrame, OffAboveItsQubitsAndOnceItsStringsSpanEverything) {
  EXPECT_TRUE(CliffordFrame(kFrameQubits).on());
  EXPECT_FALSE(CliffordFrame(kFrameQubits + 1).on());
  // A gate without its matrix counts as any gate: X and Z on each qubit.
  CliffordFrame frame(4);
  frame.apply(Gate{{0, 1}, {}});
  EXPECT_TRUE(frame.on());
  std::vector<std::uint32_t> exponents;
  frame.exponents(std::vector<std::uint32_t>{0, 1, 2, 3}, exponents);
  // Z on qubit 0 stabilizes |0…0⟩: X on qubits 0 and 1 are what count, so
  // qubit 0 holds rank 2 against the rest, and nothing crosses between
  // qubits 0, 1 and 2, 3.
  EXPECT_EQ(exponents[1], 1u);
  EXPECT_EQ(exponents[2], 0u);
  frame.apply(Gate{{2, 3}, {}});
  EXPECT_FALSE(frame.on());
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_mpsim::frame_tests
