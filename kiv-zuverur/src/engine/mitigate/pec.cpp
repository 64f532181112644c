// Probabilistic error cancellation: each gate's learned noise inverted as a
// quasi-probability over Paulis, circuits sampled from it with their signs,
// and the signed, γ-scaled values averaged.
#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/catalog/catalog.hpp"
#include "engine/mitigate/mitigate.hpp"
#include "engine/mitigate/exact.hpp"
#include "engine/mitigate/learn.hpp"
#include "engine/mitigate/run.hpp"
#include "qasm/program.hpp"

namespace kiv_zuverur::engine::mitigate {

using Json = nlohmann::ordered_json;
using zuverur_noisy::Step;

namespace {

// One inverse: its quasi-probabilities and their absolute sum γ.
struct Inverse {
  std::vector<double> q;
  double gamma = 0;

  explicit Inverse(const Learned& model) : q(quasi_probs_of(model)) {
    for (const double entry : q) gamma += std::fabs(entry);
  }

  // The index the walk over |q| lands on for a uniform u: the first at which
  // the running sum exceeds u·γ, the last when rounding keeps it from doing so.
  std::uint8_t draw(double u) const {
    const double threshold = u * gamma;
    double sum = 0;
    for (std::size_t j = 0; j < q.size(); ++j) {
      sum += std::fabs(q[j]);
      if (sum > threshold) return static_cast<std::uint8_t>(j);
    }
    return static_cast<std::uint8_t>(q.size() - 1);
  }
};

// The gate and the job's noise after it.
void noisy_gate(const gates::Gate& gate, const catalog::BuiltinNoise& noise, std::vector<Step>& steps) {
  steps.push_back(Step{Step::Unitary{gate}});
  noise_steps(native(noise, gate.qubits.size()), gate.qubits, steps);
}

// The whole inverse as a channel with every term, zero weights included.
Step full_inverse(const Inverse& inverse, const std::vector<std::uint32_t>& qubits) {
  zuverur_noisy::KrausList terms;
  for (std::size_t k = 0; k < inverse.q.size(); ++k) {
    const auto code = static_cast<std::uint8_t>(k);
    terms.emplace_back(inverse.q[k], qubits.size() == 2 ? zuverur_noisy::pauli_pair(qubits[0], qubits[1], code)
                                                        : zuverur_noisy::pauli(qubits[0], code));
  }
  return Step{Step::Kraus{std::move(terms)}};
}

}  // namespace

Result<Outcome> pec(const Frame& frame) {
  const std::uint32_t n = frame.program.qubit_count;
  const Options& options = frame.options;
  const Learned single = learn(1, native(frame.noise, 1).values, options.learn_shots, options.seed ^ 1);
  const Learned pair = learn(2, native(frame.noise, 2).values, options.learn_shots, options.seed ^ 2);
  const Inverse one(single), two(pair);

  // The limit circuit: every inverse whole, so its values are where the
  // estimate goes as samples grow.
  double gamma = 1;
  std::vector<Step> limit;
  for (const gates::Gate& gate : frame.gates) {
    noisy_gate(gate, frame.noise, limit);
    if (gate.qubits.size() == 2) {
      limit.push_back(full_inverse(two, gate.qubits));
      gamma *= two.gamma;
    } else {
      for (const std::uint32_t q : gate.qubits) {
        limit.push_back(full_inverse(one, {q}));
        gamma *= one.gamma;
      }
    }
  }
  KIV_TRY(const std::vector<double> limits, exact(n, limit, frame.observables));

  const std::size_t count = frame.observables.size();
  std::vector<double> sums(count, 0.0), squares(count, 0.0);
  for (std::uint64_t k = 1; k <= options.samples; ++k) {
    splitmix::SplitMix64 random = stream(options.seed, k);
    double sign = 1;
    std::vector<Step> steps;
    for (const gates::Gate& gate : frame.gates) {
      noisy_gate(gate, frame.noise, steps);
      if (gate.qubits.size() == 2) {
        const std::uint8_t j = two.draw(random.next_double());
        if (two.q[j] < 0) sign = -sign;
        if (j != 0) steps.push_back(Step{Step::Unitary{zuverur_noisy::pauli_pair(gate.qubits[0], gate.qubits[1], j)}});
      } else {
        for (const std::uint32_t q : gate.qubits) {
          const std::uint8_t j = one.draw(random.next_double());
          if (one.q[j] < 0) sign = -sign;
          if (j != 0) steps.push_back(Step{Step::Unitary{zuverur_noisy::pauli(q, j)}});
        }
      }
    }
    KIV_TRY(const std::vector<double> values, exact(n, steps, frame.observables));
    const double weight = sign * gamma;
    for (std::size_t o = 0; o < count; ++o) {
      const double x = shot_estimate(values[o], options.shots, random) * weight;
      sums[o] += x;
      squares[o] += x * x;
    }
  }

  KIV_TRY(const std::vector<double> noisy, exact(n, steps_of(frame.gates, frame.noise), frame.observables));
  const std::uint64_t raw_shots = options.shots * options.samples;
  const auto s = static_cast<double>(options.samples);
  Outcome outcome;
  Json converges = Json::array();
  for (std::size_t o = 0; o < count; ++o) {
    splitmix::SplitMix64 random = stream(options.seed, options.samples + 1 + o);
    const double raw = shot_estimate(noisy[o], raw_shots, random);
    const double mitigated = sums[o] / s;
    const double variance = std::max((squares[o] / s - mitigated * mitigated) * s / (s - 1), 0.0);
    outcome.rows.push_back(row(raw, shot_stderr(raw, raw_shots), mitigated, std::sqrt(variance / s), frame.ideal[o],
                               frame.observables[o]));
    Json limit_value = Json::object();
    limit_value["observable"] = frame.observables[o].label;
    limit_value["converges_to"] = number(limits[o] * frame.observables[o].coefficient);
    converges.push_back(std::move(limit_value));
  }
  outcome.details["gamma"] = number(gamma);
  Json per_gate = Json::object();
  per_gate["one_qubit"] = number(one.gamma);
  per_gate["two_qubit"] = number(two.gamma);
  outcome.details["gamma_per_gate"] = std::move(per_gate);
  outcome.details["samples"] = options.samples;
  outcome.details["converges_to"] = std::move(converges);
  outcome.details["learned"] = Json::array({Learned::summary(single), Learned::summary(pair)});
  outcome.details["learning"] = kLearningSentence;
  outcome.circuits = options.samples + 2;
  return outcome;
}

}  // namespace kiv_zuverur::engine::mitigate
