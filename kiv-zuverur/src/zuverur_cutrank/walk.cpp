#include "zuverur_cutrank/walk.hpp"

#include <algorithm>
#include <bit>

#include "result.hpp"
#include "splitmix.hpp"
#include "zuverur_cutrank/chunked.hpp"

namespace kiv_zuverur::zuverur_cutrank {

namespace {

using linalg::C;

constexpr Sums kNothing{0.0, 0.0, 0.0, 0.0};

// The unit counter k with a zero bit put in at position p: enumerating k
// visits every index whose bit p is clear exactly once.
constexpr std::uint64_t insert_zero(std::uint64_t k, unsigned p) {
  const std::uint64_t low = (std::uint64_t{1} << p) - 1;
  return ((k & ~low) << 1) | (k & low);
}

// σ(i): −1 when i and the sign mask share an odd number of bits.
double sigma(std::uint64_t i, std::uint64_t sign) { return (std::popcount(i & sign) & 1) != 0 ? -1.0 : 1.0; }

unsigned highest_bit(std::uint64_t mask) { return 63U - static_cast<unsigned>(std::countl_zero(mask)); }

C times(double s, C a) { return C{s * a.re, s * a.im}; }
double squared(C a) { return a.im * a.im + a.re * a.re; }

// The squared norm of the table a step leaves with the row (w0, w1), from the
// sums A, B, X, Y of the table before the weighting.
double probability(C w0, C w1, double a, double b, double x, double y) {
  const double cross = (w0.im * w1.im + w0.re * w1.re) * x - (w0.im * w1.re - w0.re * w1.im) * y;
  const double p = cross + cross + squared(w1) * b + squared(w0) * a;
  return p <= 0.0 ? 0.0 : p;
}

bool draw(const gates::M2& w, double a, double b, double x, double y, std::uint64_t& stream) {
  const double p0 = probability(w[0], w[1], a, b, x, y);
  const double p1 = probability(w[2], w[3], a, b, x, y);
  return p0 <= (p0 + p1) * walk_uniform(stream);
}

}  // namespace

// Named rather than file-local: the walk's member functions, visible to other
// files, capture it in their lambdas.
namespace walk_tables {

// Reads and writes entries of a table as doubles, whatever their storage.
template <class F>
struct Entries {
  F* re;
  F* im;
  C at(std::uint64_t c) const { return C{static_cast<double>(re[c]), static_cast<double>(im[c])}; }
  void put(std::uint64_t c, C v) const {
    re[c] = static_cast<F>(v.re);
    im[c] = static_cast<F>(v.im);
  }
};

}  // namespace walk_tables

using walk_tables::Entries;

double walk_uniform(std::uint64_t& stream) {
  stream += splitmix::kIncrement;
  return (static_cast<double>(splitmix::mix(stream) >> 11) + 0.5) * 0x1.0p-53;
}

template <class F>
Walk<F>::Walk(std::uint32_t widest) {
  if (widest >= 64) internal_fault("a cut-rank table of 2^64 entries or more");
  capacity_ = std::uint64_t{1} << widest;
  re_.reset(new F[capacity_]);
  im_.reset(new F[capacity_]);
  reset();
}

template <class F>
void Walk<F>::reset() {
  re_[0] = 1;
  im_[0] = 0;
  length_ = 1;
}

template <class F>
bool Walk<F>::step(const WalkStep& s, const gates::M2& w, bool fixed, std::uint64_t* stream) {
  if (s.swap) swap_coords(s.swap->first, s.swap->second);
  bool y = fixed;
  if (!s.drop && !s.in_span) {
    if (stream != nullptr) {
      const Cross n = norms(false, 0, s.sign);
      y = draw(w, n.norm, n.norm, 0.0, 0.0, *stream);
    }
    double_up(w[2 * y], w[2 * y + 1], s.sign);
  } else if (!s.drop) {
    if (stream != nullptr) {
      const Cross n = norms(true, s.shift, s.sign);
      y = draw(w, n.norm, n.norm, n.x, n.y, *stream);
    }
    xor_sum(w[2 * y], w[2 * y + 1], s.shift, s.sign);
  } else if (!s.in_span) {
    if (stream != nullptr) {
      const auto [n0, n1] = merge(C{1.0, 0.0}, C{1.0, 0.0}, *s.drop, s.sign);
      y = draw(w, n0, n1, 0.0, 0.0, *stream);
      weigh_halves(w[2 * y], w[2 * y + 1]);
    } else {
      merge(w[2 * y], w[2 * y + 1], *s.drop, s.sign);
    }
  } else {
    const auto [n0, n1] = merge(C{1.0, 0.0}, C{1.0, 0.0}, *s.drop, s.sign);
    if (stream != nullptr) {
      const Cross c = cross_halves(s.shift);
      y = draw(w, n0, n1, c.x, c.y, *stream);
    }
    fold(w[2 * y], w[2 * y + 1], s.shift);
  }
  return y;
}

template <class F>
void Walk<F>::swap_coords(std::uint32_t a, std::uint32_t b) {
  const Entries<F> t{re_.get(), im_.get()};
  const std::uint64_t at_a = std::uint64_t{1} << a;
  const std::uint64_t at_b = std::uint64_t{1} << b;
  chunked(length_ / 4, [&](std::uint64_t start, std::uint64_t end) {
    for (std::uint64_t k = start; k < end; ++k) {
      const std::uint64_t c = insert_zero(insert_zero(k, a), b);
      std::swap(t.re[c | at_a], t.re[c | at_b]);
      std::swap(t.im[c | at_a], t.im[c | at_b]);
    }
    return kNothing;
  });
}

template <class F>
void Walk<F>::double_up(C w0, C w1, std::uint64_t sign) {
  if (2 * length_ > capacity_) internal_fault("a cut-rank table grown past the widest cut of its plan");
  const Entries<F> t{re_.get(), im_.get()};
  const std::uint64_t top = length_;
  chunked(length_, [&](std::uint64_t start, std::uint64_t end) {
    for (std::uint64_t i = start; i < end; ++i) {
      const C v = t.at(i);
      t.put(i | top, w1 * times(sigma(i, sign), v));
      t.put(i, w0 * v);
    }
    return kNothing;
  });
  length_ *= 2;
}

template <class F>
void Walk<F>::xor_sum(C w0, C w1, std::uint64_t shift, std::uint64_t sign) {
  const Entries<F> t{re_.get(), im_.get()};
  if (shift == 0) {
    chunked(length_, [&](std::uint64_t start, std::uint64_t end) {
      for (std::uint64_t i = start; i < end; ++i) {
        const C v = t.at(i);
        t.put(i, w0 * v + w1 * times(sigma(i, sign), v));
      }
      return kNothing;
    });
    return;
  }
  const unsigned p = highest_bit(shift);
  chunked(length_ / 2, [&](std::uint64_t start, std::uint64_t end) {
    for (std::uint64_t k = start; k < end; ++k) {
      const std::uint64_t i = insert_zero(k, p);
      const std::uint64_t j = i ^ shift;
      const C a = t.at(i);
      const C b = t.at(j);
      t.put(i, w0 * a + w1 * times(sigma(j, sign), b));
      t.put(j, w0 * b + w1 * times(sigma(i, sign), a));
    }
    return kNothing;
  });
}

template <class F>
typename Walk<F>::Cross Walk<F>::norms(bool with_shift, std::uint64_t shift, std::uint64_t sign) const {
  const Entries<F> t{re_.get(), im_.get()};
  const Sums sums = chunked(length_, [&](std::uint64_t start, std::uint64_t end) {
    double n = 0.0;
    double x = 0.0;
    double y = 0.0;
    for (std::uint64_t i = start; i < end; ++i) {
      const C a = t.at(i);
      n = n + squared(a);
      if (with_shift) {
        const std::uint64_t j = i ^ shift;
        const C b = t.at(j);
        const double s = sigma(j, sign);
        x = x + s * (a.re * b.re + a.im * b.im);
        y = y + s * (a.re * b.im - a.im * b.re);
      }
    }
    return Sums{n, x, y, 0.0};
  });
  return Cross{sums[0], sums[1], -sums[2]};
}

template <class F>
std::pair<double, double> Walk<F>::merge(C w0, C w1, std::uint64_t drop, std::uint64_t sign) {
  const Entries<F> t{re_.get(), im_.get()};
  const std::uint64_t h = length_ / 2;
  Sums sums;
  if (drop == 0) {
    sums = chunked(h, [&](std::uint64_t start, std::uint64_t end) {
      double n0 = 0.0;
      double n1 = 0.0;
      for (std::uint64_t i = start; i < end; ++i) {
        const C a = t.at(i);
        const C b = t.at(i | h);
        const C s = a + b;
        const C d = times(sigma(i, sign), a) + times(sigma(i | h, sign), b);
        n0 = n0 + squared(s);
        n1 = n1 + squared(d);
        t.put(i, w0 * s);
        t.put(i | h, w1 * d);
      }
      return Sums{n0, n1, 0.0, 0.0};
    });
  } else {
    const unsigned p = highest_bit(drop);
    sums = chunked(h / 2, [&](std::uint64_t start, std::uint64_t end) {
      double n0 = 0.0;
      double n1 = 0.0;
      for (std::uint64_t k = start; k < end; ++k) {
        const std::uint64_t i = insert_zero(k, p);
        const std::uint64_t j = i ^ drop;
        const C ti = t.at(i);
        const C tj = t.at(j);
        const C ti_top = t.at(i | h);
        const C tj_top = t.at(j | h);
        const C s_i = ti + tj_top;
        const C s_j = tj + ti_top;
        const C d_i = times(sigma(i, sign), ti) + times(sigma(j | h, sign), tj_top);
        const C d_j = times(sigma(j, sign), tj) + times(sigma(i | h, sign), ti_top);
        n0 = n0 + (squared(s_i) + squared(s_j));
        n1 = n1 + (squared(d_i) + squared(d_j));
        t.put(i, w0 * s_i);
        t.put(j, w0 * s_j);
        t.put(i | h, w1 * d_i);
        t.put(j | h, w1 * d_j);
      }
      return Sums{n0, n1, 0.0, 0.0};
    });
  }
  return {sums[0], sums[1]};
}

template <class F>
void Walk<F>::weigh_halves(C w0, C w1) {
  const Entries<F> t{re_.get(), im_.get()};
  const std::uint64_t h = length_ / 2;
  chunked(h, [&](std::uint64_t start, std::uint64_t end) {
    for (std::uint64_t i = start; i < end; ++i) {
      t.put(i, w0 * t.at(i));
      t.put(i | h, w1 * t.at(i | h));
    }
    return kNothing;
  });
}

template <class F>
typename Walk<F>::Cross Walk<F>::cross_halves(std::uint64_t shift) const {
  const Entries<F> t{re_.get(), im_.get()};
  const std::uint64_t h = length_ / 2;
  const Sums sums = chunked(h, [&](std::uint64_t start, std::uint64_t end) {
    double x = 0.0;
    double y = 0.0;
    for (std::uint64_t i = start; i < end; ++i) {
      const C a = t.at(i);
      const C b = t.at((i ^ shift) | h);
      x = x + (a.re * b.re + a.im * b.im);
      y = y + (a.re * b.im - a.im * b.re);
    }
    return Sums{x, y, 0.0, 0.0};
  });
  return Cross{0.0, sums[0], -sums[1]};
}

template <class F>
void Walk<F>::fold(C w0, C w1, std::uint64_t shift) {
  const Entries<F> t{re_.get(), im_.get()};
  const std::uint64_t h = length_ / 2;
  chunked(h, [&](std::uint64_t start, std::uint64_t end) {
    for (std::uint64_t i = start; i < end; ++i) t.put(i, w0 * t.at(i) + w1 * t.at((i ^ shift) | h));
    return kNothing;
  });
  length_ = h;
}

template class Walk<double>;
template class Walk<float>;

// ---- the record's walks ----

namespace {

// One walk of the record on a table holding [1]: the outcomes by qubit and
// the final entry.
template <class F>
std::pair<std::vector<bool>, C> walk_on(const ProductMeasured& record, Walk<F>& walk, const std::vector<bool>* bits,
                                        std::uint64_t& stream) {
  std::vector<bool> outcome(record.n, false);
  for (const WalkStep& s : record.plan) {
    const bool fixed = bits != nullptr && (*bits)[s.qubit];
    outcome[s.qubit] = walk.step(s, record.weights[s.qubit], fixed, bits != nullptr ? nullptr : &stream);
  }
  if (walk.length() != 1) internal_fault("a cut-rank walk that did not end with one entry");
  return {std::move(outcome), walk.entry(0)};
}

// TooWide when the widest cut passes `max_cut`, or passes what a table can
// be indexed by at all.
std::optional<CutRankError> too_wide(const ProductMeasured& record, std::uint32_t max_cut) {
  const std::uint32_t widest = record.widest_cut();
  const std::uint32_t limit = std::min<std::uint32_t>(max_cut, 63);
  if (widest <= limit) return std::nullopt;
  return CutRankError{CutRankError::TooWide{widest, limit}};
}

template <class F>
std::vector<Shot> shots_of(const ProductMeasured& record, std::uint64_t shots, std::uint64_t seed) {
  std::vector<Shot> out;
  out.reserve(std::min<std::uint64_t>(shots, std::uint64_t{1} << 20));
  Walk<F> walk(record.widest_cut());
  std::uint64_t stream = seed;
  for (std::uint64_t k = 0; k < shots; ++k) {
    walk.reset();
    auto [outcome, amplitude] = walk_on(record, walk, nullptr, stream);
    out.emplace_back(std::move(outcome), squared(amplitude));
  }
  return out;
}

}  // namespace

template <class F>
std::pair<std::vector<bool>, C> ProductMeasured::run(const std::vector<bool>* bits, std::uint64_t& stream) const {
  Walk<F> walk(widest_cut());
  return walk_on(*this, walk, bits, stream);
}

template std::pair<std::vector<bool>, C> ProductMeasured::run<double>(const std::vector<bool>*, std::uint64_t&) const;
template std::pair<std::vector<bool>, C> ProductMeasured::run<float>(const std::vector<bool>*, std::uint64_t&) const;

Result<C, CutRankError> ProductMeasured::amplitude_in(const std::vector<bool>& bits, std::uint32_t max_cut,
                                                      bool single) const {
  if (bits.size() != n) return CutRankError{CutRankError::BitString{}};
  if (auto refused = too_wide(*this, max_cut)) return *refused;
  std::uint64_t untouched = 0;
  return single ? run<float>(&bits, untouched).second : run<double>(&bits, untouched).second;
}

Result<std::vector<Shot>, CutRankError> ProductMeasured::sample_in(std::uint64_t shots, std::uint64_t seed,
                                                                   std::uint32_t max_cut, bool single) const {
  if (auto refused = too_wide(*this, max_cut)) return *refused;
  return single ? shots_of<float>(*this, shots, seed) : shots_of<double>(*this, shots, seed);
}

void ProductMeasured::scale(C z) {
  const std::size_t k = order.empty() ? 0 : order[0];
  if (k >= weights.size()) return;
  for (C& entry : weights[k]) entry = entry * z;
}

}  // namespace kiv_zuverur::zuverur_cutrank
