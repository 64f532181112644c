/*
 * Runs a noisy Clifford program by sampling Pauli frames. noisy_stabilizer() lowers the program's
 * ops to Clifford gates, frame_steps() weaves the noise in between them, and that one list of
 * steps feeds two separate samplings, one for counts and one for expectations. outcome_of() and
 * estimate_entries() then turn the raw samples into what the document holds. The readout flip
 * travels apart from the steps and is given to the counts sampling only.
 */
#include "engine/stabilizer.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/catalog/catalog.hpp"
#include "engine/run.hpp"
#include "qasm/program.hpp"
#include "zuverur_tableau/frames.hpp"

namespace kiv_zuverur::engine::run {

using zuverur_tableau::FrameStep;

namespace {

constexpr const char* kNoisyNote =
    "Pauli frames against a noiseless stabilizer-tableau reference: counts are "
    "samples with the law of independent "
    "noisy shots; expectations are the noiseless values times the mean sign of "
    "the frames, with standard errors";

// Batches spread over the processors, at most eight; one when the platform
// cannot tell.
std::size_t frame_threads() {
  const unsigned available = std::thread::hardware_concurrency();
  return std::min<std::size_t>(available == 0 ? 1 : available, 8);
}

}  // namespace

std::vector<FrameStep> frame_steps(const CliffordOps& ops, const catalog::BuiltinNoise& noise) {
  const double p1 = noise.depolarizing_1q, p2 = noise.depolarizing_2q, pz = noise.dephasing;
  std::vector<FrameStep> steps;
  for (const auto& [gates, qubits] : ops) {
    for (const zuverur_tableau::Clifford& g : gates) steps.push_back(FrameStep::Gate{g});
    const bool pair = qubits.size() == 2;
    // A pair with p2 at zero falls through to the loop below, where `!pair` keeps one-qubit
    // depolarizing off it but dephasing still applies.
    if (pair && p2 > 0.0) {
      steps.push_back(FrameStep::Depolarize2{qubits[0], qubits[1], p2});
      if (pz > 0.0) {
        steps.push_back(FrameStep::PhaseFlip{qubits[0], pz});
        steps.push_back(FrameStep::PhaseFlip{qubits[1], pz});
      }
      // The pair has its dephasing already; going on to the loop would add it a second time.
      continue;
    }
    for (const std::uint32_t q : qubits) {
      if (!pair && p1 > 0.0) steps.push_back(FrameStep::Depolarize1{q, p1});
      if (pz > 0.0) steps.push_back(FrameStep::PhaseFlip{q, pz});
    }
  }
  return steps;
}

std::string outcome_of(const qasm::Program& program, const std::vector<std::uint64_t>& key) {
  const std::uint32_t m = program.bit_count;
  std::string out(m, '0');
  // Pair i sits in bit i % 64 of word i / 64, so pair 70 is bit 6 of word 1. A key too short to
  // hold that word reads as 0 there.
  for (std::size_t i = 0; i < program.pairs.size(); ++i) {
    const std::size_t word = i / 64;
    if (word >= key.size() || ((key[word] >> (i % 64)) & 1) == 0) continue;
    const std::uint32_t bit = program.pairs[i].second;
    // Bit 0 is the rightmost character: with three bits, a set bit 2 gives "100". The test against
    // m keeps the unsigned subtraction from wrapping.
    if (bit < m) out[m - 1 - bit] = '1';
  }
  return out;
}

Result<Json> estimate_entries(std::span<const catalog::Observable> observables,
                              std::span<const std::pair<double, double>> estimates) {
  if (estimates.size() < observables.size()) {
    return Error::internal("the Pauli frames gave " + std::to_string(estimates.size()) + " expectation values for " +
                           std::to_string(observables.size()) + " observables");
  }
  Json list = Json::array();
  for (std::size_t i = 0; i < observables.size(); ++i) {
    const catalog::Observable& o = observables[i];
    Json entry = expectation_entry(o, estimates[i].first * o.coefficient);
    // The coefficient's sign belongs to the value alone; a standard error must stay nonnegative,
    // hence the absolute value.
    entry["stderr"] = number(estimates[i].second * std::fabs(o.coefficient));
    list.push_back(std::move(entry));
  }
  return list;
}

// `form.noise` must be set, since it is dereferenced unchecked. When a sampling fails, "accuracy"
// and any counts already written stay in `document`.
Status noisy_stabilizer(const catalog::Request& form, Json& document) {
  const qasm::Program& program = form.program;
  const catalog::BuiltinNoise& noise = *form.noise;
  KIV_TRY(const CliffordOps ops, qasm::Program::clifford_ops(program.ops));
  const std::vector<FrameStep> steps = frame_steps(ops, noise);
  const std::size_t threads = frame_threads();
  const std::uint64_t expectation_shots = catalog::frame_expectation_shots(form);
  Json accuracy = Json::object();
  accuracy["class"] = "estimate";
  // This is the number of shots behind the expectations, which need not equal the `form.shots`
  // used for the counts.
  accuracy["shots"] = expectation_shots;
  accuracy["note"] = kNoisyNote;
  document["accuracy"] = std::move(accuracy);
  if (form.shots > 0) {
    std::vector<std::uint32_t> measured;
    measured.reserve(program.pairs.size());
    for (const auto& pair : program.pairs) measured.push_back(pair.first);
    auto sampled = zuverur_tableau::frame_counts(program.qubit_count, steps, measured, noise.readout, form.shots,
                                                 form.seed, threads);
    if (!sampled) return sampled.error().to_error();
    Tally tally;
    // Added rather than assigned, because different keys can give one string: when two pairs write
    // the same bit, keys 01 and 11 both read 1.
    for (const auto& [key, count] : *sampled) tally[outcome_of(program, key)] += count;
    merge(document, counts(std::move(tally)));
  }
  if (!form.observables.empty()) {
    std::vector<std::vector<zuverur_tableau::PauliPair>> lists;
    lists.reserve(form.observables.size());
    for (const catalog::Observable& o : form.observables) lists.push_back(o.factors);
    auto estimated =
        zuverur_tableau::frame_expectations(program.qubit_count, steps, lists, expectation_shots, form.seed, threads);
    if (!estimated) return estimated.error().to_error();
    KIV_TRY(Json entries, estimate_entries(form.observables, *estimated));
    document["expectations"] = std::move(entries);
  }
  return success();
}

}  // namespace kiv_zuverur::engine::run
