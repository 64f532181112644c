// A dense state vector for checking the stabilizer simulators against: the
// gates' own matrices, global phase included.
#pragma once

#include <complex>
#include <cstddef>
#include <numbers>
#include <utility>
#include <vector>

#include "zuverur_tableau/zuverur_tableau.hpp"

namespace kiv_zuverur::zuverur_tableau::testing {

using Cx = std::complex<double>;

// Applies one gate (codes 0 to 13) to the state; qubit q is bit q of a basis
// index.
inline void dense_apply(std::vector<Cx>& psi, const Clifford& g) {
  using K = Clifford::Kind;
  const double h = 1.0 / std::numbers::sqrt2;
  const Cx i(0.0, 1.0);
  // Applies the matrix with rows (a, b) and (c, d) to each pair of amplitudes differing just in
  // bit q. Both old amplitudes are copied first, since the second row still needs u after psi[k]
  // is overwritten.
  auto one = [&](std::uint32_t q, Cx a, Cx b, Cx c, Cx d) {
    const std::size_t bit = std::size_t{1} << q;
    for (std::size_t k = 0; k < psi.size(); ++k) {
      // Visits each pair once, from its lower index: with q = 1 and 8 amplitudes, k = 0, 1, 4, 5
      // pair with 2, 3, 6, 7.
      if (k & bit) continue;
      const Cx u = psi[k], v = psi[k | bit];
      psi[k] = a * u + b * v;
      psi[k | bit] = c * u + d * v;
    }
  };
  auto controlled = [&](std::uint32_t ctl, std::uint32_t t, Cx a, Cx b, Cx c, Cx d) {
    const std::size_t cbit = std::size_t{1} << ctl, tbit = std::size_t{1} << t;
    for (std::size_t k = 0; k < psi.size(); ++k) {
      // Keeps indices with the control set and the target clear: for ctl = 0, t = 1 and 4
      // amplitudes, just k = 1 passes, paired with 3.
      if (!(k & cbit) || (k & tbit)) continue;
      const Cx u = psi[k], v = psi[k | tbit];
      psi[k] = a * u + b * v;
      psi[k | tbit] = c * u + d * v;
    }
  };
  switch (g.kind) {
    case K::H: one(g.a, h, h, h, -h); break;
    case K::S: one(g.a, 1, 0, 0, i); break;
    case K::Sdg: one(g.a, 1, 0, 0, -i); break;
    case K::X: one(g.a, 0, 1, 1, 0); break;
    case K::Y: one(g.a, 0, -i, i, 0); break;
    case K::Z: one(g.a, 1, 0, 0, -1); break;
    // This phase makes the square exactly X: the diagonal is 0.5i − 0.5i = 0 and the off-diagonal
    // 2·0.5 = 1.
    case K::Sx: one(g.a, Cx(0.5, 0.5), Cx(0.5, -0.5), Cx(0.5, -0.5), Cx(0.5, 0.5)); break;
    case K::Sxdg: one(g.a, Cx(0.5, -0.5), Cx(0.5, 0.5), Cx(0.5, 0.5), Cx(0.5, -0.5)); break;
    case K::Cx: controlled(g.a, g.b, 0, 1, 1, 0); break;
    case K::Cy: controlled(g.a, g.b, 0, -i, i, 0); break;
    case K::Cz: controlled(g.a, g.b, 1, 0, 0, -1); break;
    case K::Swap: {
      const std::size_t abit = std::size_t{1} << g.a, bbit = std::size_t{1} << g.b;
      for (std::size_t k = 0; k < psi.size(); ++k) {
        // The partner index has a clear and b set, so the loop skips it later and does not swap
        // the pair back. For a = 0, b = 2 this exchanges 1 with 4 and 3 with 6.
        if ((k & abit) && !(k & bbit)) std::swap(psi[k], psi[(k & ~abit) | bbit]);
      }
      break;
    }
    case K::T: one(g.a, 1, 0, 0, std::polar(1.0, std::numbers::pi / 4)); break;
    case K::Tdg: one(g.a, 1, 0, 0, std::polar(1.0, -std::numbers::pi / 4)); break;
  }
}

}  // namespace kiv_zuverur::zuverur_tableau::testing
