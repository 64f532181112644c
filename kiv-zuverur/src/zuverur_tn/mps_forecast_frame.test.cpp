#include "zuverur_tn/mps_forecast_frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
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

  std::vector<std::uint32_t> shuffled{3, 0, 6, 1, 7, 4, 2, 5};
  for (const Case& c : table) {
    CliffordFrame frame(n);
    std::vector<C> psi(std::size_t{1} << n);
    psi[0] = C{1, 0};
    std::vector<std::uint32_t> exponents;
    for (std::size_t step = 0; step < c.gates.size(); ++step) {
      apply(psi, c.gates[step]);
      frame.apply(c.gates[step]);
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
