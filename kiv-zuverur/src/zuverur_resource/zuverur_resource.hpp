// The physical model of fault-tolerant resource estimation: a program's
// logical requirements and one physical qubit become a planar layout of
// code tiles at a code distance, a logical step time and runtime, 15-to-1
// T-state factories and a physical qubit count.
//
// Receipts are checked by running this model again, so every double here is
// computed in one fixed order with the reproducible logarithm. Qubit counts
// that overflow 64 bits are refused and step counts saturate, so a machine
// too large to count never comes out as a small one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::zuverur_resource {

enum class InstructionSet : std::uint8_t { gate, measurement };

// A code and how it scales with the distance d.
struct QecModel {
  std::string name;
  double crossing_prefactor = 0.0;  // a in a·(p/p*)^((d+1)/2)
  double threshold = 0.0;           // p*
  // One tile holds (tile_quadratic·d + tile_linear)·d + tile_constant
  // physical qubits, in wrapping 64-bit arithmetic.
  std::int64_t tile_quadratic = 0;
  std::int64_t tile_linear = 0;
  std::int64_t tile_constant = 0;
  // One logical step lasts d·(cycle_gate_weight·gate_ns + cycle_measure_weight·meas_ns).
  double cycle_gate_weight = 0.0;
  double cycle_measure_weight = 0.0;
  bool measurement_based = false;

  // The built-in models of a qubit's instruction set, in the order they are
  // tried: the surface code for gate-based qubits; the surface code, then
  // the floquet code for measurement-based ones.
  static std::vector<QecModel> for_qubit(bool measurement_based);

  // The gate-based surface code with another prefactor and threshold.
  static QecModel gate_surface_code(std::string name, double crossing_prefactor, double threshold);

  bool operator==(const QecModel&) const = default;
};

struct QubitParams {
  std::string name;
  double gate_ns = 0.0;         // two-qubit gate time
  double meas_ns = 0.0;         // measurement time
  double clifford_error = 0.0;  // p
  double t_error = 0.0;         // error of a raw T state
  InstructionSet instruction_set = InstructionSet::gate;

  bool measurement_based() const { return instruction_set == InstructionSet::measurement; }
  bool operator==(const QubitParams&) const = default;
};

// Logical counts whose rotations are still to be synthesized.
struct LogicalCounts {
  std::uint64_t qubits = 0;
  std::uint64_t measurements = 0;
  std::uint64_t rotations = 0;
  std::uint64_t rotation_depth = 0;
  std::uint64_t t_gates = 0;
  std::uint64_t toffolis = 0;
};

// Logical counts whose rotations already have a T cost.
struct SynthesizedCounts {
  std::uint64_t qubits = 0;
  std::uint64_t measurements = 0;
  std::uint64_t rotations = 0;
  std::uint64_t rotation_steps = 0;  // rotation layers × T states of one rotation
  std::uint64_t t_gates = 0;
  std::uint64_t toffolis = 0;
  std::uint64_t rotation_t = 0;  // rotations × T states of one rotation
  std::uint64_t t_per_rotation = 0;
};

// A program's logical requirements: the model's input.
struct Isa {
  std::uint64_t tiles = 0;
  std::uint64_t min_steps = 0;
  std::uint64_t t_states = 0;
  std::uint64_t t_per_rotation = 0;
  bool synthesizes = false;
  bool operator==(const Isa&) const = default;
};

struct Budget {
  std::uint64_t max_rounds = 0;    // rounds of distillation tried
  std::uint32_t max_distance = 0;  // largest code distance tried
  double error = 0.0;              // strictly between 0 and 1
  std::uint64_t slowdown = 0;      // at least 1
  bool operator==(const Budget&) const = default;
};

enum class UnitKind : std::uint8_t { space_efficient, reed_muller };

// "space-efficient" or "reed-muller".
std::string_view unit_name(UnitKind kind);

struct FactoryRound {
  std::uint64_t copies = 0;
  std::uint64_t unit_qubits = 0;
  double unit_duration_ns = 0.0;
  double failure = 0.0;       // probability that one unit rejects its output
  double output_error = 0.0;  // error of the T state it delivers
  std::uint32_t distance = 0; // 1 for a unit on bare physical qubits
  UnitKind kind = UnitKind::space_efficient;
  bool operator==(const FactoryRound&) const = default;
};

struct Factory {
  std::vector<FactoryRound> rounds;  // first round first
  std::uint64_t qubits = 0;
  double duration_ns = 0.0;
  double output_error = 0.0;
  std::uint64_t outputs = 0;
  bool operator==(const Factory&) const = default;
};

struct Estimate {
  std::string qubit;
  std::string code;
  std::optional<Factory> factory;
  Isa isa;
  double logical_budget = 0.0;
  double distillation_budget = 0.0;
  double synthesis_budget = 0.0;
  std::uint64_t tile_qubits = 0;
  double step_ns = 0.0;
  std::uint64_t steps = 0;
  double runtime_ns = 0.0;
  double logical_error = 0.0;
  double t_target = 0.0;
  std::uint64_t factories = 0;
  std::uint64_t algorithm_qubits = 0;
  std::uint64_t factory_qubits = 0;
  std::uint64_t physical_qubits = 0;
  std::uint32_t distance = 0;
  bool operator==(const Estimate&) const = default;
};

// The clock an estimate runs on: steps (a Toffoli takes three logical
// steps) without a reaction time, else a Toffoli takes one tick of it.
struct Clock {
  std::optional<double> reaction_ns;
  bool operator==(const Clock&) const = default;
};

// An estimate on a chosen clock.
struct Clocked {
  std::optional<double> reaction_ns;  // present on the reaction-limited clock
  Estimate estimate;
  std::uint64_t toffolis = 0;  // Toffolis timed by the reaction clock
  double tick_ns = 0.0;        // time of one such Toffoli; 0 when none
  bool operator==(const Clocked&) const = default;
};

enum class EstimateError : std::uint8_t {
  AboveThreshold,
  NoDistance,
  NoFactory,
  Unsupported,
  InstructionSetMismatch,
};

// The sentence of a refusal, as written between "the physical model
// refuses: " and " [QE06]".
std::string_view sentence(EstimateError error);

// "the physical model refuses: {sentence} [QE06]".
std::string refusal_message(EstimateError error);
// The same refusal as an Error carrying its code.
Error refusal_error(EstimateError error);

// The planar layout of counts whose rotations are still to be synthesized
// within `error`. Wrapping arithmetic, as stored jobs were priced with it.
Isa layout(const LogicalCounts& counts, double error);

// The Isa of counts whose rotation cost is known; refuses counts that
// overflow 64 bits [QE07] and counts with nothing to estimate [QE05].
Result<Isa> isa_of(const SynthesizedCounts& counts);

// One model on one clock: the step clock without `reaction_ns` (toffolis
// is then taken as 0), the reaction-limited clock with it.
Result<Clocked, EstimateError> estimate_isa_clocked(const Isa& isa, std::uint64_t toffolis,
                                                    const QubitParams& qubit, const QecModel& model,
                                                    const Budget& budget, std::optional<double> reaction_ns);

// Every built-in model of the qubit's instruction set on the step clock;
// the smallest physical qubits × runtime is kept, the earlier model on a tie.
Result<Estimate, EstimateError> estimate_best_isa(const Isa& isa, const QubitParams& qubit, const Budget& budget);

// The cheapest chain of 1 to `max_rounds` rounds of 15-to-1 distillation
// whose output error is at most `target`, or none.
std::optional<Factory> find_factory(double target, const QubitParams& qubit, const QecModel& model,
                                    std::uint64_t max_rounds, std::uint32_t max_distance);

// The smallest k for which at most k successes among n trials of success
// probability `success` are at least `alpha` likely.
std::uint64_t binomial_quantile(double success, double alpha, std::uint64_t n);

}  // namespace kiv_zuverur::zuverur_resource
