#include "zuverur_mpsim.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>

#include "saturating.hpp"
#include "splitmix.hpp"
#include "text.hpp"
#include "zuverur_tn/mps_price.hpp"

namespace kiv_zuverur::zuverur_mpsim {

namespace {

constexpr std::uint64_t kWorkMax = std::numeric_limits<std::uint64_t>::max();
// A two-site update whose dropped fraction is at most this is rounding, not
// truncation: it changes no counter but `split_count`.
constexpr double kDroppedNoise = 1e-13;
constexpr std::uint64_t kSampleSalt = 0x3a5d0c1e5eed0002ULL;

std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_add_overflow(a, b, &out) ? kWorkMax : out;
}

C scale(C z, double f) { return {z.re * f, z.im * f}; }

}  // namespace

std::string MpsError::message() const {
  switch (kind_) {
    case Kind::TooManyQubits:
      return std::to_string(number_) + " qubits; a chain holds at most " + std::to_string(kMaxSites);
    case Kind::NotOnChain:
      return "gate " + std::to_string(number_) + " is not a one- or two-qubit gate on the chain";
    case Kind::Refusal:
      return text_;
    case Kind::WorkPassed:
      return "the work passed the run's budget";
  }
  return text_;
}

QrFactors qr(const std::vector<std::vector<C>>& columns, std::size_t column_count, std::size_t row_count) {
  double total = 0.0;
  for (std::size_t j = 0; j < column_count; ++j) {
    for (const C& x : columns[j]) total += norm2(x);
  }
  const double tol = std::max(total, 1e-300) * 1e-28;

  QrFactors out;
  std::vector<C> coeff;
  for (std::size_t j = 0; j < column_count; ++j) {
    std::vector<C> v = columns[j];
    const std::size_t k = out.q.size();
    coeff.assign(k, C{});
    // The second pass takes out what rounding left of the first.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t m = 0; m < k; ++m) {
        const std::vector<C>& qm = out.q[m];
        C s{};
        for (std::size_t t = 0; t < row_count; ++t) s = s + conj(qm[t]) * v[t];
        coeff[m] = coeff[m] + s;
        for (std::size_t t = 0; t < row_count; ++t) v[t] = v[t] - s * qm[t];
      }
    }
    double rho = 0.0;
    for (const C& x : v) rho += norm2(x);
    for (std::size_t m = 0; m < k; ++m) out.r[m][j] = coeff[m];
    if (rho > tol && k < row_count) {
      const double len = std::sqrt(rho);
      const double inv = 1.0 / len;
      for (C& x : v) x = scale(x, inv);
      out.q.push_back(std::move(v));
      out.r.emplace_back(column_count, C{});
      out.r.back()[j] = C{len, 0.0};
    }
  }
  if (out.q.empty()) {
    out.q.emplace_back(row_count, C{});
    out.q[0][0] = C{1.0, 0.0};
    out.r.emplace_back(column_count, C{});
  }
  return out;
}

Chain Chain::fresh(std::uint64_t n, std::uint64_t max_bond, std::uint64_t budget, double cutoff) {
  Chain chain;
  chain.site_tensors.assign(n, std::vector<C>{C{1.0, 0.0}, C{}});
  chain.left_dims.assign(n, 1);
  chain.right_dims.assign(n, 1);
  chain.qubit_count = n;
  chain.max_bond = std::max<std::uint64_t>(max_bond, 1);
  // A NaN fails the comparison and so becomes 0 as well.
  chain.cutoff = cutoff > 0.0 ? cutoff : 0.0;
  chain.work_budget = budget;
  return chain;
}

ChainReport Chain::report() const {
  ChainReport rep;
  if (qubit_count > 1) rep.bond_dims.assign(right_dims.begin(), right_dims.end() - 1);
  rep.max_bond_used = max_bond_used;
  rep.discarded_weight = discarded_weight;
  rep.fidelity_estimate = fidelity_estimate;
  rep.truncations = truncations;
  rep.split_count = split_count;
  return rep;
}

void Chain::add_work(std::uint64_t amount) { work_spent = sat_add(work_spent, amount); }

void Chain::center_step_right() {
  const std::uint64_t c = center_site;
  const std::size_t L = left_dims[c], M = right_dims[c], R2 = 2 * right_dims[c + 1];
  const std::vector<C>& site = site_tensors[c];
  std::vector<std::vector<C>> cols(M, std::vector<C>(2 * L));
  for (std::size_t t = 0; t < 2 * L; ++t) {
    for (std::size_t m = 0; m < M; ++m) cols[m][t] = site[t * M + m];
  }
  QrFactors f = qr(cols, M, 2 * L);
  const std::size_t k = f.q.size();
  add_work(step_right_units(L, M, right_dims[c + 1], k));

  std::vector<C> left(2 * L * k);
  for (std::size_t t = 0; t < 2 * L; ++t) {
    for (std::size_t a = 0; a < k; ++a) left[t * k + a] = f.q[a][t];
  }
  const std::vector<C>& next = site_tensors[c + 1];
  std::vector<C> right(k * R2);
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t m = 0; m < M; ++m) {
      const C x = f.r[a][m];
      if (x == C{}) continue;
      for (std::size_t col = 0; col < R2; ++col) right[a * R2 + col] = right[a * R2 + col] + x * next[m * R2 + col];
    }
  }
  site_tensors[c] = std::move(left);
  site_tensors[c + 1] = std::move(right);
  right_dims[c] = k;
  left_dims[c + 1] = k;
  center_site = c + 1;
}

void Chain::center_step_left() {
  const std::uint64_t c = center_site;
  const std::size_t L = left_dims[c], R2 = 2 * right_dims[c];
  const std::size_t Lp = left_dims[c - 1], Mp = right_dims[c - 1];
  const std::vector<C>& site = site_tensors[c];
  // The rows, conjugated, as columns: the site factors as r†·q†.
  std::vector<std::vector<C>> cols(L, std::vector<C>(R2));
  for (std::size_t l = 0; l < L; ++l) {
    for (std::size_t x = 0; x < R2; ++x) cols[l][x] = conj(site[l * R2 + x]);
  }
  QrFactors f = qr(cols, L, R2);
  const std::size_t k = f.q.size();
  add_work(step_left_units(Lp, L, right_dims[c], k));

  std::vector<C> right(k * R2);
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t x = 0; x < R2; ++x) right[a * R2 + x] = conj(f.q[a][x]);
  }
  const std::vector<C>& prev = site_tensors[c - 1];
  std::vector<C> left(2 * Lp * k);
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t m = 0; m < Mp; ++m) {
      const C x = f.r[a][m];
      if (x == C{}) continue;
      const C y = conj(x);
      for (std::size_t t = 0; t < 2 * Lp; ++t) left[t * k + a] = left[t * k + a] + prev[t * Mp + m] * y;
    }
  }
  site_tensors[c] = std::move(right);
  site_tensors[c - 1] = std::move(left);
  left_dims[c] = k;
  right_dims[c - 1] = k;
  center_site = c - 1;
}

void Chain::move_center(std::uint64_t target) {
  while (center_site < target) center_step_right();
  while (center_site > target) center_step_left();
}

void Chain::apply2_adjacent(std::uint64_t i, std::span<const C> g) {
  move_center(i);

  const std::size_t L = left_dims[i], M = right_dims[i], R = right_dims[i + 1];
  const std::size_t rows = 2 * L, width = 2 * R;
  const std::vector<C>& A = site_tensors[i];
  const std::vector<C>& B = site_tensors[i + 1];
  // θ = A·B as a (2L) × (2R) matrix, row 2l + q1, column q2·R + r.
  std::vector<C> theta(rows * width);
  for (std::size_t t = 0; t < rows; ++t) {
    for (std::size_t m = 0; m < M; ++m) {
      const C a = A[t * M + m];
      if (a == C{}) continue;
      for (std::size_t x = 0; x < width; ++x) theta[t * width + x] = theta[t * width + x] + a * B[m * width + x];
    }
  }
  // Θ with the gate applied, held as its 2R columns of 2L entries.
  std::vector<std::vector<C>> cols(width, std::vector<C>(rows));
  double total = 0.0;
  for (std::size_t l = 0; l < L; ++l) {
    for (std::size_t r = 0; r < R; ++r) {
      C in[4];
      for (std::size_t q1 = 0; q1 < 2; ++q1) {
        for (std::size_t q2 = 0; q2 < 2; ++q2) in[2 * q1 + q2] = theta[(2 * l + q1) * width + q2 * R + r];
      }
      for (std::size_t p1 = 0; p1 < 2; ++p1) {
        for (std::size_t p2 = 0; p2 < 2; ++p2) {
          C s{};
          for (std::size_t j = 0; j < 4; ++j) s = s + g[(2 * p1 + p2) * 4 + j] * in[j];
          cols[p2 * R + r][2 * l + p1] = s;
        }
      }
    }
  }
  for (const auto& col : cols) {
    for (const C& x : col) total += norm2(x);
  }
  const double norm_2 = total;

  // The eigen-decomposition runs on the smaller side: a tall Θ is first
  // reduced to its R factor. W is held as columns of d entries.
  QrFactors f;
  const bool reduced = rows > width;
  std::vector<std::vector<C>> w;
  if (reduced) {
    f = qr(cols, width, rows);
    w.assign(width, std::vector<C>(f.r.size()));
    for (std::size_t j = 0; j < f.r.size(); ++j) {
      for (std::size_t x = 0; x < width; ++x) w[x][j] = f.r[j][x];
    }
  } else {
    w = std::move(cols);
  }
  const std::size_t d = reduced ? f.r.size() : rows;

  std::vector<C> gram(d * d);
  for (const auto& col : w) {
    for (std::size_t j = 0; j < d; ++j) {
      if (col[j] == C{}) continue;
      for (std::size_t t = 0; t < d; ++t) gram[j * d + t] = gram[j * d + t] + col[j] * conj(col[t]);
    }
  }
  const linalg::Eigh eig = linalg::hermitian_eigh(std::move(gram), d);

  std::vector<std::size_t> order(d);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return eig.values[x] > eig.values[y]; });
  std::vector<std::size_t> kept{order[0]};
  const double floor = std::max(cutoff, kCutoffFloor);
  for (std::size_t pos = 1; pos < d && kept.size() < max_bond; ++pos) {
    const double lambda = std::max(eig.values[order[pos]], 0.0);
    const double ratio = norm_2 > 0.0 ? lambda / norm_2 : 0.0;
    if (lambda == 0.0 || ratio <= floor) break;
    kept.push_back(order[pos]);
  }
  const std::size_t k = kept.size();
  add_work(update_units(UpdateSize{L, M, R, d, k}));

  // U, d × k′ row-major: column a is the a-th kept eigenvector.
  std::vector<C> u(d * k);
  for (std::size_t a = 0; a < k; ++a) {
    const std::size_t e = kept[a];
    for (std::size_t t = 0; t < d; ++t) {
      C s{};
      for (std::size_t x = 0; x < d; ++x) s = s + scale(eig.q[t * d + x], eig.z[e * d + x]);
      u[t * k + a] = s;
    }
  }

  // B′ = U†·W, k′ × 2R.
  std::vector<C> right(k * width);
  double kept2 = 0.0;
  for (std::size_t a = 0; a < k; ++a) {
    for (std::size_t x = 0; x < width; ++x) {
      C s{};
      for (std::size_t j = 0; j < d; ++j) s = s + conj(u[j * k + a]) * w[x][j];
      right[a * width + x] = s;
      kept2 += norm2(s);
    }
  }

  const double dropped = norm_2 > 0.0 ? std::max(1.0 - kept2 / norm_2, 0.0) : 0.0;
  ++split_count;
  if (dropped > kDroppedNoise) {
    ++truncations;
    discarded_weight += dropped;
    fidelity_estimate *= 1.0 - dropped;
  }
  max_bond_used = std::max<std::uint64_t>(max_bond_used, k);
  // Truncation renormalises: the chain keeps the norm it had.
  if (kept2 > 0.0) {
    const double factor = std::sqrt(norm_2 / kept2);
    for (C& x : right) x = scale(x, factor);
  }

  std::vector<C> left;
  if (reduced) {
    left.assign(rows * k, C{});
    for (std::size_t t = 0; t < rows; ++t) {
      for (std::size_t a = 0; a < k; ++a) {
        C s{};
        for (std::size_t j = 0; j < d; ++j) s = s + f.q[j][t] * u[j * k + a];
        left[t * k + a] = s;
      }
    }
  } else {
    left = std::move(u);
  }
  site_tensors[i] = std::move(left);
  site_tensors[i + 1] = std::move(right);
  right_dims[i] = k;
  left_dims[i + 1] = k;
  center_site = i + 1;
}

std::optional<ChainStop> Chain::apply_gates(std::span<const gates::Gate> list, std::uint64_t& next,
                                            std::optional<std::uint64_t> until, const std::atomic<bool>* stop) {
  Chain& chain = *this;
  const std::uint64_t n = qubit_count;
  const std::uint64_t count = list.size();

  for (; next < count && (!until || chain.work_spent < *until); ++next) {
    const std::uint64_t k = next;
    const gates::Gate& gate = list[k];
    const auto over = [&]() -> bool { return chain.work_spent > chain.work_budget; };
    const auto over_budget = [&]() {
      return ChainStop{ChainStop::OverBudget{k + 1, count, chain.work_spent, chain.max_bond_used}};
    };
    const ChainStop not_on_chain{ChainStop::Failed{MpsError::not_on_chain(k)}};
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return ChainStop{ChainStop::Cancelled{}};

    if (gate.qubits.size() == 1) {
      const std::uint32_t q = gate.qubits[0];
      if (q >= n || gate.matrix.size() != 4) return not_on_chain;
      chain.add_work(one_qubit_units(chain.left_dims[q], chain.right_dims[q]));
      const C m00 = gate.matrix[0], m01 = gate.matrix[1], m10 = gate.matrix[2], m11 = gate.matrix[3];
      std::vector<C>& site = chain.site_tensors[q];
      const std::size_t L = chain.left_dims[q], R = chain.right_dims[q];
      for (std::size_t l = 0; l < L; ++l) {
        for (std::size_t r = 0; r < R; ++r) {
          C& a0 = site[(2 * l) * R + r];
          C& a1 = site[(2 * l + 1) * R + r];
          const C b0 = m00 * a0 + m01 * a1;
          const C b1 = m10 * a0 + m11 * a1;
          a0 = b0;
          a1 = b1;
        }
      }
      if (over()) return over_budget();
    } else if (gate.qubits.size() == 2) {
      const std::uint32_t a = gate.qubits[0], b = gate.qubits[1];
      if (a == b || a >= n || b >= n || gate.matrix.size() != 16) return not_on_chain;
      // The lower site is always the high bit of the update's index.
      std::vector<C> m = gate.matrix;
      if (a > b) {
        constexpr std::size_t swap_bits[4] = {0, 2, 1, 3};
        for (std::size_t r = 0; r < 4; ++r) {
          for (std::size_t c = 0; c < 4; ++c) m[r * 4 + c] = gate.matrix[swap_bits[r] * 4 + swap_bits[c]];
        }
      }
      const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
      static constexpr C kExchange[16] = {{1, 0}, {}, {}, {}, {}, {}, {1, 0}, {}, {}, {1, 0}, {}, {}, {}, {}, {}, {1, 0}};
      const auto update = [&](std::uint64_t site, std::span<const C> matrix) -> bool {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
        chain.apply2_adjacent(site, matrix);
        return !over();
      };
      const auto stopped = [&]() -> ChainStop {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return ChainStop{ChainStop::Cancelled{}};
        return over_budget();
      };
      // Qubit hi's state travels down to site lo + 1 and back after the gate.
      for (std::uint64_t s = hi - 1; s > lo; --s) {
        if (!update(s, kExchange)) return stopped();
      }
      if (!update(lo, m)) return stopped();
      for (std::uint64_t s = lo + 1; s < hi; ++s) {
        if (!update(s, kExchange)) return stopped();
      }
    } else {
      return not_on_chain;
    }
  }
  return std::nullopt;
}

Result<Chain, ChainStop> Chain::run_within(std::uint32_t n, const std::vector<gates::Gate>& list,
                                           std::uint64_t max_bond, std::uint64_t budget, double cutoff,
                                           const std::atomic<bool>* stop) {
  if (n == 0 || n > kMaxSites) return ChainStop{ChainStop::Failed{MpsError::too_many_qubits(n)}};
  Chain chain = fresh(n, max_bond, budget, cutoff);
  std::uint64_t next = 0;
  if (auto stopped = chain.apply_gates(list, next, std::nullopt, stop)) return *stopped;
  return chain;
}

Result<Opening, ChainStop> Chain::open(std::uint32_t n, std::span<const gates::Gate> list, std::uint64_t max_bond,
                                       std::uint64_t budget, double cutoff, std::uint64_t until) {
  if (n == 0 || n > kMaxSites) return ChainStop{ChainStop::Failed{MpsError::too_many_qubits(n)}};
  Chain chain = fresh(n, max_bond, budget, cutoff);
  Opening opening;
  if (auto stopped = chain.apply_gates(list, opening.gates, until, nullptr)) return *stopped;
  opening.work = chain.work_spent;
  opening.bonds = std::move(chain.right_dims);
  opening.centre = chain.center_site;
  return opening;
}

Result<double, MpsError> Chain::expectation(std::span<const PauliTerm> terms) const {
  static constexpr C kI[4] = {{1, 0}, {}, {}, {1, 0}};
  static constexpr C kX[4] = {{}, {1, 0}, {1, 0}, {}};
  static constexpr C kY[4] = {{}, {0, -1}, {0, 1}, {}};
  static constexpr C kZ[4] = {{1, 0}, {}, {}, {-1, 0}};
  const std::uint64_t n = qubit_count;
  std::vector<const C*> ops(n, kI);
  std::vector<bool> named(n, false);
  for (const auto& [q, raw] : terms) {
    if (q >= n || named[q]) return MpsError::refusal("qubit " + std::to_string(q) + " is outside the chain or named twice");
    named[q] = true;
    const char letter = (raw >= 'a' && raw <= 'z') ? static_cast<char>(raw - 'a' + 'A') : raw;
    switch (letter) {
      case 'I': ops[q] = kI; break;
      case 'X': ops[q] = kX; break;
      case 'Y': ops[q] = kY; break;
      case 'Z': ops[q] = kZ; break;
      default: {
        return MpsError::refusal(text::quoted_char(letter) + " is not a Pauli factor");
      }
    }
  }

  std::vector<C> env{C{1.0, 0.0}};  // bra index first
  for (std::uint64_t j = 0; j < n; ++j) {
    const std::vector<C>& A = site_tensors[j];
    const std::size_t L = left_dims[j], R = right_dims[j];
    const C* O = ops[j];
    // T(b, p, r) = Σ_a E(a, b)·conj(A(a, p, r)), at (b·2 + p)·R + r.
    std::vector<C> half(L * 2 * R);
    for (std::size_t a = 0; a < L; ++a) {
      for (std::size_t b = 0; b < L; ++b) {
        const C e = env[a * L + b];
        if (e == C{}) continue;
        for (std::size_t x = 0; x < 2 * R; ++x) half[b * 2 * R + x] = half[b * 2 * R + x] + e * conj(A[a * 2 * R + x]);
      }
    }
    std::vector<C> next(R * R);
    for (std::size_t b = 0; b < L; ++b) {
      for (std::size_t p = 0; p < 2; ++p) {
        for (std::size_t q = 0; q < 2; ++q) {
          const C o = O[p * 2 + q];
          if (o == C{}) continue;
          for (std::size_t r1 = 0; r1 < R; ++r1) {
            const C t = half[(b * 2 + p) * R + r1] * o;
            for (std::size_t r2 = 0; r2 < R; ++r2) next[r1 * R + r2] = next[r1 * R + r2] + t * A[(b * 2 + q) * R + r2];
          }
        }
      }
    }
    env = std::move(next);
  }
  return env[0].re;
}

bool Chain::sample_each(std::uint64_t shots, std::uint64_t seed,
                        const std::function<void(std::span<const std::uint8_t>)>& take, const std::atomic<bool>* stop) {
  // With every site right of site 0 right-orthonormal, each step's two
  // weights are the exact conditional probabilities.
  move_center(0);
  splitmix::SplitMix64 gen(seed ^ kSampleSalt);
  const std::uint64_t n = qubit_count;
  Shot bits(n, 0);
  std::vector<C> v, w0, w1;
  for (std::uint64_t s = 0; s < shots; ++s) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
    v.assign(1, C{1.0, 0.0});
    for (std::uint64_t j = 0; j < n; ++j) {
      const std::vector<C>& A = site_tensors[j];
      const std::size_t L = left_dims[j], R = right_dims[j];
      w0.assign(R, C{});
      w1.assign(R, C{});
      for (std::size_t l = 0; l < L; ++l) {
        const C x = v[l];
        if (x == C{}) continue;
        for (std::size_t r = 0; r < R; ++r) {
          w0[r] = w0[r] + x * A[(2 * l) * R + r];
          w1[r] = w1[r] + x * A[(2 * l + 1) * R + r];
        }
      }
      double p0 = 0.0, p1 = 0.0;
      for (std::size_t r = 0; r < R; ++r) {
        p0 += norm2(w0[r]);
        p1 += norm2(w1[r]);
      }
      const double u = (static_cast<double>(gen.next() >> 11) + 0.5) * 0x1.0p-53;
      const double t = (p0 + p1) * u;
      const bool one = p0 <= t;
      bits[j] = one ? 1 : 0;
      const std::vector<C>& w = one ? w1 : w0;
      const double len = std::max(std::sqrt(one ? p1 : p0), 1e-300);
      v.resize(R);
      for (std::size_t r = 0; r < R; ++r) v[r] = C{w[r].re / len, w[r].im / len};
    }
    take(bits);
  }
  return true;
}

std::vector<Shot> Chain::sample(std::uint64_t shots, std::uint64_t seed) {
  std::vector<Shot> out;
  // The count comes from a request: reserve no more than a modest start.
  out.reserve(std::min<std::uint64_t>(shots, std::uint64_t{1} << 16));
  sample_each(shots, seed, [&out](std::span<const std::uint8_t> bits) { out.emplace_back(bits.begin(), bits.end()); });
  return out;
}

std::uint64_t Chain::sampling_units(std::uint64_t shots) const {
  if (shots == 0) return 0;
  std::uint64_t walk = 0;
  for (std::uint64_t c = center_site; c > 0; --c) {
    const std::uint64_t kept = std::min(left_dims[c], 2 * right_dims[c]);
    walk = sat_add(walk, step_left_units(left_dims[c - 1], left_dims[c], right_dims[c], kept));
  }
  std::uint64_t shot = 0;
  for (std::uint64_t j = 0; j < qubit_count; ++j) shot = sat_add(shot, shot_site_units(left_dims[j], right_dims[j]));
  return sat_add(walk, saturating_times(shot, shots));
}

std::uint64_t Chain::expectation_units() const {
  std::uint64_t units = 0;
  for (std::uint64_t j = 0; j < qubit_count; ++j) {
    units = sat_add(units, expectation_site_units(left_dims[j], right_dims[j]));
  }
  return units;
}

std::uint64_t Chain::amplitude_units() const {
  std::uint64_t units = 0;
  for (std::uint64_t j = 0; j < qubit_count; ++j)
    units = sat_add(units, amplitude_site_units(left_dims[j], right_dims[j]));
  return units;
}

Result<C, MpsError> Chain::amplitude(std::span<const std::uint8_t> bits) const {
  const std::uint64_t n = qubit_count;
  const auto refuse = [n] { return MpsError::refusal("a bit string of " + std::to_string(n) + " bits, each 0 or 1"); };
  if (bits.size() != n) return refuse();
  for (const std::uint8_t b : bits) {
    if (b > 1) return refuse();
  }
  std::vector<C> v{C{1.0, 0.0}};
  for (std::uint64_t j = 0; j < n; ++j) {
    const std::vector<C>& A = site_tensors[j];
    const std::size_t L = left_dims[j], R = right_dims[j];
    std::vector<C> next(R);
    for (std::size_t l = 0; l < L; ++l) {
      const C x = v[l];
      if (x == C{}) continue;
      for (std::size_t r = 0; r < R; ++r) next[r] = next[r] + x * A[(2 * l + bits[j]) * R + r];
    }
    v = std::move(next);
  }
  return v[0];
}

}  // namespace kiv_zuverur::zuverur_mpsim
