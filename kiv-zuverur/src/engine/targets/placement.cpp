/*
 * Compiles a circuit for a device target and keeps, out of several starting layouts, the program
 * with the highest expected success. The compiler's own layout is compiled first as the baseline;
 * when the target states errors, candidate layouts are routed over error-weighted paths and scored
 * against it, and the program kept is checked against the circuit. One costing and one coupling
 * map, both built from the target, serve compiling, scoring and checking. Scores stay logarithms
 * throughout and become probabilities only in text and JSON. The record is written from a finished
 * placement alone, so the costing is moved into it as the last step.
 */
#include "engine/targets/placement.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/targets/candidates.hpp"
#include "numeric/repro.hpp"
#include "zuverur_toolchain/compile.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::targets::layout {

namespace {

namespace nat = zuverur_toolchain::native;

const std::string kNoErrors = "the target states no errors: the compiler's own layout, the fewest swaps";

// Decides whether candidates are compiled at all. Gate and readout errors count only above 0, so a
// target listing nothing but zero errors is treated as stating none. T1 and T2 count by being
// present, whatever their value: a T1 of 0.0 is enough.
bool states_errors(const Target& target) {
  const bool gate_error = std::any_of(target.gates.begin(), target.gates.end(),
                                      [](const GateAt& g) { return g.error && *g.error > 0.0; });
  const bool qubit_figure = std::any_of(target.qubits.begin(), target.qubits.end(), [](const Qubit& q) {
    return (q.readout && (q.readout->p01 > 0.0 || q.readout->p10 > 0.0)) || q.t1_us || q.t2_us;
  });
  return gate_error || qubit_figure;
}

std::string none_more_likely(std::uint64_t compared) {
  return "of " + std::to_string(compared) +
         " layouts and their routes, none more likely to succeed than the compiler's own, the fewest swaps";
}

// Takes logarithms and prints probabilities to six places: a chosen score of ln 0.99 reads
// 0.990000.
std::string noise_aware(std::uint64_t compared, double chosen_log, double fewest_log) {
  return "noise-aware: of " + std::to_string(compared) + " layouts and their routes, the highest expected success (" +
         text::fixed(repro::exp(chosen_log), 6) + ", against " + text::fixed(repro::exp(fewest_log), 6) +
         " for the fewest swaps)";
}

// A probability from its logarithm, or null when the logarithm is not a
// finite number (−∞ gives 0, as exp does).
Json success_or_null(double log_success) {
  // JSON has no NaN, so it becomes null here. The test is for NaN alone, because −∞ is a real
  // answer, a program with no chance of success, and must come out as 0.
  if (std::isnan(log_success)) return nullptr;
  return repro::exp(log_success);
}

Json layout_array(std::span<const Place> layout) {
  Json out = Json::array();
  for (Place p : layout) out.push_back(static_cast<std::uint64_t>(p));
  return out;
}

// A two-qubit gate of a program: its native name and its pair, lower place
// first.
struct OnPair {
  // A view, not a copy: placement_json keeps it as a map key after the OnPair is gone, so the name
  // has to outlive the value gate_on returned.
  std::string_view gate;
  Place a = 0;
  Place b = 0;
};

// Gives nothing for a gate that does not act on exactly two places, which is how callers skip the
// others. Sorting the places makes both directions one pair: a gate on 2 and then 0 gives a = 0, b
// = 2.
std::optional<OnPair> on_pair(const nat::NativeGate& gate) {
  const GateOn on = gate_on(gate);
  if (on.count != 2) return std::nullopt;
  return OnPair{on.name, std::min(on.places[0], on.places[1]), std::max(on.places[0], on.places[1])};
}

// The pointer goes into native.entries, so it holds only while that Native is neither moved from
// nor has its entries changed; null means the gate has no entry.
const NativeEntry* entry_of(const Native& native, std::string_view gate) {
  const auto it =
      std::find_if(native.entries.begin(), native.entries.end(), [&](const NativeEntry& e) { return e.gate == gate; });
  return it == native.entries.end() ? nullptr : &*it;
}

// Every two-qubit gate of the program stands on a pair where the target
// offers the gate it is costed as. A target document whose pairs offer
// different two-qubit gates would otherwise have the family's gate written
// on a pair that has another, or none.
Status offered_where_written(const NativeProgram& program, const Native& native, const Target& target) {
  for (const nat::NativeGate& gate : program.gates) {
    const auto on = on_pair(gate);
    if (!on) continue;
    const NativeEntry* entry = entry_of(native, on->gate);
    // Without a costing the gate's own name stands in, but only to word the refusal below; it
    // cannot make the gate pass.
    const std::string as = entry != nullptr && entry->costed_as ? *entry->costed_as : std::string(on->gate);
    // Passing takes an entry, a gate it is costed as, and an offer of that gate on this very pair.
    // A gate without a costing is refused even where the target offers one of the same name. The
    // first gate that fails ends the check.
    if (entry != nullptr && entry->costed_as && offers(target, as, on->a, on->b)) continue;
    std::string costed = as == on->gate ? "" : " (the gate it is costed as)";
    return Error{"the compiled program writes " + std::string(on->gate) + " on the pair (" + std::to_string(on->a) +
                 ", " + std::to_string(on->b) + "), where the target offers no " + as + costed +
                 ": a target places its family's two-qubit gate only on the pairs that offer it; a device "
                 "description imported again leaves the other pairs out of its coupling"};
  }
  return success();
}

}  // namespace

Result<Coupling> coupling_of(const Target& target) {
  std::vector<Place> resonators;
  // Going through the qubits in index order leaves the list sorted, which the binary search below
  // relies on.
  for (std::size_t q = 0; q < target.qubits.size(); ++q) {
    if (target.qubits[q].resonator) resonators.push_back(static_cast<Place>(q));
  }
  const auto n = static_cast<Place>(target.qubits.size());
  auto refused = [](const nat::NativeError& e) { return Error{e.message()}; };
  if (resonators.empty()) {
    // With no resonators the target's pairs go in as they are, so no gate list is consulted on
    // this path.
    auto map = Coupling::create(n, target.coupling);
    if (!map.ok()) return refused(map.error());
    return std::move(map).value();
  }
  auto is_resonator = [&](Place q) { return std::binary_search(resonators.begin(), resonators.end(), q); };
  std::vector<nat::PlacePair> moves;
  for (const GateAt& g : target.gates) {
    if (g.gate != "move" || g.qubits.size() != 2) continue;
    // Moves are handed on as qubit first, resonator second, whichever way the target lists them:
    // with resonator 2, a move on {2, 1} becomes {1, 2}.
    moves.push_back(is_resonator(g.qubits[1]) ? nat::PlacePair{g.qubits[0], g.qubits[1]}
                                              : nat::PlacePair{g.qubits[1], g.qubits[0]});
  }
  // Looks at both directions, since a target may list a gate on (a, b) or on (b, a).
  auto gate_other_than_move = [&](Place a, Place b) {
    return std::any_of(target.gates.begin(), target.gates.end(), [&](const GateAt& g) {
      return g.gate != "move" && g.qubits.size() == 2 &&
             ((g.qubits[0] == a && g.qubits[1] == b) || (g.qubits[0] == b && g.qubits[1] == a));
    });
  };
  std::vector<nat::PlacePair> pairs;
  for (const Pair& pair : target.coupling) {
    // A pair between two plain qubits stays whatever its gates. A pair touching a resonator that
    // offers only move is left out of the joined pairs but still reaches the map through moves, so
    // the router may move there without placing a gate there.
    if ((!is_resonator(pair.first) && !is_resonator(pair.second)) || gate_other_than_move(pair.first, pair.second)) {
      pairs.push_back(pair);
    }
  }
  auto map = Coupling::with_resonators(n, pairs, resonators, moves);
  if (!map.ok()) return refused(map.error());
  return std::move(map).value();
}

Result<Placement> place(const quantum::Circuit& circuit, std::span<const std::uint32_t> measured,
                        const Target& target) {
  KIV_TRY(Native native, native_of(target));
  KIV_TRY(const Coupling coupling, coupling_of(target));

  auto compiled = nat::compile(circuit, native.basis, coupling);
  if (!compiled.ok()) {
    // This one error is reworded in terms of the target's connected parts; other compile errors
    // pass on their own message.
    if (const auto* few = std::get_if<nat::NativeError::TooFewQubits>(&compiled.error().value)) {
      return Error{"the program needs " + std::to_string(circuit.n_qubits) +
                   " connected qubits; the target's largest connected part has " + std::to_string(few->largest)};
    }
    return Error{compiled.error().message()};
  }
  NativeProgram fewest = std::move(compiled).value();

  Placement placement;
  // The baseline's figures are copied out now, because fewest itself may later be moved into the
  // placement.
  placement.fewest_log_success = log_expected_success(target, native, fewest, measured);
  placement.fewest_layout = fewest.layout;
  placement.fewest_swaps = fewest.swaps;

  if (!states_errors(target)) {
    // Verification and the offer check both read fewest, so they must come before it is moved into
    // the placement below.
    auto checked = fewest.verify(circuit.gates, coupling);
    if (!checked.ok()) return Error{checked.error().message()};
    KIV_CHECK(offered_where_written(fewest, native, target));
    placement.program = std::move(fewest);
    placement.chosen = kNoErrors;
    placement.log_success = placement.fewest_log_success;
    placement.layouts_compared = 1;
    placement.native = std::move(native);
    return placement;
  }

  const std::vector<Layout> candidates = candidate_layouts(circuit, target, native, coupling);
  // Each pair costs its reach error here, so routes can go around a bad pair even when that takes
  // more steps.
  const nat::Paths paths =
      coupling.weighted_paths([&](Place a, Place b) { return native.reach_error(target, coupling, a, b); });
  // Filled by compile_at alongside its best result: best is chosen by score, this one by swaps,
  // and the two may be different programs.
  std::optional<nat::ChosenLayout> fewest_candidate;
  auto best = nat::compile_at(
      circuit, native.basis, coupling, candidates, paths,
      [&](const NativeProgram& program) { return log_expected_success(target, native, program, measured); },
      &fewest_candidate);
  if (!best.ok()) return Error{best.error().message()};
  // The fewest swaps are the fewest among every program compiled: a
  // candidate routed over the weighted paths may need fewer than the
  // compiler's own layout search found, and the record must never show a
  // "fewest" above the program it chose.
  if (fewest_candidate && fewest_candidate->program.swaps < fewest.swaps) {
    // The program is replaced first, since the layout and swaps below are read from the new one.
    // All the fewest fields change together, or the record would mix two programs.
    fewest = std::move(fewest_candidate->program);
    placement.fewest_log_success = fewest_candidate->score;
    placement.fewest_layout = fewest.layout;
    placement.fewest_swaps = fewest.swaps;
  }

  placement.layouts_compared = candidates.size() + 1;
  // The comparison is between logarithms: ln 0.99 ≈ −0.010 against ln 0.8 ≈ −0.223 gains about
  // 0.213 and wins, while a difference from rounding does not. Against a baseline of −∞ a finite
  // score wins; a NaN on either side compares false and keeps the baseline.
  if (best->has_value() && (*best)->score > placement.fewest_log_success + kLeastGain) {
    placement.program = std::move((*best)->program);
    placement.log_success = (*best)->score;
    placement.chosen = noise_aware(placement.layouts_compared, placement.log_success, placement.fewest_log_success);
  } else {
    placement.program = std::move(fewest);
    placement.log_success = placement.fewest_log_success;
    placement.chosen = none_more_likely(placement.layouts_compared);
  }

  // Runs on whichever program was kept, baseline or candidate, and a failure refuses the placement
  // instead of falling back to the other program.
  auto checked = placement.program.verify(circuit.gates, coupling);
  if (!checked.ok()) {
    return Error{"the program placed on the target failed its check against the circuit: " +
                 checked.error().message()};
  }
  KIV_CHECK(offered_where_written(placement.program, native, target));
  // Only now may native be moved: scoring and the offer check above still read it.
  placement.native = std::move(native);
  return placement;
}

Json placement_json(const Placement& placement) {
  const NativeProgram& program = placement.program;
  // A move counts in both totals: the gates move, cz, sx, move give two_qubit 3 and moves 2.
  std::uint64_t two_qubit = 0;
  std::uint64_t moves = 0;
  for (const nat::NativeGate& gate : program.gates) {
    const bool is_move = std::holds_alternative<nat::Move>(gate);
    if (is_move) ++moves;
    if (is_move || std::holds_alternative<nat::Cz>(gate) || std::holds_alternative<nat::Zz>(gate) ||
        std::holds_alternative<nat::Xx>(gate)) {
      ++two_qubit;
    }
  }

  Json record = Json::object();
  // Members appear in the order they are assigned here, and the tests pin that order.
  record["basis"] = std::string(nat::kFamilyNames.at(placement.native.basis));
  record["exact"] = placement.native.exact;
  record["layout"] = layout_array(program.layout);
  record["final_layout"] = layout_array(program.final_layout);
  record["swaps"] = program.swaps;
  record["native_gates"] = static_cast<std::uint64_t>(program.gates.size());
  record["two_qubit_gates"] = two_qubit;
  record["expected_success"] = success_or_null(placement.log_success);
  Json fewest = Json::object();
  fewest["layout"] = layout_array(placement.fewest_layout);
  fewest["swaps"] = placement.fewest_swaps;
  fewest["expected_success"] = success_or_null(placement.fewest_log_success);
  record["fewest_swaps"] = std::move(fewest);
  record["layouts_compared"] = placement.layouts_compared;
  record["chosen"] = placement.chosen;
  record["expected_success_is"] =
      "the product of each gate's success (one less its reported error, or where none is reported its relaxation "
      "over its duration) and each measured qubit's readout success (one less the mean of its assignment errors); "
      "idling is in the noise model, not in this figure";
  record["checked"] =
      "the compiled program's final state equals the circuit's, each logical qubit on the physical qubit it ends on, "
      "by the bit-exact simulator";
  // Set to an empty array first, so a placement without notes still writes [].
  record["notes"] = Json::array();
  for (const std::string& note : placement.native.notes) record["notes"].push_back(note);
  const auto move_entry = std::find_if(placement.native.entries.begin(), placement.native.entries.end(),
                                       [](const NativeEntry& e) { return e.gate == "move"; });
  // Present only when the costing has a move entry that is costed as a gate; elsewhere the member
  // is absent, not 0.
  if (move_entry != placement.native.entries.end() && move_entry->costed_as) record["moves"] = moves;

  // Keyed by pair and then by gate name, so two kinds of gate on one pair give two items, and the
  // sorted map makes the output independent of gate order in the program.
  std::map<std::pair<std::pair<Place, Place>, std::string_view>, std::uint64_t> on_pairs;
  for (const nat::NativeGate& gate : program.gates) {
    if (const auto on = on_pair(gate)) ++on_pairs[{{on->a, on->b}, on->gate}];
  }
  Json pairs = Json::array();
  for (const auto& [where, count] : on_pairs) {
    const NativeEntry* entry = entry_of(placement.native, where.second);
    Json item = Json::object();
    item["gate"] = std::string(where.second);
    item["pair"] =
        Json::array({static_cast<std::uint64_t>(where.first.first), static_cast<std::uint64_t>(where.first.second)});
    item["count"] = count;
    // Null is reachable only for a Placement put together by hand, since place refuses a program
    // holding a two-qubit gate without a costing.
    item["as"] = entry != nullptr && entry->costed_as ? Json(*entry->costed_as) : Json(nullptr);
    pairs.push_back(std::move(item));
  }
  record["two_qubit_pairs"] = std::move(pairs);
  record["two_qubit_pairs_are"] =
      "each pair the program's two-qubit gates stand on, lower qubit first, with how many and the target's gate "
      "they are costed as, which the target offers on that pair: checked before the placement is answered";
  return record;
}

}  // namespace kiv_zuverur::engine::targets::layout
