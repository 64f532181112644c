/*
 * Turns circuits and noise into one flat list of gates on a doubled state vector and runs that
 * list in a single scheduled pass. Both evolve functions check qubit indices before appending
 * anything for a gate or channel, add a gate together with its conjugated bra copy, and add a
 * channel as one superoperator. The resulting matrix is then only read: probabilities takes the
 * diagonal, and expectation takes one entry per row. List order is time order, so the position of
 * each channel matters.
 */
#include "zuverur_noisy/zuverur_noisy.hpp"

#include <bit>
#include <cmath>


namespace kiv_zuverur::zuverur_noisy {

using gates::Gate;
using linalg::C;

namespace {

// The fusion width of the doubled list: a gate and its bra copy, or a
// one-qubit channel, fit one block of four qubits of the doubled vector.
constexpr std::uint64_t kFusionWidth = 4;

// p is the total chance of an error, shared equally by X, Y and Z: p = 0.03 gives weights 0.97,
// 0.01, 0.01 and 0.01.
KrausList depolarizing_1q(std::uint32_t q, double p) {
  KrausList list;
  list.emplace_back(1.0 - p, pauli(q, 0));
  for (std::uint8_t code = 1; code <= 3; ++code) list.emplace_back(p / 3.0, pauli(q, code));
  return list;
}

KrausList depolarizing_2q(std::uint32_t a, std::uint32_t b, double p) {
  KrausList list;
  list.emplace_back(1.0 - p, two_qubit(pauli(a, 0), pauli(b, 0)));
  // Code 0 is the identity pair already added above, so the errors start at 1.
  for (std::uint8_t code = 1; code <= 15; ++code) list.emplace_back(p / 15.0, pauli_pair(a, b, code));
  return list;
}

KrausList dephasing(std::uint32_t q, double p) {
  KrausList list;
  list.emplace_back(1.0 - p, pauli(q, 0));
  list.emplace_back(p, pauli(q, 3));
  return list;
}

// Both weights are 1 because gamma is already inside the operators.
KrausList damping(std::uint32_t q, double gamma) {
  auto [k0, k1] = damping_kraus(q, gamma);
  KrausList list;
  list.emplace_back(1.0, std::move(k0));
  list.emplace_back(1.0, std::move(k1));
  return list;
}

// The bound is n, not the doubled vector's 2n: an index from n to 2n − 1 would be valid there but
// would address a bra qubit.
bool reaches(const Gate& gate, std::uint32_t n) {
  for (std::uint32_t q : gate.qubits) {
    if (q >= n) return true;
  }
  return false;
}

// Whether a channel step can be turned into a superoperator: operators on
// one qubit list, inside the matrix, with finite weights and square matrices
// of their qubits' size (a shorter matrix would be read past its end).
bool sound_channel(const KrausList& list, std::uint32_t n) {
  if (list.empty()) return false;
  const std::vector<std::uint32_t>& qubits = list.front().second.qubits;
  // Checked before the shift below, which it keeps at 32 bits or fewer.
  if (qubits.size() > kMaxQubits) return false;
  const std::size_t entries = std::size_t{1} << (2 * qubits.size());
  for (const auto& [weight, op] : list) {
    if (!std::isfinite(weight)) return false;
    if (op.qubits != qubits || reaches(op, n)) return false;
    if (op.matrix.size() != entries) return false;
  }
  return true;
}

SvResult<DensityMatrix> run(std::uint32_t n, const std::vector<Gate>& list) {
  auto zero = zuverur_sv::StateVector::zero(2 * n);
  if (!zero) return zero.error();
  DensityMatrix rho{std::move(zero).value(), n};
  auto ran = rho.state.run_scheduled(list, kFusionWidth);
  if (!ran) return ran.error();
  return rho;
}

}  // namespace

Gate pauli(std::uint32_t qubit, std::uint8_t code) {
  switch (code) {
    case 1:
      return gates::one(qubit, {C{0, 0}, C{1, 0}, C{1, 0}, C{0, 0}});
    case 2:
      return gates::one(qubit, {C{0, 0}, C{0, -1}, C{0, 1}, C{0, 0}});
    case 3:
      return gates::one(qubit, {C{1, 0}, C{0, 0}, C{0, 0}, C{-1, 0}});
    default:
      return gates::one(qubit, {C{1, 0}, C{0, 0}, C{0, 0}, C{1, 0}});
  }
}

Gate pauli_pair(std::uint32_t a, std::uint32_t b, std::uint8_t code) {
  // The high two bits select the Pauli on a, the low two the one on b: code 6 is X on a and Y on
  // b.
  return two_qubit(pauli(a, static_cast<std::uint8_t>(code >> 2)), pauli(b, static_cast<std::uint8_t>(code & 3)));
}

Gate two_qubit(const Gate& a, const Gate& b) {
  // The loops below read four entries of each matrix and one qubit of each list.
  if (a.qubits.empty() || b.qubits.empty() || a.matrix.size() < 4 || b.matrix.size() < 4) {
    internal_fault("two_qubit needs two one-qubit gates");
  }
  Gate g;
  g.qubits = {a.qubits.front(), b.qubits.front()};
  g.matrix.resize(16);
  for (std::size_t ra = 0; ra < 2; ++ra) {
    for (std::size_t rb = 0; rb < 2; ++rb) {
      for (std::size_t ca = 0; ca < 2; ++ca) {
        for (std::size_t cb = 0; cb < 2; ++cb) {
          // Qubit a supplies the high bit of both row and column, matching its first place in
          // g.qubits. With ra = 1, rb = 0, ca = 0 and cb = 1 the entry is row 2, column 1, index
          // 9.
          g.matrix[(2 * ra + rb) * 4 + 2 * ca + cb] = a.matrix[ra * 2 + ca] * b.matrix[rb * 2 + cb];
        }
      }
    }
  }
  return g;
}

// gamma must lie in [0, 1], or one of the square roots is NaN. For gamma = 0.36 the entries are
// 0.8 and 0.6.
std::pair<Gate, Gate> damping_kraus(std::uint32_t qubit, double gamma) {
  return {gates::one(qubit, {C{1, 0}, C{0, 0}, C{0, 0}, C{std::sqrt(1.0 - gamma), 0}}),
          gates::one(qubit, {C{0, 0}, C{std::sqrt(gamma), 0}, C{0, 0}, C{0, 0}})};
}

// Entries are conjugated but not transposed: in U ρ U† the column index of ρ is transformed by
// conj(U).
Gate conj(const Gate& gate, std::uint32_t n) {
  Gate g;
  g.qubits.reserve(gate.qubits.size());
  for (std::uint32_t q : gate.qubits) g.qubits.push_back(q + n);
  g.matrix.reserve(gate.matrix.size());
  for (const C& c : gate.matrix) g.matrix.push_back(linalg::conj(c));
  return g;
}

// Fills S[(i, j), (c, l)] = Σ w·K[i][c]·conj(K[j][l]), where i and c are ket indices and j and l
// bra indices. A one-qubit channel gives a 4 × 4 matrix. Each operator must have d·d entries on
// the first one's qubits; evolve_steps checks this with sound_channel before calling.
Gate superoperator(std::uint32_t n, const KrausList& list) {
  if (list.empty()) internal_fault("superoperator of an empty Kraus list");
  const std::vector<std::uint32_t>& qubits = list.front().second.qubits;
  const std::size_t d = std::size_t{1} << qubits.size();
  const std::size_t side = d * d;
  Gate s;
  s.matrix.assign(side * side, C{});
  for (const auto& [w, k] : list) {
    for (std::size_t i = 0; i < d; ++i) {
      for (std::size_t j = 0; j < d; ++j) {
        for (std::size_t c = 0; c < d; ++c) {
          const C kic = k.matrix[i * d + c];
          // A NaN part compares unequal to zero, so it is carried into S.
          if (kic.re == 0.0 && kic.im == 0.0) continue;
          for (std::size_t l = 0; l < d; ++l) {
            const C kjl = k.matrix[j * d + l];
            C& entry = s.matrix[(i * d + j) * side + c * d + l];
            // The real part of K[i][c]·conj(K[j][l]); the next line adds the imaginary part.
            entry.re = entry.re + (kjl.re * kic.re + kjl.im * kic.im) * w;
            entry.im = entry.im + (kic.im * kjl.re - kic.re * kjl.im) * w;
          }
        }
      }
    }
  }
  s.qubits = qubits;
  // Bra copies follow the ket qubits because i fills the high half of the row index i·d + j.
  for (std::uint32_t q : qubits) s.qubits.push_back(q + n);
  return s;
}

KrausList kraus_list(const Channel& channel) {
  return std::visit(
      [](const auto& c) -> KrausList {
        using T = std::decay_t<decltype(c)>;
        // Every alternative of the variant needs its own branch, as there is no fallback after the
        // last one.
        if constexpr (std::is_same_v<T, Channel::Depolarizing1q>) return depolarizing_1q(c.qubit, c.p);
        if constexpr (std::is_same_v<T, Channel::Depolarizing2q>) return depolarizing_2q(c.a, c.b, c.p);
        if constexpr (std::is_same_v<T, Channel::Dephasing>) return dephasing(c.qubit, c.p);
        if constexpr (std::is_same_v<T, Channel::AmplitudeDamping>) return damping(c.qubit, c.gamma);
      },
      channel.channel);
}

SvResult<DensityMatrix> DensityMatrix::evolve(const std::vector<Gate>& gates, std::uint32_t n,
                                              const BuiltinNoise& noise) {
  // Rejects the size before the doubled vector is allocated.
  if (n > kMaxQubits) return SvError::too_large();
  const double p1 = noise.depolarizing_1q, p2 = noise.depolarizing_2q;
  const double gamma = noise.amplitude_damping, pd = noise.dephasing;
  std::vector<Gate> list;
  list.reserve(2 * gates.size());
  for (std::size_t i = 0; i < gates.size(); ++i) {
    const Gate& g = gates[i];
    if (reaches(g, n)) return SvError::bad_gate(i);
    list.push_back(g);
    list.push_back(conj(g, n));
    if (g.qubits.empty()) continue;
    // Only gates on exactly two qubits get the joint depolarizing channel; every other size gets
    // the one-qubit channel on each of its qubits.
    const bool pair = g.qubits.size() == 2;
    if (pair && p2 > 0) list.push_back(superoperator(n, depolarizing_2q(g.qubits[0], g.qubits[1], p2)));
    // Per qubit the order is depolarizing, dephasing, damping. It must stay so, because amplitude
    // damping and depolarizing do not commute.
    for (std::uint32_t q : g.qubits) {
      if (!pair && p1 > 0) list.push_back(superoperator(n, depolarizing_1q(q, p1)));
      if (pd > 0) list.push_back(superoperator(n, dephasing(q, pd)));
      if (gamma > 0) list.push_back(superoperator(n, damping(q, gamma)));
    }
  }
  return run(n, list);
}

SvResult<DensityMatrix> DensityMatrix::evolve_steps(std::uint32_t n, const std::vector<Step>& steps) {
  if (n > kMaxQubits) return SvError::too_large();
  std::vector<Gate> list;
  list.reserve(2 * steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (const auto* u = std::get_if<Step::Unitary>(&steps[i].step)) {
      if (reaches(u->gate, n)) return SvError::bad_gate(i);
      list.push_back(u->gate);
      list.push_back(conj(u->gate, n));
    } else {
      const KrausList& terms = std::get<Step::Kraus>(steps[i].step).terms;
      // This also rejects an empty list, which superoperator does not accept. The error carries
      // the step's index.
      if (!sound_channel(terms, n)) return SvError::bad_gate(i);
      list.push_back(superoperator(n, terms));
    }
  }
  return run(n, list);
}

std::vector<double> DensityMatrix::probabilities(double readout) const {
  const std::uint64_t dim = std::uint64_t{1} << n;
  std::vector<double> p(dim);
  // Row i, column i of the density matrix sits at i·2^n + i.
  for (std::uint64_t i = 0; i < dim; ++i) p[i] = state.re[i * dim + i];
  // Written as a negation so that a NaN readout also returns the unflipped distribution.
  if (!(readout > 0) || n == 0) return p;
  const double keep = 1.0 - readout;
  // Mixes each pair of outcomes that differ in qubit j, one qubit at a time, which amounts to
  // independent flips on all qubits. With one qubit, readout 0.1 turns (1, 0) into (0.9, 0.1).
  for (std::uint32_t j = 0; j < n; ++j) {
    // Qubit 0 is the most significant bit of a basis index.
    const std::uint64_t m = std::uint64_t{1} << (n - 1 - j);
    for (std::uint64_t k = 0; k < dim; ++k) {
      if ((k & m) != 0) continue;
      const double x = p[k], y = p[k + m];
      p[k] = keep * x + readout * y;
      p[k + m] = readout * x + keep * y;
    }
  }
  return p;
}

// A Pauli product has one nonzero entry per column, so the trace needs only ρ[h][h ^ x] for each
// h. The mask x marks bits that X or Y flips, z marks bits that give a sign, and ys counts the
// factors of i contributed by Y.
double DensityMatrix::expectation(const PauliTerm& term) const {
  std::uint64_t x = 0, z = 0;
  unsigned ys = 0;
  for (const auto& [q, letter] : term.letters) {
    if (q >= n) continue;  // the request form never lets such a letter through
    const std::uint64_t m = std::uint64_t{1} << (n - 1 - q);
    if (letter == 'X') {
      x |= m;
    } else if (letter == 'Y') {
      x |= m;
      z |= m;
      ++ys;
    } else if (letter == 'Z') {
      z |= m;
    }
  }
  const std::uint64_t dim = std::uint64_t{1} << n;
  double sum = 0.0;
  for (std::uint64_t h = 0; h < dim; ++h) {
    const std::uint64_t at = h * dim + (h ^ x);
    const double re = state.re[at], im = state.im[at];
    double v = 0.0;
    // Takes the real part of i^ys·(re + i·im); one Y, for example, leaves −im.
    switch (ys % 4) {
      case 0: v = re; break;
      case 1: v = -im; break;
      case 2: v = -re; break;
      default: v = im; break;
    }
    // Each set bit of h under a Z or Y contributes a factor −1, so an odd count flips the sign.
    if (std::popcount(h & z) % 2 == 1) v = -v;
    sum = sum + v;
  }
  // Adding 0.0 turns a negative zero into a positive one.
  return 0.0 + sum * term.coefficient;
}

}  // namespace kiv_zuverur::zuverur_noisy
