/*
 * Starts the density matrix in the ground state, carries it through the plan one sample at a time,
 * then reduces it to populations, leakage and trace. Each sample first reads the captures due at
 * it, then turns the sounding plays into a drive and a detuning per qubit, builds a sparse
 * Hamiltonian from them, advances the matrix by a Taylor series and turns it back out of the tone
 * frames. The Hamiltonian is rebuilt for each sample, while the matrix carries over. Model and
 * plan must agree in dimension and qubit list, and the qubit list must be ascending.
 */
#include "zuverur_pulse/evolve.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <tuple>

#include "hash.hpp"
#include "numeric/repro.hpp"

namespace kiv_zuverur::zuverur_pulse {

namespace {

// An entry of the sample's Hamiltonian.
struct HEntry {
  std::size_t row = 0;
  std::size_t column = 0;
  C value;
};

// The generator of the master equation on one sample: −i[H, X], the decay's
// damping and the jumps J X Jᵀ, applied to X into Y.
void generate(const Model& model, const std::vector<HEntry>& hamiltonian, const std::vector<C>& x, std::vector<C>& y) {
  const std::size_t dim = model.dim;
  // This pass assigns rather than adds, so whatever an earlier call left in y is gone; the later
  // passes accumulate. y must not be the same vector as x, which is read again below.
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = C{x[i].re * model.damping[i], x[i].im * model.damping[i]};
  // Each entry H[row][column] = v acts twice. The first inner loop adds −i·v·X[column][t] to row
  // `row`: with v = 2 and X = 3 the imaginary part drops by 6.
  for (const HEntry& e : hamiltonian) {
    const C v = e.value;
    for (std::size_t t = 0; t < dim; ++t) {
      const C xc = x[e.column * dim + t];
      C& out = y[e.row * dim + t];
      out = C{out.re + (xc.re * v.im + xc.im * v.re), out.im + (xc.im * v.im - xc.re * v.re)};
    }
    // The other half of the commutator, +i·X·H, reads column `row` of X and writes column `column`
    // of y. With v = 2 and X = 3 the imaginary part grows by 6.
    for (std::size_t t = 0; t < dim; ++t) {
      const C xr = x[t * dim + e.row];
      C& out = y[t * dim + e.column];
      out = C{((-v.im) * xr.re - v.re * xr.im) + out.re, (v.re * xr.re - v.im * xr.im) + out.im};
    }
  }
  // Pairing each jump entry with each entry of the same jump gives J X Jᵀ without forming a
  // product matrix; the factors are real, so one scale serves both parts.
  for (const auto& jump : model.jumps) {
    for (const Entry& a : jump) {
      for (const Entry& b : jump) {
        const double f = a.value * b.value;
        const C xc = x[a.column * dim + b.column];
        C& out = y[a.row * dim + b.row];
        out = C{out.re + xc.re * f, out.im + xc.im * f};
      }
    }
  }
}

// The probability that model qubit j is at least (or, with `exactly`, at)
// `level`, summed from `start` over the basis states in order.
double level_sum(const Model& model, const std::vector<C>& rho, std::size_t j, std::uint32_t level, bool exactly,
                 double start) {
  double sum = start;
  for (std::size_t k = 0; k < model.dim; ++k) {
    const std::uint32_t m = model.level(k, j);
    if (exactly ? m == level : m >= level) sum += rho[k * model.dim + k].re;
  }
  // When no state matches, `start` comes back untouched, sign of zero included.
  return sum;
}

std::size_t position_of(const Model& model, std::uint32_t physical) {
  // The binary search relies on model.qubits being sorted ascending; the second check catches an
  // index that falls between two simulated ones.
  const auto at = std::lower_bound(model.qubits.begin(), model.qubits.end(), physical);
  if (at == model.qubits.end() || *at != physical) internal_fault("a read-out qubit that the model does not simulate");
  return static_cast<std::size_t>(at - model.qubits.begin());
}

}  // namespace

std::vector<double> read_out(const Model& model, std::span<const C> density, std::span<const std::uint32_t> qubits) {
  if (density.size() != model.dim * model.dim) internal_fault("a density matrix of another size than the model's");
  std::vector<std::size_t> positions;
  for (std::uint32_t q : qubits) positions.push_back(position_of(model, q));
  // An empty list still leaves one slot, outcome 0, which then collects the whole diagonal.
  std::vector<double> probabilities(std::size_t{1} << positions.size(), 0.0);
  for (std::size_t k = 0; k < model.dim; ++k) {
    std::size_t outcome = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
      // Level 2 reads as 1 just like level 1, so leakage is counted inside the excited outcomes.
      // With positions {0, 1} and levels (2, 0) the outcome is 1; with (0, 1) it is 2.
      if (model.level(k, positions[i]) > 0) outcome |= std::size_t{1} << i;
    }
    probabilities[outcome] += density[k * model.dim + k].re;
  }
  return probabilities;
}

std::string density_hash(std::span<const C> density) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(density.size() * 16);
  for (const C& c : density) {
    for (const double part : {c.re, c.im}) {
      // Hashing the bit pattern tells 0.0 from −0.0, and the shifts below fix the byte order
      // whatever the host uses.
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(part);
      for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
    }
  }
  return hash::hex(hash::blake3(std::span<const std::uint8_t>(bytes)));
}

Outcome integrate(const Model& model, const Plan& plan, const qasm::pulse::Schedule& schedule) {
  const std::size_t dim = model.dim;
  const std::size_t n = model.qubits.size();
  if (plan.dim != dim || plan.qubits != model.qubits) internal_fault("a pulse plan made for another model");

  Outcome out;
  out.plan = plan;
  std::vector<C> rho(dim * dim);
  rho[0] = C{1.0, 0.0};
  std::vector<C> x(dim * dim), sum(dim * dim), y(dim * dim);

  std::vector<CaptureMark> captures = model.captures;
  // The sort lets one forward index serve the sample loop, and it also fixes which bit each
  // capture gets in the joint reading.
  std::stable_sort(captures.begin(), captures.end(), [](const CaptureMark& a, const CaptureMark& b) {
    return std::tie(a.start, a.instruction, a.qubit) < std::tie(b.start, b.instruction, b.qubit);
  });
  std::vector<std::uint32_t> captured;
  for (const CaptureMark& c : captures) captured.push_back(c.qubit);
  const bool joint_due =
      !captures.empty() && std::all_of(captures.begin(), captures.end(),
                                       [&](const CaptureMark& c) { return c.start == captures.front().start; });

  Sweep sweep(n);
  std::vector<HEntry> hamiltonian;
  std::vector<C> omega(n);
  std::vector<double> delta(n);
  std::vector<double> sines(dim), cosines(dim);
  std::size_t next_capture = 0;
  for (std::uint64_t u = 0; u < plan.samples; ++u) {
    // Captures are read before the sample evolves: one at start 20 sees samples 0 to 19 and
    // nothing of sample 20.
    for (; next_capture < captures.size() && captures[next_capture].start == u; ++next_capture) {
      const CaptureMark& c = captures[next_capture];
      const std::size_t j = position_of(model, c.qubit);
      out.captures.push_back(Capture{c.instruction, u, level_sum(model, rho, j, 1, false, 0.0),
                                     level_sum(model, rho, j, 2, true, 0.0), c.qubit});
    }
    if (joint_due && !out.joint && captures.front().start == u) out.joint = read_out(model, rho, captured);

    sweep.at(model, u);
    bool detuned = false;
    for (std::size_t j = 0; j < n; ++j) {
      omega[j] = C{};
      delta[j] = 0.0;
      for (std::size_t i : sweep.sounding(j)) {
        const Play& p = model.plays[j][i];
        const std::uint64_t at = u - p.start;
        const double phase_x = static_cast<double>(at) * p.advance + p.offset;
        // Taking off the whole turns before scaling keeps the angle small late in a long play:
        // 3.25 turns become 0.25, a quarter circle. p.phase is added after the scaling, so it is
        // in radians.
        const double theta = (phase_x - std::floor(phase_x)) * kTwoPi + p.phase;
        const auto [s, c] = repro::trig::sin_cos(theta);
        const auto& e = schedule.waveforms[p.waveform].samples[at];
        // Overlapping plays add up in the drive, but the detuning below is assigned, so a qubit
        // has one frame per sample.
        omega[j] = C{omega[j].re + (c * e.re - s * e.im), omega[j].im + (c * e.im + s * e.re)};
        delta[j] = p.detuning;
      }
      detuned = detuned || delta[j] != 0.0;
    }

    hamiltonian.clear();
    for (std::size_t j = 0; j < n; ++j) {
      if (omega[j].re == 0.0 && omega[j].im == 0.0) continue;
      const double half = model.rabi[j] * 0.5;
      const double a = omega[j].re * half;
      const double b = omega[j].im * half;
      const std::size_t stride = model.stride(j);
      for (std::size_t k = 0; k < dim; ++k) {
        const std::uint32_t m = model.level(k, j);
        if (m == 0) continue;
        // The element between levels m − 1 and m grows as √m: 1 for the first step, about 1.414
        // for the second. The two entries pushed are complex conjugates across the diagonal, which
        // keeps the Hamiltonian Hermitian.
        const double r = std::sqrt(static_cast<double>(m));
        hamiltonian.push_back(HEntry{k - stride, k, C{a * r, b * r}});
        hamiltonian.push_back(HEntry{k, k - stride, C{a * r, (-b) * r}});
      }
    }
    for (std::size_t k = 0; k < dim; ++k) {
      double h = model.diagonal[k];
      // Moving into the tone frames lowers each state by its level times the detuning: levels (1,
      // 2) lose delta[0] + 2·delta[1].
      for (std::size_t j = 0; j < n; ++j) h = h - static_cast<double>(model.level(k, j)) * delta[j];
      if (h != 0.0) hamiltonian.push_back(HEntry{k, k, C{h, 0.0}});
    }

    for (std::uint32_t step = 0; step < plan.substeps; ++step) {
      x = rho;
      sum = rho;
      for (std::uint32_t k = 1; k <= kOrder; ++k) {
        generate(model, hamiltonian, x, y);
        // Dividing by k in every round builds the factorial: after three rounds x holds step³/6
        // times the generator applied three times.
        const double g = plan.step_ns / k;
        for (std::size_t i = 0; i < x.size(); ++i) {
          x[i] = C{g * y[i].re, g * y[i].im};
          sum[i] = C{sum[i].re + x[i].re, sum[i].im + x[i].im};
        }
      }
      // The old state lands in `sum`, which the next substep overwrites before use.
      rho.swap(sum);
    }

    // Undoes the phase that the detuning terms put on the diagonal, so the next sample may use
    // other detunings. Entry (a, b) turns by phi[a] − phi[b], found from the stored sines and
    // cosines by the angle-difference formulas; diagonal entries do not turn.
    if (detuned) {
      for (std::size_t k = 0; k < dim; ++k) {
        double phi = 0.0 - (delta[0] * plan.dt_ns) * model.level(k, 0);
        for (std::size_t j = 1; j < n; ++j) phi = phi - (delta[j] * plan.dt_ns) * model.level(k, j);
        std::tie(sines[k], cosines[k]) = repro::trig::sin_cos(phi);
      }
      for (std::size_t a = 0; a < dim; ++a) {
        for (std::size_t b = 0; b < dim; ++b) {
          const double sin_d = sines[a] * cosines[b] - cosines[a] * sines[b];
          const double cos_d = sines[a] * sines[b] + cosines[a] * cosines[b];
          C& e = rho[a * dim + b];
          e = C{cos_d * e.re - sin_d * e.im, cos_d * e.im + sin_d * e.re};
        }
      }
    }
  }

  // A shared start at or beyond plan.samples is never met in the loop, so the joint reading is
  // then taken from the final state.
  if (joint_due && !out.joint) out.joint = read_out(model, rho, captured);
  out.populations = read_out(model, rho, model.qubits);
  // −0.0 is the exact neutral element of addition; a two-level model has nothing to add and
  // reports −0.0.
  for (std::size_t j = 0; j < n; ++j) out.leakage.push_back(level_sum(model, rho, j, 2, true, -0.0));
  out.trace = -0.0;
  for (std::size_t k = 0; k < dim; ++k) out.trace += rho[k * dim + k].re;
  // The matrix is moved out last because every reading above still needs it.
  out.density = std::move(rho);
  return out;
}

}  // namespace kiv_zuverur::zuverur_pulse
