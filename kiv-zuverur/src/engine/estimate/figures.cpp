/*
 * Turns one estimate of the physical model into the JSON object an answer shows, converting times
 * and writing doubles that are not finite as null. `figures_clocked` builds the object, leaves the
 * factory to a helper, and adds the clock at the end only when the reaction clock is used.
 */
#include "engine/estimate/figures.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

namespace kiv_zuverur::engine::estimate {

namespace {

using json::Json;

// JSON has no infinity or NaN, so the null is set here and a caller can test for it before the
// object is written as text.
Json finite_figure(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json factory_figures(const zuverur_resource::Factory& factory) {
  Json rounds = Json::array();
  for (const zuverur_resource::FactoryRound& round : factory.rounds) {
    Json out = Json::object();
    out["unit"] = std::string(zuverur_resource::unit_name(round.kind));
    out["distance"] = round.distance;
    out["copies"] = round.copies;
    out["unit_qubits"] = round.unit_qubits;
    rounds.push_back(std::move(out));
  }
  Json out = Json::object();
  out["qubits"] = factory.qubits;
  out["duration_us"] = finite_figure(factory.duration_ns / 1000.0);
  out["output_error"] = finite_figure(factory.output_error);
  out["rounds"] = std::move(rounds);
  return out;
}

}  // namespace

// The order of the assignments is the order of the members in the written text, and tests compare
// that text whole.
Json figures_clocked(double reaction_us, const zuverur_resource::Estimate& estimate, std::uint64_t slowdown,
                     bool reaction_clock, std::uint64_t toffolis) {
  Json out = Json::object();
  out["qubit"] = estimate.qubit;
  out["code"] = estimate.code;
  out["distance"] = estimate.distance;
  out["slowdown"] = slowdown;
  out["physical_qubits"] = estimate.physical_qubits;
  out["algorithm_qubits"] = estimate.algorithm_qubits;
  out["factory_qubits"] = estimate.factory_qubits;
  out["factories"] = estimate.factories;
  // Both counts become doubles first, since an integer division would give 0 for any share below
  // one. With no physical qubits, 0/0 is NaN and is written as null.
  out["factory_fraction"] = finite_figure(static_cast<double>(estimate.factory_qubits) /
                                          static_cast<double>(estimate.physical_qubits));
  out["runtime_s"] = finite_figure(estimate.runtime_ns / 1e9);
  out["steps"] = estimate.steps;
  out["step_us"] = finite_figure(estimate.step_ns / 1000.0);
  out["tiles"] = estimate.isa.tiles;
  out["tile_qubits"] = estimate.tile_qubits;
  out["logical_error"] = finite_figure(estimate.logical_error);
  out["t_states"] = estimate.isa.t_states;
  out["t_target"] = finite_figure(estimate.t_target);
  Json budget = Json::object();
  budget["logical"] = finite_figure(estimate.logical_budget);
  budget["distillation"] = finite_figure(estimate.distillation_budget);
  budget["synthesis"] = finite_figure(estimate.synthesis_budget);
  out["budget"] = std::move(budget);
  // The member is present even without a factory, as null.
  out["factory"] = estimate.factory ? factory_figures(*estimate.factory) : Json(nullptr);
  if (reaction_clock) {
    Json clock = Json::object();
    clock["reaction_us"] = finite_figure(reaction_us);
    // A reaction time of 2 µs at slowdown 4 gives a tick of 8 µs.
    clock["tick_us"] = finite_figure(reaction_us * static_cast<double>(slowdown));
    clock["toffolis"] = toffolis;
    out["clock"] = std::move(clock);
  }
  return out;
}

}  // namespace kiv_zuverur::engine::estimate
