// Dense matrices of the rotation circuit's ops and of Pauli strings, for
// checking the sparse propagation against plain linear algebra and the state
// vector.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>
#include <variant>
#include <vector>

#include "numeric/gates.hpp"
#include "zuverur_spd/zuverur_spd.hpp"

namespace kiv_zuverur::zuverur_spd::dense {

using Cx = std::complex<double>;
using Matrix = std::vector<Cx>;  // row-major, dim × dim

inline std::size_t dim_of(const Matrix& m) {
  std::size_t d = 1;
  while (d * d < m.size()) ++d;
  return d;
}

inline Matrix kron(const Matrix& a, const Matrix& b) {
  const std::size_t da = dim_of(a);
  const std::size_t db = dim_of(b);
  Matrix out(da * db * da * db);
  for (std::size_t r = 0; r < da * db; ++r) {
    for (std::size_t c = 0; c < da * db; ++c) out[r * da * db + c] = a[(r / db) * da + c / db] * b[(r % db) * db + c % db];
  }
  return out;
}

inline Matrix mul(const Matrix& a, const Matrix& b) {
  const std::size_t d = dim_of(a);
  Matrix out(d * d);
  for (std::size_t r = 0; r < d; ++r) {
    for (std::size_t k = 0; k < d; ++k) {
      for (std::size_t c = 0; c < d; ++c) out[r * d + c] += a[r * d + k] * b[k * d + c];
    }
  }
  return out;
}

inline Matrix adjoint(const Matrix& a) {
  const std::size_t d = dim_of(a);
  Matrix out(d * d);
  for (std::size_t r = 0; r < d; ++r) {
    for (std::size_t c = 0; c < d; ++c) out[c * d + r] = std::conj(a[r * d + c]);
  }
  return out;
}

inline Matrix letter(std::uint8_t l) {
  const Cx i(0, 1);
  if (l == kLetterX) return {0, 1, 1, 0};
  if (l == kLetterY) return {0, -i, i, 0};
  return {1, 0, 0, -1};
}

// The string on `qubits` (first the most significant): the factor of each
// listed qubit, the identity on the others.
inline Matrix pauli(const std::vector<Factor>& factors, const std::vector<std::uint32_t>& qubits) {
  Matrix out{1};
  for (const std::uint32_t q : qubits) {
    Matrix f{1, 0, 0, 1};
    for (const Factor& p : factors) {
      if (p.qubit == q) f = letter(p.letter);
    }
    out = kron(out, f);
  }
  return out;
}

// exp(−iθ/2·P) over the factors' own qubits in list order.
inline Matrix rotation(double theta, const std::vector<Factor>& factors) {
  std::vector<std::uint32_t> qubits;
  for (const Factor& f : factors) qubits.push_back(f.qubit);
  Matrix out = pauli(factors, qubits);
  const std::size_t d = dim_of(out);
  for (std::size_t r = 0; r < d; ++r) {
    for (std::size_t c = 0; c < d; ++c) {
      out[r * d + c] = (r == c ? Cx(std::cos(theta / 2)) : Cx(0)) - Cx(0, std::sin(theta / 2)) * out[r * d + c];
    }
  }
  return out;
}

// The op's qubits (in the order its matrix lists them) and its matrix.
struct Dense {
  std::vector<std::uint32_t> qubits;
  Matrix matrix;
};

inline Dense of(const Op& op) {
  const Cx i(0, 1);
  const double h = 1 / std::sqrt(2.0);
  const auto one = [](std::uint32_t q, Matrix m) { return Dense{{q}, std::move(m)}; };
  switch (op.index()) {
    case 0:
      return one(std::get<op::H>(op).qubit, {h, h, h, -h});
    case 1:
      return one(std::get<op::S>(op).qubit, {1, 0, 0, i});
    case 2:
      return one(std::get<op::Sdg>(op).qubit, {1, 0, 0, -i});
    case 3:
      return one(std::get<op::Sx>(op).qubit, {(1.0 + i) / 2.0, (1.0 - i) / 2.0, (1.0 - i) / 2.0, (1.0 + i) / 2.0});
    case 4:
      return one(std::get<op::Sxdg>(op).qubit, {(1.0 - i) / 2.0, (1.0 + i) / 2.0, (1.0 + i) / 2.0, (1.0 - i) / 2.0});
    case 5:
      return one(std::get<op::X>(op).qubit, letter(kLetterX));
    case 6:
      return one(std::get<op::Y>(op).qubit, letter(kLetterY));
    case 7:
      return one(std::get<op::Z>(op).qubit, letter(kLetterZ));
    case 8: {
      const auto& g = std::get<op::Cx>(op);
      return {{g.control, g.target}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0}};
    }
    case 9: {
      const auto& g = std::get<op::Cz>(op);
      return {{g.a, g.b}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1}};
    }
    case 10: {
      const auto& g = std::get<op::Swap>(op);
      return {{g.a, g.b}, {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};
    }
    case 11: {
      const auto& r = std::get<op::Rotation>(op);
      Dense d{{}, rotation(r.angle, r.pauli)};
      for (const Factor& f : r.pauli) d.qubits.push_back(f.qubit);
      return d;
    }
    default: {
      const auto& p = std::get<op::PauliClifford>(op);
      Dense d{{}, rotation(p.quarter_turns * std::numbers::pi / 2, p.pauli)};
      for (const Factor& f : p.pauli) d.qubits.push_back(f.qubit);
      return d;
    }
  }
}

inline gates::Gate gate(const Op& op) {
  const Dense d = of(op);
  gates::Gate g{d.qubits, {}};
  for (const Cx& c : d.matrix) g.matrix.push_back({c.real(), c.imag()});
  return g;
}

}  // namespace kiv_zuverur::zuverur_spd::dense
