// Pairs of skewed ellipses for grid reduction, shared by its tests and its
// benchmark: the benchmark, built with release flags, checks that reduction
// gives there the very bits the tests pin.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/synth/grid.hpp"
#include "engine/synth/grid_reduce.hpp"
#include "hash.hpp"
#include "splitmix.hpp"

namespace kiv_zuverur::engine::synth::grid::testing {

struct EllipsePair {
  Ellipse e1;
  Ellipse e2;
};

// The pair diag(a1, d1), diag(a2, d2) pulled back through W and W•.
inline EllipsePair through(const GridOp& w, const Fx& a1, const Fx& d1, const Fx& a2, const Fx& d2) {
  return {Ellipse::centred(conjugated_fx({a1, Fx{}, d1}, w.to_fx())),
          Ellipse::centred(conjugated_fx({a2, Fx{}, d2}, w.conj().to_fx()))};
}

// Upright ellipses diag(2^i, 2^j) and diag(2^k, 2^l), exponents in −30 … 30,
// pulled back through a random product W of two to seven shears, rotations,
// K and λ-stretches: the first by W, the conjugate one by W•. Reduction has
// to undo W.
inline std::vector<EllipsePair> skewed_pairs(std::uint64_t seed, std::size_t count) {
  splitmix::SplitMix64 rng(seed);
  const auto pick = [&](std::uint64_t n) { return rng.next() % n; };
  const auto small = [&]() { return Int(static_cast<std::int64_t>(pick(5)) - 2); };
  const auto power = [&]() { return Fx{Int::pow2(320 + pick(61) - 30)}; };
  std::vector<EllipsePair> out;
  for (std::size_t c = 0; c < count; ++c) {
    GridOp w = GridOp::identity();
    const std::uint64_t factors = 2 + pick(6);
    for (std::uint64_t f = 0; f < factors; ++f) {
      switch (pick(7)) {
        case 0: w = w.mul(GridOp::shear_a(small())); break;
        case 1: w = w.mul(GridOp::shear_a_low(small())); break;
        case 2: w = w.mul(GridOp::shear_b(small())); break;
        case 3: w = w.mul(GridOp::shear_b_low(small())); break;
        case 4: w = w.mul(GridOp::of(1, -1, 1, 1, 1)); break;
        case 5:
          w = w.mul(GridOp::make({Zr2::of(1, -1), Zr2::of(-1, 0), Zr2::of(1, 1), Zr2::of(1, 0)}, 1));
          break;
        default:
          w = w.mul(GridOp{{Zr2::lambda_pow(1), Zr2::of(0, 0), Zr2::of(0, 0), Zr2::lambda_pow(-1)}, 0});
          break;
      }
    }
    // Drawn one by one: the order of a call's arguments is not fixed.
    const Fx a1 = power();
    const Fx d1 = power();
    const Fx a2 = power();
    const Fx d2 = power();
    out.push_back(through(w, a1, d1, a2, d2));
  }
  return out;
}

// The pairs of the tests and the benchmark.
inline std::vector<EllipsePair> pinned_pairs() { return skewed_pairs(0x5eed6a1d, 40); }

// The digest of every (G, H) that reduction gives for the pairs, written out
// as exponents and decimal entries.
inline std::string reduction_digest(const std::vector<EllipsePair>& pairs) {
  std::string text;
  const auto put = [&](const GridOp& g) {
    text += std::to_string(g.exponent);
    for (const Zr2& e : g.entries) text += " " + e.a.to_string() + " " + e.b.to_string();
    text += "\n";
  };
  for (const EllipsePair& p : pairs) {
    const auto [g, h] = reduce(p.e1, p.e2);
    put(g);
    put(h);
  }
  return hash::hex(hash::blake3(text));
}

// reduction_digest(pinned_pairs()). The same (G, H), pair by pair, came out
// of a separate model of the reduction written in Python.
inline constexpr const char* kPinnedDigest = "b02ba0d0b2bf400a1989da0a2cb774daa95c0e3624e37a6b122c19ba4fa836e0";

}  // namespace kiv_zuverur::engine::synth::grid::testing
