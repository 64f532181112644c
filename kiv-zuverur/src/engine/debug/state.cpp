/*
 * Carries the debugger's quantum state through gates, readings, flips and export, with each
 * `State` operation picking its path by which of three forms the variant holds. The fixed-point
 * form is worked on here with wide integers, the state vector is passed to its library after a
 * check, and the density matrix runs through `Rho`, which treats ρ as a vector of twice the
 * qubits. Qubit q is bit q of the index in the exact form but bit n−1−q in the others, so index
 * arithmetic cannot be shared between them.
 */
#include "engine/debug/state.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

namespace kiv_zuverur::engine::debug {

namespace {

using Wide = unsigned __int128;
using SignedWide = __int128;

Error cannot_read(std::uint32_t q, std::uint8_t outcome) {
  return Error{"qubit " + std::to_string(q) + " cannot read " + std::to_string(outcome)};
}

Error bad_gate() { return zuverur_sv::SvError::bad_gate(0).to_error(); }

// The exact square |a|² of a fixed-point amplitude.
Wide square(const quantum::Amplitude& a) {
  const auto re = static_cast<SignedWide>(a.re);
  const auto im = static_cast<SignedWide>(a.im);
  return static_cast<Wide>(re * re) + static_cast<Wide>(im * im);
}

// ⌊√x⌋, digit by digit, on integers alone.
Wide isqrt(Wide x) {
  Wide root = 0;
  // 2^126 is the highest power of four in 128 bits; the next loop lowers it to the first one not
  // above x, or to 0 when x is 0. For x = 10 it starts at 4: that leaves 6 with root 4, then bit 1
  // takes 5 from 6 and the root is 2 + 1 = 3.
  Wide bit = Wide{1} << 126;
  while (bit > x) bit >>= 2;
  while (bit != 0) {
    if (x >= root + bit) {
      x -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// ⌊a / m⌋ for m > 0.
SignedWide floor_div(SignedWide a, SignedWide m) {
  SignedWide q = a / m;
  // C++ division truncates toward zero, so a negative inexact quotient is one too high: −7 / 2
  // gives −3 and is lowered to −4.
  if (a % m != 0 && a < 0) q -= 1;
  return q;
}

// The fixed-point renormalisation: the norm m found by an integer root of
// the squared norm, each part v becoming v·2^30/m rounded to nearest with
// halves upward.
Status exact_collapse(quantum::StateVector& state, std::uint32_t q, std::uint8_t outcome) {
  // One pass clears the half that disagrees with `outcome` and sums the other, so a refusal
  // returns with that half already zero. `outcome` has to be 0 or 1; another value matches no bit.
  Wide total = 0;
  for (std::size_t i = 0; i < state.amplitudes.size(); ++i) {
    if (((i >> q) & 1u) != outcome) {
      state.amplitudes[i] = quantum::Amplitude{};
    } else {
      total += square(state.amplitudes[i]);
    }
  }
  // Squares carry twice the fraction bits, so a full norm is 2^60 here and 2^30 after the shift. A
  // kept weight under 2^−30 shifts to 0 and counts as unreadable.
  const Wide norm2 = total >> quantum::kFractionBits;
  if (norm2 < 1) return cannot_read(q, outcome);
  const Wide m = isqrt(norm2 << quantum::kFractionBits);
  if (m == 0) return cannot_read(q, outcome);
  const auto divisor = static_cast<SignedWide>(m);
  // Adding half of m before the floor rounds to nearest, halves upward: a quotient of −3/2 becomes
  // ⌊(−3 + 1)/2⌋ = −1.
  const SignedWide half = divisor / 2;
  const auto scale = [&](std::int64_t v) {
    return static_cast<std::int64_t>(floor_div(static_cast<SignedWide>(v) * quantum::kOne + half, divisor));
  };
  for (auto& a : state.amplitudes) a = quantum::Amplitude{scale(a.re), scale(a.im)};
  return success();
}

// Bit n−1−q of an index: where the floating-point forms keep qubit q.
bool float_bit(std::uint64_t index, std::uint32_t n, std::uint32_t q) { return ((index >> (n - 1 - q)) & 1u) != 0; }

Status sv_collapse(zuverur_sv::StateVector& state, std::uint32_t q, std::uint8_t outcome) {
  auto kept = state.collapse(q, outcome != 0);
  if (!kept) return kept.error().to_error();
  if (!(*kept > 0.0)) return cannot_read(q, outcome);
  return success();
}

Status checked_apply(zuverur_sv::StateVector& state, const gates::Gate& gate) {
  // The check has to come first, because `apply_unchecked` gets no other test here. The 0 is the
  // number shown in "BadGate(0)".
  auto checked = zuverur_sv::StateVector::check(state.n_qubits, gate, 0);
  if (!checked) return checked.error().to_error();
  state.apply_unchecked(gate);
  return success();
}

// The diagonal entries of ρ in index order, with the sum of those whose
// qubit q reads 1.
struct Diagonal {
  double trace = 0.0;
  double one = 0.0;
};

Diagonal diagonal(const Rho& rho, std::uint32_t q) {
  Diagonal out;
  const std::uint64_t side = std::uint64_t{1} << rho.n;
  for (std::uint64_t j = 0; j < side; ++j) {
    // Entry (j, j) sits at j·2^n + j, positions 0 and 3 for one qubit. The diagonal of a density
    // matrix is real, so the imaginary part is not read.
    const double p = rho.vector.re[j * side + j];
    out.trace = out.trace + p;
    if (float_bit(j, rho.n, q)) out.one = out.one + p;
  }
  return out;
}

double clamp_probability(double p) { return std::clamp(p, 0.0, 1.0); }

// The request's built-in noise after a gate on `qubits`: the two-qubit
// depolarizing for a two-qubit gate, else the one-qubit one on each qubit;
// then dephasing and amplitude damping on each qubit.
Status gate_noise(Rho& rho, const catalog::BuiltinNoise& noise, const std::vector<std::uint32_t>& qubits) {
  using zuverur_noisy::Channel;
  // A gate not on exactly two qubits takes the one-qubit depolarizing on each of its qubits. The
  // first refusal ends the sequence with the earlier channels applied.
  const bool pair = qubits.size() == 2;
  const auto apply = [&](Channel channel) { return rho.channel(zuverur_noisy::kraus_list(channel)); };
  if (pair && noise.depolarizing_2q > 0) {
    KIV_CHECK(apply(Channel{Channel::Depolarizing2q{qubits[0], qubits[1], noise.depolarizing_2q}}));
  }
  for (const std::uint32_t q : qubits) {
    if (!pair && noise.depolarizing_1q > 0) KIV_CHECK(apply(Channel{Channel::Depolarizing1q{q, noise.depolarizing_1q}}));
    if (noise.dephasing > 0) KIV_CHECK(apply(Channel{Channel::Dephasing{q, noise.dephasing}}));
    if (noise.amplitude_damping > 0) KIV_CHECK(apply(Channel{Channel::AmplitudeDamping{q, noise.amplitude_damping}}));
  }
  return success();
}

Status exact_gate(quantum::StateVector& state, const std::vector<quantum::Gate>& gates) {
  quantum::Circuit circuit;
  circuit.n_qubits = state.n_qubits;
  circuit.gates = gates;
  // Validation and the size test come before the first gate, so a refusal leaves the amplitudes
  // untouched and `quantum::apply` gets a vector of 2^n entries.
  auto valid = circuit.validate();
  if (!valid.ok()) return Error{valid.error().message()};
  if (state.amplitudes.size() != (std::size_t{1} << state.n_qubits)) {
    const std::string n = std::to_string(state.n_qubits);
    return Error{"invalid circuit: a state on " + n + " qubits for a circuit on " + n};
  }
  for (const quantum::Gate& g : circuit.gates) quantum::apply(state.amplitudes, state.n_qubits, g);
  return success();
}

void push_double(std::vector<std::uint8_t>& out, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int b = 0; b < 8; ++b) out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
}

void push_vector(std::vector<std::uint8_t>& out, const zuverur_sv::StateVector& v) {
  out.reserve(out.size() + 16 * v.re.size());
  for (std::size_t i = 0; i < v.re.size(); ++i) {
    push_double(out, v.re[i]);
    push_double(out, v.im[i]);
  }
}

}  // namespace

gates::Gate pauli(std::uint32_t qubit, std::uint8_t k) { return zuverur_noisy::pauli(qubit, k); }

void Rho::reset(std::uint32_t q) {
  const std::uint64_t side = std::uint64_t{1} << n;
  const std::uint64_t mask = std::uint64_t{1} << (n - 1 - q);
  // Summing from a copy makes the result independent of the order of overwriting. An entry with
  // both bits clear gains its partner with both set, so the trace is kept: |+⟩ gives 0.5 + 0.5 = 1
  // at (0, 0).
  const zuverur_sv::StateVector old = vector;
  for (std::uint64_t r = 0; r < side; ++r) {
    for (std::uint64_t c = 0; c < side; ++c) {
      const std::uint64_t at = r * side + c;
      if ((r & mask) != 0 || (c & mask) != 0) {
        vector.re[at] = 0.0;
        vector.im[at] = 0.0;
      } else {
        const std::uint64_t from = (r | mask) * side + (c | mask);
        vector.re[at] = old.re[at] + old.re[from];
        vector.im[at] = old.im[at] + old.im[from];
      }
    }
  }
}

double Rho::record(std::uint32_t q, std::uint8_t outcome, double flip) {
  const Diagonal d = diagonal(*this, q);
  // `truly` is the chance that the qubit holds `outcome`; `likely` adds the two ways to read it,
  // rightly or flipped from the other value. For |+⟩ read as 1 with flip 0.25 both are 0.5. A
  // trace of 0 makes them NaN, which the negated test below turns into the answer 0.
  double truly = d.one / d.trace;
  if (outcome == 0) truly = 1.0 - truly;
  const double likely = (1.0 - truly) * flip + (1.0 - flip) * truly;
  if (!(likely > 0.0)) return 0.0;
  // Bayes' rule as two factors, scaled so that the new trace is 1. In the same example `same` is
  // 0.75 / 0.5 = 1.5 and `other` is 0.25 / 0.5 = 0.5, so a diagonal of 0.5, 0.5 becomes 0.25,
  // 0.75.
  const double same = (1.0 - flip) / (d.trace * likely);
  const double other = flip / (d.trace * likely);
  const std::uint64_t side = std::uint64_t{1} << n;
  const bool wanted = outcome != 0;
  for (std::uint64_t r = 0; r < side; ++r) {
    const bool row = float_bit(r, n, q);
    for (std::uint64_t c = 0; c < side; ++c) {
      const std::uint64_t at = r * side + c;
      if (row != float_bit(c, n, q)) {
        vector.re[at] = 0.0;
        vector.im[at] = 0.0;
      } else {
        const double factor = row == wanted ? same : other;
        vector.re[at] = vector.re[at] * factor;
        vector.im[at] = vector.im[at] * factor;
      }
    }
  }
  return likely;
}

Status Rho::sandwich(const gates::Gate& u) {
  // U acts on the row qubits; U† on the right turns into the entrywise conjugate of U on the
  // column qubits, n places further on. If the second half is refused, the first stays applied.
  KIV_CHECK(checked_apply(vector, u));
  return checked_apply(vector, zuverur_noisy::conj(u, n));
}

Status Rho::channel(const zuverur_noisy::KrausList& terms) {
  const std::size_t size = vector.re.size();
  zuverur_sv::Amplitudes re(size);
  zuverur_sv::Amplitudes im(size);
  for (const auto& [weight, k] : terms) {
    // Each term starts from the same ρ, not from the result of the term before it. The sums
    // replace ρ after the last term, so an error on the way leaves it as it was.
    Rho copy = *this;
    KIV_CHECK(copy.sandwich(k));
    for (std::size_t i = 0; i < size; ++i) {
      re[i] = re[i] + weight * copy.vector.re[i];
      im[i] = im[i] + weight * copy.vector.im[i];
    }
  }
  vector.re = std::move(re);
  vector.im = std::move(im);
  return success();
}

Result<State> State::zero(Method method, std::uint32_t n) {
  switch (method.value) {
    case Method::exact: {
      // A fixed-point state past the bit-exact method's own limit could not
      // be held; the debugger never asks for one.
      if (n >= quantum::kQubitLimit) return zuverur_sv::SvError::too_large().to_error();
      quantum::StateVector state;
      state.n_qubits = static_cast<std::uint8_t>(n);
      state.amplitudes.assign(std::size_t{1} << n, quantum::Amplitude{});
      state.amplitudes[0] = quantum::Amplitude{quantum::kOne, 0};
      return State{std::move(state)};
    }
    case Method::statevector: {
      auto state = zuverur_sv::StateVector::zero(n);
      if (!state) return state.error().to_error();
      return State{std::move(state).value()};
    }
    case Method::density_matrix: {
      if (n > zuverur_noisy::kMaxQubits) return zuverur_sv::SvError::too_large().to_error();
      auto state = zuverur_sv::StateVector::zero(2 * n);
      if (!state) return state.error().to_error();
      return State{Rho{std::move(state).value(), n}};
    }
  }
  internal_fault("a debugger method out of range");
}

Status State::gate(const Prepared& prepared, std::size_t op) {
  if (auto* exact = std::get_if<quantum::StateVector>(&form)) return exact_gate(*exact, prepared.exact_gates.at(op));
  const gates::Gate& u = prepared.matrices.at(op);
  if (auto* sv = std::get_if<zuverur_sv::StateVector>(&form)) return checked_apply(*sv, u);
  Rho& rho = std::get<Rho>(form);
  KIV_CHECK(rho.sandwich(u));
  if (!prepared.noise) return success();
  return gate_noise(rho, *prepared.noise, u.qubits);
}

double State::prob_one(std::uint32_t q) const {
  if (const auto* exact = std::get_if<quantum::StateVector>(&form)) {
    Wide total = 0;
    Wide one = 0;
    for (std::size_t i = 0; i < exact->amplitudes.size(); ++i) {
      const Wide s = square(exact->amplitudes[i]);
      total += s;
      if (((i >> q) & 1u) != 0) one += s;
    }
    // The ratio needs no normalised state, so drift in the norm cancels out. Both sums are exact
    // integers, and two equal amplitudes give exactly 0.5.
    if (total < 1) return 0.0;
    return static_cast<double>(one) / static_cast<double>(total);
  }
  if (const auto* sv = std::get_if<zuverur_sv::StateVector>(&form)) return clamp_probability(sv->probability_one(q));
  const Rho& rho = std::get<Rho>(form);
  // Has to precede `diagonal`, whose bit position n−1−q would wrap for q ≥ n.
  if (q >= rho.n) return 0.0;
  const Diagonal d = diagonal(rho, q);
  if (!(d.trace > 0.0)) return 0.0;
  return clamp_probability(d.one / d.trace);
}

Status State::collapse(std::uint32_t q, std::uint8_t outcome) {
  if (auto* exact = std::get_if<quantum::StateVector>(&form)) return exact_collapse(*exact, q, outcome);
  if (auto* sv = std::get_if<zuverur_sv::StateVector>(&form)) return sv_collapse(*sv, q, outcome);
  // With a flip of 0, `record` scales the entries that disagree by 0 and the rest by 1 / (trace ·
  // likely), which is a plain projection.
  if (!(std::get<Rho>(form).record(q, outcome, 0.0) > 0.0)) return cannot_read(q, outcome);
  return success();
}

Status State::flip(std::uint32_t q) {
  if (auto* exact = std::get_if<quantum::StateVector>(&form)) {
    if (q >= exact->n_qubits) return bad_gate();
    const std::size_t step = std::size_t{1} << q;
    for (std::size_t i = 0; i < exact->amplitudes.size(); ++i) {
      // Starting only from indices with bit q clear swaps each pair once; a second swap would undo
      // it. For q = 1 on two qubits the pairs are 0 with 2 and 1 with 3.
      if ((i & step) == 0) std::swap(exact->amplitudes[i], exact->amplitudes[i + step]);
    }
    return success();
  }
  if (auto* sv = std::get_if<zuverur_sv::StateVector>(&form)) return checked_apply(*sv, pauli(q, 1));
  return std::get<Rho>(form).sandwich(pauli(q, 1));
}

std::vector<std::uint8_t> State::bytes() const {
  std::vector<std::uint8_t> out;
  if (const auto* sv = std::get_if<zuverur_sv::StateVector>(&form)) push_vector(out, *sv);
  if (const auto* rho = std::get_if<Rho>(&form)) push_vector(out, rho->vector);
  return out;
}

std::optional<zuverur_sv::StateVector> State::pure() const {
  if (const auto* sv = std::get_if<zuverur_sv::StateVector>(&form)) return *sv;
  const auto* exact = std::get_if<quantum::StateVector>(&form);
  if (exact == nullptr) return std::nullopt;
  const std::uint32_t n = exact->n_qubits;
  auto out = zuverur_sv::StateVector::zero(n);
  if (!out) internal_fault("a debugger state past the state vector's limit");
  const auto one = static_cast<double>(quantum::kOne);
  for (std::uint64_t i = 0; i < exact->amplitudes.size(); ++i) {
    // Qubit q moves from bit q to bit n−1−q: the index's n bits reversed.
    std::uint64_t j = 0;
    // With n = 2, index 1 has qubit 0 set and goes to index 2, while indices 0 and 3 stay.
    for (std::uint32_t q = 0; q < n; ++q) j |= ((i >> q) & 1u) << (n - 1 - q);
    out->re[j] = static_cast<double>(exact->amplitudes[i].re) / one;
    out->im[j] = static_cast<double>(exact->amplitudes[i].im) / one;
  }
  return std::move(out).value();
}

}  // namespace kiv_zuverur::engine::debug
