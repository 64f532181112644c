/*
 * Turns a computation into the logical counts that a resource estimate takes, and splits an error
 * budget over its rotations. A circuit is read, lowered and tallied; its distinct angles are then
 * synthesised, and the layering comes after that because it needs the length and T count of each
 * word. A counts or routine document carries no angles, so its rotations are priced at reference
 * angles instead. Both roads build their machine counts through the same call and fill the same
 * result, with JSON summaries beside the plain fields. A failure at some stage ends the derivation
 * with that stage's error.
 */
#include "engine/estimate/derive.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <numbers>

#include <nlohmann/json.hpp>

#include "engine/estimate/count.hpp"
#include "engine/estimate/interchange.hpp"
#include "engine/receipt.hpp"
#include "engine/synth/rz.hpp"
#include "numeric/tolerance.hpp"
#include "qasm/read/lex.hpp"
#include "qasm/elab/read.hpp"
#include "qasm/gate_table.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::estimate {

namespace {

using json::Json;
using qasm::Kind;
using qasm::Op;

constexpr double kQuarterTurn = 0.7853981633974483;

// JSON has no way to write infinity or NaN, so those become null.
Json finite_or_null(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

// The share of one rotation, or the refusal of a share too fine to
// synthesise to.
Result<double> share_of_one(double share, std::uint64_t rotations) {
  // `rotations` must not be 0. A share of 0.001 over 4 rotations gives 0.00025 each, and the cap
  // of 0.5 takes over when a large budget meets few rotations.
  const double each = std::min(share / static_cast<double>(rotations), 0.5);
  // Written as a negated comparison so that a NaN, which `std::min` passes through in this
  // argument order, is refused too.
  if (!(each >= kFinestEpsilon)) {
    return Error::coded("a synthesis budget of " + text::shortest_exponent(share) + " shared by " +
                            std::to_string(rotations) + " rotations leaves " + text::shortest_exponent(each) +
                            " each, below the " + text::shortest_exponent(kFinestEpsilon) +
                            " a rotation is synthesised to; give a larger budget",
                        "QE04");
  }
  return each;
}

// The T counts of one rotation, least and most, and how they were found;
// null without rotations.
Json t_spread(bool rotations, std::uint64_t least, std::uint64_t most, std::string_view how) {
  if (!rotations) return nullptr;
  return Json{{"min", least}, {"max", most}, {"how", how}};
}

// An rz is a rotation to synthesise unless its angle lies within the tolerance of a multiple of
// π/4. An angle of 0.1 is about 0.127 quarter turns and counts; π/2 is 2 of them and does not.
bool is_rotation(const Op& op) {
  if (op.kind != Kind::Rz || op.params.empty()) return false;
  const double turns = op.params[0] / kQuarterTurn;
  return std::abs(turns - std::round(turns)) > tolerance::kExactMultiple;
}

bool is_t(Kind kind) { return qasm::gate_record(kind).t_count > 0; }
bool is_toffoli(Kind kind) { return qasm::gate_record(kind).toffoli; }

// One distinct angle. The tally fills in the angle and its occurrences; the other fields stay 0
// until `derive_program` has synthesised the word.
struct AngleRecord {
  double angle = 0.0;
  std::uint64_t occurrences = 0;
  std::uint64_t t_count = 0;
  std::uint64_t gates = 0;
  double distance = 0.0;
  std::uint32_t k = 0;
};

// A layer's gates run side by side, so it weighs as much as its heaviest gate: 1 for a T gate or
// Toffoli, the word's T count for a rotation. `rotation_weight` is the same maximum over the
// rotations alone.
struct LayerRecord {
  std::uint64_t weight = 0;
  bool rotation = false;
  std::uint64_t rotation_weight = 0;
};

// What one walk over the steps counts.
struct Tally {
  std::uint64_t measurements = 0;
  std::uint64_t t_gates = 0;
  std::uint64_t toffolis = 0;
  std::uint64_t rotations = 0;
  std::uint64_t clifford = 0;
  std::vector<AngleRecord> angles;              // first-occurrence order
  std::map<std::uint64_t, std::size_t> by_bits;  // an angle's bits → its record
  // Per gate step in order: the index of its angle record, for rotations.
  std::vector<std::size_t> angle_of_step;
};

constexpr std::size_t kNoAngle = static_cast<std::size_t>(-1);

Tally tally_steps(const count::Lowered& lowered) {
  Tally tally;
  tally.angle_of_step.reserve(lowered.steps.size());
  for (const count::Step& step : lowered.steps) {
    const Op* op = std::get_if<Op>(&step);
    if (op == nullptr) {
      ++tally.measurements;
      // A measurement gets an entry as well, so that this vector keeps the index of
      // `lowered.steps`, by which `layer_steps` reads it.
      tally.angle_of_step.push_back(kNoAngle);
      continue;
    }
    std::size_t angle = kNoAngle;
    if (is_t(op->kind)) {
      // Adds the table's T count of the kind instead of 1, so a kind worth several T gates counts
      // as that many.
      tally.t_gates += qasm::gate_record(op->kind).t_count;
    } else if (is_toffoli(op->kind)) {
      ++tally.toffolis;
    } else if (is_rotation(*op)) {
      ++tally.rotations;
      const double theta = op->params[0];
      // The current size is the index the new record will get, so the push must follow at once
      // when the key is fresh. Keying on the bits merges equal doubles only; two angles that
      // differ in the last place are synthesised separately.
      const auto [it, fresh] = tally.by_bits.try_emplace(std::bit_cast<std::uint64_t>(theta), tally.angles.size());
      if (fresh) tally.angles.push_back(AngleRecord{theta, 0, 0, 0, 0.0, 0});
      angle = it->second;
      ++tally.angles[angle].occurrences;
    } else {
      ++tally.clifford;
    }
    tally.angle_of_step.push_back(angle);
  }
  return tally;
}

// `t_depth` sums the weights of the layers, and `rotation_steps` sums the rotation weights of
// those that hold a rotation.
struct Layering {
  std::uint64_t depth = 0;
  std::uint64_t non_clifford_depth = 0;
  std::uint64_t rotation_layers = 0;
  std::uint64_t rotation_steps = 0;
  std::uint64_t t_depth = 0;
};

// Each qubit's time (steps so far) and layer (non-Clifford layers so far);
// a Clifford gate adds no layer but ties its qubits' layers together.
Layering layer_steps(const count::Lowered& lowered, const Tally& tally) {
  // Ancillas are numbered after the program's qubits, so the arrays need room for both.
  const std::size_t width = static_cast<std::size_t>(lowered.qubits) + lowered.ancillas;
  std::vector<std::uint64_t> time(width, 0);
  std::vector<std::uint64_t> layer(width, 0);
  std::vector<LayerRecord> layers;
  Layering out;
  for (std::size_t s = 0; s < lowered.steps.size(); ++s) {
    const count::Step& step = lowered.steps[s];
    if (const auto* measured = std::get_if<count::Measured>(&step)) {
      // A measurement takes one step of its qubit's time and leaves the layers alone.
      out.depth = std::max(out.depth, ++time[measured->qubit]);
      continue;
    }
    const Op& op = std::get<Op>(step);
    const std::size_t angle = tally.angle_of_step[s];
    const bool rotation = angle != kNoAngle;
    const bool non_clifford = rotation || is_t(op.kind) || is_toffoli(op.kind);
    std::uint64_t start = 0;
    std::uint64_t level = 0;
    // A gate starts when the last of its qubits is free, and works at the highest layer any of
    // them has reached.
    for (const std::uint32_t q : op.qubits) {
      start = std::max(start, time[q]);
      level = std::max(level, layer[q]);
    }
    // A rotation lasts as many steps as its word has gates; every other gate lasts one.
    const std::uint64_t t = start + (rotation ? tally.angles[angle].gates : 1);
    std::uint64_t next = level;
    if (non_clifford) {
      // A qubit's layer never exceeds the number of layers recorded so far, so this adds at most
      // one.
      if (layers.size() <= level) layers.resize(level + 1);
      LayerRecord& record = layers[level];
      const std::uint64_t weight = rotation ? tally.angles[angle].t_count : 1;
      // A T gate beside a rotation of 40 T gates makes a layer of weight 40, not 41.
      record.weight = std::max(record.weight, weight);
      if (rotation) {
        record.rotation = true;
        record.rotation_weight = std::max(record.rotation_weight, weight);
      }
      next = level + 1;
    }
    // A cx between a qubit at layer 3 and one at layer 0 leaves both at 3, so a later T gate on
    // either lands in a layer after those its inputs depend on.
    for (const std::uint32_t q : op.qubits) {
      time[q] = t;
      layer[q] = next;
    }
    out.depth = std::max(out.depth, t);
  }
  out.non_clifford_depth = layers.size();
  // A layer with a T gate and a rotation of 40 T gates, followed by one with a lone Toffoli, gives
  // a T depth of 41, 40 rotation steps, 1 rotation layer and a non-Clifford depth of 2.
  for (const LayerRecord& record : layers) {
    out.t_depth += record.weight;
    if (!record.rotation) continue;
    ++out.rotation_layers;
    out.rotation_steps += record.rotation_weight;
  }
  return out;
}

// Whether the program's text writes a measurement: its tokens looked at one
// by one, none of them kept, up to the first `measure` (or a fault, which
// counts as one).
bool writes_a_measurement(std::string_view source) {
  // Text that is not valid UTF-8 is answered before the lexer sees it.
  if (qasm::lex::utf8_fault(source)) return true;
  qasm::lex::Lexer lexer(source);
  qasm::lex::Token token;
  for (;;) {
    const auto more = lexer.next(token);
    // An empty result is a fault and returns true; a result holding false is the end of the text
    // and returns false.
    if (!more || !*more) return !more;
    if (token.kind.is_ident("measure")) return true;
  }
}

// The reader measures every qubit at the end of a program that writes no
// measurement, so that it can be sampled; a count takes only the
// measurements the program asks for.
void drop_added_readout(const std::string& source, qasm::Program& program) {
  if (writes_a_measurement(source)) return;
  // The readout may be held as pairs or as steps, so both are cleared. The text writes no
  // `measure`, which makes each Measure step at the end one that the reader added.
  program.pairs.clear();
  if (!program.steps) return;
  std::vector<qasm::Instr>& steps = *program.steps;
  while (!steps.empty() && std::holds_alternative<qasm::instr::Measure>(steps.back())) steps.pop_back();
}

Result<qasm::Program> program_of(const std::string& source) {
  KIV_TRY(auto read, qasm::parse_lines_with(source, qasm::Inputs{}));
  qasm::Program program = std::move(read.first);
  // The readout is dropped before whole gates are written out, so the rewritten program is made
  // without it.
  drop_added_readout(source, program);
  // `count::lower_program` takes no gate kept whole. A program without such gates skips the
  // rewriting.
  const bool whole = std::any_of(program.ops.begin(), program.ops.end(), [](const Op& op) { return op.is_whole(); });
  if (!whole) return program;
  auto written = program.lowered_lines();
  if (!written) return written.error().to_error();
  return std::move(written).value().first;
}

Json rotation_list(const std::vector<AngleRecord>& angles) {
  // At most `kListedAngles` records are listed, in order of first occurrence; the full number of
  // distinct angles stands in the counts under `angles`.
  Json list = Json::array();
  const std::size_t listed = std::min(angles.size(), kListedAngles);
  for (std::size_t i = 0; i < listed; ++i) {
    const AngleRecord& record = angles[i];
    Json item = Json::object();
    item["angle"] = finite_or_null(record.angle);
    item["count"] = record.occurrences;
    item["t_count"] = record.t_count;
    item["gates"] = record.gates;
    item["distance"] = finite_or_null(record.distance);
    item["k"] = record.k;
    list.push_back(std::move(item));
  }
  return list;
}

std::string ladder_note(std::uint64_t ladders, std::uint64_t ancillas) {
  return std::to_string(ladders) + " gate(s) under several controls are written through " + std::to_string(ancillas) +
         " clean ancilla(s), computed and uncomputed by Toffolis; the ancillas are counted in logical_qubits.";
}

constexpr std::string_view kBranchNote =
    "The program branches on what it measured: every step is counted once, so the counts and the estimate bound "
    "every run's from above.";

Result<Derived> derive_program(const std::string& source, double budget, const std::atomic<bool>* stop) {
  KIV_TRY(const qasm::Program program, program_of(source));
  KIV_TRY(const count::Lowered lowered, count::lower_program(program));
  Tally tally = tally_steps(lowered);

  // Checked before the synthesis, which runs once for each distinct angle, so a program with too
  // many is refused before that work begins.
  if (tally.angles.size() > kMostAngles) {
    return Error::coded(std::to_string(tally.angles.size()) +
                            " distinct rotation angles, more than an estimate here synthesises (" +
                            std::to_string(kMostAngles) + ")",
                        "QE03");
  }
  const bool rotations = tally.rotations != 0;
  const bool non_clifford = rotations || tally.t_gates != 0 || tally.toffolis != 0;
  // The budget has one part that is always there, one for non-Clifford gates and one for
  // rotations. Rotations are non-Clifford themselves, so they always bring it to three: a budget
  // of 0.003 leaves 0.001 for synthesis, and 10 rotations get 0.0001 each. Without rotations
  // synthesis takes nothing.
  const double parts = 1.0 + (non_clifford ? 1.0 : 0.0) + (rotations ? 1.0 : 0.0);
  const double share = rotations ? budget / parts : 0.0;
  double each = 0.0;
  // Guards the division in `share_of_one`, which would otherwise divide by 0 rotations.
  if (rotations) {
    KIV_TRY(each, share_of_one(share, tally.rotations));
  }

  // Taken by reference, because the word's figures are written back into the record for
  // `layer_steps` and the sums below. One synthesis serves all occurrences of an angle.
  for (AngleRecord& record : tally.angles) {
    auto word = synth::rz::rz_by(record.angle, each, stop);
    // The message names the angle that failed, since the synthesis error alone need not tell which
    // of several it was.
    if (!word) return Error::coded(Error::wrapped("rz(" + text::display(record.angle) + "): ", word.error()), "QE04");
    record.t_count = word->t_count;
    record.gates = word->word.size();
    record.distance = word->distance;
    record.k = word->exponent;
  }

  const Layering layering = layer_steps(lowered, tally);
  std::uint64_t rotation_t = 0;
  std::uint64_t t_per_rotation = 0;
  std::uint64_t t_least = 0;
  // −0.0 is the exact neutral start of a floating-point sum: adding x gives x, even for x = −0.0.
  double bound = -0.0;
  for (std::size_t i = 0; i < tally.angles.size(); ++i) {
    const AngleRecord& record = tally.angles[i];
    // T counts and distances both grow with the occurrences: an angle used 3 times with a word of
    // 40 T gates adds 120. Distances of gates in sequence add up at worst, so their sum bounds the
    // error of all rotations together.
    rotation_t += record.occurrences * record.t_count;
    t_per_rotation = std::max(t_per_rotation, record.t_count);
    // The first record sets the minimum; starting from 0 would keep it at 0.
    t_least = i == 0 ? record.t_count : std::min(t_least, record.t_count);
    bound += static_cast<double>(record.occurrences) * record.distance;
  }

  const std::uint64_t qubits = lowered.qubits;
  const std::uint64_t logical_qubits = qubits + lowered.ancillas;
  // The counts are passed by position and are all integers, so a swapped pair would still compile.
  // The order is qubits, measurements, rotations, rotation steps, T gates, Toffolis, T gates from
  // rotations, and the most T gates of one rotation. `derive_document` keeps the same order.
  KIV_TRY(const zuverur_resource::Isa isa,
          isa_of(zuverur_resource::SynthesizedCounts{logical_qubits, tally.measurements, tally.rotations,
                                                     layering.rotation_steps, tally.t_gates, tally.toffolis,
                                                     rotation_t, t_per_rotation}));

  Derived out;
  out.t_depth = layering.t_depth;
  out.depth = layering.depth;
  if (lowered.ladders != 0) out.notes.push_back(ladder_note(lowered.ladders, lowered.ancillas));
  if (lowered.branches) out.notes.emplace_back(kBranchNote);

  Json counts = Json::object();
  counts["qubits"] = qubits;
  counts["ancillas"] = lowered.ancillas;
  counts["logical_qubits"] = logical_qubits;
  counts["measurements"] = tally.measurements;
  counts["resets"] = lowered.resets;
  counts["clifford_gates"] = tally.clifford;
  counts["t_gates"] = tally.t_gates;
  counts["toffolis"] = tally.toffolis;
  counts["rotations"] = tally.rotations;
  counts["angles"] = tally.angles.size();
  counts["rotation_t"] = rotation_t;
  counts["t_states"] = isa.t_states;
  counts["non_clifford_depth"] = layering.non_clifford_depth;
  counts["rotation_layers"] = layering.rotation_layers;
  counts["rotation_steps"] = layering.rotation_steps;
  counts["t_depth"] = layering.t_depth;
  counts["depth"] = layering.depth;
  counts["ladders"] = lowered.ladders;
  // With branches a run may skip steps that were counted, so the counts hold from above only.
  counts["bound"] = lowered.branches ? "upper" : "exact";
  out.counts = std::move(counts);

  Json epsilon = Json::object();
  epsilon["budget"] = finite_or_null(budget);
  epsilon["synthesis"] = finite_or_null(share);
  // Null instead of the 0.0 left in `each`, which would read as a demand for perfect synthesis.
  epsilon["each"] = rotations ? finite_or_null(each) : Json(nullptr);
  epsilon["rotations"] = tally.rotations;
  epsilon["angles"] = tally.angles.size();
  // The distances the words reached, summed; `each` above is what one rotation was allowed.
  epsilon["bound"] = finite_or_null(bound);
  epsilon["t_per_rotation"] = t_spread(rotations, t_least, t_per_rotation,
                                       "each distinct angle synthesised as a Clifford+T word within epsilon.each "
                                       "(engine::synth::rz), its T count the word's");
  out.epsilon = std::move(epsilon);
  out.rotations = rotation_list(tally.angles);
  out.isa = isa;
  out.origin = "circuit";
  // Hashes the source text byte for byte, so a change in spacing or a comment gives another
  // digest.
  out.digest = hash::blake3(source);
  out.qubits = qubits;
  out.logical_qubits = logical_qubits;
  out.measurements = tally.measurements;
  out.rotation_count = tally.rotations;
  out.rotation_depth = layering.rotation_layers;
  out.t_gates = tally.t_gates;
  out.toffolis = tally.toffolis;
  out.ancillas = lowered.ancillas;
  out.rotation_t = rotation_t;
  out.synthesis_share = share;
  out.epsilon_each = each;
  out.branches = lowered.branches;
  return out;
}

// The eight angles, (2k+1)·π/17, at which a document's rotations are priced.
std::array<double, 8> reference_angles() {
  std::array<double, 8> angles{};
  for (std::size_t k = 0; k < angles.size(); ++k) {
    // Runs from π/17 at k = 0 to 15π/17 at k = 7. None is a multiple of π/4, so none falls on an
    // angle that is exact in Clifford+T.
    angles[k] = (static_cast<double>(2 * k + 1) * std::numbers::pi) / 17.0;
  }
  return angles;
}

// Documents state their own counts, which can be arbitrarily large; a product that does not fit is
// refused instead of wrapping to a small number.
Result<std::uint64_t> checked_product(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return Error::coded("the counts overflow 64 bits", "QE07");
  return product;
}

}  // namespace

Result<Derived> derive_document(const Json& document, std::string_view kind, interchange::Imported counts,
                                double budget, const std::atomic<bool>* stop) {
  const std::uint64_t rotations = counts.rotations;
  const bool any_step = rotations != 0 || counts.t_gates != 0 || counts.toffolis != 0;
  // The same split as for a circuit: 3 parts with rotations, 2 with T gates or Toffolis alone, 1
  // with neither.
  const double parts = (rotations != 0 ? 1.0 : 0.0) + (any_step ? 2.0 : 1.0);
  const double share = rotations != 0 ? budget / parts : 0.0;
  double each = 0.0;
  std::uint64_t t_max = 0;
  std::uint64_t t_min = 0;
  if (rotations != 0) {
    KIV_TRY(each, share_of_one(share, rotations));
    bool first = true;
    // Each reference angle is synthesised to the same precision. The costliest sets the price of
    // every rotation, while the cheapest is kept for the report.
    for (const double angle : reference_angles()) {
      auto word = synth::rz::rz_by(angle, each, stop);
      if (!word) return Error::coded(word.error(), "QE04");
      t_max = std::max<std::uint64_t>(t_max, word->t_count);
      t_min = first ? word->t_count : std::min<std::uint64_t>(t_min, word->t_count);
      first = false;
    }
  }
  // Without rotations `t_max` is still 0 and both products are 0. With 1000 rotations in 200
  // layers and a `t_max` of 50, they are 50000 T gates and 10000 steps.
  KIV_TRY(const std::uint64_t rotation_t, checked_product(rotations, t_max));
  KIV_TRY(const std::uint64_t rotation_steps, checked_product(counts.rotation_depth, t_max));
  KIV_TRY(const zuverur_resource::Isa isa,
          isa_of(zuverur_resource::SynthesizedCounts{counts.qubits, counts.measurements, rotations, rotation_steps,
                                                     counts.t_gates, counts.toffolis, rotation_t, t_max}));

  Derived out;
  out.notes.push_back("The counts are the " + std::string(kind) +
                      " document's, as given; its digest is BLAKE3 of its canonical JSON.");
  // Tells the reader that the depth was assumed: one layer per rotation means that no two run side
  // by side.
  if (counts.depth_defaulted) {
    out.notes.emplace_back("The routine gives no rotation_depth: each rotation is taken as its own layer.");
  }
  if (!counts.not_read.empty()) {
    std::string names;
    for (const std::string& name : counts.not_read) names += (names.empty() ? "" : ", ") + name;
    out.notes.push_back("Resources not read: " + names + ".");
  }

  Json summary = Json::object();
  summary["qubits"] = counts.qubits;
  // A document's qubits are taken as the logical qubits, with no ancillas added, unlike the
  // circuit road, which adds those of its ladders.
  summary["ancillas"] = 0;
  summary["logical_qubits"] = counts.qubits;
  summary["measurements"] = counts.measurements;
  summary["t_gates"] = counts.t_gates;
  summary["toffolis"] = counts.toffolis;
  summary["rotations"] = rotations;
  summary["rotation_t"] = rotation_t;
  summary["t_states"] = isa.t_states;
  summary["rotation_layers"] = counts.rotation_depth;
  summary["rotation_steps"] = rotation_steps;
  // Totals say nothing about the order of gates, so neither depth can be derived and both are
  // null.
  summary["t_depth"] = nullptr;
  summary["depth"] = nullptr;
  summary["bound"] = "as given";
  summary["not_read"] = counts.not_read;
  out.counts = std::move(summary);

  Json epsilon = Json::object();
  epsilon["budget"] = finite_or_null(budget);
  epsilon["synthesis"] = finite_or_null(share);
  epsilon["each"] = rotations != 0 ? finite_or_null(each) : Json(nullptr);
  epsilon["rotations"] = rotations;
  // No word exists for the document's real angles, so the bound takes the full allowance of each
  // rotation: 1000 rotations at 0.000001 give 0.001.
  epsilon["bound"] = rotations != 0 ? finite_or_null(static_cast<double>(rotations) * each) : Json(0);
  epsilon["t_per_rotation"] = t_spread(rotations != 0, t_min, t_max,
                                       "the document gives no angles: each rotation costs the most T gates any of "
                                       "eight reference angles, (2k+1)·π/17, needs within epsilon.each "
                                       "(engine::synth::rz)");
  out.epsilon = std::move(epsilon);
  // Null, not an empty list, because the angles are unknown and not merely absent.
  out.rotations = nullptr;
  out.isa = isa;
  // Compares with the exact word that `derive` passes for that road; any other kind is reported as
  // counts.
  out.origin = kind == "routine" ? "routine" : "counts";
  // Hashes the canonical form of the parsed document, so the digest does not depend on how the
  // request was laid out.
  out.digest = hash::blake3(receipt::canonical(document));
  out.qubits = counts.qubits;
  out.logical_qubits = counts.qubits;
  out.measurements = counts.measurements;
  out.rotation_count = rotations;
  out.rotation_depth = counts.rotation_depth;
  out.t_gates = counts.t_gates;
  out.toffolis = counts.toffolis;
  out.rotation_t = rotation_t;
  out.synthesis_share = share;
  out.epsilon_each = each;
  // The fields not set on this road, among them the ancillas, the two depths and the branch flag,
  // keep the defaults of `Derived`.
  return out;
}

// Each document road has its own reader, and both readers give the same imported counts, so one
// function can price them. The kind passed along ends up in the notes and the origin.
Result<Derived> derive(const Computation& computation, double budget, const std::atomic<bool>* stop) {
  const Json& value = computation.value;
  switch (computation.road) {
    case Computation::Road::counts: {
      KIV_TRY(interchange::Imported counts, interchange::read_counts(value));
      return derive_document(value, "counts", std::move(counts), budget, stop);
    }
    case Computation::Road::routine: {
      KIV_TRY(interchange::Imported counts, interchange::read_routine(value));
      return derive_document(value, "routine", std::move(counts), budget, stop);
    }
    // Leaves the switch for the return below, which takes the value as program text. `get` throws
    // if the JSON value is not a string, so this road must carry one.
    case Computation::Road::qasm: break;
  }
  return derive_program(value.get<std::string>(), budget, stop);
}

// Reads the road and value out of the request first, so a malformed request fails before any
// counting or synthesis starts.
Result<Derived> derive(const Json& request, double budget, const std::atomic<bool>* stop) {
  KIV_TRY(const Computation computation, computation_of(request));
  return derive(computation, budget, stop);
}

}  // namespace kiv_zuverur::engine::estimate
