#include "zuverur_tn/mps_forecast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "numeric/random_gates.test.hpp"
#include "zuverur_tn/mps_circuits.test.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::zuverur_mpsim::forecast_tests {
namespace {

using gates::Gate;
using namespace circuits;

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
  // A Clifford circuit and its inverse: the state comes back to |0…0⟩, the
  // bonds back to 1.
  std::vector<Gate> there_and_back{};
  for (std::uint32_t q = 0; q < 14; q += 3) there_and_back.push_back(h(q));
  const std::vector<Gate> there = clifford(14, 120, 6);
  there_and_back.insert(there_and_back.end(), there.begin(), there.end());
  const std::vector<Gate> back = inverse(there);
  there_and_back.insert(there_and_back.end(), back.begin(), back.end());
  out.push_back({"a Clifford circuit undone", 14, there_and_back, 256, 1e-12, 1.2});
  // Toffolis between distant qubits among Clifford gates, each written out
  // in steps that entangle and disentangle across the cuts between them.
  std::vector<Gate> toffolis{};
  std::mt19937_64 rng(7);
  for (std::uint32_t q = 0; q < 14; q += 2) toffolis.push_back(h(q));
  for (int round = 0; round < 3; ++round) {
    const std::vector<Gate> mix = clifford(14, 30, 20 + static_cast<std::uint64_t>(round));
    toffolis.insert(toffolis.end(), mix.begin(), mix.end());
    toffoli(toffolis, static_cast<std::uint32_t>(rng() % 4), 5 + static_cast<std::uint32_t>(rng() % 4),
            10 + static_cast<std::uint32_t>(rng() % 4));
  }
  const std::vector<Gate> tail = clifford(14, 60, 23);
  toffolis.insert(toffolis.end(), tail.begin(), tail.end());
  out.push_back({"distant Toffolis among Clifford gates", 14, toffolis, 128, 1e-12, 2.2});
  // Clifford gates and T gates, with truncation at the bond limit.
  std::vector<Gate> clifford_t = clifford(18, 200, 8);
  for (std::size_t i = 0; i < clifford_t.size(); i += 9) clifford_t.insert(clifford_t.begin() + i, t(i % 18));
  out.push_back({"Clifford and T gates to the bond limit", 18, clifford_t, 16, 1e-12, 1.8});
  // Toffolis whose controls hold basis states, onto targets entangled by
  // Clifford gates past the bond limit: truncations on the way down to a
  // distant target, and the frame's bound at the gate's own cut after them.
  std::vector<Gate> on_basis{x(0), x(2), x(5)};
  for (std::uint32_t q = 6; q < 16; ++q) on_basis.push_back(h(q));
  std::mt19937_64 pick(12);
  for (int round = 0; round < 10; ++round) {
    for (std::uint32_t q = 6; q + 1 < 16; q += 1 + static_cast<std::uint32_t>(pick() % 3))
      on_basis.push_back(cx(q, q + 1));
    const auto a = 6 + static_cast<std::uint32_t>(pick() % 10);
    on_basis.push_back(cz(a, 6 + (a - 6 + 1 + static_cast<std::uint32_t>(pick() % 9)) % 10));
    toffoli(on_basis, static_cast<std::uint32_t>(pick() % 3), 3 + static_cast<std::uint32_t>(pick() % 3),
            6 + static_cast<std::uint32_t>(pick() % 10));
    on_basis.push_back(t(6 + static_cast<std::uint32_t>(pick() % 10)));
  }
  out.push_back({"Toffolis on basis-state controls to the bond limit", 16, on_basis, 8, 1e-12, 1.1});
  // A cutoff that drops real weight lets truncations reach other cuts.
  out.push_back({"large cutoff", 12, scattered(12, 90, 3, true), 8, 0.01, 4.0});
  return out;
}

// What the readings cost at the bonds the chain left.
std::uint64_t readings_of(const Chain& chain, const Readings& r) {
  return chain.sampling_units(r.shots) + r.expectations * chain.expectation_units() +
         r.amplitudes * chain.amplitude_units();
}

TEST(Forecast, NeverBelowWhatTheChainCountsAndCloseWhereTheBoundsAreReached) {
  for (const Case& c : cases()) {
    const Readings readings{100, 3, 2};
    const Forecast f = forecast(c.n, c.gates, c.max_bond, c.cutoff, readings);
    Chain chain = Chain::run_within(c.n, c.gates, c.max_bond, ~std::uint64_t{0}, c.cutoff).value();
    EXPECT_GE(f.gates, chain.work_spent) << c.name;
    EXPECT_LE(static_cast<double>(f.gates), c.within * static_cast<double>(chain.work_spent)) << c.name;
    EXPECT_GE(f.bond, chain.max_bond_used) << c.name;
    EXPECT_GE(f.readings, readings_of(chain, readings)) << c.name;
    EXPECT_EQ(f.total, f.gates + f.readings) << c.name;
    EXPECT_TRUE(f.walked) << c.name;
    // Run on exactly its forecast, the chain is never stopped.
    EXPECT_TRUE(Chain::run_within(c.n, c.gates, c.max_bond, f.gates, c.cutoff).ok()) << c.name;
  }
}

// For a Clifford circuit the bound is the state's Schmidt rank at every
// step, which the chain holds exactly: the largest bonds agree.
TEST(Forecast, ACliffordCircuitsBondIsTheChains) {
  struct Clifford {
    std::string name;
    std::uint32_t n;
    std::vector<Gate> gates;
  };
  std::vector<Clifford> table;
  table.push_back({"distant pairs", 12, clifford(12, 160, 9)});
  table.push_back({"distant pairs on more qubits", 18, clifford(18, 90, 10)});
  std::vector<Gate> undone = clifford(12, 80, 11);
  const std::vector<Gate> back = inverse(undone);
  undone.insert(undone.end(), back.begin(), back.end());
  table.push_back({"undone", 12, undone});
  std::vector<Gate> ghz{h(0)};
  for (std::uint32_t q = 1; q < 12; ++q) ghz.push_back(cx(0, q));
  for (std::uint32_t q = 11; q >= 1; --q) ghz.push_back(cx(0, q));
  table.push_back({"a GHZ state from one end, then undone", 12, ghz});
  for (const Clifford& c : table) {
    const Forecast f = forecast(c.n, c.gates, 1024, 1e-12, Readings{});
    Chain chain = Chain::run_within(c.n, c.gates, 1024, ~std::uint64_t{0}, 1e-12).value();
    EXPECT_EQ(f.bond, chain.max_bond_used) << c.name;
    EXPECT_GE(f.gates, chain.work_spent) << c.name;
  }
}

TEST(Forecast, FromAnOpeningTheRestIsPricedNeverBelowWhatTheChainCounts) {
  const Readings readings{100, 3, 2};
  for (const Case& c : cases()) {
    const Forecast whole = forecast(c.n, c.gates, c.max_bond, c.cutoff, readings);
    const Chain chain = Chain::run_within(c.n, c.gates, c.max_bond, ~std::uint64_t{0}, c.cutoff).value();
    for (const std::uint64_t mark : {std::uint64_t{0}, chain.work_spent / 8, chain.work_spent / 2, ~std::uint64_t{0}}) {
      const Opening opened = Chain::open(c.n, c.gates, c.max_bond, ~std::uint64_t{0}, c.cutoff, mark).value();
      const Forecast rest = forecast(c.n, c.gates, c.max_bond, c.cutoff, readings, ~std::uint64_t{0}, &opened);
      const std::string at = c.name + ", opened to " + std::to_string(mark);
      EXPECT_GE(opened.work + rest.gates, chain.work_spent) << at;
      EXPECT_GE(rest.readings, readings_of(chain, readings)) << at;
      if (mark == 0) {
        // Nothing opened: the forecast is the whole one.
        EXPECT_EQ(opened.gates, 0u) << at;
        EXPECT_EQ(rest.total, whole.total) << at;
      }
      if (mark == ~std::uint64_t{0}) {
        // All of it opened: what is left is the readings at the chain's bonds.
        EXPECT_EQ(opened.gates, c.gates.size()) << at;
        EXPECT_EQ(opened.work, chain.work_spent) << at;
        EXPECT_EQ(rest.gates, 0u) << at;
      }
    }
  }
}

TEST(Forecast, AnOpeningStopsAtTheGateThatReachesItsMark) {
  const std::vector<Gate> list = scattered(12, 60, 9, true);
  const std::vector<Gate> first(list.begin(), list.begin() + 20);
  const Chain part = Chain::run_within(12, first, 16, ~std::uint64_t{0}, 1e-12).value();
  const Opening opened = Chain::open(12, list, 16, ~std::uint64_t{0}, 1e-12, part.work_spent).value();
  EXPECT_EQ(opened.gates, 20u);
  EXPECT_EQ(opened.work, part.work_spent);
  EXPECT_EQ(opened.bonds, part.right_dims);
  EXPECT_EQ(opened.centre, part.center_site);
}

// Rounds of a Clifford+T circuit, each followed by its inverse: the state
// comes back to where it started after every round, which no bound built
// from the gates' structure sees once the T gates have spoilt the frame.
// An opening through the first rounds starts the rest from the chain's
// own bonds.
TEST(Forecast, AnOpeningPricesTheRestFromWhatTheStateHolds) {
  const std::uint32_t n = 16;
  std::vector<Gate> list;
  for (std::uint32_t q = 0; q < n; q += 2) list.push_back(h(q));
  for (std::uint64_t round = 0; round < 4; ++round) {
    std::vector<Gate> there = clifford(n, 80, 40 + round);
    for (std::size_t i = 0; i < there.size(); i += 7) there.insert(there.begin() + i, t((i + round) % n));
    std::vector<Gate> back;
    for (auto it = there.rbegin(); it != there.rend(); ++it) {
      const std::uint32_t q = it->qubits[0];
      back.push_back(*it == s(q) ? sdg(q) : *it == t(q) ? tdg(q) : *it);
    }
    list.insert(list.end(), there.begin(), there.end());
    list.insert(list.end(), back.begin(), back.end());
  }
  const Chain chain = Chain::run_within(n, list, 64, ~std::uint64_t{0}, 1e-12).value();
  const Forecast whole = forecast(n, list, 64, 1e-12, Readings{});
  const Opening opened = Chain::open(n, list, 64, ~std::uint64_t{0}, 1e-12, chain.work_spent / 4).value();
  const Forecast rest = forecast(n, list, 64, 1e-12, Readings{}, ~std::uint64_t{0}, &opened);
  const double opened_price = static_cast<double>(opened.work + rest.gates);
  EXPECT_GE(opened.work + rest.gates, chain.work_spent);
  EXPECT_LT(opened_price, 0.5 * static_cast<double>(whole.gates))
      << "whole " << whole.gates << ", opened " << opened.work << " + " << rest.gates << ", chain " << chain.work_spent;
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
