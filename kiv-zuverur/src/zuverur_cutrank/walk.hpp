// The table of one cut-rank walk: complex entries indexed by the coordinates
// of the current boundary space, changed in place one placed qubit at a time
// (double the table, keep it, shift entries within it, or halve it), stored in
// double or single precision with every computation in double.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "numeric/gates.hpp"
#include "numeric/linalg.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"

namespace kiv_zuverur::zuverur_cutrank {

// One uniform strictly between 0 and 1 from a SplitMix64 state, which it
// advances: ((next >> 11) + 0.5) · 2^−53.
double walk_uniform(std::uint64_t& stream);

// F is float or double: the storage of the entries, never of the arithmetic.
template <class F>
class Walk {
 public:
  // A table of capacity 2^widest entries (below 64) holding the one entry 1.
  explicit Walk(std::uint32_t widest);

  // Back to the one entry 1; the capacity stays.
  void reset();
  std::uint64_t length() const { return length_; }
  linalg::C entry(std::uint64_t c) const { return linalg::C{static_cast<double>(re_[c]), static_cast<double>(im_[c])}; }

  // Places the step's qubit with its weight matrix `w` (entry [y][x] at
  // 2y + x): with `stream` null the outcome is `fixed`, otherwise it is drawn
  // from its exact marginal with one uniform from the stream. Returns the
  // outcome.
  bool step(const WalkStep& s, const gates::M2& w, bool fixed, std::uint64_t* stream);

  // Removes the top coordinate, whose basis vector is the sum of those in
  // `drop`: the sum over the placed variable's value 0, times w0, goes to the
  // lower half, the signed sum over its value 1, times w1, to the upper half.
  // Returns the squared norms of the two sums before their weights.
  std::pair<double, double> merge(linalg::C w0, linalg::C w1, std::uint64_t drop, std::uint64_t sign);

 private:
  struct Cross {
    double norm = 0.0;
    double x = 0.0;
    double y = 0.0;
  };
  void swap_coords(std::uint32_t a, std::uint32_t b);
  void double_up(linalg::C w0, linalg::C w1, std::uint64_t sign);
  void xor_sum(linalg::C w0, linalg::C w1, std::uint64_t shift, std::uint64_t sign);
  Cross norms(bool with_shift, std::uint64_t shift, std::uint64_t sign) const;
  void weigh_halves(linalg::C w0, linalg::C w1);
  Cross cross_halves(std::uint64_t shift) const;
  void fold(linalg::C w0, linalg::C w1, std::uint64_t shift);

  std::unique_ptr<F[]> re_;
  std::unique_ptr<F[]> im_;
  std::uint64_t capacity_ = 1;
  std::uint64_t length_ = 1;
};

extern template class Walk<double>;
extern template class Walk<float>;

}  // namespace kiv_zuverur::zuverur_cutrank
