/*
 * Runs a noisy program as sampled trajectories and turns the result into JSON members. The entry
 * point settles the trajectory count, the thread cap and the number of states held at once, hands
 * the gates and weighted observables to branching_trajectories, then writes the document. Its
 * error returns come before the first write, and members are written in the order a reader sees
 * them. Basis indexes become outcome texts through the program's measurement pairs.
 */
#include "engine/methods/trajectories.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/run/run.hpp"
#include "qasm/program.hpp"
#include "zuverur_noisy/traj.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::run {

namespace {

constexpr std::uint64_t kKeptBack = std::uint64_t{1} << 28;
constexpr std::uint64_t kMostStates = 16;
constexpr std::size_t kMostThreads = 8;

Json trajectory_accuracy(const zuverur_noisy::BranchingRun& walked) {
  Json a = Json::object();
  a["class"] = "estimate";
  a["trajectories"] = walked.trajectories;
  a["histories"] = walked.histories;
  a["gate_applications"] = walked.gate_applications;
  a["note"] =
      "each shot is an independent noisy trajectory in law; shots that took the same errors share one state "
      "(histories counts the distinct ones); expectations are means over the trajectories with their standard errors";
  return a;
}

// The outcome text of basis index x: bit b (rightmost first) reads 1 when any
// qubit measured into it reads 1.
std::string measured_bits(const qasm::Program& program, std::uint64_t x) {
  const std::uint32_t n = program.qubit_count, m = program.bit_count;
  std::string out(m, '0');
  for (const auto& [qubit, bit] : program.pairs) {
    if (bit >= m) internal_fault("a measurement pair names a bit past the program's bits");
    // Qubit 0 is the highest of the n bits of x, while bit 0 is the last character. With n = 2, m
    // = 2, x = 2 and the pair (0, 1), x >> 1 is 1 and out[0] turns to '1', giving "10". A '0' is
    // never written back, so the order of the pairs does not matter.
    if (qubit < n && ((x >> (n - 1 - qubit)) & 1) != 0) out[m - 1 - bit] = '1';
  }
  return out;
}

}  // namespace

std::uint64_t trajectory_states(std::uint64_t memory_bytes, std::uint32_t n) {
  using u128 = unsigned __int128;
  // Sizes past 40 qubits are charged as 40, which keeps the shift inside 128 bits for any n.
  u128 one = u128{16} << std::min<std::uint32_t>(n, 40);
  one = one + one / 32;
  if (n < 16) one = 8 * one;
  // A bound below the kept-back share counts as 0 here; a plain subtraction would wrap to a huge
  // value.
  const u128 available = memory_bytes > kKeptBack ? memory_bytes - kKeptBack : 0;
  // A state that does not fit still answers 1, so the caller never gets zero states.
  if (one > available) return 1;
  return static_cast<std::uint64_t>(std::min<u128>(available / one, kMostStates));
}

Status trajectories(const catalog::Request& form, const catalog::Plan& plan, Json& document) {
  if (!form.noise) return Error{"no noise model"};
  const std::uint64_t count = catalog::trajectory_count(form);
  const std::size_t threads = std::min(zuverur_sv::processor_count(), kMostThreads);
  const qasm::Program& program = form.program;
  const std::uint32_t n = program.qubit_count;
  const std::uint64_t states = trajectory_states(plan.memory_bytes, n);
  // The coefficient rides inside each sum, so the estimate and its error
  // are those of the weighted observable.
  std::vector<zuverur_noisy::Observable> sums;
  sums.reserve(form.observables.size());
  for (const catalog::Observable& o : form.observables) sums.push_back({zuverur_noisy::PauliTerm{o.coefficient, o.factors}});
  KIV_TRY(const std::vector<gates::Gate> gates, program.matrices());
  auto ran = zuverur_noisy::branching_trajectories(gates, n, *form.noise, sums, count, form.seed, states, threads);
  if (!ran) return ran.error().to_error();
  const zuverur_noisy::BranchingRun& walked = *ran;

  document["accuracy"] = trajectory_accuracy(walked);
  if (!form.observables.empty()) {
    Json list = Json::array();
    const std::size_t k = std::min(form.observables.size(), walked.estimates.size());
    for (std::size_t i = 0; i < k; ++i) {
      Json entry = expectation_entry(form.observables[i], walked.estimates[i].value);
      entry["stderr"] = number(walked.estimates[i].standard_error);
      list.push_back(std::move(entry));
    }
    document["expectations"] = std::move(list);
  }
  if (form.shots > 0) {
    Tally tally;
    // Several basis indexes can read as one text, when a qubit is unmeasured or shares a bit, so
    // their shots add up.
    for (const auto& [outcome, shots] : walked.counts) tally[measured_bits(program, outcome)] += shots;
    merge(document, counts(std::move(tally)));
    // The count that ran, which the options can set apart from form.shots.
    document["shots"] = count;
  }
  for (std::string& sentence : catalog::trajectory_notes(form)) note(document, std::move(sentence));
  return success();
}

}  // namespace kiv_zuverur::engine::run
