/*
 * Turns one request into physical estimates and the answer document. The counts from derive are
 * run through zuverur_resource for each code model at slowdowns 1, 2, 4 and so on, and each run
 * that succeeds becomes a point. The headline is the point at slowdown 1 with the least runtime
 * times qubits; frontier_clocked then keeps the points that trade time for qubits and says where
 * the headline stands among them. document_of reads the filled Evaluation, so it runs last.
 * Evaluation::job later takes one frontier point and gathers the inputs of its run for a receipt.
 */
#include "engine/estimate/evaluate.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/estimate/calibration.hpp"
#include "engine/estimate/figures.hpp"
#include "engine/estimate/interchange.hpp"
#include "hash.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::estimate {

namespace {

using json::Json;
using zuverur_resource::EstimateError;
using zuverur_resource::QecModel;

// Doubles in IEEE total order: -NaN < -inf < … < -0 < +0 < … < +inf < NaN.
std::int64_t total_order_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  // Negative doubles grow in magnitude as their bits grow, so all bits but the sign are flipped to
  // reverse them. -0.0 becomes -1, just below +0.0 at 0.
  return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

// Shorter runtime first, then fewer qubits. Comparing integer keys keeps this a strict weak order
// even if a runtime is NaN, which sorting requires and a plain < on doubles would not give.
bool runs_before(const Point& a, const Point& b) {
  const std::int64_t ta = total_order_key(a.clocked.estimate.runtime_ns);
  const std::int64_t tb = total_order_key(b.clocked.estimate.runtime_ns);
  if (ta != tb) return ta < tb;
  return a.clocked.estimate.physical_qubits < b.clocked.estimate.physical_qubits;
}

// The product, in qubit-nanoseconds, that picks the headline.
double space_time(const Point& point) {
  return point.clocked.estimate.runtime_ns * static_cast<double>(point.clocked.estimate.physical_qubits);
}

// The code models a qubit is estimated on: one fitted surface code for a
// gate-based qubit under a fitted calibration, else the built-in ones.
std::vector<QecModel> models_for(const Options& options) {
  if (!options.qubit.measurement_based()) {
    // A calibration that yields no model falls through to the built-in models below.
    if (auto fitted = options.calibration.model()) return {std::move(*fitted)};
  }
  return QecModel::for_qubit(options.qubit.measurement_based());
}

// JSON has no infinity or NaN, so such a value is shown as null.
Json number_or_null_of(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

// Has three shapes, for a measurement-based qubit, the assumed constants and a fitted calibration.
// Only the last has "extrapolated", so notes_of reads it with a default of false.
Json calibration_description(const Options& options) {
  const calibration::Calibration& chosen = options.calibration;
  Json out = Json::object();
  out["name"] = chosen.name();
  // Tested first because models_for ignores the calibration for such a qubit, whichever one was
  // chosen.
  if (options.qubit.measurement_based()) {
    out["applies"] = false;
    out["decoder"] =
        "none: no decoder here has measured a code on measurement-based qubits, so the source's assumed models are "
        "used";
    return out;
  }
  if (chosen.choice() == calibration::Calibration::Choice::assumed) {
    out["applies"] = true;
    // These two numbers are for display; no run reads them from here, so a change of the assumed
    // model's constants has to be repeated here.
    out["prefactor"] = 0.03;
    out["threshold"] = 0.01;
    out["decoder"] = "none: the planar model's source's assumed constants";
    return out;
  }
  const bool union_find = chosen.choice() == calibration::Calibration::Choice::union_find;
  const auto fitted = chosen.fit();
  out["label"] = chosen.label();
  out["applies"] = true;
  // A calibration without a fit shows null for both constants instead of failing the answer.
  out["prefactor"] = fitted ? number_or_null_of(fitted->a) : Json(nullptr);
  out["threshold"] = fitted ? number_or_null_of(fitted->threshold) : Json(nullptr);
  out["decoder"] = union_find ? "union-find (zuverur_uf), near-linear time, approximate"
                              : "exact minimum-weight perfect matching (zuverur_match)";
  out["experiment"] = "the rotated surface-code memory experiment, d rounds, every noise knob at p (circuit-level noise)";
  out["grid"] = Json{{"distances", Json::array({3, 5, 7})},
                     {"p", Json::array({0.002, 0.003, 0.004, 0.005})},
                     {"shots", "100000 per point at d = 3 and 5, 25000 at d = 7"},
                     {"seed", 1}};
  // In this form the unknowns are linear in x: ln a is the intercept and −ln p* the slope, with x
  // = 2, 3 and 4 for d = 3, 5 and 7. It is the logarithm of P = a·(p/p*)^x.
  out["fit"] = "least squares on ln P − x·ln p = ln a − x·ln p*, x = (d+1)/2, each point weighted by its failures";
  // The same two ends are written again in the extrapolation note of notes_of; keep them equal.
  out["measured_range"] = Json::array({0.002, 0.005});
  out["extrapolated"] = calibration::Calibration::extrapolated(options.qubit.clifford_error);
  out["reproduce"] =
      "the qec command's \"threshold\" operation runs these circuit-level memories with either decoder; the "
      "failures fitted are listed in kiv-zuverur/src/engine/estimate/calibration.cpp";
  return out;
}

Json options_json(const Options& options, std::optional<double> reaction_us) {
  const auto& qubit = options.qubit;
  Json out = Json::object();
  out["budget"] = options.budget;
  out["qubit"] = Json{{"name", options.qubit_name},
                      {"instruction_set", qubit.measurement_based() ? "measurement" : "gate"},
                      {"gate_ns", qubit.gate_ns},
                      {"meas_ns", qubit.meas_ns},
                      {"clifford_error", qubit.clifford_error},
                      {"t_error", qubit.t_error}};
  out["calibration"] = options.calibration.name();
  out["max_slowdown"] = options.max_slowdown;
  // The key is left out, not null, when the estimate is not on the reaction clock.
  if (reaction_us) out["clock"] = Json{{"reaction_us", *reaction_us}};
  return out;
}

// The order is part of the answer: first what reading the request passed over, then the notes of
// the counts, then those on the model, and last the conditional ones.
Json notes_of(const Evaluation& evaluation, const Json& calibration, std::optional<double> reaction_us) {
  Json notes = Json::array();
  for (const std::string& note : evaluation.passed_over) notes.push_back(note);
  for (const std::string& note : evaluation.derived.notes) notes.push_back(note);
  notes.push_back(
      "Each rotation is a Clifford+T word found by exact search (about 3·log₂(1/ε) T gates); synthesis that measures "
      "and falls back reaches fewer T gates and is not assumed.");
  notes.push_back(
      "The physical model is the planar one of zuverur_resource (parallel-synthesis sequential Pauli computation, "
      "15-to-1 factories found by exhaustive search), with its assumptions: uniform, independent circuit noise; free "
      "transport of T states; smooth T consumption.");
  if (reaction_us) {
    notes.push_back("On the reaction-limited clock: each of the " + std::to_string(evaluation.derived.toffolis) +
                    " Toffoli(s) has its Clifford fixups teleported away from the data and takes one tick of the "
                    "reaction time, " +
                    text::display(*reaction_us) +
                    " µs (stretched as the steps are, slowed), one after another, with enough factories that a CCZ "
                    "state comes every tick; the other operations take their logical steps. The steps counted are the "
                    "lattice-surgery steps alone.");
  }
  // "applies" is false for a measurement-based qubit, so a calibration that is not used brings no
  // warning.
  if (calibration.value("applies", false) && calibration.value("extrapolated", false)) {
    notes.push_back("The code distance comes from a code model fitted at p = " + text::display(0.002) + " to " +
                    text::display(0.005) + "; this qubit's error rate " +
                    text::display(evaluation.options.qubit.clifford_error) +
                    " lies outside, so the fitted form is extrapolated.");
  }
  return notes;
}

Json document_of(const Evaluation& evaluation, const Settings& settings) {
  const Derived& derived = evaluation.derived;
  // The clock of the evaluation decides whether a reaction time is shown, while the value comes
  // from the settings, already in microseconds.
  const std::optional<double> reaction_us =
      evaluation.clock.reaction_ns ? settings.reaction_us : std::optional<double>{};
  const bool reaction_clock = evaluation.clock.reaction_ns.has_value();
  // The headline and the frontier entries go through this one function, so the estimate agrees
  // figure for figure with its entry in the frontier. Without a reaction time 0.0 fills the place,
  // and reaction_clock tells the two cases apart.
  const auto figures = [&](const Point& point) {
    return figures_clocked(reaction_us.value_or(0.0), point.clocked.estimate, point.slowdown, reaction_clock,
                           derived.toffolis);
  };

  Json document = Json::object();
  document["ok"] = true;
  document["format"] = "kiv.zuverur.estimate/1";
  const Json* bound = json::member(derived.counts, "bound");
  document["program"] = Json{{"origin", derived.origin},
                             {"digest", hash::hex(derived.digest)},
                             {"qubits", derived.qubits},
                             {"bound", bound != nullptr ? *bound : Json(nullptr)}};
  document["counts"] = derived.counts;
  document["epsilon"] = derived.epsilon;
  const Json calibration = calibration_description(evaluation.options);
  document["calibration"] = calibration;
  document["options"] = options_json(evaluation.options, reaction_us);
  document["estimate"] = figures(evaluation.frontier[evaluation.headline]);
  Json frontier = Json::array();
  for (const Point& point : evaluation.frontier) frontier.push_back(figures(point));
  document["frontier"] = std::move(frontier);
  document["note"] = notes_of(evaluation, calibration, reaction_us);
  // A document's records are null, so the answer then has no "rotations" key; a program without
  // rotations keeps an empty array.
  if (derived.rotations.is_array()) document["rotations"] = derived.rotations;
  if (evaluation.options.exported == Export::counts) document["export"] = interchange::export_counts(derived);
  if (evaluation.options.exported == Export::routine) {
    document["export"] = interchange::export_routine(derived, settings.name);
  }
  return document;
}

}  // namespace

// With points of (runtime, qubits) (10, 50), (12, 45), (12, 40), (15, 42) and (20, 30), the ones
// kept are (10, 50), (12, 40) and (20, 30): each later point must need fewer qubits than the last
// one kept. The headline is put in even if it loses this comparison, so the returned index always
// points at it.
std::pair<std::vector<Point>, std::size_t> frontier_clocked(std::vector<Point> points, const Point& headline) {
  std::stable_sort(points.begin(), points.end(), runs_before);
  std::vector<Point> kept;
  for (Point& point : points) {
    // The comparison is strict, so of points with equal figures only the first stays; the stable
    // sort makes that the one tried earliest.
    if (kept.empty() || point.clocked.estimate.physical_qubits < kept.back().clocked.estimate.physical_qubits) {
      kept.push_back(std::move(point));
    }
  }
  const auto& best = headline.clocked.estimate;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const auto& here = kept[i].clocked.estimate;
    if (total_order_key(here.runtime_ns) == total_order_key(best.runtime_ns) &&
        here.physical_qubits == best.physical_qubits) {
      // The point kept may be a twin from another model or slowdown with the same figures. Writing
      // the headline over it keeps the model and slowdown that job reads from this place.
      kept[i] = headline;
      return {std::move(kept), i};
    }
  }
  // The headline was beaten by a point no slower and no larger. It goes before the first point
  // that is not faster, which keeps runtimes in order, though the qubits then need not fall from
  // entry to entry.
  std::size_t place = 0;
  while (place < kept.size() &&
         total_order_key(kept[place].clocked.estimate.runtime_ns) < total_order_key(best.runtime_ns)) {
    ++place;
  }
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(place), headline);
  return {std::move(kept), place};
}

zuverur_resource_receipt::ResourceJob Evaluation::job(std::size_t index) const {
  using zuverur_resource_receipt::Bound;
  using zuverur_resource_receipt::Origin;
  // at throws std::out_of_range for an index past the frontier.
  const Point& point = frontier.at(index);
  zuverur_resource_receipt::ResourceJob job;
  job.origin = derived.origin == "routine" ? Origin::routine : derived.origin == "counts" ? Origin::counts
                                                                                            : Origin::program;
  job.digest = derived.digest;
  // The first count is the logical qubits, ancillas included, not the qubits the program declares.
  // The values are given by position, so their order must follow the fields of LogicalCounts.
  job.counts = zuverur_resource::LogicalCounts{derived.logical_qubits, derived.measurements, derived.rotation_count,
                                               derived.rotation_depth, derived.t_gates, derived.toffolis};
  job.ancillas = derived.ancillas;
  job.rotation_t = derived.rotation_t;
  job.t_depth = derived.t_depth;
  job.depth = derived.depth;
  job.epsilon_synthesis = derived.synthesis_share;
  job.epsilon_each = derived.epsilon_each;
  job.bound = derived.branches ? Bound::upper : Bound::exact;
  job.isa = derived.isa;
  job.qubit = options.qubit;
  job.model = point.model;
  // Must be built like the budget in evaluate, with this point's slowdown; otherwise running the
  // job again would not give this point's estimate.
  job.budget = zuverur_resource::Budget{kFactoryRounds, kLargestDistance, options.budget, point.slowdown};
  return job;
}

Result<Evaluation> evaluate(const Json& request, const std::atomic<bool>* stop) {
  KIV_TRY(const Request read, read_request(request));
  return evaluate(read, stop);
}

Result<Evaluation> evaluate(const Request& request, const std::atomic<bool>* stop) {
  const Settings& settings = request.settings;
  Evaluation evaluation;
  evaluation.options = settings.options;
  evaluation.clock = settings.clock;
  evaluation.passed_over = settings.passed_over;
  // Deriving comes before any model run, since every run takes its requirements from it; its
  // refusals, and a stop during synthesis, end the evaluation here.
  KIV_TRY(evaluation.derived, derive(request.computation, evaluation.options.budget, stop));
  evaluation.models = models_for(evaluation.options);

  std::vector<Point> points;
  std::optional<EstimateError> last_refusal;
  for (const QecModel& model : evaluation.models) {
    // Slowdowns double from 1 up to the limit: 4096 gives 13 runs for each model, and a limit of 5
    // gives 1, 2 and 4.
    for (std::uint64_t s = 1; s <= evaluation.options.max_slowdown; s *= 2) {
      // The flag is looked at between runs; a run that has begun goes to its end. Relaxed order is
      // enough because no other data is read on the strength of the flag.
      if (stop != nullptr && stop->load(std::memory_order_relaxed)) {
        return Error{"the estimate was stopped before it ended"};
      }
      const zuverur_resource::Budget budget{kFactoryRounds, kLargestDistance, evaluation.options.budget, s};
      auto run = zuverur_resource::estimate_isa_clocked(evaluation.derived.isa, evaluation.derived.toffolis,
                                                        evaluation.options.qubit, model, budget,
                                                        evaluation.clock.reaction_ns);
      if (run) {
        points.push_back(Point{model, std::move(run).value(), s});
      } else {
        // One refused run does not end the search, as another slowdown or model may still fit.
        // Only the latest refusal is remembered.
        last_refusal = run.error();
      }
    }
  }
  const Point* headline = nullptr;
  for (const Point& point : points) {
    // Slower runs appear on the frontier but never as the headline. On a tie the strict comparison
    // below keeps the earlier model.
    if (point.slowdown != 1) continue;
    if (headline == nullptr || total_order_key(space_time(point)) < total_order_key(space_time(*headline))) {
      headline = &point;
    }
  }
  if (headline == nullptr) {
    // Reached when no model succeeds at slowdown 1, even if slower runs did. The reason given is
    // that of the last refused run, or Unsupported if none was refused.
    return zuverur_resource::refusal_error(last_refusal.value_or(EstimateError::Unsupported));
  }
  // A copy, because the headline points into the vector that the next line moves away.
  const Point chosen = *headline;
  auto [frontier, index] = frontier_clocked(std::move(points), chosen);
  evaluation.frontier = std::move(frontier);
  evaluation.headline = index;
  evaluation.document = document_of(evaluation, settings);
  return evaluation;
}

// Runs without a stop flag and keeps only the document; a refusal is passed on as it is.
Result<Json> call(const Json& request) {
  KIV_TRY(Evaluation evaluation, evaluate(request));
  return std::move(evaluation.document);
}

}  // namespace kiv_zuverur::engine::estimate
