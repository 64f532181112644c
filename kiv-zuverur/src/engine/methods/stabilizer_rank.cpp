/*
 * Answers a Clifford+T job by handing its circuit to the branch library and shaping the numbers
 * into JSON. The circuit is lowered first, its T count goes into choosing the mode, and "accuracy"
 * is written before any branch is walked. Requested amplitudes then take one call for all targets,
 * while each observable takes its own call on a sandwich circuit read at the all-zero outcome.
 * Both go through mode_amplitudes, so the two modes differ only there and in the accuracy and
 * bound fields.
 */
#include "engine/methods/stabilizer_rank.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/catalog/catalog.hpp"
#include "engine/run/run.hpp"
#include "qasm/program.hpp"
#include "zuverur_sv/zuverur_sv.hpp"

namespace kiv_zuverur::engine::run {

namespace {

using catalog::StabilizerRankMode;
using zuverur_stabrank::CliffordT;

// Branch walks spread over the processors, at most sixteen.
constexpr std::size_t kMostBranchThreads = 16;
// Observable k draws its branches from seed + (k + 1) times this.
constexpr std::uint64_t kObservableSeedStep = 0x9E3779B97F4A7C15ULL;

constexpr const char* kExactNote =
    "the state as the exact sum of its stabilizer branches, each T gate a sum of two Clifford gates of equal weight; "
    "every term is a whole number of sixteenths of a turn at a power of 1/√2, counted exactly, and the sum is "
    "evaluated once in double precision; an expectation value is the amplitude ⟨0|U†PU|0⟩, a sum over twice the T "
    "gates";
// bound_for evaluates the formula this text spells out, so the two have to change together.
constexpr const char* kSampledNote =
    "the state's stabilizer branches drawn uniformly, seeded, each with its coefficient's phase: an unbiased estimate "
    "whose mean squared distance from the state is (sec²(π/8)^t − 1)/terms, so each amplitude is within the bound of "
    "the exact one with the probability stated (Markov's inequality), the bound computed from the T count, the terms "
    "and the confidence; an expectation value is the amplitude ⟨0|U†PU|0⟩, drawn over twice the T gates, with its own "
    "bound";

// The bound the sampled mode states for t T gates.
double bound_for(std::uint32_t t, std::uint64_t terms, double delta) {
  if (t == 0) return 0.0;
  // Rounding must not push the root's argument below zero. With t = 2, 1000 terms and delta 0.1,
  // 1.17157² − 1 is about 0.3726; divided by 100 and rooted, it gives about 0.061.
  const double v = std::max(0.0, zuverur_stabrank::extent_power(t) - 1.0);
  return std::sqrt(v / (static_cast<double>(std::max<std::uint64_t>(terms, 1)) * delta));
}

Json accuracy_of(const StabilizerRankMode& mode, std::uint32_t t) {
  Json a = Json::object();
  if (const auto* s = std::get_if<StabilizerRankMode::Sampled>(&mode.mode)) {
    const double delta = 1.0 - s->confidence;
    a["class"] = "estimate";
    a["t_count"] = t;
    a["terms"] = s->terms;
    a["bound"] = number(bound_for(t, s->terms, delta));
    // Rebuilt from delta, the figure the bound was computed with, in the same way as add_bound
    // does it, so both places print the same number.
    a["confidence"] = number(1.0 - delta);
    a["note"] = kSampledNote;
    return a;
  }
  a["class"] = "exact";
  a["t_count"] = t;
  // Two branches a T gate: 1 for t = 0, 2 for t = 1. Shifting a 64-bit value by 64 or more is
  // undefined, so from there the largest value stands in.
  a["terms"] = t < 64 ? std::uint64_t{1} << t : std::numeric_limits<std::uint64_t>::max();
  a["note"] = kExactNote;
  return a;
}

// "bound" and "confidence" of an entry in the sampled mode.
void add_bound(Json& entry, const ModeAmplitudes& computed, double scale, const StabilizerRankMode& mode) {
  const auto* s = std::get_if<StabilizerRankMode::Sampled>(&mode.mode);
  if (s == nullptr || !computed.bound) return;
  entry["bound"] = number(*computed.bound * scale);
  entry["confidence"] = number(1.0 - (1.0 - s->confidence));
}

}  // namespace

std::vector<bool> target_of(const std::string& bits) {
  std::vector<bool> out(bits.size());
  // Length follows the string, not the circuit, and any character but '1' reads as 0: "01" gives
  // qubit 0 true and qubit 1 false.
  for (std::size_t q = 0; q < bits.size(); ++q) out[q] = bits[bits.size() - 1 - q] == '1';
  return out;
}

Result<ModeAmplitudes> mode_amplitudes(const CliffordT& circuit, const StabilizerRankMode& mode,
                                       std::span<const std::vector<bool>> targets, std::size_t threads,
                                       std::uint64_t seed) {
  if (const auto* s = std::get_if<StabilizerRankMode::Sampled>(&mode.mode)) {
    auto drawn = zuverur_stabrank::sampled(circuit, targets, threads, s->terms, 1.0 - s->confidence, seed);
    if (!drawn) return drawn.error().to_error();
    return ModeAmplitudes{std::move(drawn->values), drawn->bound};
  }
  auto summed = zuverur_stabrank::amplitudes(circuit, targets, threads);
  if (!summed) return summed.error().to_error();
  return ModeAmplitudes{std::move(summed).value(), std::nullopt};
}

Status stabilizer_rank(const catalog::Request& form, Json& document) {
  KIV_TRY(const CliffordT circuit, form.program.clifford_t());
  const std::uint32_t t = circuit.t_count();
  // The sandwich circuits below reuse this mode, so their draws number what was settled for the
  // program's own T count.
  KIV_TRY(const StabilizerRankMode mode, catalog::stabilizer_rank_mode(form, t));
  const std::size_t threads = std::min(zuverur_sv::processor_count(), kMostBranchThreads);
  // Failures further down return with this member already written, so the document is complete
  // only on success.
  document["accuracy"] = accuracy_of(mode, t);

  if (!form.amplitudes.empty()) {
    std::vector<std::vector<bool>> targets;
    targets.reserve(form.amplitudes.size());
    for (const std::string& bits : form.amplitudes) targets.push_back(target_of(bits));
    KIV_TRY(const ModeAmplitudes computed, mode_amplitudes(circuit, mode, targets, threads, form.seed));
    Json list = Json::array();
    const std::size_t count = std::min(form.amplitudes.size(), computed.values.size());
    for (std::size_t i = 0; i < count; ++i) {
      Json entry = Json::object();
      entry["bits"] = form.amplitudes[i];
      entry["re"] = number(computed.values[i].first);
      entry["im"] = number(computed.values[i].second);
      add_bound(entry, computed, 1.0, mode);
      list.push_back(std::move(entry));
    }
    document["amplitudes"] = std::move(list);
  }

  if (!form.observables.empty()) {
    Json list = Json::array();
    const std::vector<std::vector<bool>> zero{std::vector<bool>(circuit.qubits, false)};
    for (std::size_t k = 0; k < form.observables.size(); ++k) {
      const catalog::Observable& o = form.observables[k];
      auto sandwich = circuit.sandwich(o.factors);
      if (!sandwich) return Error{sandwich.error().message()};
      // Adding 1 to k keeps the first observable off form.seed itself, which the amplitudes use.
      // Unsigned overflow wraps, so a large seed is fine.
      const std::uint64_t seed_k = form.seed + (static_cast<std::uint64_t>(k) + 1) * kObservableSeedStep;
      KIV_TRY(const ModeAmplitudes computed, mode_amplitudes(*sandwich, mode, zero, threads, seed_k));
      // front() on an empty vector is undefined, so this check must come before it.
      if (computed.values.empty()) return Error::internal("the sandwich circuit gave no amplitude at |0…0⟩");
      // + 0.0: an expectation of zero is written 0.0, never -0.0.
      Json entry = expectation_entry(o, computed.values.front().first * o.coefficient + 0.0);
      // An error bound has no sign, so it scales with the coefficient's size: −2 doubles it.
      add_bound(entry, computed, std::fabs(o.coefficient), mode);
      list.push_back(std::move(entry));
    }
    document["expectations"] = std::move(list);
  }
  return success();
}

}  // namespace kiv_zuverur::engine::run
