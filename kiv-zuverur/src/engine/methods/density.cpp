/*
 * Evolves the density matrix of the program's gates under the request's noise, then takes both the
 * counts and the expectations from that one state. Without registered channels the gates and the
 * noise go straight to the evolution; with them, the gates are first expanded into an explicit
 * list of steps. The document is written only after the evolution and the sampling have succeeded,
 * so a refused job leaves it as it was.
 */
#include "engine/methods/density.hpp"

#include <cmath>
#include <map>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/catalog/registry.hpp"
#include "engine/run/run.hpp"
#include "qasm/program.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::run {

using gates::Gate;
using zuverur_noisy::KrausList;
using zuverur_noisy::Step;

namespace {

Step channel_step(KrausList terms) { return Step{Step::Kraus{std::move(terms)}}; }

// Each operator is paired with the factor 1.0 on the same qubits, so any scaling must already be
// in the matrices.
KrausList on(const std::vector<std::uint32_t>& qubits, const std::vector<registry::Matrix>& operators) {
  KrausList terms;
  terms.reserve(operators.size());
  for (const registry::Matrix& k : operators) terms.emplace_back(1.0, Gate{qubits, k});
  return terms;
}

}  // namespace

// Puts the noise of each gate right after the gate. The order is part of the model, since channels
// need not commute. With all rates positive, a gate on qubits 0 and 1 gives six steps before the
// registered channels: the gate, the pair's depolarizing, then dephasing and damping on 0, then
// the same on 1.
std::vector<Step> noisy_steps(const std::vector<Gate>& gates, const catalog::BuiltinNoise& noise,
                              std::span<const registry::ChannelUse* const> registered) {
  using zuverur_noisy::Channel;
  const double p1 = noise.depolarizing_1q, p2 = noise.depolarizing_2q;
  const double gamma = noise.amplitude_damping, pd = noise.dephasing;
  std::vector<Step> steps;
  steps.reserve(4 * gates.size());
  for (const Gate& g : gates) {
    steps.push_back(Step{Step::Unitary{g}});
    const bool pair = g.qubits.size() == 2;
    if (pair && p2 > 0) {
      steps.push_back(channel_step(zuverur_noisy::kraus_list({Channel::Depolarizing2q{g.qubits[0], g.qubits[1], p2}})));
    }
    for (std::uint32_t q : g.qubits) {
      // A two-qubit gate has already had its depolarizing as a pair, so the one-qubit rate is left
      // out for it.
      if (!pair && p1 > 0) steps.push_back(channel_step(zuverur_noisy::kraus_list({Channel::Depolarizing1q{q, p1}})));
      if (pd > 0) steps.push_back(channel_step(zuverur_noisy::kraus_list({Channel::Dephasing{q, pd}})));
      if (gamma > 0) steps.push_back(channel_step(zuverur_noisy::kraus_list({Channel::AmplitudeDamping{q, gamma}})));
    }
    // A one-qubit channel acts on each of the gate's qubits in turn. Any other acts once, on a
    // two-qubit gate's pair in the gate's own qubit order, and is skipped after other gates.
    for (const registry::ChannelUse* use : registered) {
      const std::uint32_t arity = use->channel->arity();
      std::vector<std::vector<std::uint32_t>> places;
      if (arity == 1) {
        for (std::uint32_t q : g.qubits) places.push_back({q});
      } else if (pair) {
        places.push_back(g.qubits);
      }
      if (places.empty()) continue;
      // Built after the check for places, so a skipped channel costs no matrices, and one set
      // serves each place.
      const std::vector<registry::Matrix> operators = use->channel->kraus(use->values);
      for (const auto& place : places) steps.push_back(channel_step(on(place, operators)));
    }
  }
  return steps;
}

namespace {

Json accuracy() {
  Json a = Json::object();
  a["class"] = "exact";
  a["note"] = "the noisy state itself, under the model; counts are seeded samples of its distribution";
  return a;
}

// The counts of `shots` draws from the outcome distribution. A total that is
// not a positive finite number (only a NaN in a gate or a channel makes one)
// would put every shot on the last outcome, so it is refused instead.
Result<Tally> sampled(const qasm::Program& program, const std::vector<double>& p, std::uint64_t shots,
                      std::uint64_t seed) {
  double total = 0.0;
  // A NaN in one entry carries through to the total, so the entries need no check of their own.
  for (double x : p) total = total + x;
  if (!(std::isfinite(total) && total > 0.0)) {
    return Error::internal("the outcome probabilities of the density matrix add up to " + text::display(total) +
                           ", not a positive finite number");
  }
  // Grouping by index first means each distinct outcome is turned into a string once, however many
  // shots fell on it.
  std::map<std::uint64_t, std::uint64_t> by_index;
  for (std::uint64_t index : sample_distribution(p, shots, seed)) ++by_index[index];
  const auto place = qasm::place_big_endian(program.qubit_count);
  Tally tally;
  // Added and not assigned, because several indices can read as the same classical string.
  for (const auto& [index, count] : by_index) tally[program.bitstring(index, place)] += count;
  return tally;
}

}  // namespace

Status density_matrix(const registry::Job& job, const catalog::Request& form, Json& document) {
  if (!form.noise) return Error{"no noise model"};
  const catalog::BuiltinNoise& noise = *form.noise;
  const std::vector<const registry::ChannelUse*> registered = job.registered_channels();
  const qasm::Program& program = form.program;
  KIV_TRY(const std::vector<Gate> gates, program.matrices());
  const std::uint32_t n = program.qubit_count;
  auto rho = registered.empty()
                 ? zuverur_noisy::DensityMatrix::evolve(gates, n, noise)
                 : zuverur_noisy::DensityMatrix::evolve_steps(n, noisy_steps(gates, noise, registered));
  if (!rho) return rho.error().to_error();
  std::optional<Tally> tally;
  if (form.shots > 0) {
    // The readout noise enters through the probabilities drawn from; the expectation call below is
    // given none.
    KIV_TRY(Tally drawn, sampled(program, rho->probabilities(noise.readout), form.shots, form.seed));
    tally = std::move(drawn);
  }
  document["accuracy"] = accuracy();
  if (tally) merge(document, counts(std::move(*tally)));
  if (!form.observables.empty()) {
    Json list = Json::array();
    for (const catalog::Observable& o : form.observables) {
      // The term is evaluated with coefficient 1 and scaled afterwards: a coefficient of 0.5 and a
      // value of -1 are reported as -0.5.
      const double value = rho->expectation(zuverur_noisy::PauliTerm{1.0, o.factors});
      list.push_back(expectation_entry(o, o.coefficient * value));
    }
    document["expectations"] = std::move(list);
  }
  return success();
}

}  // namespace kiv_zuverur::engine::run
