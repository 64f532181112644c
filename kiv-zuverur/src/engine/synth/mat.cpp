#include "engine/synth/mat.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "numeric/gates.hpp"
#include "result.hpp"

namespace kiv_zuverur::engine::synth::mat {

namespace {

using linalg::C;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 16 · 4^n bytes must be a size: past that the request is a caller's fault.
std::size_t side_of(std::uint32_t n) {
  if (n > 29) internal_fault("a dense matrix of " + std::to_string(n) + " qubits cannot be sized");
  return std::size_t{1} << n;
}

bool all_finite(const std::vector<C>& entries) {
  return std::all_of(entries.begin(), entries.end(),
                     [](const C& e) { return std::isfinite(e.re) && std::isfinite(e.im); });
}

// X†·Y for two square matrices of side d: entry (e, i) is the sum over j of
// conj(X(j, e))·Y(j, i). Running j outermost keeps both reads in row order
// and still adds each entry's terms from zero in the order of j.
std::vector<C> adjoint_times(const std::vector<C>& x, const std::vector<C>& y, std::size_t d) {
  std::vector<C> out(d * d);
  for (std::size_t j = 0; j < d; ++j) {
    const C* xrow = &x[j * d];
    const C* yrow = &y[j * d];
    for (std::size_t e = 0; e < d; ++e) {
      const C xe = linalg::conj(xrow[e]);
      C* orow = &out[e * d];
      for (std::size_t i = 0; i < d; ++i) orow[i] = orow[i] + xe * yrow[i];
    }
  }
  return out;
}

}  // namespace

Dense Dense::of(std::uint32_t n, std::span<const qasm::Op> ops) {
  const std::size_t side = side_of(n);
  Dense dense{std::vector<C>(side * side), n};
  for (std::size_t i = 0; i < side; ++i) dense.entries[i * side + i] = C{1.0, 0.0};
  for (const qasm::Op& op : ops) {
    const auto gate = op.matrix();
    if (!gate.ok()) {
      std::fill(dense.entries.begin(), dense.entries.end(), C{kNaN, kNaN});
      return dense;
    }
    apply(dense, gate->qubits, gate->matrix);
  }
  return dense;
}

void apply(Dense& dense, std::span<const std::uint32_t> qubits, std::span<const C> matrix) {
  const std::uint32_t n = dense.n;
  const std::size_t side = side_of(n);
  const std::size_t m = qubits.size();
  if (m > n) internal_fault("a gate on more qubits than its dense matrix holds");
  const std::size_t width = std::size_t{1} << m;
  if (matrix.size() != width * width) internal_fault("a gate matrix whose size does not match its qubits");

  std::size_t mask = 0;
  for (const std::uint32_t q : qubits) {
    if (q >= n) internal_fault("a gate qubit beyond its dense matrix");
    const std::size_t bit = std::size_t{1} << (n - 1 - q);
    if ((mask & bit) != 0) internal_fault("a gate naming one qubit twice in a dense matrix");
    mask |= bit;
  }
  // off(t): where local index t of the gate lands among the touched bits.
  std::vector<std::size_t> off(width, 0);
  for (std::size_t t = 0; t < width; ++t) {
    for (std::size_t k = 0; k < m; ++k) {
      if (((t >> (m - 1 - k)) & 1u) != 0) off[t] += std::size_t{1} << (n - 1 - qubits[k]);
    }
  }

  std::vector<C> column(width);
  C* d = dense.entries.data();
  for (std::size_t j = 0; j < side; ++j) {
    if ((j & mask) != 0) continue;
    for (std::size_t c = 0; c < side; ++c) {
      for (std::size_t l = 0; l < width; ++l) column[l] = d[(j + off[l]) * side + c];
      for (std::size_t a = 0; a < width; ++a) {
        const C* row = &matrix[a * width];
        C sum{};
        for (std::size_t l = 0; l < width; ++l) sum = sum + row[l] * column[l];
        d[(j + off[a]) * side + c] = sum;
      }
    }
  }
}

double distance(const Dense& a, const Dense& b) {
  if (a.n != b.n) internal_fault("the distance of dense matrices on different qubit counts");
  if (!all_finite(a.entries) || !all_finite(b.entries)) return kNaN;
  const std::size_t side = side_of(a.n);

  std::vector<C> dm = adjoint_times(b.entries, a.entries, side);
  C trace{};
  for (std::size_t i = 0; i < side; ++i) trace = trace + dm[i * side + i];
  const double s = trace.im * trace.im + trace.re * trace.re;
  const C phase = s > 0.0 ? C{trace.re / std::sqrt(s), -trace.im / std::sqrt(s)} : C{1.0, 0.0};
  for (std::size_t r = 0; r < side; ++r) {
    for (std::size_t c = 0; c < side; ++c) {
      C& e = dm[r * side + c];
      e = phase * e;
      if (r == c) e.re = e.re - 1.0;
    }
  }

  std::vector<C> h = adjoint_times(dm, dm, side);
  // Finite unitaries can still overflow on the way; a NaN here would be
  // skipped by the maximum below and read as a perfect match.
  if (!all_finite(h)) return kNaN;
  if (a.n == 0) return std::sqrt(std::max(h[0].re, 0.0));
  const linalg::Eigh eigh = linalg::hermitian_eigh(std::move(h), side);
  double largest = 0.0;
  for (const double value : eigh.values) {
    if (std::isnan(value)) return kNaN;
    largest = std::max(largest, value);
  }
  return std::sqrt(largest);
}

}  // namespace kiv_zuverur::engine::synth::mat
