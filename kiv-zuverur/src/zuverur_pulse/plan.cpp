/*
 * Decides how many integration steps each sample is split into, and bounds the error and the work
 * that follow. plan() first reduces the schedule to a table of per-sample norms, then takes the
 * given number of substeps or doubles its own until the truncation bound is small enough. The
 * chosen number must keep truncation and rounding together within the tolerance, and only then is
 * the work counted and the Plan filled. Failures about step size or accuracy carry the integration
 * flag; a bad tolerance or too much work does not.
 */
#include "zuverur_pulse/plan.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "text.hpp"

namespace kiv_zuverur::zuverur_pulse {

namespace {

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
constexpr double kRoundingUnit = 1.1102230246251565e-16;  // 2^-53

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? kSaturated : out;
}

// max(1, min(4294967295, ceil(x))); NaN counts as the largest.
std::uint64_t count_of(double x) {
  const double c = std::ceil(x);
  // NaN and infinity fail this comparison as well, so they never reach the integer cast below,
  // which is undefined for values that do not fit.
  if (!(c <= 4294967295.0)) return 4294967295;
  return std::max<std::uint64_t>(1, c > 0.0 ? static_cast<std::uint64_t>(c) : 0);
}

Failure integration(std::string message) { return Failure{std::move(message), true}; }

double total_bound(const std::pair<double, double>& b) { return b.first + b.second; }

}  // namespace

NormTable sample_norms(const Model& model, const qasm::pulse::Schedule& schedule) {
  NormTable table;
  const double l1 = static_cast<double>(model.levels - 1);
  const double root_l1 = std::sqrt(l1);
  const double decay = model.decay_norm + model.decay_norm;
  Sweep sweep(model.qubits.size());
  std::uint64_t samples = schedule.duration;
  for (std::uint64_t u = 0; u < samples; ++u) {
    sweep.at(model, u);
    double acc = model.static_norm;
    for (std::size_t j = 0; j < model.qubits.size(); ++j) {
      double amplitude = 0.0;
      double detuning = 0.0;
      for (std::size_t i : sweep.sounding(j)) {
        const Play& play = model.plays[j][i];
        // The index stays inside the waveform because a sounding play has start ≤ u < end, and end
        // is start plus the number of samples.
        const auto& s = schedule.waveforms[play.waveform].samples[u - play.start];
        // Amplitudes of overlapping plays are added, which bounds their sum whatever their phases.
        // Detunings take the maximum instead, since model() lets plays overlap only on one
        // frequency.
        amplitude += std::sqrt(s.re * s.re + s.im * s.im);
        detuning = std::max(detuning, std::fabs(play.detuning));
      }
      acc = acc + (detuning * l1 + (amplitude * model.rabi[j]) * root_l1);
    }
    // The Hamiltonian's share is doubled because it acts on a density matrix from both sides. A
    // resonant two-level drive of amplitude 0.5 at 50 MHz Rabi gives about 0.157, entered as 0.314
    // per ns. Equal norms share an entry, so plan_model() costs by distinct norms, not by samples.
    table[(acc + acc) + decay] += 1;
  }
  return table;
}

std::pair<double, double> plan_model(const NormTable& norms, double dt_ns, std::uint64_t samples, std::size_t dim,
                                     std::uint32_t n) {
  const double h = dt_ns / n;
  // Negative zero leaves any number added to it unchanged, and an empty table still gives a bound
  // equal to zero.
  double s = -0.0;
  for (const auto& [nu, count] : norms) {
    const double x = nu * h;
    // Each line multiplies in one more factor x/k, so t13 is x^13/13!, the first term that a
    // series of order 12 leaves out.
    const double t2 = (x * 0.5) * x;
    const double t3 = t2 * (x / 3);
    const double t4 = t3 * (x * 0.25);
    const double t5 = (x / 5) * t4;
    const double t6 = (x / 6) * t5;
    const double t7 = t6 * (x / 7);
    const double t8 = (x * 0.125) * t7;
    const double t9 = (x / 9) * t8;
    const double t10 = t9 * (x / 10);
    const double t11 = (x / 11) * t10;
    const double t12 = t11 * (x / 12);
    const double t13 = t12 * (x / 13);
    // Later terms shrink by at least x/14 each, so a geometric sum bounds the whole tail; this
    // needs x below 14, and plan() keeps x at 1 or less. At x = 1 one step adds about 1.7e-10. The
    // last factor counts the steps with this norm.
    s = s + (t13 / (1.0 - x / 14)) * (static_cast<double>(count) * static_cast<double>(n));
  }
  // Errors compound from step to step as e^s − 1, which s + s² covers only up to s = 1. Beyond
  // that, or for NaN, the bound is infinite and cannot meet a tolerance.
  const double bound = s <= 1.0 ? (s + 1.0) * s : std::numeric_limits<double>::infinity();
  const double d = static_cast<double>(dim);
  // This estimate grows with the number of steps, while the truncation bound shrinks, so more
  // substeps do not help without limit.
  const double rounding =
      ((d + 4.0) * (((static_cast<double>(n) * static_cast<double>(samples)) * 13.0) * d)) * kRoundingUnit;
  return {bound, rounding};
}

Result<std::uint64_t, Failure> work(std::uint64_t steps, const Model& model) {
  std::uint64_t per_step = 0;
  // One two-level qubit with a T1 costs 1 for its single jump entry plus 7 × 4 for the dense part:
  // 29 per order, or 348 per step.
  for (const auto& jump : model.jumps) per_step += jump.size() * jump.size();
  per_step += (4 * model.qubits.size() + 3) * model.dim * model.dim;
  std::uint64_t estimate = 0;
  // If the inner product saturates, multiplying by per_step, which is at least 3, overflows again,
  // so the refusal is still reached.
  const bool overflow = __builtin_mul_overflow(saturating_mul(steps, kOrder), per_step, &estimate);
  if (overflow || estimate > kMostMultiplyAdds) {
    return Failure{"the schedule is " + std::to_string(steps) + " steps on a space of " + std::to_string(model.dim) +
                   ", about " + std::to_string(overflow ? kSaturated : estimate) +
                   " multiply-adds; the simulator takes at most " + std::to_string(kMostMultiplyAdds)};
  }
  return estimate;
}

Result<Plan, Failure> plan(const Model& model, const qasm::pulse::Schedule& schedule, double tolerance,
                           std::optional<std::uint32_t> substeps) {
  if (!(tolerance > 0.0 && tolerance < 1.0)) {
    return Failure{"the tolerance is " + text::display(tolerance) + "; it is a number between 0 and 1"};
  }
  const NormTable norms = sample_norms(model, schedule);
  // The map is ordered, so its last key is the largest norm. It is empty when the schedule has no
  // samples.
  const double norm_max = norms.empty() ? 0.0 : norms.rbegin()->first;
  const double dt = schedule.dt_ns;
  const std::uint64_t samples = schedule.duration;
  const auto bounds = [&](std::uint32_t n) { return plan_model(norms, dt, samples, model.dim, n); };

  std::uint32_t n = 0;
  if (substeps) {
    const std::uint32_t s = *substeps;
    if (s == 0) return integration("substeps is at least 1");
    if (s > kMostSubsteps) {
      return integration(std::to_string(s) + " substeps; at most " + std::to_string(kMostSubsteps));
    }
    const double step = dt / s;
    const double x = norm_max * step;
    // The suggested count is the smallest that brings x to 1: a norm of 3 per ns with dt = 0.5 ns
    // gives 1.5, so at least 2 substeps.
    if (!(x <= 1.0)) {
      return integration(std::to_string(s) + " substeps: a step of " + text::display(step) +
                         " ns against the generator's norm, up to " + text::display(norm_max) + " per ns, is " +
                         text::display(x) + " > 1, where the series' bound is not stated; take at least " +
                         std::to_string(count_of(norm_max * dt)) + " substeps, or leave them to the plan");
    }
    n = s;
  } else {
    // The search starts where norm times step is at most one half: a norm of 3 per ns and dt = 0.5
    // ns start at 3 substeps. Doubling then aims to fit truncation into half the tolerance,
    // leaving the rest for rounding, and stops at kMostSubsteps.
    const std::uint64_t start = count_of((norm_max * dt) * 2);
    if (start > kMostSubsteps) {
      return integration("the samples' norm, up to " + text::display(norm_max) + " per ns, needs more than " +
                         std::to_string(kMostSubsteps) + " substeps of dt = " + text::display(dt) + " ns");
    }
    n = static_cast<std::uint32_t>(start);
    while (n < kMostSubsteps && bounds(n).first > tolerance * 0.5) n = std::min(n * 2, kMostSubsteps);
  }

  const auto [bound, rounding] = bounds(n);
  if (tolerance < bound + rounding) {
    std::string hint;
    // The hint tries about 64 evenly spaced counts above n, so the one it names meets the
    // tolerance but need not be the smallest. The step is at least 1, so the loop ends.
    const std::uint32_t step = std::max<std::uint32_t>(1, (kMostSubsteps - n) / 64);
    for (std::uint32_t m = n + step; m <= kMostSubsteps && hint.empty(); m += step) {
      if (total_bound(bounds(m)) <= tolerance) hint = std::to_string(m) + " substeps meet it";
    }
    if (hint.empty()) {
      hint = rounding <= tolerance
                 ? "no number of substeps meets it in double precision: shorten the schedule or loosen the tolerance"
                 : "rounding alone over " + std::to_string(saturating_mul(n, samples)) + " steps is estimated at " +
                       text::exponent(rounding) + ": shorten the schedule or loosen the tolerance";
    }
    return integration(std::to_string(n) + " substeps of dt = " + text::display(dt) + " ns over " +
                       std::to_string(samples) + " samples bound the error at " + text::exponent(bound) +
                       " with rounding estimated at " + text::exponent(rounding) + ", past the tolerance " +
                       text::display(tolerance) + "; " + hint);
  }

  const std::uint64_t steps = saturating_mul(samples, n);
  // The work depends on the final step count, so it is checked after the accuracy.
  KIV_TRY(const std::uint64_t multiply_adds, work(steps, model));

  Plan p;
  p.qubits = model.qubits;
  p.levels = model.levels;
  p.dim = model.dim;
  p.samples = samples;
  p.dt_ns = dt;
  p.step_ns = dt / n;
  p.steps = steps;
  p.norm_max = norm_max;
  p.truncation_bound = bound;
  p.rounding_estimate = rounding;
  p.tolerance = tolerance;
  p.multiply_adds = multiply_adds;
  // The order is not set here and keeps its default kOrder, the same value that work() multiplies
  // by.
  p.substeps = n;
  return p;
}

}  // namespace kiv_zuverur::zuverur_pulse
