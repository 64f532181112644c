#include "zuverur_tn/mps_forecast_frame.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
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

using Phased = CliffordFrame::Phased;
using gates::M2;

// The power of i nearest a unit coefficient.
std::uint32_t quarter_turns(C c) {
  if (c.re > 0.5) return 0;
  if (c.im > 0.5) return 1;
  return c.re < -0.5 ? 2 : 3;
}

// a·b.
Phased times(Phased a, Phased b) {
  return Phased{(a.k + b.k + 2 * static_cast<std::uint32_t>(std::popcount(a.z & b.x))) & 3U, a.x ^ b.x, a.z ^ b.z};
}

// Whether a Hermitian string is −1 times the product of its qubits' X, Y, Z.
bool negative(Phased p) { return ((p.k - static_cast<std::uint32_t>(std::popcount(p.x & p.z))) & 3U) == 2; }

// U P U† for the gate's unitary, when it is i^k times a single string.
bool pauli_image(std::span<const C> u, std::size_t d, PauliString p, Phased& out) {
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
      const C coefficient = pauli_coefficient(m, d, PauliString{x, z});
      const double w = weight_of(coefficient);
      if (w > 0.25) {
        if (found) return false;
        found = true;
        out = Phased{quarter_turns(coefficient), x, z};
      } else if (w > kNoWeight) {
        return false;
      }
    }
  }
  return found;
}

// The images of X and Z on each of the gate's k qubits (X of qubit i at
// 2i, Z at 2i + 1), when the gate is a Clifford.
bool clifford_images(std::span<const C> u, std::size_t k, std::array<Phased, 4>& images) {
  const std::size_t d = std::size_t{1} << k;
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint32_t bit = 1U << (k - 1 - i);
    if (!pauli_image(u, d, PauliString{bit, 0}, images[2 * i]) ||
        !pauli_image(u, d, PauliString{0, bit}, images[2 * i + 1]))
      return false;
  }
  return true;
}

// The strings of a gate's Pauli expansion other than the identity.
std::vector<PauliString> expansion(std::span<const C> u, std::size_t d) {
  std::vector<PauliString> strings;
  for (std::uint32_t x = 0; x < d; ++x) {
    for (std::uint32_t z = 0; z < d; ++z) {
      if ((x | z) == 0) continue;
      if (weight_of(pauli_coefficient(u, d, PauliString{x, z})) > kNoWeight) strings.push_back({x, z});
    }
  }
  return strings;
}

constexpr M2 kIdentity{C{1, 0}, C{}, C{}, C{1, 0}};
constexpr M2 kFlip{C{}, C{1, 0}, C{1, 0}, C{}};

M2 product(const M2& a, const M2& b) {
  return M2{a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2], a[2] * b[1] + a[3] * b[3]};
}

M2 adjoint(const M2& a) { return M2{linalg::conj(a[0]), linalg::conj(a[2]), linalg::conj(a[1]), linalg::conj(a[3])}; }

// The 24 one-qubit Clifford gates up to a phase, the identity first.
const std::vector<M2>& one_qubit_cliffords() {
  static const std::vector<M2> all = [] {
    const double r = std::sqrt(0.5);
    const M2 h{C{r, 0}, C{r, 0}, C{r, 0}, C{-r, 0}}, s{C{1, 0}, C{}, C{}, C{0, 1}};
    // Up to a phase: the first entry of weight turned real and positive.
    const auto settled = [](M2 m) {
      const C* lead = &m[0];
      for (const C& e : m)
        if (weight_of(e) > 0.1) {
          lead = &e;
          break;
        }
      const double len = std::sqrt(weight_of(*lead));
      const C turn{lead->re / len, -lead->im / len};
      for (C& e : m) e = e * turn;
      return m;
    };
    const auto same = [](const M2& a, const M2& b) {
      for (std::size_t i = 0; i < 4; ++i)
        if (weight_of(a[i] - b[i]) > 1e-18) return false;
      return true;
    };
    std::vector<M2> found{kIdentity};
    for (std::size_t i = 0; i < found.size(); ++i) {
      for (const M2& g : {h, s}) {
        const M2 next = settled(product(g, found[i]));
        if (std::none_of(found.begin(), found.end(), [&](const M2& m) { return same(m, next); })) found.push_back(next);
      }
    }
    return found;
  }();
  return all;
}

// A one-qubit gate as a Clifford gate and then at most one rotation about a
// Pauli axis: u = (a·I + b·axis)·clifford.
struct Split {
  M2 clifford = kIdentity;
  bool turns = false;
  PauliString axis;
};

bool split(const M2& u, Split& out) {
  bool found = false;
  for (const M2& c : one_qubit_cliffords()) {
    const M2 rest = product(u, adjoint(c));
    const std::vector<PauliString> strings = expansion(rest, 2);
    if (strings.size() > 1 || (found && !strings.empty())) continue;
    out = Split{c, !strings.empty(), strings.empty() ? PauliString{} : strings[0]};
    if (strings.empty()) return true;
    found = true;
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
    : n_(n),
      on_(n >= 2 && n <= kFrameQubits),
      gx_(on_ ? n : 0),
      gz_(on_ ? n : 0),
      dx_(on_ ? n : 0),
      dz_(on_ ? n : 0),
      vx_(on_ ? n : 0),
      vz_(on_ ? n : 0),
      waiting_(on_ ? n : 0, kIdentity) {
  // |0…0⟩: generator q is Z on qubit q, its destabilizer X.
  for (std::uint32_t q = 0; q < gz_.size(); ++q) gz_[q] = dx_[q] = std::uint64_t{1} << q;
}

void CliffordFrame::apply(const gates::Gate& g) {
  if (!on_) return;
  const std::size_t k = g.qubits.size();
  if (k == 0 || k > 2) return;
  for (const std::uint32_t q : g.qubits)
    if (q >= n_) return;
  if (k == 2 && g.qubits[0] == g.qubits[1]) return;
  const std::size_t d = std::size_t{1} << k;
  if (g.matrix.size() != d * d) {
    // Any gate: X and Z on each of its qubits, which span whatever waited
    // on them too.
    std::vector<PauliString> strings;
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint32_t bit = 1U << (k - 1 - i);
      strings.push_back(PauliString{bit, 0});
      strings.push_back(PauliString{0, bit});
      waiting_[g.qubits[i]] = kIdentity;
    }
    add_strings(g.qubits, strings);
    return;
  }
  if (k == 1) {
    one_qubit(g.qubits[0], M2{g.matrix[0], g.matrix[1], g.matrix[2], g.matrix[3]});
    return;
  }
  two_qubits(g);
}

// A gate on one qubit waits while what waits stays a Clifford and one
// rotation; past that what waited joins the frame first.
void CliffordFrame::one_qubit(std::uint32_t q, const M2& u) {
  const M2 next = product(u, waiting_[q]);
  Split unused;
  if (split(next, unused)) {
    waiting_[q] = next;
    return;
  }
  flush(q);
  waiting_[q] = u;
}

void CliffordFrame::flush(std::uint32_t q) {
  const std::uint32_t qubits[1] = {q};
  Split parts;
  if (split(waiting_[q], parts)) {
    std::array<Phased, 4> images{};
    if (clifford_images(parts.clifford, 1, images)) clifford(qubits, images);
    if (parts.turns) add_strings(qubits, {parts.axis});
  } else {
    add_strings(qubits, expansion(waiting_[q], 2));
  }
  waiting_[q] = kIdentity;
}

void CliffordFrame::two_qubits(const gates::Gate& g) {
  if (through_basis_state(g, 0) || through_basis_state(g, 1)) return;
  const std::uint32_t a = g.qubits[0], b = g.qubits[1];
  // The gate after what waits on its qubits, when that is a Clifford.
  std::vector<C> joined(16);
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      C sum{};
      for (std::size_t j = 0; j < 4; ++j)
        sum = sum + g.matrix[r * 4 + j] * waiting_[a][(j >> 1) * 2 + (c >> 1)] * waiting_[b][(j & 1U) * 2 + (c & 1U)];
      joined[r * 4 + c] = sum;
    }
  }
  std::array<Phased, 4> images{};
  if (clifford_images(joined, 2, images)) {
    waiting_[a] = waiting_[b] = kIdentity;
    clifford(g.qubits, images);
    return;
  }
  flush(a);
  flush(b);
  if (!on_) return;
  if (clifford_images(g.matrix, 2, images)) {
    clifford(g.qubits, images);
    return;
  }
  add_strings(g.qubits, expansion(g.matrix, 4));
}

// Qubit i in the basis state |s⟩: when the gate takes |s⟩ ⊗ |ψ⟩ to |t⟩ ⊗ W|ψ⟩
// for every ψ, it is W on the other qubit.
bool CliffordFrame::through_basis_state(const gates::Gate& g, std::size_t i) {
  const std::uint32_t q = g.qubits[i], other = g.qubits[1 - i];
  const int s = basis_value(q);
  if (s < 0) return false;
  const std::size_t here = i == 0 ? 1 : 0, there = 1 - here;
  const auto index = [&](std::size_t mine, std::size_t theirs) { return mine << here | theirs << there; };
  const auto in = static_cast<std::size_t>(s);
  double weight[2] = {0.0, 0.0};
  for (std::size_t t = 0; t < 2; ++t) {
    for (std::size_t o = 0; o < 2; ++o) {
      for (std::size_t from = 0; from < 2; ++from) weight[t] += weight_of(g.matrix[index(t, o) * 4 + index(in, from)]);
    }
  }
  const std::size_t t = weight[1] > weight[0] ? 1 : 0;
  if (weight[1 - t] > kNoWeight) return false;
  M2 w{};
  for (std::size_t o = 0; o < 2; ++o) {
    for (std::size_t from = 0; from < 2; ++from) w[o * 2 + from] = g.matrix[index(t, o) * 4 + index(in, from)];
  }
  // What waits on q took φ's state of it to |s⟩; now it goes to |t⟩.
  if (t != in) waiting_[q] = product(kFlip, waiting_[q]);
  one_qubit(other, w);
  return true;
}

int CliffordFrame::basis_value(std::uint32_t q) const {
  // Z after what waits is U†·Z·U = ±P before it.
  Phased p;
  const M2 back = adjoint(waiting_[q]);
  if (!pauli_image(back, 2, PauliString{0, 1}, p) || (p.x | p.z) == 0) return -1;
  const std::uint64_t all = n_ == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n_) - 1;
  // P must commute with every generator (it is then ± one of their
  // products) and with every string of V.
  const auto against = [&](const std::vector<std::uint64_t>& xs, const std::vector<std::uint64_t>& zs) {
    return ((p.z != 0 ? xs[q] : 0) ^ (p.x != 0 ? zs[q] : 0)) & all;
  };
  if (against(gx_, gz_) != 0 || against(vx_, vz_) != 0) return -1;
  // The product: the generators whose destabilizers anticommute with P, its
  // sign the generators' signs and each qubit's product of their parts
  // (taken in order: X^x1 Z^z1 X^x2 Z^z2 … = ± X^(x1+x2…) Z^(z1+z2…)).
  const std::uint64_t chosen = against(dx_, dz_);
  std::uint32_t turns = 2 * static_cast<std::uint32_t>(std::popcount(signs_ & chosen));
  for (std::uint32_t at = 0; at < n_; ++at) {
    const std::uint64_t xs = gx_[at] & chosen, zs = gz_[at] & chosen;
    std::uint64_t below = zs;  // bit j: the parity of zs below j and at it
    for (unsigned shift = 1; shift < 64; shift <<= 1) below ^= below << shift;
    const auto x = static_cast<std::uint32_t>(std::popcount(xs) & 1),
               z = static_cast<std::uint32_t>(std::popcount(zs) & 1);
    if (at == q ? (x != p.x || z != p.z) : (x | z) != 0) return -1;
    turns += static_cast<std::uint32_t>(std::popcount(xs & zs)) +
             2 * static_cast<std::uint32_t>(std::popcount(below << 1 & xs) & 1) - x * z;
  }
  // φ is the +1 eigenvector of the product, and U†ZU = i^(k − xz)·P.
  const bool product_negative = (turns & 3U) == 2;
  const bool image_negative = ((p.k - p.x * p.z) & 3U) == 2;
  return product_negative == image_negative ? 0 : 1;
}

void CliffordFrame::clifford(std::span<const std::uint32_t> qubits, const std::array<Phased, 4>& images) {
  const std::size_t k = qubits.size();
  std::array<std::uint64_t, 4> old_g{}, old_d{}, old_v{};
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint32_t q = qubits[i];
    old_g[2 * i] = gx_[q];
    old_g[2 * i + 1] = gz_[q];
    old_d[2 * i] = dx_[q];
    old_d[2 * i + 1] = dz_[q];
    old_v[2 * i] = vx_[q];
    old_v[2 * i + 1] = vz_[q];
  }
  // A generator changes sign where the image of its part on the gate's
  // qubits is −1 times a Hermitian string.
  std::uint64_t flipped = 0;
  const std::uint32_t d = 1U << k;
  for (std::uint32_t lx = 0; lx < d; ++lx) {
    for (std::uint32_t lz = 0; lz < d; ++lz) {
      if ((lx | lz) == 0) continue;
      Phased image{static_cast<std::uint32_t>(std::popcount(lx & lz)), 0, 0};
      std::uint64_t rows = ~std::uint64_t{0};
      for (std::size_t i = 0; i < k; ++i) {
        const std::uint32_t bit = 1U << (k - 1 - i);
        if ((lx & bit) != 0) image = times(image, images[2 * i]);
        rows &= (lx & bit) != 0 ? old_g[2 * i] : ~old_g[2 * i];
        rows &= (lz & bit) != 0 ? old_g[2 * i + 1] : ~old_g[2 * i + 1];
      }
      for (std::size_t i = 0; i < k; ++i)
        if ((lz & 1U << (k - 1 - i)) != 0) image = times(image, images[2 * i + 1]);
      if (negative(image)) flipped |= rows;
    }
  }
  signs_ ^= flipped;
  for (std::size_t j = 0; j < k; ++j) {
    const std::uint32_t q = qubits[j];
    const std::uint32_t bit = 1U << (k - 1 - j);
    gx_[q] = gz_[q] = dx_[q] = dz_[q] = vx_[q] = vz_[q] = 0;
    for (std::size_t from = 0; from < 2 * k; ++from) {
      if ((images[from].x & bit) != 0) {
        gx_[q] ^= old_g[from];
        dx_[q] ^= old_d[from];
        vx_[q] ^= old_v[from];
      }
      if ((images[from].z & bit) != 0) {
        gz_[q] ^= old_g[from];
        dz_[q] ^= old_d[from];
        vz_[q] ^= old_v[from];
      }
    }
  }
}

// A string that φ's stabilizers and V's strings already make adds nothing:
// P·M·|φ⟩ with P = ±S·P_v, S a stabilizer, is ±P_v·(S·M·S†)·|φ⟩, whose
// strings lie in V. So V keeps only strings independent of both, at most n,
// and spans every string once it holds n.
void CliffordFrame::add_strings(std::span<const std::uint32_t> qubits, const std::vector<PauliString>& strings) {
  std::vector<std::array<std::uint64_t, 2>> placed;
  const std::size_t k = qubits.size();
  for (const PauliString& p : strings) {
    std::array<std::uint64_t, 2> v{};
    for (std::size_t i = 0; i < k; ++i) {
      const std::uint32_t bit = 1U << (k - 1 - i);
      if ((p.x & bit) != 0) v[0] |= std::uint64_t{1} << qubits[i];
      if ((p.z & bit) != 0) v[1] |= std::uint64_t{1} << qubits[i];
    }
    placed.push_back(v);
  }
  add_placed(placed);
}

void CliffordFrame::project(std::uint64_t qubits) {
  if (!on_) return;
  std::vector<std::array<std::uint64_t, 2>> placed;
  for (std::uint32_t q = 0; q < n_; ++q) {
    if ((qubits >> q & 1U) == 0) continue;
    placed.push_back({std::uint64_t{1} << q, 0});
    placed.push_back({0, std::uint64_t{1} << q});
    waiting_[q] = kIdentity;
  }
  add_placed(placed);
}

void CliffordFrame::add_placed(const std::vector<std::array<std::uint64_t, 2>>& strings) {
  if (!on_ || strings.empty()) return;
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
  for (const std::array<std::uint64_t, 2>& v : strings) {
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
