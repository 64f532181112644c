// The toolchain's gates in doubles on a few qubits (qubit q is bit q of a
// basis index): each gate's own meaning, independent of the code under test,
// for comparing a stage's output with its input.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "zuverur_toolchain/device.hpp"
#include "zuverur_toolchain/native.hpp"

namespace kiv_zuverur::zuverur_toolchain::testing {

using Cx = std::complex<double>;
using M2 = std::array<Cx, 4>;  // row-major
using State = std::vector<Cx>;

// The one-qubit matrix of a standard gate (of its target, for the controlled
// kinds).
inline M2 std_matrix(device::StdGate::Kind kind, bool neg, unsigned k) {
  using Kind = device::StdGate::Kind;
  const double r = std::sqrt(0.5);
  const double turn = (neg ? -2.0 : 2.0) * std::numbers::pi / std::ldexp(1.0, static_cast<int>(k));
  const Cx i{0, 1};
  switch (kind) {
    case Kind::X: case Kind::Cx: case Kind::Ccx: return {0, 1, 1, 0};
    case Kind::Y: case Kind::Cy: return {0, -i, i, 0};
    case Kind::Z: case Kind::Cz: return {1, 0, 0, -1};
    case Kind::H: case Kind::Ch: return {r, r, r, -r};
    case Kind::S: return {1, 0, 0, i};
    case Kind::Sdg: return {1, 0, 0, -i};
    case Kind::T: return {1, 0, 0, std::polar(1.0, std::numbers::pi / 4)};
    case Kind::Tdg: return {1, 0, 0, std::polar(1.0, -std::numbers::pi / 4)};
    case Kind::P: case Kind::Cp: return {1, 0, 0, std::polar(1.0, turn)};
    case Kind::Ry: return {std::cos(turn / 2), -std::sin(turn / 2), std::sin(turn / 2), std::cos(turn / 2)};
  }
  return {};
}

// m applied to `t` wherever every control is 1.
inline void apply_controlled(State& state, const std::vector<unsigned>& controls, unsigned t, const M2& m) {
  for (std::size_t b = 0; b < state.size(); ++b) {
    if ((b >> t) & 1) continue;
    bool on = true;
    for (unsigned c : controls) on = on && ((b >> c) & 1);
    if (!on) continue;
    const std::size_t b1 = b | (std::size_t{1} << t);
    const Cx a0 = state[b], a1 = state[b1];
    state[b] = m[0] * a0 + m[1] * a1;
    state[b1] = m[2] * a0 + m[3] * a1;
  }
}

inline void apply_std(State& state, const device::StdGate& g) {
  using Kind = device::StdGate::Kind;
  std::vector<unsigned> controls;
  unsigned t = g.qubits[0];
  switch (g.kind) {
    case Kind::Cx: case Kind::Cy: case Kind::Cz: case Kind::Ch: case Kind::Cp:
      controls = {g.qubits[0]};
      t = g.qubits[1];
      break;
    case Kind::Ccx:
      controls = {g.qubits[0], g.qubits[1]};
      t = g.qubits[2];
      break;
    default:
      break;
  }
  apply_controlled(state, controls, t, std_matrix(g.kind, g.neg, g.k));
}

// 2π times the turn, in radians.
inline double radians(native::Dyadic a) {
  return 2.0 * std::numbers::pi * std::ldexp(static_cast<double>(a.m), -static_cast<int>(a.k));
}

inline M2 rz(double phi) { return {std::polar(1.0, -phi / 2), 0, 0, std::polar(1.0, phi / 2)}; }
inline M2 rx(double theta) {
  const Cx i{0, 1};
  return {std::cos(theta / 2), -i * std::sin(theta / 2), -i * std::sin(theta / 2), std::cos(theta / 2)};
}

// A native gate by its definition: prx as rz(−φ), rx(θ), rz(φ) in time; gpi
// and gpi2 as prx of half and a quarter turn; zz as cx, rz(θ) on b, cx; xx as
// exp(−iθ/2 X⊗X); move as a swap.
inline void apply_native(State& state, const native::NativeGate& gate) {
  namespace n = native;
  const auto prx = [&](unsigned q, double theta, double phi) {
    apply_controlled(state, {}, q, rz(-phi));
    apply_controlled(state, {}, q, rx(theta));
    apply_controlled(state, {}, q, rz(phi));
  };
  const auto cnot = [&](unsigned a, unsigned b) { apply_controlled(state, {a}, b, {0, 1, 1, 0}); };
  if (const auto* g = std::get_if<n::Rz>(&gate)) apply_controlled(state, {}, g->q, rz(radians(g->theta)));
  if (const auto* g = std::get_if<n::Sx>(&gate)) {
    apply_controlled(state, {}, g->q, {Cx{0.5, 0.5}, Cx{0.5, -0.5}, Cx{0.5, -0.5}, Cx{0.5, 0.5}});
  }
  if (const auto* g = std::get_if<n::X>(&gate)) apply_controlled(state, {}, g->q, {0, 1, 1, 0});
  if (const auto* g = std::get_if<n::Prx>(&gate)) prx(g->q, radians(g->theta), radians(g->phi));
  if (const auto* g = std::get_if<n::Cz>(&gate)) apply_controlled(state, {g->a}, g->b, {1, 0, 0, -1});
  if (const auto* g = std::get_if<n::Gpi>(&gate)) prx(g->q, std::numbers::pi, radians(g->phi));
  if (const auto* g = std::get_if<n::Gpi2>(&gate)) prx(g->q, std::numbers::pi / 2, radians(g->phi));
  if (const auto* g = std::get_if<n::Zz>(&gate)) {
    cnot(g->a, g->b);
    apply_controlled(state, {}, g->b, rz(radians(g->theta)));
    cnot(g->a, g->b);
  }
  if (const auto* g = std::get_if<n::Xx>(&gate)) {
    const double half = radians(g->theta) / 2;
    const State before = state;
    const std::size_t flip = (std::size_t{1} << g->a) | (std::size_t{1} << g->b);
    for (std::size_t b = 0; b < state.size(); ++b) {
      state[b] = std::cos(half) * before[b] - Cx{0, 1} * std::sin(half) * before[b ^ flip];
    }
  }
  if (const auto* g = std::get_if<n::Move>(&gate)) {
    cnot(g->q, g->r);
    cnot(g->r, g->q);
    cnot(g->q, g->r);
  }
}

inline native::NativeGate as_native(const native::PrimGate& g) {
  return std::visit([](const auto& each) { return native::NativeGate{each}; }, g);
}

// The columns of the unitary of a run of gates on `n` qubits, column j the
// image of basis state j.
template <class Apply>
std::vector<State> columns(unsigned n, Apply apply) {
  std::vector<State> out;
  for (std::size_t j = 0; j < (std::size_t{1} << n); ++j) {
    State s(std::size_t{1} << n);
    s[j] = 1;
    apply(s);
    out.push_back(std::move(s));
  }
  return out;
}

// Two unitaries equal up to one global phase, taken from the largest entry
// of the first.
inline void expect_equal_up_to_phase(const std::vector<State>& want, const std::vector<State>& got) {
  ASSERT_EQ(want.size(), got.size());
  std::size_t jc = 0, jr = 0;
  for (std::size_t c = 0; c < want.size(); ++c) {
    for (std::size_t r = 0; r < want[c].size(); ++r) {
      if (std::abs(want[c][r]) > std::abs(want[jc][jr])) jc = c, jr = r;
    }
  }
  ASSERT_GT(std::abs(got[jc][jr]), 1e-9);
  const Cx phase = want[jc][jr] / got[jc][jr];
  for (std::size_t c = 0; c < want.size(); ++c) {
    for (std::size_t r = 0; r < want[c].size(); ++r) {
      ASSERT_NEAR(std::abs(want[c][r] - phase * got[c][r]), 0.0, 1e-9) << "column " << c << " row " << r;
    }
  }
}

}  // namespace kiv_zuverur::zuverur_toolchain::testing
