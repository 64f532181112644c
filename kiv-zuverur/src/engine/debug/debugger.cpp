/*
 * Walks one path through a prepared program. `position` counts the gates, measurements and resets
 * done, while `next` indexes the instruction to run; `settle` carries `next` over jumps and
 * branches, so between steps it stands on something that runs or at the end. `step` runs one
 * instruction, settles again and lets `save` keep a mark, and `go_to` goes back by restoring a
 * mark and replaying. Under noise a second, noise-free state follows the same outcomes until it no
 * longer can. The readers at the end turn a request's outcomes into the list that `measure`
 * consumes.
 */
#include "engine/debug/debugger.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "engine/refusal.hpp"
#include "engine/run/dynamic.hpp"
#include "json.hpp"
#include "numeric/tolerance.hpp"
#include "unicode.hpp"

namespace kiv_zuverur::engine::debug {

namespace {

// An outcome at or below tolerance::kNegligibleProbability counts as
// impossible, at or above this as certain.
constexpr double kSurely = 0.999999999999;
// A probability of reading 1 must pass this to be the likelier outcome, so
// that an even chance, and what rounding makes of one, reads 0.
constexpr double kLikelier = 0.500001;

constexpr std::string_view kGiveOutcomes =
    "give \"outcomes\" as a list of 0 and 1, one for each measurement in the order the path meets them";

// Outcomes of the wrong kind, or a value that is no outcome.
Error outcomes_refused() { return refusal::tag(std::string(kGiveOutcomes), "J003"); }

// Begins with a space so that it can be put straight into a message, and is empty where the step
// has no known line.
std::string line_text(const Prepared& prepared, std::size_t index) {
  if (index < prepared.step_lines.size() && prepared.step_lines[index]) {
    return " on line " + std::to_string(*prepared.step_lines[index]);
  }
  return "";
}

// What counts as a step: these kinds advance `position`, and `settle` passes over the rest.
bool runs(const qasm::Instr& step) {
  return std::holds_alternative<qasm::instr::Gate>(step) || std::holds_alternative<qasm::instr::Measure>(step) ||
         std::holds_alternative<qasm::instr::Reset>(step);
}

}  // namespace

std::string path_too_long() {
  return "the path is longer than the " + std::to_string(kMostPathSteps) + " steps the debugger takes";
}

std::string stopped_walk() { return "the debugger was stopped before it got there"; }

Result<Debugger> Debugger::start(Prepared prepared, std::vector<std::uint8_t> requested) {
  const std::uint32_t n = prepared.program.qubit_count;
  // Built before `prepared` is moved from, as it still reads the method.
  KIV_TRY(State state, State::zero(prepared.method, n));
  Debugger out;
  out.prepared = std::move(prepared);
  out.state = std::move(state);
  // A measurement may write past the declared bits; the record holds every bit a step names.
  out.bits.assign(dynamic::width(out.prepared.steps, out.prepared.program.bit_count), 0);
  out.requested = std::move(requested);
  if (out.prepared.noise) {
    auto ideal = zuverur_sv::StateVector::zero(n);
    if (!ideal) return ideal.error().to_error();
    out.ideal = std::move(ideal).value();
  }
  // Settled before the first mark is saved, so going back to position 0 also lands past leading
  // branches.
  KIV_CHECK(out.settle());
  out.save();
  return out;
}

Status Debugger::settle() {
  const std::vector<qasm::Instr>& steps = prepared.steps;
  // Bits do not change while settling, so a walk through more jumps and
  // branches than there are steps goes round a loop that never ends.
  for (std::size_t moves = 0; next < steps.size() && !runs(steps[next]); ++moves) {
    // With 4 steps, five moves pass and a sixth is refused.
    if (moves > steps.size()) {
      return Error{"the path goes round jumps and branches that pass no gate, measurement or reset"};
    }
    if (const auto* jump = std::get_if<qasm::instr::Jump>(&steps[next])) {
      next = jump->target;
      continue;
    }
    // What neither runs nor jumps must be a branch: `std::get` throws on another kind, so a new
    // instruction needs a place in `runs` or above.
    const auto& branch = std::get<qasm::instr::Branch>(steps[next]);
    // A bit beyond the record reads as 0.
    const bool holds = qasm::branch_holds(branch, [&](std::uint32_t b) { return b < bits.size() && bits[b] != 0; });
    next = holds ? next + 1 : branch.target;
  }
  return success();
}

// Answers false at the end of the path and true after a step. The end is tested before the limit,
// so a path of exactly `kMostPathSteps` steps ends normally. Limit and stop flag are tested before
// the state changes, which leaves a refused debugger at its position.
Result<bool> Debugger::step() {
  KIV_CHECK(settle());
  if (next >= prepared.steps.size()) return false;
  if (position >= kMostPathSteps) return Error{path_too_long()};
  if (stop != nullptr && stop->load(std::memory_order_relaxed)) return Error{stopped_walk()};
  const qasm::Instr& current = prepared.steps[next];
  if (const auto* gate = std::get_if<qasm::instr::Gate>(&current)) {
    KIV_CHECK(state.gate(prepared, gate->op));
    // The noise-free state gets the bare matrix, while `state.gate` is handed the whole prepared
    // program.
    if (ideal) {
      auto applied = ideal->apply(prepared.matrices.at(gate->op));
      if (!applied) return applied.error().to_error();
    }
  } else if (const auto* measured = std::get_if<qasm::instr::Measure>(&current)) {
    KIV_CHECK(measure(next, measured->qubit, true, measured->bit));
  } else {
    const auto& reset = std::get<qasm::instr::Reset>(current);
    // The density matrix needs no outcome for a reset, so none is recorded. The other forms must
    // choose one, and their reset goes through `measure` as a decision.
    if (auto* rho = std::get_if<Rho>(&state.form)) {
      rho->reset(reset.qubit);
      KIV_CHECK(reset_ideal(next, reset.qubit));
    } else {
      KIV_CHECK(measure(next, reset.qubit, false, std::nullopt));
    }
  }
  // Keeps `executed` as long as `position`, which `go_to` relies on when it cuts the list back.
  executed.push_back(next);
  ++next;
  ++position;
  KIV_CHECK(settle());
  save();
  return true;
}

// A reset on the density matrix mixes its outcomes; the noise-free state
// follows only while its own outcome is certain.
Status Debugger::reset_ideal(std::size_t index, std::uint32_t qubit) {
  if (!ideal) return success();
  const double one = std::clamp(ideal->probability_one(qubit), 0.0, 1.0);
  if (one > tolerance::kNegligibleProbability && one < kSurely) {
    // Once dropped, the noise-free state stays away until `go_to` restores a mark that still holds
    // it.
    ideal.reset();
    note = "the noiseless state branches at the reset of q" + std::to_string(qubit) + " (step " +
           std::to_string(index) + "), which the density matrix mixes; it is not drawn past it";
    return success();
  }
  // A qubit that surely reads 1 is projected there and then flipped to 0; one that surely reads 0
  // is already reset.
  if (one >= kSurely) {
    auto projected = ideal->collapse(qubit, true);
    if (!projected) return projected.error().to_error();
    auto flipped = ideal->apply(pauli(qubit, 1));
    if (!flipped) return flipped.error().to_error();
  }
  return success();
}

// Settles one decision for a measurement, or for a reset outside the density matrix: it picks the
// outcome, checks its chance, then updates the state, the noise-free state, the bits and the
// path's weight in that order.
Status Debugger::measure(std::size_t index, std::uint32_t qubit, bool is_measurement,
                         std::optional<std::uint32_t> bit) {
  Rho* rho = std::get_if<Rho>(&state.form);
  const double flip = is_measurement && rho != nullptr && prepared.noise ? prepared.noise->readout : 0.0;
  const double p = state.prob_one(qubit);
  // With p = 0.9 and a flip of 0.1, reading 1 has chance 0.1 * 0.1 + 0.9 * 0.9 = 0.82.
  const double reads_one = (1.0 - p) * flip + (1.0 - flip) * p;

  std::uint8_t outcome = 0;
  std::string by;
  // The count of decisions so far is the index into `requested`, so a reset settled here uses up
  // an entry too. Past the list's end the state decides: a Bell pair asked for "1" records 1 for
  // the first qubit, and the second is then certain to be 1.
  if (decisions.size() < requested.size()) {
    outcome = requested[decisions.size()];
    by = "recorded";
  } else if (reads_one <= tolerance::kNegligibleProbability || reads_one >= kSurely) {
    outcome = reads_one >= kSurely ? 1 : 0;
    by = "certain";
  } else {
    outcome = reads_one > kLikelier ? 1 : 0;
    by = "likelier";
  }
  const double chance = outcome != 0 ? reads_one : 1.0 - reads_one;
  const std::string what = is_measurement ? "measurement" : "reset";
  // Only a recorded outcome can be this unlikely, since the other two ways choose one with about
  // half the chance or more. It is refused before the state is projected onto something that has
  // no weight.
  if (chance <= tolerance::kNegligibleProbability) {
    return Error{"outcome " + std::to_string(outcome) + " for the " + what + " of q" + std::to_string(qubit) +
                 line_text(prepared, index) + " (decision " + std::to_string(decisions.size() + 1) +
                 ") has probability 0 on this path"};
  }

  if (rho != nullptr) {
    // The matrix is given the flip rate as well, because the value read may differ from the
    // qubit's own.
    rho->record(qubit, outcome, flip);
  } else {
    KIV_CHECK(state.collapse(qubit, outcome));
  }
  // A reset must leave the qubit at 0, whichever outcome was taken.
  if (!is_measurement && outcome == 1) KIV_CHECK(state.flip(qubit));

  if (ideal) {
    const double ideal_one = ideal->probability_one(qubit);
    const double ideal_chance = outcome != 0 ? ideal_one : 1.0 - ideal_one;
    // A readout flip can give an outcome the noise-free state cannot: a qubit surely at 0 reads 1
    // with chance `flip`, but here with chance 0.
    if (ideal_chance > tolerance::kNegligibleProbability) {
      auto projected = ideal->collapse(qubit, outcome != 0);
      if (!projected) return projected.error().to_error();
    } else {
      ideal.reset();
      note = "without noise the " + what + " of q" + std::to_string(qubit) + line_text(prepared, index) +
             " cannot read " + std::to_string(outcome) + ": this path is the noise's alone";
    }
  }
  if (is_measurement && bit && *bit < bits.size()) bits[*bit] = outcome;
  weight = weight * chance;
  // `position` is still the count of steps before this one, as `step` raises it only afterwards.
  decisions.push_back(Decision{.position = position,
                               .step = index,
                               .kind = is_measurement ? "measure" : "reset",
                               .line = index < prepared.step_lines.size() ? prepared.step_lines[index] : std::nullopt,
                               .qubit = qubit,
                               .bit = is_measurement ? bit : std::nullopt,
                               .outcome = outcome,
                               .p = chance,
                               .by = std::move(by)});
  return success();
}

// Keeps a mark at each multiple of `interval`, or at position 0 alone when it is 0. When a mark is
// added to a full list, the interval doubles and marks off the new grid go: with room for 4 and an
// interval of 4, adding 16 to 0, 4, 8, 12 leaves 0, 8, 16. Position 0 fits every interval, so it
// is never dropped.
void Debugger::save() {
  const bool due = interval == 0 ? position == 0 : position % interval == 0;
  // A replay passes positions that are already marked; skipping them keeps the marks in ascending
  // order.
  if (!due || (!marks.empty() && marks.back().position >= position)) return;
  const bool full = marks.size() >= kMostMarks;
  marks.push_back(Mark{state, ideal, note, bits, position, next, decisions.size(), weight});
  if (!full) return;
  interval *= 2;
  std::erase_if(marks, [&](const Mark& mark) {
    return interval == 0 ? mark.position != 0 : mark.position % interval != 0;
  });
}

Status Debugger::go_to(std::size_t target) {
  if (target < position) {
    // Replays meet the outcomes already taken, however they were settled.
    std::vector<std::uint8_t> outcomes;
    outcomes.reserve(std::max(decisions.size(), requested.size()));
    for (const Decision& d : decisions) outcomes.push_back(d.outcome);
    // An earlier return may have left outcomes beyond the decisions retaken since. They are kept,
    // so that marks further along still describe this path.
    if (requested.size() > decisions.size()) {
      outcomes.insert(outcomes.end(), requested.begin() + static_cast<std::ptrdiff_t>(decisions.size()),
                      requested.end());
    }
    requested = std::move(outcomes);
    // Marks ascend, so the first match from the back is the nearest one at or before the target.
    const auto after = std::find_if(marks.rbegin(), marks.rend(),
                                    [&](const Mark& mark) { return mark.position <= target; });
    if (after == marks.rend()) return Error{"no saved state"};
    const Mark& mark = *after;
    state = mark.state;
    ideal = mark.ideal;
    note = mark.note;
    next = mark.next;
    position = mark.position;
    bits = mark.bits;
    weight = mark.weight;
    // The mark stores only how many decisions had been made; the later ones are cut off and made
    // again by the replay.
    decisions.resize(mark.decisions);
    executed.resize(mark.position);
  }
  while (position < target) {
    KIV_TRY(const bool ran, step());
    // A target past the end is no error here: the walk stops at the end, and the caller can tell
    // by `position`.
    if (!ran) break;
  }
  return success();
}

// Answers true when the path ended before reaching the line. It steps before it compares, so a
// walk already standing on the line leaves it and looks for the next arrival.
Result<bool> Debugger::run_to(std::size_t line) {
  for (;;) {
    KIV_TRY(const bool ran, step());
    if (!ran) return true;
    if (next_line() == line) return false;
  }
}

std::optional<std::size_t> Debugger::next_line() const {
  if (next >= prepared.steps.size() || next >= prepared.step_lines.size()) return std::nullopt;
  return prepared.step_lines[next];
}

// Lines holding only jumps or branches are left out, since a walk never stands on those.
std::set<std::size_t> Debugger::step_lines() const {
  std::set<std::size_t> lines;
  const std::size_t both = std::min(prepared.steps.size(), prepared.step_lines.size());
  for (std::size_t s = 0; s < both; ++s) {
    if (runs(prepared.steps[s]) && prepared.step_lines[s]) lines.insert(*prepared.step_lines[s]);
  }
  return lines;
}

std::optional<std::uint64_t> whole_count(const Json& value) { return json::whole_count(value); }

Result<std::vector<std::uint8_t>> read_outcome_member(const Json& args) {
  const Json& outcomes = json::member_or_null(args, "outcomes");
  // With no outcomes given, the list is empty and `measure` settles each decision from the state.
  if (outcomes.is_null()) return std::vector<std::uint8_t>{};
  if (outcomes.is_string()) return read_outcomes(outcomes.get_ref<const std::string&>());
  if (!outcomes.is_array()) return outcomes_refused();
  std::vector<std::uint8_t> out;
  out.reserve(outcomes.size());
  for (const Json& entry : outcomes) {
    if (entry.is_boolean()) {
      out.push_back(entry.get<bool>() ? 1 : 0);
      continue;
    }
    const auto value = whole_count(entry);
    if (!value || *value > 1) return outcomes_refused();
    out.push_back(static_cast<std::uint8_t>(*value));
  }
  return out;
}

// Commas and white space are skipped wherever they stand, so "0 1, 1" and "011" both give 0, 1, 1.
// The text is decoded by character, not by byte, because white space may take several bytes; text
// that does not decode is refused.
Result<std::vector<std::uint8_t>> read_outcomes(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at < text.size();) {
    const auto decoded = unicode::decode(text, at);
    if (!decoded) return outcomes_refused();
    if (decoded->c == '0' || decoded->c == '1') {
      out.push_back(static_cast<std::uint8_t>(decoded->c - '0'));
    } else if (decoded->c != ',' && !unicode::is_white_space(decoded->c)) {
      return outcomes_refused();
    }
    at += decoded->length;
  }
  return out;
}

}  // namespace kiv_zuverur::engine::debug
