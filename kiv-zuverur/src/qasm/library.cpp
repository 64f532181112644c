/*
 * Builds the full matrix of a short gate sequence and compares two such matrices entry by entry or
 * up to a global phase. A Local starts as the identity, and each call of gate or phase multiplies
 * from the left, so calls must come in the order in which the operations act. The matrix is stored
 * row by row, and qubit position 0 is the most significant bit of a row index. Since a left
 * product only mixes rows, a control is handled by leaving alone the rows whose bits do not meet
 * it.
 */
#include "qasm/library.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "numeric/tolerance.hpp"
#include "qasm/gate_table.hpp"
#include "qasm/matrix.hpp"
#include "result.hpp"

namespace kiv_zuverur::qasm::library {

namespace {

using linalg::C;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bit of row index r at position p (position 0 the most significant).
std::size_t bit_at(std::size_t r, std::uint32_t n, std::uint32_t p) { return (r >> (n - 1 - p)) & 1u; }

// With no controls this holds for every row, so an uncontrolled gate takes the same path as a
// controlled one.
bool meets(std::size_t r, std::uint32_t n, std::span<const Control> controls) {
  for (const Control& c : controls) {
    if (bit_at(r, n, c.position) != (c.value ? 1u : 0u)) return false;
  }
  return true;
}

// An absolute bound on one real or imaginary part. A NaN on either side makes the comparison
// false, which is what the NaN matrix from one() relies on.
bool close(double a, double b) { return std::fabs(a - b) <= tolerance::kSameEntry; }

// A key under which doubles sort in the total order of IEEE 754.
std::int64_t total_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  // Negative doubles have the sign bit set and grow in magnitude as their bits grow, so the other
  // 63 bits are flipped to reverse their order. Thus -0.0 gets key -1, just below +0.0 with key 0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// The 4×4 matrices of the two-qubit kinds that are not controlled kinds.
std::vector<C> pair_matrix(Kind kind, std::span<const double> params) {
  std::vector<C> m(16);
  if (kind == Kind::Iswap) {
    // Index 6 is row 01, column 10, and index 9 the reverse: the two states swap and gain a factor
    // i.
    m[0] = C{1.0, 0.0};
    m[6] = C{0.0, 1.0};
    m[9] = C{0.0, 1.0};
    m[15] = C{1.0, 0.0};
    return m;
  }
  // The rotations exp(−iθ/2 P⊗P) about the kind's axis.
  const double theta = params[0];
  const auto [s, c] = sin_cos(theta * 0.5);
  switch (gate_record(kind).axes[0]) {
    case Axis::X:
      for (std::size_t i = 0; i < 4; ++i) {
        m[i * 4 + i] = C{c, 0.0};
        m[i * 4 + (3 - i)] = C{0.0, -s};
      }
      break;
    case Axis::Y:
      for (std::size_t i = 0; i < 4; ++i) m[i * 4 + i] = C{c, 0.0};
      // Y⊗Y has -1 in the corners of the antidiagonal and +1 in its middle, hence the opposite
      // signs of entries 3 and 12 against 6 and 9.
      m[3] = C{0.0, s};
      m[12] = C{0.0, s};
      m[6] = C{0.0, -s};
      m[9] = C{0.0, -s};
      break;
    default: {  // Z
      const C minus = cis(theta * -0.5);
      const C plus = cis(theta * 0.5);
      // Z⊗Z is +1 where the two bits agree (00 and 11) and -1 where they differ, so the phase
      // follows the parity.
      m[0] = minus;
      m[5] = plus;
      m[10] = plus;
      m[15] = minus;
      break;
    }
  }
  return m;
}

}  // namespace

gates::M2 one(Kind kind, std::span<const double> params) {
  Result<gates::M2> m = one_qubit(kind, params);
  if (m.ok()) return *m;
  // Only an angle beyond 2^20 radians is refused: no comparison may pass it.
  gates::M2 nan;
  nan.fill(C{kNaN, kNaN});
  return nan;
}

Local Local::identity(std::uint32_t n) {
  // The matrices compared here span the qubits of one built-in gate; 12
  // qubits would already take 256 MiB.
  if (n > 12) internal_fault("a local matrix of " + std::to_string(n) + " qubits");
  Local l;
  l.qubits = n;
  const std::size_t dim = std::size_t{1} << n;
  l.entries.assign(dim * dim, C{});
  for (std::size_t i = 0; i < dim; ++i) l.entries[i * dim + i] = C{1.0, 0.0};
  return l;
}

namespace {

void check_positions(const Local& l, std::span<const std::uint32_t> targets, std::span<const Control> controls) {
  // Must run before any shift by n - 1 - p: the arithmetic is unsigned and would wrap for a
  // position p >= n.
  for (std::uint32_t t : targets) {
    if (t >= l.qubits) internal_fault("a gate outside its local matrix");
  }
  for (const Control& c : controls) {
    if (c.position >= l.qubits) internal_fault("a control outside its local matrix");
  }
}

// The left product with the matrix g (2^k × 2^k, the first target the most
// significant bit of its index) on the targets, where every control is met.
void apply(Local& l, std::span<const std::uint32_t> targets, const std::vector<C>& g,
           std::span<const Control> controls) {
  const std::uint32_t n = l.qubits;
  const std::size_t dim = std::size_t{1} << n;
  const std::size_t k = targets.size();
  const std::size_t span = std::size_t{1} << k;
  // The sums below read rows that earlier turns of the loop have already replaced, so they need
  // the matrix as it was.
  const std::vector<C> old = l.entries;
  for (std::size_t r = 0; r < dim; ++r) {
    if (!meets(r, n, controls)) continue;
    // t is the row of g picked by r's target bits, and base is r with those bits cleared. With n =
    // 2, target 1 and r = 3, t is 1 and base is 2, so u = 0 and 1 read the old rows 2 and 3.
    std::size_t t = 0;
    std::size_t base = r;
    for (std::uint32_t p : targets) {
      t = (t << 1) | bit_at(r, n, p);
      base &= ~(std::size_t{1} << (n - 1 - p));
    }
    for (std::size_t c = 0; c < dim; ++c) {
      C sum{};
      for (std::size_t u = 0; u < span; ++u) {
        std::size_t ru = base;
        for (std::size_t j = 0; j < k; ++j) {
          if ((u >> (k - 1 - j)) & 1u) ru |= std::size_t{1} << (n - 1 - targets[j]);
        }
        sum = sum + g[t * span + u] * old[ru * dim + c];
      }
      l.entries[r * dim + c] = sum;
    }
  }
}

// Exchanges the qubits at positions a and b where every control is met.
void exchange(Local& l, std::uint32_t a, std::uint32_t b, std::span<const Control> controls) {
  const std::uint32_t n = l.qubits;
  const std::size_t dim = std::size_t{1} << n;
  const std::vector<C> old = l.entries;
  for (std::size_t r = 0; r < dim; ++r) {
    if (!meets(r, n, controls)) continue;
    std::size_t rs = r;
    // Rows whose two bits agree stay put; otherwise flipping both bits gives the source row. For
    // two qubits, row 01 takes the old row 10 and the reverse.
    if (bit_at(r, n, a) != bit_at(r, n, b)) rs ^= (std::size_t{1} << (n - 1 - a)) | (std::size_t{1} << (n - 1 - b));
    for (std::size_t c = 0; c < dim; ++c) l.entries[r * dim + c] = old[rs * dim + c];
  }
}

std::vector<C> as_vector(const gates::M2& m) { return std::vector<C>(m.begin(), m.end()); }

}  // namespace

void Local::gate(Kind kind, std::span<const double> params, std::span<const std::uint32_t> targets,
                 std::span<const Control> controls) {
  // The qubit count must match exactly, while surplus parameters are let through.
  if (targets.size() != kind_arity(kind)) internal_fault("a gate with other qubits than its kind takes");
  if (params.size() < kind_param_count(kind)) internal_fault("a gate parameter missing from its op");
  check_positions(*this, targets, controls);
  // A copy, because the controls built into the kind are appended to those of the caller.
  std::vector<Control> all(controls.begin(), controls.end());
  const GateRecord& record = gate_record(kind);
  if (kind == Kind::Cu) {
    // Cu's fourth angle is a phase on the controlled U.
    all.push_back(Control{targets[0], true});
    const gates::M2 u = one(Kind::U, params);
    const C g = cis(params[3]);
    std::vector<C> m(4);
    // The factor reaches only the rows where the control is 1, so it is a relative phase between
    // the control's two states and not a global one.
    for (std::size_t i = 0; i < 4; ++i) m[i] = g * u[i];
    apply(*this, targets.subspan(1), m, all);
    return;
  }
  if (record.controls > 0) {
    // The leading targets of a controlled kind are its controls, each met by 1; what remains goes
    // to the inner gate.
    for (std::size_t i = 0; i < record.controls; ++i) all.push_back(Control{targets[i], true});
    if (record.target == Kind::Swap) {
      exchange(*this, targets[record.controls], targets[record.controls + 1], all);
    } else {
      apply(*this, targets.subspan(record.controls), as_vector(one(record.target, params)), all);
    }
    return;
  }
  if (kind == Kind::Swap) {
    exchange(*this, targets[0], targets[1], all);
  } else if (record.arity == 2) {
    apply(*this, targets, pair_matrix(kind, params), all);
  } else {
    apply(*this, targets, as_vector(one(kind, params)), all);
  }
}

// With no controls every row is multiplied, which makes this a global phase. The operation is
// diagonal, so no row reads another and it can work in place.
void Local::phase(std::span<const Control> controls, double angle) {
  check_positions(*this, {}, controls);
  const C z = cis(angle);
  const std::size_t dim = std::size_t{1} << qubits;
  for (std::size_t r = 0; r < dim; ++r) {
    if (!meets(r, qubits, controls)) continue;
    for (std::size_t c = 0; c < dim; ++c) entries[r * dim + c] = z * entries[r * dim + c];
  }
}

bool Local::equals(const Local& other) const {
  if (qubits != other.qubits || entries.size() != other.entries.size()) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!close(entries[i].re, other.entries[i].re) || !close(entries[i].im, other.entries[i].im)) return false;
  }
  return true;
}

bool Local::equals_up_to_phase(const Local& other) const {
  if (qubits != other.qubits || entries.size() != other.entries.size()) return false;
  if (other.entries.empty()) return true;
  // Picks the entry of largest magnitude in other as the reference, since dividing by a tiny one
  // would magnify rounding errors. On a tie the last entry wins, because of >=.
  std::size_t k = 0;
  std::int64_t best = std::numeric_limits<std::int64_t>::min();
  for (std::size_t i = 0; i < other.entries.size(); ++i) {
    const std::int64_t key = total_key(std::hypot(other.entries[i].re, other.entries[i].im));
    if (key >= best) {
      best = key;
      k = i;
    }
  }
  const C b = other.entries[k];
  const double norm = b.re * b.re + b.im * b.im;
  // The largest entry has zero norm, so there is nothing to divide by and no phase to find; a
  // plain comparison decides.
  if (norm == 0.0) return equals(other);
  const C a = entries[k];
  // z = a·conj(b)/|b|², the factor that turns b into a. For a = 1 and b = i it is -i, and -i·i =
  // 1.
  const C z{(a.re * b.re + a.im * b.im) / norm, (a.im * b.re - a.re * b.im) / norm};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const C zb = z * other.entries[i];
    if (!close(entries[i].re, zb.re) || !close(entries[i].im, zb.im)) return false;
  }
  return true;
}

}  // namespace kiv_zuverur::qasm::library
