#include "zuverur_tn/mps_forecast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numeric/random_gates.test.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::zuverur_mpsim::forecast_tests {
namespace {

using gates::Gate;

Gate h(std::uint32_t q) {
  const double s = std::sqrt(0.5);
  return gates::one(q, {C{s, 0}, C{s, 0}, C{s, 0}, C{-s, 0}});
}
Gate x(std::uint32_t q) { return gates::one(q, {C{}, C{1, 0}, C{1, 0}, C{}}); }
Gate two(std::uint32_t a, std::uint32_t b, std::vector<C> m) { return Gate{{a, b}, std::move(m)}; }
Gate cx(std::uint32_t a, std::uint32_t b) {
  std::vector<C> m(16);
  m[0] = m[5] = m[11] = m[14] = C{1, 0};
  return two(a, b, std::move(m));
}
Gate swap(std::uint32_t a, std::uint32_t b) {
  std::vector<C> m(16);
  m[0] = m[6] = m[9] = m[15] = C{1, 0};
  return two(a, b, std::move(m));
}

// Gates at random qubits, any distance apart: random one-qubit unitaries,
// CX, and random two-qubit unitaries.
std::vector<Gate> scattered(std::uint32_t n, std::size_t count, std::uint64_t seed, bool layer) {
  std::mt19937_64 rng(seed);
  std::vector<Gate> list;
  if (layer) {
    for (std::uint32_t q = 0; q < n; ++q) list.push_back(h(q));
  }
  for (std::size_t i = 0; i < count; ++i) {
    const auto a = static_cast<std::uint32_t>(rng() % n);
    auto b = static_cast<std::uint32_t>(rng() % (n - 1));
    if (b >= a) ++b;
    switch (rng() % 3) {
      case 0: list.push_back(Gate{{a}, random_gates::random_unitary(2, rng)}); break;
      case 1: list.push_back(cx(a, b)); break;
      default: list.push_back(Gate{{a, b}, random_gates::random_unitary(4, rng)}); break;
    }
  }
  return list;
}

struct Case {
  std::string name;
  std::uint32_t n;
  std::vector<Gate> gates;
  std::uint64_t max_bond;
  double cutoff;
  // How far above the chain's count the forecast may lie: circuits that
  // reach every bound the forecast takes must be priced close to what they
  // do.
  double within;
};

std::vector<Case> cases() {
  std::vector<Case> out;
  out.push_back({"brickwork to the bond limit", 16, random_gates::random_circuit(16, 12), 32, 1e-12, 1.1});
  out.push_back({"scattered pairs from a layer of H", 20, scattered(20, 120, 1, true), 16, 1e-12, 1.1});
  out.push_back({"scattered pairs from |0…0⟩", 12, scattered(12, 150, 2, false), 64, 1e-12, 1.1});
  // X and CX on basis states never entangle: every bond stays 1.
  std::vector<Gate> classical;
  for (std::uint32_t q = 0; q < 10; q += 2) classical.push_back(x(q));
  for (std::uint32_t q = 0; q + 3 < 10; ++q) classical.push_back(cx(q, q + 3));
  for (std::uint32_t q = 0; q + 5 < 10; ++q) classical.push_back(swap(q, q + 5));
  out.push_back({"basis states through X, CX and swaps", 10, classical, 64, 1e-12, 1.0});
  // The GHZ chain: one H, then CX along the line, bond 2 at every cut.
  std::vector<Gate> ghz{h(0)};
  for (std::uint32_t q = 0; q + 1 < 14; ++q) ghz.push_back(cx(q, q + 1));
  out.push_back({"GHZ chain", 14, ghz, 64, 1e-12, 1.05});
  // Gates that entangle and then disentangle again, as a gate under two
  // controls is written out: CX from a superposition onto |0⟩, a T on the
  // control, and the CX again leave the pair in a product state, so the
  // bonds fall back to 1 where each CX alone would double them.
  std::vector<Gate> undone;
  for (std::uint32_t q = 0; q < 6; ++q) undone.push_back(h(q));
  for (std::uint32_t round = 0; round < 3; ++round) {
    for (std::uint32_t q = 0; q < 6; ++q) {
      undone.push_back(cx(q, q + 6));
      undone.push_back(gates::one(q, {C{1, 0}, C{}, C{}, C{std::sqrt(0.5), std::sqrt(0.5)}}));
      undone.push_back(cx(q, q + 6));
    }
  }
  out.push_back({"entangled and disentangled again", 12, undone, 64, 1e-12, 1.2});
  // A cutoff that drops real weight lets truncations reach other cuts.
  out.push_back({"large cutoff", 12, scattered(12, 90, 3, true), 8, 0.01, 4.0});
  return out;
}

TEST(Forecast, NeverBelowWhatTheChainCountsAndCloseWhereTheBoundsAreReached) {
  for (const Case& c : cases()) {
    const Readings readings{100, 3, 2};
    const Forecast f = forecast(c.n, c.gates, c.max_bond, c.cutoff, readings);
    Chain chain = Chain::run_within(c.n, c.gates, c.max_bond, ~std::uint64_t{0}, c.cutoff).value();
    EXPECT_GE(f.gates, chain.work_spent) << c.name;
    EXPECT_LE(static_cast<double>(f.gates), c.within * static_cast<double>(chain.work_spent)) << c.name;
    EXPECT_GE(f.bond, chain.max_bond_used) << c.name;
    const std::uint64_t read = chain.sampling_units(readings.shots) +
                               readings.expectations * chain.expectation_units() +
                               readings.amplitudes * chain.amplitude_units();
    EXPECT_GE(f.readings, read) << c.name;
    EXPECT_EQ(f.total, f.gates + f.readings) << c.name;
    EXPECT_TRUE(f.walked) << c.name;
    // Run on exactly its forecast, the chain is never stopped.
    EXPECT_TRUE(Chain::run_within(c.n, c.gates, c.max_bond, f.gates, c.cutoff).ok()) << c.name;
  }
}

TEST(Forecast, PastItsCeilingItPricesEveryBondAtItsLargest) {
  const std::vector<Gate> list = scattered(24, 200, 4, true);
  const Forecast walked = forecast(24, list, 32, 1e-12, Readings{});
  const Forecast capped = forecast(24, list, 32, 1e-12, Readings{}, walked.gates / 10);
  EXPECT_FALSE(capped.walked);
  EXPECT_GE(capped.gates, walked.gates);
  EXPECT_EQ(capped.bond, 32u);
}

TEST(Forecast, WhatTheChainRefusesEndsThePricing) {
  EXPECT_EQ(forecast(0, std::vector<Gate>{}, 8, 0.0, Readings{10, 0, 0}).total, 0u);
  EXPECT_EQ(forecast(5000, std::vector<Gate>{}, 8, 0.0, Readings{10, 0, 0}).total, 0u);
  const Forecast before = forecast(4, std::vector<Gate>{h(0)}, 8, 0.0, Readings{});
  // A gate on a qubit past the chain, and one on a qubit twice.
  EXPECT_EQ(forecast(4, std::vector<Gate>{h(0), x(7), cx(0, 1)}, 8, 0.0, Readings{}).gates, before.gates);
  EXPECT_EQ(forecast(4, std::vector<Gate>{h(0), cx(2, 2), cx(0, 1)}, 8, 0.0, Readings{}).gates, before.gates);
  // A gate without its matrix is priced as any gate on its qubits.
  std::mt19937_64 rng(5);
  const std::vector<Gate> known{h(0), h(3), two(0, 3, random_gates::random_unitary(4, rng))};
  const std::vector<Gate> unknown{h(0), h(3), Gate{{0, 3}, {}}};
  EXPECT_GE(forecast(4, unknown, 8, 0.0, Readings{}).gates, forecast(4, known, 8, 0.0, Readings{}).gates);
}

}  // namespace
}  // namespace kiv_zuverur::zuverur_mpsim::forecast_tests
