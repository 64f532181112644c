#include "zuverur_tn/mps_forecast_frame.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "numeric/linalg.hpp"

namespace kiv_zuverur::zuverur_mpsim {

namespace {

using linalg::C;

using PauliString = CliffordFrame::PauliString;

double weight_of(C v) { return v.re * v.re + v.im * v.im; }

// tr(P† M) / d for the d × d matrix M: P holds ±1 at (c ⊕ x, c).
C pauli_coefficient(std::span<const C> m, std::size_t d, PauliString p) {
  C sum{};
  for (std::size_t c = 0; c < d; ++c) {
    const C entry = m[(c ^ p.x) * d + c];
    sum = (std::popcount(p.z & c) & 1U) != 0 ? sum - entry : sum + entry;
  }
  const double f = 1.0 / static_cast<double>(d);
  return C{sum.re * f, sum.im * f};
}

// Where a string's weight counts as none: far below what the chain keeps,
// so a gate this close to a Clifford leaves no direction the chain holds.
constexpr double kNoWeight = 1e-20;

// U P U† for the gate's unitary, when it is ± a single PauliString string.
bool pauli_image(std::span<const C> u, std::size_t d, PauliString p, PauliString& out) {
  std::vector<C> up(d * d), m(d * d);
  for (std::size_t r = 0; r < d; ++r) {
    for (std::size_t c = 0; c < d; ++c) {
      const C entry = u[r * d + (c ^ p.x)];
      up[r * d + c] = (std::popcount(p.z & c) & 1U) != 0 ? C{} - entry : entry;
    }
  }
  for (std::size_t r = 0; r < d; ++r) {
    for (std::size_t c = 0; c < d; ++c) {
      C sum{};
      for (std::size_t j = 0; j < d; ++j) sum = sum + up[r * d + j] * linalg::conj(u[c * d + j]);
      m[r * d + c] = sum;
    }
  }
  bool found = false;
  for (std::uint32_t x = 0; x < d; ++x) {
    for (std::uint32_t z = 0; z < d; ++z) {
      const double w = weight_of(pauli_coefficient(m, d, PauliString{x, z}));
      if (w > 0.25) {
        if (found) return false;
        found = true;
        out = PauliString{x, z};
      } else if (w > kNoWeight) {
        return false;
      }
    }
  }
  return found;
}

// A reduced basis of bit vectors of W words, each with the lowest set bit
// it held when it joined as its pivot: a new vector reduced by them in
// order is zero exactly when it lies in their span.
template <std::size_t W>
class BitBasis {
 public:
  using Vec = std::array<std::uint64_t, W>;
  explicit BitBasis(std::size_t words) : words_(words) {}

  // Whether v was independent of the basis (it then joins it).
  bool insert(Vec v) {
    for (std::size_t i = 0; i < vecs_.size(); ++i) {
      if ((v[pivots_[i] >> 6] >> (pivots_[i] & 63U) & 1U) == 0) continue;
      for (std::size_t w = 0; w < words_; ++w) v[w] ^= vecs_[i][w];
    }
    for (std::size_t w = 0; w < words_; ++w) {
      if (v[w] == 0) continue;
      pivots_.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(v[w]))));
      vecs_.push_back(v);
      return true;
    }
    return false;
  }
  std::uint32_t rank() const { return static_cast<std::uint32_t>(vecs_.size()); }

 private:
  std::size_t words_;
  std::vector<Vec> vecs_;
  std::vector<std::uint32_t> pivots_;
};

}  // namespace

CliffordFrame::CliffordFrame(std::uint32_t n)
    : n_(n), on_(n >= 2 && n <= kFrameQubits), gx_(on_ ? n : 0), gz_(on_ ? n : 0), vx_(on_ ? n : 0), vz_(on_ ? n : 0) {
  // |0…0⟩: generator q is Z on qubit q.
  for (std::uint32_t q = 0; q < gz_.size(); ++q) gz_[q] = std::uint64_t{1} << q;
}

void CliffordFrame::apply(const gates::Gate& g) {
  if (!on_) return;
  const std::size_t k = g.qubits.size();
  if (k == 0 || k > 2) return;
  for (const std::uint32_t q : g.qubits)
    if (q >= n_) return;
  const std::size_t d = std::size_t{1} << k;
  std::vector<PauliString> strings;
  if (g.matrix.size() != d * d) {
    // Any gate: X and Z on each of its qubits.
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint32_t bit = 1U << (k - 1 - i);
      strings.push_back(PauliString{bit, 0});
      strings.push_back(PauliString{0, bit});
    }
    add_strings(g, strings);
    return;
  }
  std::array<std::uint32_t, 4> images{};
  bool clifford_gate = true;
  for (std::size_t i = 0; i < k && clifford_gate; ++i) {
    const std::uint32_t bit = 1U << (k - 1 - i);
    PauliString to_x, to_z;
    clifford_gate =
        pauli_image(g.matrix, d, PauliString{bit, 0}, to_x) && pauli_image(g.matrix, d, PauliString{0, bit}, to_z);
    images[2 * i] = to_x.x | to_x.z << 8;
    images[2 * i + 1] = to_z.x | to_z.z << 8;
  }
  if (clifford_gate) {
    clifford(g, images);
    return;
  }
  // Not a Clifford: the strings its expansion uses.
  for (std::uint32_t x = 0; x < d; ++x) {
    for (std::uint32_t z = 0; z < d; ++z) {
      if ((x | z) == 0) continue;
      if (weight_of(pauli_coefficient(g.matrix, d, PauliString{x, z})) > kNoWeight) strings.push_back({x, z});
    }
  }
  add_strings(g, strings);
}

void CliffordFrame::clifford(const gates::Gate& g, const std::array<std::uint32_t, 4>& images) {
  const std::size_t k = g.qubits.size();
  std::array<std::uint64_t, 4> old_g{};
  std::array<std::uint64_t, 4> old_v{};
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint32_t q = g.qubits[i];
    old_g[2 * i] = gx_[q];
    old_g[2 * i + 1] = gz_[q];
    old_v[2 * i] = vx_[q];
    old_v[2 * i + 1] = vz_[q];
  }
  for (std::size_t j = 0; j < k; ++j) {
    const std::uint32_t q = g.qubits[j];
    const std::uint32_t bit = 1U << (k - 1 - j);
    gx_[q] = gz_[q] = 0;
    vx_[q] = vz_[q] = 0;
    for (std::size_t from = 0; from < 2 * k; ++from) {
      const bool to_x = (images[from] & bit) != 0, to_z = (images[from] >> 8 & bit) != 0;
      if (to_x) {
        gx_[q] ^= old_g[from];
        vx_[q] ^= old_v[from];
      }
      if (to_z) {
        gz_[q] ^= old_g[from];
        vz_[q] ^= old_v[from];
      }
    }
  }
}

// A string that φ's stabilizers and V's strings already make adds nothing:
// P·M·|φ⟩ with P = ±S·P_v, S a stabilizer, is ±P_v·(S·M·S†)·|φ⟩, whose
// strings lie in V. So V keeps only strings independent of both, at most n,
// and spans every string once it holds n.
void CliffordFrame::add_strings(const gates::Gate& g, const std::vector<PauliString>& strings) {
  BitBasis<2> basis(2);
  const auto row = [&](const std::vector<std::uint64_t>& xs, const std::vector<std::uint64_t>& zs, std::uint32_t r) {
    std::array<std::uint64_t, 2> out{};
    for (std::uint32_t q = 0; q < n_; ++q) {
      out[0] |= (xs[q] >> r & 1U) << q;
      out[1] |= (zs[q] >> r & 1U) << q;
    }
    return out;
  };
  for (std::uint32_t r = 0; r < n_; ++r) basis.insert(row(gx_, gz_, r));
  for (std::uint32_t r = 0; r < strings_; ++r) basis.insert(row(vx_, vz_, r));
  const std::size_t k = g.qubits.size();
  for (const PauliString& p : strings) {
    std::array<std::uint64_t, 2> v{};
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint32_t bit = 1U << (k - 1 - i);
      if ((p.x & bit) != 0) v[0] |= std::uint64_t{1} << g.qubits[i];
      if ((p.z & bit) != 0) v[1] |= std::uint64_t{1} << g.qubits[i];
    }
    if (!basis.insert(v)) continue;
    const std::uint32_t r = strings_++;
    for (std::uint32_t q = 0; q < n_; ++q) {
      vx_[q] |= (v[0] >> q & 1U) << r;
      vz_[q] |= (v[1] >> q & 1U) << r;
    }
  }
  if (strings_ >= n_) on_ = false;
}

void CliffordFrame::exponents(std::span<const std::uint32_t> order, std::vector<std::uint32_t>& exponents) const {
  exponents.assign(n_ + 1, 0);
  if (!on_ || order.size() != n_) return;
  // φ's entanglement: the rank of its generators on the part, less the
  // part's qubits.
  BitBasis<1> generators(1);
  for (std::uint32_t t = 0; t + 1 < n_; ++t) {
    generators.insert({gx_[order[t]]});
    generators.insert({gz_[order[t]]});
    exponents[t + 1] = generators.rank() - (t + 1);
  }
  if (strings_ == 0) return;
  std::vector<std::uint32_t> front(n_ + 1, 0);
  BitBasis<1> ahead(1), behind(1);
  for (std::uint32_t t = 0; t + 1 < n_; ++t) {
    ahead.insert({vx_[order[t]]});
    ahead.insert({vz_[order[t]]});
    front[t + 1] = ahead.rank();
  }
  for (std::uint32_t t = n_ - 1; t >= 1; --t) {
    behind.insert({vx_[order[t]]});
    behind.insert({vz_[order[t]]});
    exponents[t] += std::min(front[t], behind.rank());
  }
  // The stabilizers that commute with every string of V still fix the state
  // (P_v·S = S·P_v for each of them), so it lies in their code space: across
  // a cut its Schmidt rank is at most 2^(|A| − d_A), d_A the independent ones
  // acting on A alone, and as much for B. Where V's strings overlap φ's
  // entanglement this is the tighter of the two.
  std::vector<std::uint64_t> anticommuting(strings_, 0);
  for (std::uint32_t q = 0; q < n_; ++q) {
    for (std::uint32_t j = 0; j < strings_; ++j) {
      if ((vz_[q] >> j & 1U) != 0) anticommuting[j] ^= gx_[q];
      if ((vx_[q] >> j & 1U) != 0) anticommuting[j] ^= gz_[q];
    }
  }
  // The products of generators (as masks over them) that commute with all.
  std::vector<std::uint64_t> kept;
  for (std::uint32_t r = 0; r < n_; ++r) kept.push_back(std::uint64_t{1} << r);
  for (const std::uint64_t against : anticommuting) {
    const auto odd = [&](std::uint64_t m) { return (std::popcount(m & against) & 1) != 0; };
    const auto pivot = std::find_if(kept.begin(), kept.end(), odd);
    if (pivot == kept.end()) continue;
    const std::uint64_t p = *pivot;
    kept.erase(pivot);
    for (std::uint64_t& m : kept)
      if (odd(m)) m ^= p;
  }
  const auto column = [&](const std::vector<std::uint64_t>& part, std::uint32_t q) {
    std::uint64_t out = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) out |= std::uint64_t(std::popcount(kept[i] & part[q]) & 1) << i;
    return out;
  };
  const auto commuting = static_cast<std::uint32_t>(kept.size());
  BitBasis<1> on_front(1), on_back(1);
  for (std::uint32_t t = 0; t + 1 < n_; ++t) {
    on_front.insert({column(gx_, order[t])});
    on_front.insert({column(gz_, order[t])});
    front[t + 1] = on_front.rank();
  }
  for (std::uint32_t t = n_ - 1; t >= 1; --t) {
    on_back.insert({column(gx_, order[t])});
    on_back.insert({column(gz_, order[t])});
    // Acting on the front alone: the commuting ones less those the back sees.
    const std::uint32_t front_alone = commuting - on_back.rank(), back_alone = commuting - front[t];
    exponents[t] = std::min({exponents[t], t - front_alone, (n_ - t) - back_alone});
  }
}

}  // namespace kiv_zuverur::zuverur_mpsim
