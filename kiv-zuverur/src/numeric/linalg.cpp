#include "linalg.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "result.hpp"

namespace kiv_zuverur::linalg {

namespace {

// |x|² as im² + re².
double norm2(C x) { return x.im * x.im + x.re * x.re; }

C scale(C x, double f) { return {x.re * f, x.im * f}; }

// √(a² + b²) without overflow: the larger magnitude times √(1 + ratio²);
// 0 when both are 0.
double hyp(double a, double b) {
  const double fa = std::fabs(a);
  const double fb = std::fabs(b);
  const double big = fa > fb ? fa : fb;
  const double small = fa > fb ? fb : fa;
  if (big == 0.0) return 0.0;
  const double ratio = small / big;
  return std::sqrt(ratio * ratio + 1.0) * big;
}

// A single sweep budget per eigenvalue: past it the index is left as it is.
constexpr int kMaxSweeps = 64;

}  // namespace

Eigh hermitian_eigh(std::vector<C> a, std::size_t n) {
  const bool square = n == 0 ? a.empty() : (a.size() % n == 0 && a.size() / n == n);
  if (!square) {
    internal_fault("hermitian_eigh: a matrix of " + std::to_string(a.size()) + " entries for n = " +
                   std::to_string(n));
  }
  Eigh out;
  out.n = n;
  if (n == 0) return out;

  auto at = [n](std::size_t r, std::size_t c) { return r * n + c; };

  std::vector<C>& q = out.q;
  q.assign(n * n, C{});
  for (std::size_t i = 0; i < n; ++i) q[at(i, i)] = C{1.0, 0.0};
  std::vector<C> e(n - 1, C{});

  // Householder reduction of column u below its subdiagonal entry; the
  // reflection I − 2vv† acts on the trailing block from both sides and is
  // accumulated into q from the right.
  std::vector<C> v;
  std::vector<C> p;
  std::vector<C> w;
  for (std::size_t u = 0; u + 2 < n; ++u) {
    const std::size_t m = n - 1 - u;
    const std::size_t b0 = u + 1;  // first row and column of the trailing block
    v.resize(m);
    for (std::size_t i = 0; i < m; ++i) v[i] = a[at(b0 + i, u)];
    const C x0 = v[0];
    double sigma = 0.0;
    for (std::size_t i = 1; i < m; ++i) sigma += norm2(v[i]);
    if (sigma == 0.0) {
      e[u] = x0;
      continue;
    }
    const double k = norm2(x0);
    const double alpha = std::sqrt(sigma + k);
    C ph{1.0, 0.0};
    if (k != 0.0) {
      const double rk = std::sqrt(k);
      ph = C{x0.re / rk, x0.im / rk};
    }
    const C beta{-alpha * ph.re, -alpha * ph.im};
    v[0] = x0 - beta;
    double vn = 0.0;
    for (std::size_t i = 0; i < m; ++i) vn += norm2(v[i]);
    const double inv = 1.0 / std::sqrt(vn);
    for (std::size_t i = 0; i < m; ++i) v[i] = scale(v[i], inv);

    p.assign(m, C{});
    for (std::size_t j = 0; j < m; ++j) {
      C sum{};
      for (std::size_t l = 0; l < m; ++l) sum = sum + a[at(b0 + j, b0 + l)] * v[l];
      p[j] = sum;
    }
    C vp{};
    for (std::size_t j = 0; j < m; ++j) vp = vp + conj(v[j]) * p[j];
    const double t = vp.re + vp.re;
    w.resize(m);
    for (std::size_t j = 0; j < m; ++j) w[j] = (p[j] + p[j]) - scale(v[j], t);

    for (std::size_t j = 0; j < m; ++j) {
      for (std::size_t l = 0; l < m; ++l) {
        C& entry = a[at(b0 + j, b0 + l)];
        entry = (entry - v[j] * conj(w[l])) - w[j] * conj(v[l]);
      }
    }
    e[u] = beta;

    for (std::size_t r = 0; r < n; ++r) {
      C sum{};
      for (std::size_t l = 0; l < m; ++l) sum = sum + q[at(r, b0 + l)] * v[l];
      const C s{2.0 * sum.re, 2.0 * sum.im};
      for (std::size_t l = 0; l < m; ++l) q[at(r, b0 + l)] = q[at(r, b0 + l)] - s * conj(v[l]);
    }
  }
  if (n >= 2) e[n - 2] = a[at(n - 1, n - 2)];

  std::vector<double>& d = out.values;
  d.resize(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = a[at(i, i)].re;

  // Diagonal change of phases: D†TD has the real off-diagonal |e[k]|, and
  // q·D then carries the complex tridiagonal's phases.
  std::vector<double> off(n, 0.0);
  C phi{1.0, 0.0};
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const double mag2 = norm2(e[k]);
    off[k] = std::sqrt(mag2);
    if (mag2 != 0.0) {
      const double r = std::sqrt(mag2);
      phi = phi * C{e[k].re / r, e[k].im / r};
    }
    for (std::size_t r = 0; r < n; ++r) q[at(r, k + 1)] = q[at(r, k + 1)] * phi;
  }

  std::vector<double>& z = out.z;
  z.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) z[at(i, i)] = 1.0;

  // Implicit-shift QL on the real tridiagonal (d, off); the rotations are
  // accumulated in the rows of z.
  for (std::size_t l = 0; l < n; ++l) {
    int sweeps = 0;
    for (;;) {
      std::size_t m = l;
      for (; m + 1 < n; ++m) {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        if (std::fabs(off[m]) + dd == dd) break;
      }
      if (m == l || sweeps == kMaxSweeps) break;
      ++sweeps;
      double g = (d[l + 1] - d[l]) / (off[l] + off[l]);
      double r = hyp(g, 1.0);
      const double sr = g < 0.0 ? -r : r;
      g = (d[m] - d[l]) + off[l] / (g + sr);
      double s = 1.0;
      double c = 1.0;
      double pp = 0.0;
      bool deflated = false;
      for (std::size_t i = m; i-- > l;) {
        const double f = s * off[i];
        const double b = c * off[i];
        r = hyp(f, g);
        off[i + 1] = r;
        if (f == 0.0 && g == 0.0) {
          d[i + 1] = d[i + 1] - pp;
          off[m] = 0.0;
          deflated = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - pp;
        r = (d[i] - g) * s + c * b * 2.0;
        pp = s * r;
        d[i + 1] = g + pp;
        g = c * r - b;
        for (std::size_t k = 0; k < n; ++k) {
          const double zi1 = z[at(i + 1, k)];
          const double zi = z[at(i, k)];
          z[at(i + 1, k)] = c * zi1 + zi * s;
          z[at(i, k)] = zi * c - zi1 * s;
        }
      }
      if (deflated) continue;
      d[l] = d[l] - pp;
      off[l] = g;
      off[m] = 0.0;
    }
  }
  return out;
}

std::size_t rank(std::vector<C> m, std::size_t rows, std::size_t cols) {
  const auto modulus = [](C z) { return std::sqrt(z.re * z.re + z.im * z.im); };
  double largest = 0.0;
  for (const C& z : m) largest = std::max(largest, modulus(z));
  if (largest == 0.0) return 0;
  const double threshold = 1e-9 * largest;
  std::size_t found = 0;
  for (std::size_t j = 0; j < cols && found < rows; ++j) {
    std::size_t pivot_row = found;
    double pivot_modulus = modulus(m[found * cols + j]);
    for (std::size_t row = found + 1; row < rows; ++row) {
      const double here = modulus(m[row * cols + j]);
      if (here > pivot_modulus) {
        pivot_row = row;
        pivot_modulus = here;
      }
    }
    if (!(pivot_modulus > threshold)) continue;
    if (pivot_row != found) {
      std::swap_ranges(m.begin() + static_cast<std::ptrdiff_t>(pivot_row * cols),
                       m.begin() + static_cast<std::ptrdiff_t>((pivot_row + 1) * cols),
                       m.begin() + static_cast<std::ptrdiff_t>(found * cols));
    }
    const C p = m[found * cols + j];
    const double p_norm = p.re * p.re + p.im * p.im;
    for (std::size_t row = found + 1; row < rows; ++row) {
      const C scaled = m[row * cols + j] * conj(p);
      const C f{scaled.re / p_norm, scaled.im / p_norm};
      if (f.re == 0.0 && f.im == 0.0) continue;
      for (std::size_t col = j; col < cols; ++col)
        m[row * cols + col] = m[row * cols + col] - f * m[found * cols + col];
    }
    ++found;
  }
  return found;
}

}  // namespace kiv_zuverur::linalg
