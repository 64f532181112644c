/*
 * Answers a request from one record of the circuit, which the accuracy, the sampling and the
 * amplitudes all read. The record's table size is set against the plan's memory to choose the
 * precision, and its widest cut is the limit handed to each walk. Shots are drawn before the phase
 * factor is multiplied into the record. An error returns at once and leaves in the document
 * whatever was written before it.
 */
#include "engine/methods/cutrank.hpp"

#include <optional>
#include <string>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/run/run.hpp"
#include "engine/methods/stabilizer_rank.hpp"
#include "numeric/linalg.hpp"
#include "zuverur_cutrank/zuverur_cutrank.hpp"

namespace kiv_zuverur::engine::run {

namespace {

constexpr const char* kCutRankNote =
    "the state's sum taken qubit by qubit along an order of the qubits, in a table of 2^max_cut entries (single "
    "class: the table stored in single precision, its arithmetic in double); counts are exact samples, seeded; "
    "amplitudes carry the circuit's own global phase, found by tracking one amplitude of the Clifford part exactly "
    "through the circuit";
constexpr const char* kUnfixedPhase =
    "not fixed: tracking it exactly would take more than one job may; the amplitudes share one unknown phase, and "
    "their magnitudes and relative phases are exact";

// The outcome string of a sampled outcome (entry q is qubit q): a classical
// bit reads 1 when any qubit measured into it reads 1; bit 0 is rightmost.
std::string outcome_string(const qasm::Program& program, const std::vector<bool>& outcome) {
  const std::uint32_t m = program.bit_count;
  std::string out(m, '0');
  for (const auto& [qubit, bit] : program.pairs) {
    // With m = 3, a 1 on bit 1 lands at index 3 - 1 - 1 = 1 and gives "010". The two bounds checks
    // pass over a pair that names a qubit or a bit out of range.
    if (qubit < outcome.size() && bit < m && outcome[qubit]) out[m - 1 - bit] = '1';
  }
  return out;
}

}  // namespace

Json cutrank_accuracy(const zuverur_cutrank::ProductMeasured& record, bool single) {
  Json accuracy = Json::object();
  accuracy["class"] = single ? "single" : "exact";
  accuracy["max_cut"] = record.widest_cut();
  accuracy["order_work"] = number(zuverur_cutrank::order_cost(record.ranks));
  accuracy["note"] = kCutRankNote;
  return accuracy;
}

Status cutrank(const catalog::Request& form, const catalog::Plan& plan, Json& document) {
  KIV_TRY(zuverur_cutrank::ProductMeasured record, catalog::product_measured(form, true));
  // Equal counts as fitting.
  const bool single = plan.memory_bytes < catalog::cutrank_bytes(record, false);
  // The walks' limit is the widest cut itself, so none of them refuses for width.
  const std::uint32_t max_cut = record.widest_cut();

  document["accuracy"] = cutrank_accuracy(record, single);

  if (form.shots > 0) {
    auto samples = record.sample_in(form.shots, form.seed, max_cut, single);
    if (!samples) return samples.error().to_error();
    Tally tally;
    // Outcomes that differ only in qubits no pair measures give the same string, so shots are
    // tallied by string and not by outcome.
    for (const zuverur_cutrank::Shot& shot : *samples) ++tally[outcome_string(form.program, shot.first)];
    merge(document, counts(std::move(tally)));
  }

  if (!form.amplitudes.empty()) {
    KIV_TRY(const std::optional<linalg::C> phase, catalog::cutrank_phase(form, record, max_cut, single));
    // Scaling the record once carries the factor into every amplitude read below.
    if (phase) record.scale(*phase);
    Json list = Json::array();
    for (const std::string& text : form.amplitudes) {
      auto amplitude = record.amplitude_in(target_of(text), max_cut, single);
      if (!amplitude) return amplitude.error().to_error();
      Json entry = Json::object();
      entry["bits"] = text;
      entry["re"] = number(amplitude->re);
      entry["im"] = number(amplitude->im);
      list.push_back(std::move(entry));
    }
    // Stored only after the last amplitude has succeeded, so a failure midway leaves no partial
    // list.
    document["amplitudes"] = std::move(list);
    if (!phase) document["global_phase"] = kUnfixedPhase;
  }
  return success();
}

}  // namespace kiv_zuverur::engine::run
