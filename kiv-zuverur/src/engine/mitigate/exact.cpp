/*
 * Evaluates mitigation circuits in two ways: without noise on a state vector, and with noise on a
 * density matrix fed by alternating gate and channel steps. Noise travels as a table of Pauli
 * fidelities, which native builds from the job's rates, probs_of turns into probabilities and
 * channel_terms turns into weighted Pauli gates. Values stay those of the bare Pauli string until
 * row applies the coefficient. Randomness enters through generators made by stream and passed by
 * reference to the shot estimate.
 */
#include "engine/mitigate/exact.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/catalog/catalog.hpp"
#include "numeric/repro.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::mitigate {

using zuverur_noisy::Step;

namespace {

// Mixed into a mitigation's seed before its streams are numbered.
constexpr std::uint64_t kStreamSalt = 0x6D171647A7E30001ULL;
// The fusion width of the ideal run.
constexpr std::uint64_t kFusionWidth = 3;

// 4^k as a shift: 1, 4 and 16 for k = 0, 1 and 2.
std::size_t entries(std::uint32_t k) { return std::size_t{1} << (2 * k); }

// Coefficient 1, because row multiplies by the real one; passing it here would apply it twice.
zuverur_noisy::PauliTerm bare(const catalog::Observable& observable) {
  return zuverur_noisy::PauliTerm{1.0, observable.factors};
}

}  // namespace

Result<std::vector<double>> ideal(std::uint32_t n, const std::vector<gates::Gate>& gates,
                                  const std::vector<catalog::Observable>& observables) {
  auto state = zuverur_sv::StateVector::zero(n);
  if (!state.ok()) return state.error().to_error();
  const zuverur_sv::SvStatus ran = state->run_scheduled(gates, kFusionWidth);
  if (!ran.ok()) return ran.error().to_error();
  std::vector<double> values;
  values.reserve(observables.size());
  for (const catalog::Observable& observable : observables) {
    // Adding 0.0 turns a negative zero into plain zero, so the record does not show -0.0.
    values.push_back(state->expectation(observable.factors) + 0.0);
  }
  return values;
}

std::vector<Step> steps_of(const std::vector<gates::Gate>& gates, const catalog::BuiltinNoise& noise) {
  std::vector<Step> steps;
  // A one- or two-qubit gate takes two steps and a three-qubit gate four, so this is a reserve and
  // not a limit.
  steps.reserve(3 * gates.size());
  for (const gates::Gate& gate : gates) {
    steps.push_back(Step{Step::Unitary{gate}});
    noise_steps(native(noise, gate.qubits.size()), gate.qubits, steps);
  }
  return steps;
}

Fidelities native(const catalog::BuiltinNoise& noise, std::size_t qubits) {
  // Twirled amplitude damping γ scales X and Y by √(1 − γ) and Z by 1 − γ; dephasing p scales X
  // and Y by 1 − 2p and leaves Z alone.
  const double damping = std::sqrt(1 - noise.amplitude_damping);
  const double dephasing = 1 - 2 * noise.dephasing;
  if (qubits == 2) {
    // Damping and dephasing act on each qubit of the pair; the two-qubit
    // depolarizing fidelity on every Pauli but the identity.
    const double depolarizing = 1 - 16 * noise.depolarizing_2q / 15;
    // One qubit's factors by digit I, X, Y, Z. Below, i >> 2 is the first qubit's digit and i & 3
    // the second's: i = 9 is Y X and multiplies each[2] by each[1].
    const double each[4] = {1, damping * dephasing, damping * dephasing, 1 - noise.amplitude_damping};
    Fidelities table{2, std::vector<double>(16)};
    table.values[0] = 1;
    for (std::uint32_t i = 1; i < 16; ++i) table.values[i] = depolarizing * each[i >> 2] * each[i & 3];
    return table;
  }
  // With probability p one of X, Y, Z is applied evenly, and two of the three flip a given Pauli's
  // sign: 1 − 2 · 2p/3, so p = 0.3 gives 0.6. For a pair, 8 of 15 do, hence 16p/15 above.
  const double depolarizing = 1 - 4 * noise.depolarizing_1q / 3;
  const double e = damping * dephasing * depolarizing;
  return Fidelities{1, {1, e, e, (1 - noise.amplitude_damping) * depolarizing}};
}

void noise_steps(const Fidelities& table, const std::vector<std::uint32_t>& qubits, std::vector<Step>& steps) {
  if (table.width == 2) {
    steps.push_back(Step{Step::Kraus{channel_terms(2, table.values, qubits)}});
    return;
  }
  // A gate on three qubits therefore gets three separate channels and no joint one.
  for (const std::uint32_t q : qubits) steps.push_back(Step{Step::Kraus{channel_terms(1, table.values, {q})}});
}

Result<std::vector<double>> exact(std::uint32_t n, const std::vector<Step>& steps,
                                  const std::vector<catalog::Observable>& observables) {
  auto rho = zuverur_noisy::DensityMatrix::evolve_steps(n, steps);
  if (!rho.ok()) return rho.error().to_error();
  std::vector<double> values;
  values.reserve(observables.size());
  for (const catalog::Observable& observable : observables) values.push_back(rho->expectation(bare(observable)));
  return values;
}

PauliMasks masks_of(std::uint32_t n, const catalog::Observable& observable) {
  PauliMasks masks;
  for (const auto& [q, letter] : observable.factors) {
    // Qubit 0 is the highest of the n bits. For Z0 Y2 on three qubits, flip is 001, phase is 101
    // and ys is 1. Each factor's qubit must be below n, or the unsigned shift count wraps.
    const std::uint64_t bit = std::uint64_t{1} << (n - 1 - q);
    if (letter == 'X' || letter == 'Y') masks.flip |= bit;
    if (letter == 'Y' || letter == 'Z') masks.phase |= bit;
    if (letter == 'Y') ++masks.ys;
  }
  return masks;
}

bool anticommute(std::uint32_t k, std::uint32_t i, std::uint32_t j) {
  std::uint32_t differing = 0;
  for (std::uint32_t position = 0; position < k; ++position) {
    const std::uint32_t a = (i >> (2 * position)) & 3, b = (j >> (2 * position)) & 3;
    // Two letters on one qubit anticommute when both are non-identity and differ, and an even
    // number of such places cancels: XX and ZZ commute, while IX and ZZ do not.
    if (a != 0 && b != 0 && a != b) ++differing;
  }
  return (differing & 1U) == 1;
}

std::vector<double> probs_of(std::uint32_t k, std::span<const double> fidelities) {
  const std::size_t count = entries(k);
  // Too short a table would be read past its end; entries beyond 4^k are ignored.
  if (fidelities.size() < count) internal_fault("internal error: a Pauli channel takes one fidelity per Pauli");
  const double scale = 1.0 / static_cast<double>(count);
  std::vector<double> probabilities(count);
  for (std::size_t j = 0; j < count; ++j) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Sums the fidelities with a minus sign where Paulis i and j anticommute. For (1, 1, −1, −1)
      // the entry for X is (1 + 1 + 1 + 1) / 4 = 1. Nothing is clamped, so fidelities above 1 can
      // give negative results.
      sum += anticommute(k, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)) ? -fidelities[i]
                                                                                         : fidelities[i];
    }
    probabilities[j] = scale * sum;
  }
  return probabilities;
}

Fidelities mul(const Fidelities& a, const Fidelities& b) {
  if (a.width != b.width) internal_fault("internal error: entered unreachable code: a gate's tables have one shape");
  Fidelities product{a.width, std::vector<double>(std::min(a.values.size(), b.values.size()))};
  // Applying one Pauli channel after another multiplies their fidelities, Pauli by Pauli.
  for (std::size_t i = 0; i < product.values.size(); ++i) product.values[i] = a.values[i] * b.values[i];
  return product;
}

Fidelities fidelities_of(std::uint32_t n, std::span<const double> rates) {
  const std::size_t count = entries(n);
  if (rates.size() < count) internal_fault("internal error: a Pauli–Lindblad channel takes one rate per Pauli");
  Fidelities table{n, std::vector<double>(count)};
  // The identity commutes with everything, so its fidelity is 1 and rates[0] is never read.
  table.values[0] = 1;
  for (std::size_t i = 1; i < count; ++i) {
    double sum = 0;
    for (std::size_t j = 1; j < count; ++j) {
      if (anticommute(n, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j))) sum += rates[j];
    }
    // With rates 0.01, 0.02 and 0.04 for X, Y and Z, the entry for X is exp(−2 · (0.02 + 0.04)) =
    // exp(−0.12).
    table.values[i] = repro::exp(-2 * sum);
  }
  return table;
}

zuverur_noisy::KrausList channel_terms(std::uint32_t n, std::span<const double> fidelities,
                                       const std::vector<std::uint32_t>& qubits) {
  if (qubits.size() < n) internal_fault("internal error: a Pauli channel on a pair takes two qubits");
  const std::vector<double> p = probs_of(n, fidelities);
  const auto pauli = [&](std::uint32_t code) {
    return n == 2 ? zuverur_noisy::pauli_pair(qubits[0], qubits[1], static_cast<std::uint8_t>(code))
                  : zuverur_noisy::pauli(qubits[0], static_cast<std::uint8_t>(code));
  };
  zuverur_noisy::KrausList terms;
  // Kept even at probability zero, so the list is never empty and its first gate names the qubits.
  terms.emplace_back(p[0], pauli(0));
  for (std::uint32_t k = 1; k < p.size(); ++k) {
    // A NaN is kept as a term, so a broken table is not mistaken for a channel without that Pauli.
    if (p[k] != 0 || std::isnan(p[k])) terms.emplace_back(p[k], pauli(k));
  }
  return terms;
}

nlohmann::ordered_json number(double value) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(value)) return nullptr;
  return value;
}

nlohmann::ordered_json row(double raw, double raw_stderr, double mitigated, double stderr, double ideal,
                           const catalog::Observable& observable) {
  const double c = observable.coefficient, size = std::fabs(c);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["observable"] = observable.label;
  out["coef"] = number(c);
  out["raw"] = number(c * raw);
  out["raw_stderr"] = number(size * raw_stderr);
  out["mitigated"] = number(c * mitigated);
  out["stderr"] = number(size * stderr);
  out["ideal"] = number(c * ideal);
  return out;
}

splitmix::SplitMix64 stream(std::uint64_t seed, std::uint64_t j) {
  // Combined by xor: SplitMix64 steps its state by this same increment, so plain addition would
  // make stream j + 1 equal stream j moved on by one draw.
  return splitmix::SplitMix64((j * splitmix::kIncrement) ^ (seed ^ kStreamSalt));
}

double shot_estimate(double v, std::uint64_t shots, splitmix::SplitMix64& random) {
  // A mean v means +1 with probability (v + 1) / 2; the clamp absorbs values that noise or
  // rounding put beyond ±1.
  const double p = std::clamp((v + 1) / 2, 0.0, 1.0);
  std::uint64_t below = 0;
  // Takes one draw per shot even for a certain outcome, so the generator's later state does not
  // depend on v. shots must be at least 1, or the result is 0/0.
  for (std::uint64_t s = 0; s < shots; ++s) {
    if (random.next_double() < p) ++below;
  }
  return 2 * static_cast<double>(below) / static_cast<double>(shots) - 1;
}

double shot_stderr(double e, std::uint64_t shots) {
  // The variance of a ±1 outcome with mean e is 1 − e². The floor keeps e = −1.2 from giving the
  // root of a negative number; an estimate of exactly ±1 reports zero error.
  return std::sqrt(std::max(1 - e * e, 0.0) / static_cast<double>(shots));
}

}  // namespace kiv_zuverur::engine::mitigate
