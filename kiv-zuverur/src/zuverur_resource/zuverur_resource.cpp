/*
 * Estimates the physical qubits and runtime a quantum program needs under an error budget. Logical
 * counts become an Isa (tiles, steps, T states) through layout or, with overflow checks, isa_of.
 * estimate_isa_clocked then splits the budget, searches for a T factory, settles code distance and
 * runtime together, and derives the number of factories and the qubit totals; estimate_best_isa
 * repeats this for each candidate code and keeps the cheapest. The factory search sizes its rounds
 * with binomial_quantile. The functions share constants but no mutable state, so results depend
 * only on the arguments.
 */
#include "zuverur_resource.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "numeric/repro.hpp"

namespace kiv_zuverur::zuverur_resource {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr u64 kMaxU64 = std::numeric_limits<u64>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// 2^64 as a double: the first value a u64 cannot hold.
constexpr double kTwoTo64 = 18446744073709551616.0;
// Copies of one distillation round beyond this drop the chain.
constexpr u64 kMaxCopies = 999'999'999;
// Binomial weights this far below the mode's are left out.
constexpr double kNegligibleWeight = 1e-40;
// Dividing a natural logarithm by this gives the base-2 logarithm that layout needs.
constexpr double kLn2 = 0.6931471805599453;

// ⌈x⌉ as a u64: NaN and anything not above 0 give 0, anything at or past
// 2^64 gives the largest value.
u64 ceil_to_u64(double x) {
  // Written as a negation so that NaN, for which each ordered comparison is false, also lands
  // here.
  if (!(x > 0.0)) return 0;
  const double up = std::ceil(x);
  // This test must come before the cast, because converting a double outside the u64 range is
  // undefined behaviour.
  if (up >= kTwoTo64) return kMaxU64;
  return static_cast<u64>(up);
}

// ⌊x⌋ as a u64, saturating the same way.
u64 floor_to_u64(double x) {
  if (!(x > 0.0)) return 0;
  const double down = std::floor(x);
  if (down >= kTwoTo64) return kMaxU64;
  return static_cast<u64>(down);
}

u64 saturating_mul(u64 a, u64 b) {
  u64 out = 0;
  return __builtin_mul_overflow(a, b, &out) ? kMaxU64 : out;
}

u64 saturating_add(u64 a, u64 b) {
  u64 out = 0;
  return __builtin_add_overflow(a, b, &out) ? kMaxU64 : out;
}

// The smallest c with c² ≥ 8·qubits, exactly.
u64 ceil_sqrt_8q(u64 qubits) {
  // Eight times a u64 needs up to 67 bits, hence the 128-bit target. The bisection keeps high² ≥
  // target, and anything below low squares to less. For 100 qubits the target is 800: 28² = 784 is
  // too small and 29² = 841 is enough, so the result is 29. Zero qubits give 0.
  const u128 target = static_cast<u128>(qubits) * 8u;
  u64 low = 0;
  u64 high = u64{1} << 34;  // (2^34)² = 2^68 > 8·(2^64 − 1)
  while (low < high) {
    const u64 mid = low + (high - low) / 2;
    if (static_cast<u128>(mid) * mid >= target) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

// Physical qubits of one tile at distance d, in wrapping arithmetic.
u64 tile_of(const QecModel& model, u64 d) {
  // A negative coefficient turns into its value modulo 2^64, and the wrapping sum undoes that.
  // With coefficients 4, 8 and -8 at d = 3, the result is (4·3 + 8)·3 - 8 = 52.
  const u64 quadratic = static_cast<u64>(model.tile_quadratic);
  const u64 linear = static_cast<u64>(model.tile_linear);
  const u64 constant = static_cast<u64>(model.tile_constant);
  return (quadratic * d + linear) * d + constant;
}

// The duration of one logical step at distance 1.
double unit_step_ns(const QecModel& model, const QubitParams& qubit) {
  return model.cycle_gate_weight * qubit.gate_ns + model.cycle_measure_weight * qubit.meas_ns;
}

double step_ns_at(const QecModel& model, const QubitParams& qubit, std::uint32_t d) {
  return static_cast<double>(d) * unit_step_ns(model, qubit);
}

// a·r^((d+1)/2), the power by repeated squaring from the lowest bit, the
// prefactor multiplied last.
double logical_error_at(const QecModel& model, double ratio, std::uint32_t d) {
  // Widened first so that d + 1 cannot wrap. Distances 3, 5 and 51 give exponents 2, 3 and 26.
  // With a ratio of 0.1 and a prefactor of 0.03, distance 3 yields 0.03 · 0.1² = 3e-4.
  u64 exponent = (static_cast<u64>(d) + 1) / 2;
  double result = 1.0;
  double base = ratio;
  while (exponent != 0) {
    if (exponent & 1u) result = result * base;
    base = base * base;
    exponent >>= 1;
  }
  return model.crossing_prefactor * result;
}

// ---------------------------------------------------------------- factories

struct Unit {
  u64 qubits = 0;
  double duration_ns = 0.0;
  double clifford_error = 0.0;
};

// Cost and Clifford error of one distillation unit. At distance 1 the unit runs on bare physical
// qubits, so neither the tile size nor the code's error formula enters. Above that, the
// space-efficient kind takes 20 tiles for 13 steps and the other 31 tiles for 11 steps, trading
// space against time; the search tries both.
Unit unit_of(UnitKind kind, std::uint32_t d, const QubitParams& qubit, const QecModel& model) {
  const bool space_efficient = kind == UnitKind::space_efficient;
  if (d == 1) {
    return space_efficient ? Unit{12, 45.0 * qubit.meas_ns, qubit.clifford_error}
                           : Unit{31, 24.0 * qubit.meas_ns, qubit.clifford_error};
  }
  const u64 tile = tile_of(model, d);
  const double code_step = static_cast<double>(d) * unit_step_ns(model, qubit);
  const double c = logical_error_at(model, qubit.clifford_error / model.threshold, d);
  return space_efficient ? Unit{20 * tile, 13.0 * code_step, c} : Unit{31 * tile, 11.0 * code_step, c};
}

// The exhaustive search over chains of rounds. Rounds are checked as they
// are added, so a prefix that fails a round's checks (or that the pruning
// already rules out) drops every chain that starts with it: such a chain
// would be dropped on its own, since those checks only ever add to a prefix.
class FactorySearch {
 public:
  FactorySearch(double target, const QubitParams& qubit, const QecModel& model, std::uint32_t max_distance)
      : target_(target), qubit_(qubit), model_(model) {
    // The counter is 64 bits wide because a 32-bit one stepping by 2 would wrap and never end for
    // the largest max_distance. A max_distance of 0 leaves the list empty, and run then returns
    // nothing.
    for (u64 d = 1; d <= max_distance; d += 2) distances_.push_back(static_cast<std::uint32_t>(d));
  }

  // Tries chains of one round first, then longer ones, so a cheap short chain already prunes the
  // longer searches. The best result is moved out and the best cost is not reset, so one object
  // serves one call.
  std::optional<Factory> run(u64 max_rounds) {
    if (distances_.empty()) return std::nullopt;
    for (u64 rounds = 1; rounds <= max_rounds; ++rounds) {
      chain_.clear();
      extend(rounds, qubit_.t_error, 0, 0.0);
    }
    return std::move(best_);
  }

 private:
  void extend(u64 rounds, double input_error, u64 widest_unit, double total_duration) {
    const std::size_t position = chain_.size();
    for (std::size_t i = 0; i < distances_.size(); ++i) {
      const std::uint32_t d = distances_[i];
      // Only the first round may use distance 1. Later rounds need at least 3 and may not go below
      // the round before them.
      if (position > 0 && (d < 3 || d < chain_.back().distance)) continue;
      for (UnitKind kind : {UnitKind::space_efficient, UnitKind::reed_muller}) {
        const Unit unit = unit_of(kind, d, qubit_, model_);
        const double failure = unit.clifford_error * 356.0 + input_error * 15.0;
        // The negated form also drops a NaN failure probability. With input error 0.001 and a
        // negligible Clifford error, failure is about 0.015 and the output error about 3.5e-8.
        if (!(failure > 0.0 && failure < 1.0)) continue;
        const double output_error = unit.clifford_error * 7.1 + (input_error * 35.0) * input_error * input_error;
        if (output_error > input_error) continue;
        const u64 widest = unit.qubits > widest_unit ? unit.qubits : widest_unit;
        const double duration = total_duration + unit.duration_ns;
        // The product is a lower bound on the finished chain's cost: each round has at least one
        // copy, and later rounds only add time. The comparison is strict so that chains of equal
        // cost still reach the tie-break on qubits in consider.
        if (best_cost_ < static_cast<double>(widest) * duration) continue;
        // The copy count stays 0 until consider fills it in, since it depends on the rounds that
        // follow.
        chain_.push_back(FactoryRound{0, unit.qubits, unit.duration_ns, failure, output_error, d, kind});
        if (chain_.size() == rounds) {
          // Only the last round has to meet the target; earlier rounds merely must not make the
          // error worse.
          if (output_error <= target_) consider();
        } else {
          extend(rounds, output_error, widest, duration);
        }
        chain_.pop_back();
      }
    }
  }

  // Prices the complete chain in `chain_` and keeps it when it beats the best.
  void consider() {
    // Works on a copy, because chain_ is still the search's stack and extend pops it afterwards.
    std::vector<FactoryRound> rounds = chain_;
    const double alpha = 0.01 / static_cast<double>(rounds.size());
    // Sizes the rounds from last to first. The last must deliver one state, and each copy consumes
    // 15 inputs, so if it needs 2 copies the round before must deliver 30. The 1% chance of
    // falling short is split evenly over the rounds.
    u64 need = 1;
    for (std::size_t i = rounds.size(); i-- > 0;) {
      const std::optional<u64> copies = copies_for(need, 1.0 - rounds[i].failure, alpha);
      if (!copies) return;
      rounds[i].copies = *copies;
      need = 15 * *copies;
    }
    // Rounds run one after another in the same space, so the widest round sets the qubits while
    // the durations add up. A round whose qubits overflow 64 bits drops the chain.
    u64 qubits = 0;
    double duration = 0.0;
    for (const FactoryRound& round : rounds) {
      u64 space = 0;
      if (__builtin_mul_overflow(round.copies, round.unit_qubits, &space)) return;
      if (space > qubits) qubits = space;
      duration = duration + round.unit_duration_ns;
    }
    const double cost = static_cast<double>(qubits) * duration;
    // At equal cost the factory with fewer qubits wins, and a full tie keeps the one found first.
    if (best_ && !(cost < best_cost_ || (cost == best_cost_ && qubits < best_->qubits))) return;
    // Read before the next line moves the rounds away.
    const double output_error = rounds.back().output_error;
    best_ = Factory{std::move(rounds), qubits, duration, output_error, 1};
    best_cost_ = cost;
  }

  // The fewest units whose successes reach `need` at the quantile `alpha`:
  // doubling from max(need, 1), then bisecting the last doubling.
  static std::optional<u64> copies_for(u64 need, double success, double alpha) {
    // The quantile never exceeds n, so fewer than need units cannot be enough. With success 0.985,
    // alpha 0.01 and need 1, one unit has quantile 0 and two have quantile 1, so 2 is returned.
    auto enough = [&](u64 n) { return binomial_quantile(success, alpha, n) >= need; };
    u64 n = need > 1 ? need : 1;
    // Needed before the loop as well: need can reach 15 times kMaxCopies from the round after.
    if (n > kMaxCopies) return std::nullopt;
    while (!enough(n)) {
      n *= 2;
      if (n > kMaxCopies) return std::nullopt;
    }
    u64 low = n / 2;  // fails: either it failed while doubling, or it is below need
    u64 high = n;
    while (high - low > 1) {
      const u64 mid = low + (high - low) / 2;
      if (enough(mid)) {
        high = mid;
      } else {
        low = mid;
      }
    }
    return high;
  }

  double target_;
  // Held by reference, so the qubit and the model must outlive the search.
  const QubitParams& qubit_;
  const QecModel& model_;
  std::vector<std::uint32_t> distances_;
  std::vector<FactoryRound> chain_;
  std::optional<Factory> best_;
  // Infinity keeps the pruning in extend inactive until a first complete chain has been priced.
  double best_cost_ = kInfinity;
};

// ---------------------------------------------------------------- one model

struct Split {
  double logical = 0.0;
  double distillation = 0.0;
  double synthesis = 0.0;
};

Split split_budget(const Isa& isa, double error) {
  // The logical share is always present; T states and rotation synthesis each add one. A budget of
  // 1e-3 gives 1e-3 with neither, 5e-4 each with T states alone, and a third each with both.
  const int parts = (isa.synthesizes ? 1 : 0) + (isa.t_states != 0 ? 2 : 1);
  const double e = error / static_cast<double>(parts);
  return Split{e, isa.t_states != 0 ? e : 0.0, isa.synthesizes ? e : 0.0};
}

// The first distance 1, 3, 5, … whose logical failures over `steps` fit the
// logical share, or 0 when none up to max_distance does.
std::uint32_t first_distance(const Isa& isa, const QubitParams& qubit, const QecModel& model, const Budget& budget,
                             u64 steps, u64 toffolis, double toffoli_time_ns, double share) {
  const double ratio = qubit.clifford_error / model.threshold;
  // The caller has ensured that the error rate is below the threshold, so a larger distance lowers
  // the error.
  for (u64 d = 1; d <= budget.max_distance; d += 2) {
    const auto distance = static_cast<std::uint32_t>(d);
    const double error = logical_error_at(model, ratio, distance);
    double failures = 0.0;
    if (toffolis == 0) {
      failures = error * (static_cast<double>(isa.tiles) * static_cast<double>(steps));
    } else {
      const double step = step_ns_at(model, qubit, distance);
      // Toffoli time is fixed in nanoseconds, so it is converted to steps at this distance: 12,000
      // ns at 1,200 ns per step counts as 10 steps.
      failures = ((toffoli_time_ns / step + static_cast<double>(steps)) * static_cast<double>(isa.tiles)) * error;
    }
    if (failures <= share) return distance;
  }
  return 0;
}

}  // namespace

std::vector<QecModel> QecModel::for_qubit(bool measurement_based) {
  if (!measurement_based) return {gate_surface_code("surface code", 0.03, 0.01)};
  // Order matters on a tie, because estimate_best_isa keeps the earlier code.
  return {
      QecModel{"surface code", 0.08, 0.0015, 2, 0, 0, 0.0, 20.0, true},
      QecModel{"floquet code", 0.07, 0.01, 4, 8, -8, 0.0, 3.0, true},
  };
}

QecModel QecModel::gate_surface_code(std::string name, double crossing_prefactor, double threshold) {
  return QecModel{std::move(name), crossing_prefactor, threshold, 2, 0, 0, 4.0, 2.0, false};
}

std::string_view unit_name(UnitKind kind) {
  return kind == UnitKind::space_efficient ? "space-efficient" : "reed-muller";
}

std::string_view sentence(EstimateError error) {
  switch (error) {
    case EstimateError::AboveThreshold:
      return "the qubit's error rate is at or above the code's threshold, so no distance helps";
    case EstimateError::NoDistance:
      return "no code distance up to 51 meets the logical share of the budget";
    case EstimateError::NoFactory:
      return "no T factory of up to three rounds and distance 51 meets the per-state target";
    case EstimateError::Unsupported:
      return "the counts, the budget or the clock are not ones the model takes, or the machine's qubits do not "
             "fit in 64 bits";
    case EstimateError::InstructionSetMismatch:
      return "the code and the qubit use different instruction sets";
  }
  // Reached only for a value that is none of the enumerators above, since each case returns.
  return "the physical model refuses";
}

std::string refusal_message(EstimateError error) { return refusal_error(error).message; }

Error refusal_error(EstimateError error) {
  return Error::coded("the physical model refuses: " + std::string(sentence(error)), "QE06");
}

Isa layout(const LogicalCounts& counts, double error) {
  Isa isa;
  // 100 qubits need 200 + 29 + 1 = 230 tiles.
  isa.tiles = 2 * counts.qubits + ceil_sqrt_8q(counts.qubits) + 1;
  u64 t = 0;
  // Without rotations the logarithm's argument would be 0, so t stays 0. Otherwise a third of the
  // error is spread over all rotations: 1,000 rotations at error 1e-3 give x = 3e6, a base-2
  // logarithm near 21.5, and 16.7 rounded up to 17 T states per rotation.
  if (counts.rotations != 0) {
    const double x = static_cast<double>(counts.rotations) / (error / 3.0);
    const double w = repro::ln(x) / kLn2 * 0.53 + 5.3;
    t = ceil_to_u64(w);
  }
  isa.min_steps = counts.measurements + counts.rotations + counts.t_gates + 3 * counts.toffolis +
                  t * counts.rotation_depth;
  // Each Toffoli costs 4 T states here and 3 steps above; estimate_isa_clocked relies on the same
  // two numbers.
  isa.t_states = counts.t_gates + t * counts.rotations + 4 * counts.toffolis;
  isa.t_per_rotation = t;
  isa.synthesizes = counts.rotations != 0;
  return isa;
}

Result<Isa> isa_of(const SynthesizedCounts& counts) {
  const Error overflow = Error::coded("the counts overflow 64 bits", "QE07");
  u64 tiles = 0;
  // The builtins return true on overflow, and the chain stops at the first one. The formulas match
  // layout, except that the rotations' steps and T states arrive already summed.
  if (__builtin_mul_overflow(counts.qubits, u64{2}, &tiles) ||
      __builtin_add_overflow(tiles, ceil_sqrt_8q(counts.qubits), &tiles) ||
      __builtin_add_overflow(tiles, u64{1}, &tiles)) {
    return overflow;
  }
  u64 toffoli_steps = 0;
  u64 min_steps = 0;
  if (__builtin_mul_overflow(counts.toffolis, u64{3}, &toffoli_steps) ||
      __builtin_add_overflow(counts.measurements, counts.rotations, &min_steps) ||
      __builtin_add_overflow(min_steps, counts.t_gates, &min_steps) ||
      __builtin_add_overflow(min_steps, counts.rotation_steps, &min_steps) ||
      __builtin_add_overflow(min_steps, toffoli_steps, &min_steps)) {
    return overflow;
  }
  u64 t_states = 0;
  if (__builtin_mul_overflow(counts.toffolis, u64{4}, &t_states) ||
      __builtin_add_overflow(t_states, counts.rotation_t, &t_states) ||
      __builtin_add_overflow(t_states, counts.t_gates, &t_states)) {
    return overflow;
  }
  // Tests the qubits rather than the tiles, because zero qubits still give one tile.
  if (counts.qubits == 0) return Error::coded("the program has no qubits: nothing to estimate", "QE05");
  if (min_steps == 0) {
    return Error::coded(
        "the program measures nothing and has no T gate, rotation or Toffoli: in this model it takes no logical "
        "step, and there is nothing to estimate",
        "QE05");
  }
  return Isa{tiles, min_steps, t_states, counts.t_per_rotation, counts.rotations != 0};
}

Result<Clocked, EstimateError> estimate_isa_clocked(const Isa& isa, std::uint64_t toffolis,
                                                    const QubitParams& qubit, const QecModel& model,
                                                    const Budget& budget, std::optional<double> reaction_ns) {
  if (isa.tiles == 0 || isa.min_steps == 0 || budget.slowdown == 0 || !(budget.error > 0.0 && budget.error < 1.0)) {
    return EstimateError::Unsupported;
  }
  u64 toffoli_steps = 0;
  if (reaction_ns) {
    const double reaction = *reaction_ns;
    if (!(reaction > 0.0 && reaction < kInfinity) || reaction < qubit.meas_ns) return EstimateError::Unsupported;
    // The Toffolis' steps are part of min_steps and are subtracted below, so a larger number would
    // make that subtraction wrap.
    if (__builtin_mul_overflow(toffolis, u64{3}, &toffoli_steps) || toffoli_steps > isa.min_steps) {
      return EstimateError::Unsupported;
    }
  } else {
    // Without a reaction time the Toffolis stay counted as ordinary steps, and the later branches
    // on toffolis are switched off.
    toffolis = 0;
  }
  if (model.measurement_based != qubit.measurement_based()) return EstimateError::InstructionSetMismatch;
  if (qubit.clifford_error >= model.threshold) return EstimateError::AboveThreshold;

  const Split split = split_budget(isa, budget.error);
  const double e = split.logical;
  const double t_target = isa.t_states == 0 ? 0.0 : e / static_cast<double>(isa.t_states);
  std::optional<Factory> factory;
  // When the raw T states already meet the per-state target, no factory is built and the factory
  // count stays 0.
  if (isa.t_states != 0 && t_target < qubit.t_error) {
    factory = find_factory(t_target, qubit, model, budget.max_rounds, budget.max_distance);
    if (!factory) return EstimateError::NoFactory;
  }

  // Toffoli steps leave the step count because they are timed by the reaction clock instead. The
  // slowdown stretches both parts.
  u64 steps = saturating_mul(isa.min_steps - toffoli_steps, budget.slowdown);
  const double stretched_tick = reaction_ns ? *reaction_ns * static_cast<double>(budget.slowdown) : 0.0;
  const double toffoli_time = static_cast<double>(toffolis) * stretched_tick;

  std::uint32_t distance = 0;
  double step = 0.0;
  double runtime = 0.0;
  // Distance and runtime depend on each other: more steps may demand a larger distance, which
  // lengthens each step. With 10 steps of 1,200 ns and a factory run of 100,000 ns, the steps rise
  // to 84 and the distance is chosen again. The loop ends because each further pass needs strictly
  // more steps.
  while (true) {
    distance = first_distance(isa, qubit, model, budget, steps, toffolis, toffoli_time, e);
    if (distance == 0) return EstimateError::NoDistance;
    step = step_ns_at(model, qubit, distance);
    runtime = static_cast<double>(steps) * step;
    if (toffolis != 0) runtime = runtime + toffoli_time;
    if (!factory || !(factory->duration_ns > runtime)) break;
    // A run shorter than one factory run is stretched until one run fits.
    const u64 stretched = toffolis == 0
                              ? ceil_to_u64(factory->duration_ns / step)
                              : saturating_add(steps, ceil_to_u64((factory->duration_ns - runtime) / step));
    if (stretched <= steps) break;
    steps = stretched;
  }

  u64 factories = 0;
  double tick = 0.0;
  if (factory) {
    const double outputs = static_cast<double>(factory->outputs);
    // Enough factories to make all T states within the runtime: 100,000 states at 50 µs each in a
    // 1 s run need 5 with one output per run.
    factories = ceil_to_u64((static_cast<double>(isa.t_states) * factory->duration_ns) / (runtime * outputs));
    if (toffolis != 0) {
      // A Toffoli consumes four T states, and these must be ready within one tick. If making them
      // takes 40 µs and the tick is 10 µs, at least 4 factories are needed, even when the average
      // demand is lower.
      const double ccz_time = (4.0 * factory->duration_ns) / outputs;
      const u64 per_tick = ceil_to_u64(ccz_time / stretched_tick);
      if (per_tick > factories) factories = per_tick;
      const double factory_tick = ccz_time / static_cast<double>(factories);
      // The tick is the slower of factory supply and reaction clock. A NaN, as from infinity over
      // infinity, falls back to the clock.
      tick = std::isnan(factory_tick) ? stretched_tick : (factory_tick > stretched_tick ? factory_tick : stretched_tick);
    }
  } else if (toffolis != 0) {
    tick = stretched_tick;
  }

  const u64 tile_qubits = tile_of(model, distance);
  u64 algorithm_qubits = 0;
  u64 factory_qubits = 0;
  u64 physical_qubits = 0;
  if (__builtin_mul_overflow(isa.tiles, tile_qubits, &algorithm_qubits) ||
      __builtin_mul_overflow(factories, factory ? factory->qubits : u64{0}, &factory_qubits) ||
      __builtin_add_overflow(algorithm_qubits, factory_qubits, &physical_qubits)) {
    return EstimateError::Unsupported;
  }

  Estimate estimate;
  estimate.qubit = qubit.name;
  estimate.code = model.name;
  // The factory is moved from here on, so its qubits and duration had to be used above.
  estimate.factory = std::move(factory);
  estimate.isa = isa;
  estimate.logical_budget = split.logical;
  estimate.distillation_budget = split.distillation;
  estimate.synthesis_budget = split.synthesis;
  estimate.tile_qubits = tile_qubits;
  estimate.step_ns = step;
  estimate.steps = steps;
  estimate.runtime_ns = runtime;
  // This is the error per tile and step at the chosen distance, not the total over the run.
  estimate.logical_error = logical_error_at(model, qubit.clifford_error / model.threshold, distance);
  estimate.t_target = t_target;
  estimate.factories = factories;
  estimate.algorithm_qubits = algorithm_qubits;
  estimate.factory_qubits = factory_qubits;
  estimate.physical_qubits = physical_qubits;
  estimate.distance = distance;
  return Clocked{reaction_ns, std::move(estimate), toffolis, tick};
}

// Ranks the codes by physical qubits times runtime. A code that is refused is skipped, and if none
// succeeds the caller gets the last refusal.
Result<Estimate, EstimateError> estimate_best_isa(const Isa& isa, const QubitParams& qubit, const Budget& budget) {
  std::optional<Estimate> best;
  double best_volume = 0.0;
  EstimateError last = EstimateError::Unsupported;
  for (const QecModel& model : QecModel::for_qubit(qubit.measurement_based())) {
    Result<Clocked, EstimateError> clocked = estimate_isa_clocked(isa, 0, qubit, model, budget, std::nullopt);
    if (!clocked) {
      last = clocked.error();
      continue;
    }
    const double volume = static_cast<double>(clocked->estimate.physical_qubits) * clocked->estimate.runtime_ns;
    if (!best || volume < best_volume) {
      best = std::move(clocked->estimate);
      best_volume = volume;
    }
  }
  if (!best) return last;
  return std::move(*best);
}

std::optional<Factory> find_factory(double target, const QubitParams& qubit, const QecModel& model,
                                    std::uint64_t max_rounds, std::uint32_t max_distance) {
  return FactorySearch(target, qubit, model, max_distance).run(max_rounds);
}

std::uint64_t binomial_quantile(double success, double alpha, std::uint64_t n) {
  // The two early returns also keep the recurrences below from dividing by a zero fail or q.
  if (success >= 1.0) return n;
  if (!(success > 0.0)) return 0;  // a NaN success counts as none
  const double q = success;
  const double fail = 1.0 - q;
  const double nd = static_cast<double>(n);
  // The most likely count, whose weight is set to 1; the others follow as ratios to it, so no
  // factorials or tiny powers arise. For n = 2 and success 0.985 it is floor(2.955) = 2. The cap
  // guards against rounding up past n.
  u64 mode = floor_to_u64((nd + 1.0) * q);
  if (mode > n) mode = n;

  // Weights below the mode, nearest first, then the mode and those above.
  std::vector<double> below;
  double w = 1.0;
  for (u64 k = mode; k > 0; --k) {
    const double kd = static_cast<double>(k);
    w = w * kd / (nd - kd + 1.0) * fail / q;
    // Weights shrink steadily away from the mode, so those further out are negligible too.
    if (w < kNegligibleWeight) break;
    below.push_back(w);
  }
  std::vector<double> above{1.0};
  w = 1.0;
  for (u64 k = mode; k < n; ++k) {
    const double kd = static_cast<double>(k);
    w = w * (nd - kd) / (kd + 1.0) * q / fail;
    if (w < kNegligibleWeight) break;
    above.push_back(w);
  }

  const u64 lowest = mode - below.size();
  double total = 0.0;
  // Runs from the farthest weight towards the mode, adding small terms first so they are not lost
  // to rounding.
  for (std::size_t i = below.size(); i-- > 0;) total = total + below[i];
  for (double weight : above) total = total + weight;
  // Scaling the goal by the total avoids normalising each weight.
  const double goal = alpha * total;

  double running = 0.0;
  u64 k = lowest;
  for (std::size_t i = below.size(); i-- > 0; ++k) {
    running = running + below[i];
    if (running >= goal) return k;
  }
  for (double weight : above) {
    running = running + weight;
    if (running >= goal) return k;
    ++k;
  }
  // The running sum repeats the order of the total, so this is reached only for an alpha above 1
  // or NaN. It returns the highest count kept.
  return k - 1;
}

}  // namespace kiv_zuverur::zuverur_resource
