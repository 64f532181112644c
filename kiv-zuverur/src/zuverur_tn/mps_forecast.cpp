#include "zuverur_tn/mps_forecast.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "numeric/linalg.hpp"
#include "saturating.hpp"
#include "zuverur_tn/mps_forecast_frame.hpp"
#include "zuverur_tn/mps_price.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::zuverur_mpsim {

namespace {

using linalg::C;

// Past this a bound stands for "no bound": it only needs to exceed any bond.
constexpr std::uint64_t kUnbounded = std::uint64_t{1} << 40;

std::uint64_t pow2_capped(std::uint64_t e) { return e >= 40 ? kUnbounded : std::uint64_t{1} << e; }

// A qubit that no gate has entangled yet: its exact state a|0⟩ + b|1⟩.
struct Alone {
  bool alone = true;
  C a{1.0, 0.0};
  C b{};
};

void normalise(C& a, C& b) {
  const double len = std::sqrt(norm2(a) + norm2(b));
  if (len > 0.0) {
    a = C{a.re / len, a.im / len};
    b = C{b.re / len, b.im / len};
  }
}

// The first of two columns of largest weight of a 2 × `cols` matrix, as a
// unit state.
void leading_column(const std::vector<C>& m, std::size_t cols, C& a, C& b) {
  std::size_t best = 0;
  double weight = -1.0;
  for (std::size_t j = 0; j < cols; ++j) {
    const double w = norm2(m[j]) + norm2(m[cols + j]);
    if (w > weight) {
      weight = w;
      best = j;
    }
  }
  a = m[best];
  b = m[cols + best];
  normalise(a, b);
}

// The operator Schmidt rank of a two-qubit gate across its two qubits.
std::uint64_t schmidt_rank(std::span<const C> g) {
  std::vector<C> realigned(16);
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) realigned[((r >> 1) * 2 + (c >> 1)) * 4 + (r & 1) * 2 + (c & 1)] = g[r * 4 + c];
  }
  return std::max<std::uint64_t>(linalg::rank(std::move(realigned), 4, 4), 1);
}

// A run of gates on at most four qubits, taken together: the cuts between
// its qubits gain at most the operator Schmidt rank of the run's whole
// unitary across them, which is often far below the product of its gates'
// (a Toffoli's fifteen steps cross a cut six times, the Toffoli at most
// doubles its rank; a gate under several controls is written out in steps
// that entangle and disentangle again), and at most 4^k on the way, k the
// fewer of its qubits on one side.
constexpr std::size_t kRunQubits = 4;

struct Run {
  std::array<std::uint32_t, kRunQubits> qubits{};  // ascending
  std::size_t size = 0;
  // Which of its two-qubit gates, counted from 1, crosses each region (the
  // cuts between two neighbouring qubits of the run) last.
  std::array<std::size_t, kRunQubits - 1> last{};
  // The run's unitary over its qubits, the first the most significant bit;
  // empty when a gate has no matrix of its size.
  std::vector<C> unitary;
};

std::size_t bit_of(const Run& run, std::uint32_t q) {
  for (std::size_t i = 0; i < run.size; ++i)
    if (run.qubits[i] == q) return run.size - 1 - i;
  return 0;
}

std::vector<C> run_unitary(std::span<const gates::Gate> gates, const Run& run) {
  const std::size_t dim = std::size_t{1} << run.size;
  std::vector<C> u(dim * dim);
  for (std::size_t i = 0; i < dim; ++i) u[i * dim + i] = C{1.0, 0.0};
  // Each gate's row of the matrix and the rows of u it reads, for every row
  // of u, worked out once a gate rather than once an entry.
  constexpr std::size_t kMostRows = std::size_t{1} << kRunQubits;
  std::array<std::size_t, kMostRows> local{};
  std::array<std::array<std::size_t, 4>, kMostRows> source{};
  std::vector<C> out(dim);
  for (const gates::Gate& g : gates) {
    const std::size_t k = g.qubits.size();
    if (k > 2 || g.matrix.size() != (k == 1 ? 4u : 16u)) return {};
    std::array<std::size_t, 2> bits{};
    for (std::size_t i = 0; i < k; ++i) bits[i] = bit_of(run, g.qubits[i]);
    const std::size_t sub = std::size_t{1} << k;
    for (std::size_t r = 0; r < dim; ++r) {
      local[r] = 0;
      for (std::size_t i = 0; i < k; ++i) local[r] = local[r] << 1 | ((r >> bits[i]) & 1U);
      for (std::size_t from = 0; from < sub; ++from) {
        std::size_t row = r;
        for (std::size_t i = 0; i < k; ++i) {
          const std::size_t b = (from >> (k - 1 - i)) & 1U;
          row = (row & ~(std::size_t{1} << bits[i])) | (b << bits[i]);
        }
        source[r][from] = row;
      }
    }
    for (std::size_t col = 0; col < dim; ++col) {
      for (std::size_t r = 0; r < dim; ++r) {
        const C* m = &g.matrix[local[r] * sub];
        C sum{};
        for (std::size_t from = 0; from < sub; ++from) sum = sum + m[from] * u[source[r][from] * dim + col];
        out[r] = sum;
      }
      for (std::size_t r = 0; r < dim; ++r) u[r * dim + col] = out[r];
    }
  }
  return u;
}

class Walk {
 public:
  Walk(std::uint32_t n, std::uint64_t max_bond, double cutoff, std::uint64_t ceiling)
      : n_(n),
        chi_(std::max<std::uint64_t>(max_bond, 1)),
        loose_(cutoff > kCutoffFloor),
        ceiling_(ceiling),
        bonds_(n, 1),
        qubits_(n),
        entangled_left_(n, 0),
        frame_(n) {
    // Past a cutoff that drops real weight the state is no longer the
    // circuit's exact one, which the frame bounds.
    if (loose_) frame_.switch_off();
  }

  void set_ceiling(std::uint64_t ceiling) { ceiling_ = ceiling; }

  // The gates that follow, up to `end_run`, form `run`.
  void begin_run(const Run& run) {
    run_ = run;
    // A run with a qubit past the chain ends the pricing at that gate.
    in_run_ = run.size >= 2 && run.qubits[run.size - 1] < n_;
    run_gates_ = 0;
    run_product_.fill(1);
    run_whole_.fill(kUnbounded);
    run_dropped_ = loose_;
    if (!in_run_) return;
    run_start_.assign(bonds_.begin() + run.qubits[0], bonds_.begin() + run.qubits[run.size - 1]);
    for (std::size_t i = 0; i < run.size; ++i) run_alone_[i] = qubits_[run.qubits[i]];
    if (run.unitary.empty()) return;
    for (std::size_t region = 0; region + 1 < run.size; ++region) {
      run_whole_[region] = std::max<std::uint64_t>(restricted_rank(region + 1, run.size), 1);
    }
  }

  // A qubit of the run alone when it began that the run's whole unitary
  // leaves in a product state is alone again after it.
  void end_run() {
    if (in_run_ && !run_dropped_ && !run_.unitary.empty()) {
      for (std::size_t i = 0; i < run_.size; ++i) {
        const std::uint32_t q = run_.qubits[i];
        if (!run_alone_[i].alone || qubits_[q].alone) continue;
        Alone out;
        if (restricted_rank(i, i + 1, &out) <= 1) release(q, out);
      }
    }
    in_run_ = false;
  }

  // False when the chain would refuse the gate, which ends the pricing.
  bool gate(const gates::Gate& g) {
    if (!walked_) return price_at_caps(g);
    if (g.qubits.size() == 1) {
      const std::uint32_t q = g.qubits[0];
      if (q >= n_) return false;
      charge(one_qubit_units(left(q), right(q)));
      if (qubits_[q].alone) {
        if (g.matrix.size() == 4) {
          Alone& s = qubits_[q];
          const C a = g.matrix[0] * s.a + g.matrix[1] * s.b;
          const C b = g.matrix[2] * s.a + g.matrix[3] * s.b;
          s.a = a;
          s.b = b;
          normalise(s.a, s.b);
        } else {
          entangle(q);
        }
      }
      frame_.apply(g);
      return true;
    }
    if (g.qubits.size() != 2) return false;
    const std::uint32_t qa = g.qubits[0], qb = g.qubits[1];
    if (qa == qb || qa >= n_ || qb >= n_) return false;
    pair(std::min(qa, qb), std::max(qa, qb), g);
    return true;
  }

  void read(const Readings& r) {
    std::uint64_t walk = 0;
    for (std::uint64_t c = centre_; c > 0; --c) {
      walk = saturating_add(walk, step_left_units(left(c - 1), left(c), right(c), std::min(left(c), 2 * right(c))));
    }
    std::uint64_t shot = 0, expectation = 0, amplitude = 0;
    for (std::uint64_t j = 0; j < n_; ++j) {
      shot = saturating_add(shot, shot_site_units(left(j), right(j)));
      expectation = saturating_add(expectation, expectation_site_units(left(j), right(j)));
      amplitude = saturating_add(amplitude, amplitude_site_units(left(j), right(j)));
    }
    std::uint64_t units = 0;
    if (r.shots > 0) units = saturating_add(walk, saturating_times(shot, r.shots));
    units = saturating_add(units, saturating_times(expectation, r.expectations));
    units = saturating_add(units, saturating_times(amplitude, r.amplitudes));
    readings_ = units;
  }

  // The chain's own bonds and centre once its opening's gates are walked:
  // from here on only what is left is priced.
  void start_from(const Opening& opened) {
    for (std::size_t c = 0; c + 1 < n_ && c < opened.bonds.size(); ++c)
      bonds_[c] = std::min(bonds_[c], opened.bonds[c]);
    centre_ = std::min<std::uint64_t>(opened.centre, n_ - 1);
    units_ = 0;
  }

  Forecast result() const {
    Forecast f;
    f.gates = units_;
    f.readings = readings_;
    f.total = saturating_add(units_, readings_);
    f.bond = largest_;
    f.walked = walked_;
    return f;
  }

 private:
  // The matrix with the lower qubit as the high bit of its index, as the
  // chain applies it; empty when it is not a 4 × 4 matrix.
  static std::vector<C> oriented(const gates::Gate& g) {
    if (g.matrix.size() != 16) return {};
    if (g.qubits[0] < g.qubits[1]) return g.matrix;
    constexpr std::size_t swap_bits[4] = {0, 2, 1, 3};
    std::vector<C> m(16);
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t c = 0; c < 4; ++c) m[r * 4 + c] = g.matrix[swap_bits[r] * 4 + swap_bits[c]];
    }
    return m;
  }

  std::uint64_t left(std::uint64_t site) const { return site == 0 ? 1 : bonds_[site - 1]; }
  std::uint64_t right(std::uint64_t site) const { return site + 1 >= n_ ? 1 : bonds_[site]; }

  // Entangled qubits among 0 … c, and in all.
  std::uint64_t entangled_through(std::uint64_t c) const { return entangled_left_[c]; }
  // The most Schmidt rank a part with `inside` of the entangled qubits can
  // have.
  std::uint64_t rank_cap(std::uint64_t inside) const { return pow2_capped(std::min(inside, entangled_ - inside)); }

  // The rank of the run's unitary, its qubits alone at the start fixed to
  // their states, between its qubits [from, to) and the others (with their
  // free inputs): the most it can multiply the rank across a cut between
  // those parts by. With `state` and one qubit on its side, the qubit's
  // output state when the rank is 1.
  std::uint64_t restricted_rank(std::size_t from, std::size_t to, Alone* state = nullptr) const {
    const std::size_t size = run_.size, dim = std::size_t{1} << size;
    const auto inside = [&](std::size_t i) { return i >= from && i < to; };
    const auto bit = [&](std::size_t i) { return size - 1 - i; };
    std::size_t rows_bits = 0, cols_bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const std::size_t b = run_alone_[i].alone ? 1 : 2;
      (inside(i) ? rows_bits : cols_bits) += b;
    }
    const std::size_t rows = std::size_t{1} << rows_bits, cols = std::size_t{1} << cols_bits;
    // An entry's row and column take each qubit's output bit and, for a
    // qubit not alone, its input bit after it, in qubit order: the bits
    // from the output and those from the input sit apart, so each part is
    // worked out once for every output and every input, as is the input's
    // factor from the lone qubits' states (multiplied in qubit order).
    constexpr std::size_t kMostStates = std::size_t{1} << kRunQubits;
    std::array<std::size_t, kMostStates> row_out{}, col_out{}, row_in{}, col_in{};
    std::array<C, kMostStates> factor_in{};
    for (std::size_t x = 0; x < dim; ++x) {
      std::size_t row_left = rows_bits, col_left = cols_bits;
      factor_in[x] = C{1.0, 0.0};
      for (std::size_t i = 0; i < size; ++i) {
        const std::size_t value = (x >> bit(i)) & 1U;
        std::size_t& left = inside(i) ? row_left : col_left;
        std::array<std::size_t, kMostStates>& from_out = inside(i) ? row_out : col_out;
        std::array<std::size_t, kMostStates>& from_in = inside(i) ? row_in : col_in;
        from_out[x] |= value << --left;
        if (run_alone_[i].alone) {
          factor_in[x] = factor_in[x] * (value == 0 ? run_alone_[i].a : run_alone_[i].b);
        } else {
          from_in[x] |= value << --left;
        }
      }
    }
    std::vector<C> m(rows * cols);
    for (std::size_t out = 0; out < dim; ++out) {
      for (std::size_t in = 0; in < dim; ++in) {
        const std::size_t at = (row_out[out] | row_in[in]) * cols + (col_out[out] | col_in[in]);
        m[at] = m[at] + run_.unitary[out * dim + in] * factor_in[in];
      }
    }
    if (state != nullptr && rows == 2) leading_column(m, cols, state->a, state->b);
    return linalg::rank(std::move(m), rows, cols);
  }

  void release(std::uint32_t q, const Alone& state) {
    if (qubits_[q].alone) return;
    qubits_[q] = state;
    qubits_[q].alone = true;
    --entangled_;
    for (std::uint64_t c = q; c < n_; ++c) --entangled_left_[c];
  }

  void entangle(std::uint32_t q) {
    if (!qubits_[q].alone) return;
    qubits_[q].alone = false;
    ++entangled_;
    for (std::uint64_t c = q; c < n_; ++c) ++entangled_left_[c];
  }

  void charge(std::uint64_t units) {
    units_ = saturating_add(units_, units);
    if (units_ > ceiling_) {
      walked_ = false;
      caps_ready_ = false;
    }
  }

  void move_to(std::uint64_t site) {
    for (; centre_ < site; ++centre_) {
      const std::uint64_t c = centre_;
      charge(step_right_units(left(c), bonds_[c], right(c + 1), std::min(bonds_[c], 2 * left(c))));
    }
    for (; centre_ > site; --centre_) {
      const std::uint64_t c = centre_;
      charge(step_left_units(left(c - 1), left(c), right(c), std::min(left(c), 2 * right(c))));
    }
  }

  // The two-site update at `site` keeping at most `bound` (already within
  // the update's own sizes); the centre then stands on site + 1.
  void update(std::uint64_t site, std::uint64_t bound) {
    move_to(site);
    const std::uint64_t L = left(site), R = right(site + 1);
    const std::uint64_t eigen = 2 * std::min(L, R);
    const std::uint64_t kept = std::min({bound, eigen, chi_});
    charge(update_units(UpdateSize{L, bonds_[site], R, eigen, kept}));
    bonds_[site] = kept;
    largest_ = std::max(largest_, kept);
    centre_ = site + 1;
  }

  // What a gate on (lo, hi) multiplies the ranks across the cuts between
  // them by, with the qubits that stay alone updated.
  std::uint64_t multiplier(std::uint32_t lo, std::uint32_t hi, const std::vector<C>& g) {
    Alone& x = qubits_[lo];
    Alone& y = qubits_[hi];
    if (g.empty()) {
      const bool one_alone = x.alone || y.alone;
      entangle(lo);
      entangle(hi);
      return one_alone ? 2 : 4;
    }
    if (x.alone && y.alone) {
      // The pair's state, rows the lower qubit.
      const C in[4] = {x.a * y.a, x.a * y.b, x.b * y.a, x.b * y.b};
      std::vector<C> out(4);
      for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) out[r] = out[r] + g[r * 4 + c] * in[c];
      }
      if (linalg::rank(out, 2, 2) <= 1) {
        leading_column(out, 2, x.a, x.b);
        // y = x† · out.
        y.a = linalg::conj(x.a) * out[0] + linalg::conj(x.b) * out[2];
        y.b = linalg::conj(x.a) * out[1] + linalg::conj(x.b) * out[3];
        normalise(y.a, y.b);
        return 1;
      }
      entangle(lo);
      entangle(hi);
      return 2;
    }
    if (x.alone || y.alone) {
      const bool low = x.alone;
      Alone& s = low ? x : y;
      // The gate on the lone qubit's state, as a map from the other qubit:
      // rows the lone qubit's output, columns (other's output, other's input).
      std::vector<C> m(8);
      for (std::size_t po = 0; po < 2; ++po) {
        for (std::size_t oo = 0; oo < 2; ++oo) {
          for (std::size_t oi = 0; oi < 2; ++oi) {
            C sum{};
            for (std::size_t pi = 0; pi < 2; ++pi) {
              const std::size_t r = low ? 2 * po + oo : 2 * oo + po;
              const std::size_t c = low ? 2 * pi + oi : 2 * oi + pi;
              sum = sum + g[r * 4 + c] * (pi == 0 ? s.a : s.b);
            }
            m[po * 4 + oo * 2 + oi] = sum;
          }
        }
      }
      if (linalg::rank(m, 2, 4) <= 1) {
        leading_column(m, 4, s.a, s.b);
        return 1;
      }
      entangle(lo);
      entangle(hi);
      return std::min<std::uint64_t>(schmidt_rank(g), 2);
    }
    return schmidt_rank(g);
  }

  // The chain's road for a gate on lo < hi: qubit hi carried down to site
  // lo + 1 by exchanges, the gate, and back.
  // The run's bound on the rank across cut s once the current gate, which
  // crosses it, has run (none outside a run, or once a run may have dropped
  // weight).
  std::uint64_t run_bound(std::uint64_t s) const {
    if (!in_run_ || run_dropped_) return kUnbounded;
    std::size_t region = 0;
    while (region + 2 < run_.size && s >= run_.qubits[region + 1]) ++region;
    // A part of the run's k qubits against the rest gains at most 4^k.
    const std::size_t fewer = std::min(region + 1, run_.size - region - 1);
    std::uint64_t times = std::min<std::uint64_t>(run_product_[region], pow2_capped(2 * fewer));
    if (run_gates_ == run_.last[region]) times = std::min(times, run_whole_[region]);
    return saturating_times(run_start_[s - run_.qubits[0]], times);
  }

  // The frame's bounds across the cuts between order[0 … t) and the rest,
  // order being qubit `first` and then the others in their order.
  void frame_bounds(std::uint32_t first) {
    order_.clear();
    order_.push_back(first);
    for (std::uint32_t q = 0; q < n_; ++q)
      if (q != first) order_.push_back(q);
    frame_.exponents(order_, exponents_);
  }
  std::uint64_t frame_bound(std::size_t t) const { return pow2_capped(exponents_[t]); }

  void pair(std::uint32_t lo, std::uint32_t hi, const gates::Gate& gate) {
    const std::vector<C> g = oriented(gate);
    // The frame sees the cuts the exchanges on the way down meet (qubit hi
    // with 0 … s − 1) before the gate, the others after it.
    const bool framed = frame_.on();
    if (framed && hi > lo + 1) frame_bounds(hi);
    const bool carried_alone = qubits_[hi].alone;
    std::vector<std::uint64_t> before(bonds_.begin() + lo, bonds_.begin() + hi);
    std::vector<bool> alone_before(hi - lo);
    for (std::uint32_t q = lo; q < hi; ++q) alone_before[q - lo] = qubits_[q].alone;
    const std::uint64_t outside_before = carried_alone ? 0 : 1;
    // Whether an update on the way down may drop weight: it projects a part
    // that straddles the cuts the way back restores, so their ranks are then
    // bounded by the sizes alone.
    bool dropped = loose_;
    // Where an update may drop weight it keeps a projector of the state on
    // either side of its cut; the frame takes each as an operator on the
    // smaller side (`CliffordFrame::project`).
    std::uint64_t projected = 0;
    const auto smaller_side = [&](std::uint64_t left_part) {
      const std::uint64_t all = n_ >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n_) - 1;
      const std::uint64_t right_part = all & ~left_part;
      return std::popcount(left_part) <= std::popcount(right_part) ? left_part : right_part;
    };
    const auto below = [](std::uint64_t q) { return q >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << q) - 1; };
    for (std::uint64_t s = hi - 1; s > lo; --s) {
      // Site s will hold qubit hi: its cut parts qubits 0 … s − 1 and hi
      // from the rest.
      const std::uint64_t L = left(s), R = right(s + 1);
      std::uint64_t bound = std::min(2 * L, 2 * R);
      bound = std::min(bound, rank_cap(entangled_through(s - 1) + outside_before));
      if (carried_alone) bound = std::min(bound, L);
      if (alone_before[s - lo]) bound = std::min(bound, R);
      if (framed) bound = std::min(bound, frame_bound(s + 1));
      if (bound > chi_) {
        dropped = true;
        if (framed) projected |= smaller_side(below(s) | std::uint64_t{1} << hi);
      }
      update(s, bound);
    }
    const std::uint64_t times = multiplier(lo, hi, g);
    frame_.apply(gate);
    // An update on the way down that drops weight projects the part right of
    // its cut, which holds neither of the gate's qubits and every cut on the
    // way down after it on its right: those cuts and the gate's own keep the
    // frame's bound as it stands (an operator on one side raises no rank
    // across a cut). The way back's cuts straddle that part: they take the
    // frame's bound once it holds the projectors.
    const bool framed_at_gate = framed && frame_.on();
    if (framed_at_gate) frame_bounds(0);
    const bool carried_after = qubits_[hi].alone;
    if (in_run_) {
      ++run_gates_;
      for (std::size_t region = 0; region + 1 < run_.size; ++region) {
        if (lo <= run_.qubits[region] && run_.qubits[region + 1] <= hi) {
          run_product_[region] = saturating_times(run_product_[region], times);
        }
      }
    }
    bool passed = dropped;
    std::uint64_t later = 0;
    {
      const std::uint64_t L = left(lo), R = right(lo + 1);
      std::uint64_t bound =
          std::min({2 * L, 2 * R, saturating_times(before[0], times), dropped ? kUnbounded : run_bound(lo)});
      bound = std::min(bound, rank_cap(entangled_through(lo)));
      if (qubits_[lo].alone) bound = std::min(bound, L);
      if (carried_after) bound = std::min(bound, R);
      if (framed_at_gate) bound = std::min(bound, frame_bound(lo + 1));
      if (bound > chi_) {
        passed = true;
        later |= smaller_side(below(lo + 1));
      }
      update(lo, bound);
    }
    // The projectors of the way back and of the gate's own cut act on the
    // left of the cuts after them, so the frame takes them at the end.
    bool framed_after = framed_at_gate;
    if (framed_after && projected != 0) {
      frame_.project(projected);
      framed_after = frame_.on();
      if (framed_after) frame_bounds(0);
    }
    for (std::uint64_t s = lo + 1; s < hi; ++s) {
      // Site s takes qubit s back: its cut parts 0 … s from the rest again.
      const std::uint64_t L = left(s), R = right(s + 1);
      std::uint64_t bound = std::min(2 * L, 2 * R);
      if (!dropped) bound = std::min({bound, saturating_times(before[s - lo], times), run_bound(s)});
      bound = std::min(bound, rank_cap(entangled_through(s)));
      if (qubits_[s].alone) bound = std::min(bound, L);
      if (carried_after) bound = std::min(bound, R);
      if (framed_after) bound = std::min(bound, frame_bound(s + 1));
      if (bound > chi_) {
        passed = true;
        later |= smaller_side(below(s + 1));
      }
      update(s, bound);
    }
    if (later != 0) frame_.project(later);
    // A truncation anywhere in the run may reach the cuts it crosses.
    if (passed) run_dropped_ = true;
  }

  // Past the ceiling: every bond at the most it can be, each gate priced
  // from sums over the sites (a quick bound above the walk's).
  bool price_at_caps(const gates::Gate& g) {
    if (!caps_ready_) ready_caps();
    if (g.qubits.size() == 1) {
      if (g.qubits[0] >= n_) return false;
      units_ = saturating_add(units_, one_qubit_at_cap_[g.qubits[0]]);
      return true;
    }
    if (g.qubits.size() != 2) return false;
    const std::uint32_t qa = g.qubits[0], qb = g.qubits[1];
    if (qa == qb || qa >= n_ || qb >= n_) return false;
    const std::uint64_t lo = std::min(qa, qb), hi = std::max(qa, qb);
    // The centre reaches hi − 1 from where it stands, then walks two sites
    // back before each exchange down; every update of the pair's sites.
    const std::uint64_t from = std::min<std::uint64_t>(centre_, n_ - 1);
    const std::uint64_t to = hi - 1;
    std::uint64_t units = from <= to ? right_sum(from, to) : left_sum(to + 1, from + 1);
    units = saturating_add(units, saturating_times(2, left_sum(lo + 1, hi + 1)));
    units = saturating_add(units, saturating_times(2, update_sum(lo, hi)));
    units_ = saturating_add(units_, units);
    centre_ = hi;
    largest_ = std::max(largest_, *std::max_element(cap_.begin(), cap_.end()));
    return true;
  }

  void ready_caps() {
    caps_ready_ = true;
    cap_.assign(n_, 1);
    for (std::uint64_t c = 0; c + 1 < n_; ++c) {
      cap_[c] = std::min({chi_, pow2_capped(c + 1), pow2_capped(n_ - 1 - c), kUnbounded});
    }
    const auto cl = [&](std::uint64_t site) { return site == 0 ? 1 : cap_[site - 1]; };
    const auto cr = [&](std::uint64_t site) { return site + 1 >= n_ ? 1 : cap_[site]; };
    one_qubit_at_cap_.assign(n_, 0);
    right_prefix_.assign(n_ + 1, 0);
    left_prefix_.assign(n_ + 1, 0);
    update_prefix_.assign(n_ + 1, 0);
    for (std::uint64_t s = 0; s < n_; ++s) {
      one_qubit_at_cap_[s] = one_qubit_units(cl(s), cr(s));
      const std::uint64_t right_step =
          s + 1 < n_ ? step_right_units(cl(s), cr(s), cr(s + 1), std::min(cr(s), 2 * cl(s))) : 0;
      const std::uint64_t left_step = s > 0 ? step_left_units(cl(s - 1), cl(s), cr(s), std::min(cl(s), 2 * cr(s))) : 0;
      std::uint64_t update_step = 0;
      if (s + 1 < n_) {
        const std::uint64_t eigen = 2 * std::min(cl(s), cr(s + 1));
        update_step = update_units(UpdateSize{cl(s), cr(s), cr(s + 1), eigen, std::min(eigen, chi_)});
      }
      right_prefix_[s + 1] = saturating_add(right_prefix_[s], right_step);
      left_prefix_[s + 1] = saturating_add(left_prefix_[s], left_step);
      update_prefix_[s + 1] = saturating_add(update_prefix_[s], update_step);
    }
    // What the walk holds no longer counts: every bond is at its cap.
    bonds_ = cap_;
  }

  // The centre's steps right from each site of [a, b), left from each site of
  // [a, b), and the updates at the sites of [a, b).
  std::uint64_t right_sum(std::uint64_t a, std::uint64_t b) const { return right_prefix_[b] - right_prefix_[a]; }
  std::uint64_t left_sum(std::uint64_t a, std::uint64_t b) const { return left_prefix_[b] - left_prefix_[a]; }
  std::uint64_t update_sum(std::uint64_t a, std::uint64_t b) const { return update_prefix_[b] - update_prefix_[a]; }

  std::uint32_t n_;
  std::uint64_t chi_;
  bool loose_;
  Run run_;
  bool in_run_ = false;
  bool run_dropped_ = false;
  std::size_t run_gates_ = 0;
  std::array<std::uint64_t, kRunQubits - 1> run_product_{};
  std::array<std::uint64_t, kRunQubits - 1> run_whole_{};
  std::array<Alone, kRunQubits> run_alone_{};
  std::vector<std::uint64_t> run_start_;
  std::uint64_t ceiling_;
  std::vector<std::uint64_t> bonds_;  // bonds_[c]: the bond between sites c and c + 1
  std::vector<Alone> qubits_;
  std::vector<std::uint64_t> entangled_left_;
  std::uint64_t entangled_ = 0;
  std::uint64_t centre_ = 0;
  std::uint64_t units_ = 0;
  std::uint64_t readings_ = 0;
  std::uint64_t largest_ = 1;
  bool walked_ = true;
  bool caps_ready_ = false;
  std::vector<std::uint64_t> cap_;
  std::vector<std::uint64_t> one_qubit_at_cap_;
  std::vector<std::uint64_t> right_prefix_;
  std::vector<std::uint64_t> left_prefix_;
  std::vector<std::uint64_t> update_prefix_;
  CliffordFrame frame_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> exponents_;
};

// Where the run that starts at `at` ends: the gates after it while all of
// them together stand on at most four qubits.
std::size_t run_end(std::span<const gates::Gate> gates, std::size_t at) {
  std::vector<std::uint32_t> held;
  std::size_t end = at;
  for (; end < gates.size(); ++end) {
    std::vector<std::uint32_t> joined = held;
    for (const std::uint32_t q : gates[end].qubits)
      if (std::find(joined.begin(), joined.end(), q) == joined.end()) joined.push_back(q);
    if (gates[end].qubits.empty() || joined.size() > kRunQubits) break;
    held = std::move(joined);
  }
  return std::max(end, at + 1);
}

// The unitaries of runs met before, by what their building reads: the run's
// size and each gate's places in it and its matrix, bit for bit. A loop
// repeats the same runs along the chain, and building one takes a thousand
// products a gate. Past `kMostKept` the cache starts again, so that a long
// program holds no more than that.
class RunCache {
 public:
  std::vector<C> unitary(std::span<const gates::Gate> gates, const Run& run) {
    key_.clear();
    key_.push_back(run.size);
    for (const gates::Gate& g : gates) {
      key_.push_back(g.qubits.size() << 8 | g.matrix.size());
      for (const std::uint32_t q : g.qubits) key_.push_back(bit_of(run, q));
      for (const C& z : g.matrix) {
        key_.push_back(std::bit_cast<std::uint64_t>(z.re));
        key_.push_back(std::bit_cast<std::uint64_t>(z.im));
      }
    }
    if (const auto known = kept_.find(key_); known != kept_.end()) return known->second;
    std::vector<C> built = run_unitary(gates, run);
    if (kept_.size() >= kMostKept) kept_.clear();
    kept_.emplace(key_, built);
    return built;
  }

 private:
  static constexpr std::size_t kMostKept = 256;
  std::vector<std::uint64_t> key_;
  std::map<std::vector<std::uint64_t>, std::vector<C>> kept_;
};

Run run_of(std::span<const gates::Gate> gates, RunCache& cache) {
  Run run;
  for (const gates::Gate& g : gates) {
    for (const std::uint32_t q : g.qubits) {
      const auto held = run.qubits.begin() + static_cast<std::ptrdiff_t>(run.size);
      if (std::find(run.qubits.begin(), held, q) == held && run.size < kRunQubits) run.qubits[run.size++] = q;
    }
  }
  std::sort(run.qubits.begin(), run.qubits.begin() + static_cast<std::ptrdiff_t>(run.size));
  if (run.size < 2) return run;
  std::size_t count = 0;
  for (const gates::Gate& g : gates) {
    if (g.qubits.size() != 2) continue;
    ++count;
    const std::uint32_t lo = std::min(g.qubits[0], g.qubits[1]), hi = std::max(g.qubits[0], g.qubits[1]);
    for (std::size_t region = 0; region + 1 < run.size; ++region) {
      if (lo <= run.qubits[region] && run.qubits[region + 1] <= hi) run.last[region] = count;
    }
  }
  run.unitary = cache.unitary(gates, run);
  return run;
}

}  // namespace

Forecast forecast(std::uint32_t n, std::span<const gates::Gate> gates, std::uint64_t max_bond, double cutoff,
                  const Readings& readings, std::uint64_t ceiling, const Opening* opened) {
  if (n == 0 || n > kMaxSites) return Forecast{};
  // The walk of the opening's gates is not priced, so the ceiling, which
  // only keeps a long walk quick, waits for the gates after it.
  Walk walk(n, max_bond, cutoff, opened != nullptr ? std::numeric_limits<std::uint64_t>::max() : ceiling);
  RunCache cache;
  // A run never straddles the opening's end: the walk restarts there.
  const std::size_t known = opened != nullptr ? std::min<std::uint64_t>(opened->gates, gates.size()) : 0;
  const auto start = [&] {
    walk.start_from(*opened);
    walk.set_ceiling(ceiling);
  };
  if (opened != nullptr && known == 0) start();
  std::size_t at = 0;
  while (at < gates.size()) {
    std::size_t end = run_end(gates, at);
    if (at < known && end > known) end = known;
    const Run run = run_of(gates.subspan(at, end - at), cache);
    walk.begin_run(run);
    bool going = true;
    for (std::size_t i = at; i < end && going; ++i) going = walk.gate(gates[i]);
    walk.end_run();
    if (!going) break;
    at = end;
    if (opened != nullptr && at == known) start();
  }
  walk.read(readings);
  return walk.result();
}

}  // namespace kiv_zuverur::zuverur_mpsim
