/*
 * Turns the Pauli fidelities of a channel into rates twice: exactly, by solving a linear system,
 * and as a simulated experiment on those exact rates finds them. learn runs true_rates first and
 * feeds its result to zuverur_noise::learn, so both rate vectors describe one channel under one
 * Pauli index. quasi_probs_of and Learned::summary work from that finished record, and only the
 * summary compares learned with true rates.
 */
#include "engine/mitigate/learn.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

#include "engine/mitigate/exact.hpp"
#include "qasm/value.hpp"
#include "result.hpp"
#include "zuverur_noisy/zuverur_noise.hpp"

namespace kiv_zuverur::engine::mitigate {

// Each fidelity past the identity's must be positive, since its logarithm is taken. The system is
// 3 by 3 for one qubit and 15 by 15 for two.
std::vector<double> true_rates(std::uint32_t n, std::span<const double> fidelities) {
  const std::size_t paulis = std::size_t{1} << (2 * n), size = paulis - 1;
  if (fidelities.size() < paulis) internal_fault("internal error: a learning takes one fidelity per Pauli");
  // Row a, column b (Paulis a + 1 and b + 1): 1 when they anticommute.
  std::vector<std::vector<double>> a(size, std::vector<double>(size));
  std::vector<double> rhs(size);
  for (std::size_t r = 0; r < size; ++r) {
    for (std::size_t c = 0; c < size; ++c) {
      a[r][c] = anticommute(n, static_cast<std::uint32_t>(r + 1), static_cast<std::uint32_t>(c + 1)) ? 1.0 : 0.0;
    }
    // A fidelity is exp(-2 × the sum of the rates anticommuting with it), so this leaves the plain
    // sum.
    rhs[r] = -0.5 * qasm::value::ln(fidelities[r + 1]);
  }
  // Gauss–Jordan with partial pivoting, the later row on ties.
  for (std::size_t c = 0; c < size; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < size; ++r) {
      // A Pauli commutes with itself, so the diagonal starts at zero and the first division needs
      // a row exchange.
      if (std::fabs(a[r][c]) >= std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    std::swap(rhs[c], rhs[pivot]);
    const double p = a[c][c];
    for (std::size_t k = c; k < size; ++k) a[c][k] = a[c][k] / p;
    rhs[c] = rhs[c] / p;
    for (std::size_t r = 0; r < size; ++r) {
      const double factor = a[r][c];
      if (r == c || factor == 0) continue;
      for (std::size_t k = c; k < size; ++k) a[r][k] = a[r][k] - factor * a[c][k];
      rhs[r] = rhs[r] - factor * rhs[c];
    }
  }
  std::vector<double> rates(paulis, 0.0);
  for (std::size_t r = 0; r < size; ++r) rates[r + 1] = rhs[r];
  return rates;
}

Learned learn(std::uint32_t n, std::span<const double> fidelities, std::uint32_t learn_shots, std::uint64_t seed) {
  Learned out;
  out.qubits = n;
  out.truth = true_rates(n, fidelities);
  const zuverur_noise::LearnResult result = zuverur_noise::learn(n, out.truth, learn_shots, seed);
  out.learned.assign(out.truth.size(), 0.0);
  for (const zuverur_noise::Generator& g : result.learned.generators) {
    // Stored rates count steps of 2^-20: 1024 becomes about 0.000977. A Pauli without a generator
    // keeps its zero.
    out.learned[zuverur_noise::pauli_index(n, g.x, g.z)] = std::ldexp(static_cast<double>(g.rate), -20);
  }
  out.model_hash = result.learned.hash();
  return out;
}

std::vector<double> quasi_probs_of(const Learned& model) {
  std::vector<double> inverse = fidelities_of(model.qubits, model.learned).values;
  for (double& f : inverse) f = 1 / f;
  return probs_of(model.qubits, inverse);
}

nlohmann::ordered_json Learned::summary(const Learned& model) {
  const std::size_t entries = model.learned.size();
  double total = 0, true_total = 0, error = 0;
  for (std::size_t i = 1; i < entries; ++i) {
    total += model.learned[i];
    true_total += model.truth[i];
    error += std::fabs(model.learned[i] - model.truth[i]);
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["qubits"] = model.qubits;
  out["generators"] = entries - 1;
  out["total_rate"] = number(total);
  out["true_total_rate"] = number(true_total);
  out["mean_rate_error"] = number(error / static_cast<double>(entries - 1));
  out["model_hash"] = model.model_hash;
  return out;
}

}  // namespace kiv_zuverur::engine::mitigate
