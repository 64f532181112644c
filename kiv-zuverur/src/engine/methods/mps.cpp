/*
 * Runs a program on a matrix product state and turns the finished chain into the JSON answer. Work
 * is held to the plan's figure twice: the gates get it less a floor for the readings, and the
 * readings are priced again once the real bonds are known. The document is first written after
 * both checks, so a refusal for work leaves it untouched. Accuracy comes first, then counts,
 * expectation values and amplitudes. One stop flag serves both the gate run and the sampling.
 */
#include "engine/methods/mps.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/catalog/catalog.hpp"
#include "engine/refusal.hpp"
#include "engine/run/run.hpp"
#include "engine/stop_flag.hpp"
#include "qasm/program.hpp"
#include "text.hpp"
#include "zuverur_tn/zuverur_mpsim.hpp"

namespace kiv_zuverur::engine::run {

namespace {

using catalog::saturating_add;
using catalog::saturating_mul;

// Below this fidelity estimate a truncated run is worth a warning.
constexpr double kWarnedFidelity = 0.9;

std::string decimal(std::uint64_t v) { return std::to_string(v); }

// `budget` is what the job was priced at: one job's share when it runs
// metered, else the price, which its steps never pass.
Error over_budget(const zuverur_mpsim::ChainStop::OverBudget& stop, std::uint64_t budget) {
  return Error{refusal::tag("stopped in gate " + decimal(stop.gate_number) + " of " + decimal(stop.gate_count) + ": " +
                                decimal(stop.work_spent) + " units of work at the bond the circuit has reached (" +
                                decimal(stop.bond_reached) + "), the most one job may take (" + decimal(budget) +
                                "); ask for a smaller max_bond",
                            "J011")};
}

// What the readings asked for are, in words.
std::string readings_text(const catalog::Request& form) {
  std::vector<std::string> parts;
  if (form.shots > 0) parts.push_back(decimal(form.shots) + " shots");
  if (!form.observables.empty()) parts.push_back(decimal(form.observables.size()) + " expectation values");
  if (!form.amplitudes.empty()) parts.push_back(decimal(form.amplitudes.size()) + " amplitudes");
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Gives "a", "a and b" or "a, b and c", depending on how many kinds were asked for.
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

// Called with a bond 1 chain for the floor and with the finished chain for the real cost. The sums
// saturate, so a huge shot count stays at the maximum and cannot wrap to a small figure that would
// pass.
std::uint64_t readings_units(const zuverur_mpsim::Chain& chain, const catalog::Request& form) {
  return saturating_add(saturating_add(chain.sampling_units(form.shots),
                                       saturating_mul(chain.expectation_units(), form.observables.size())),
                        saturating_mul(chain.amplitude_units(), form.amplitudes.size()));
}

// A shot's outcome string: bit b of each measurement pair (q, b) reads 1 when
// qubit q does, bit 0 rightmost.
std::string outcome_of_shot(const qasm::Program& program, std::span<const std::uint8_t> shot) {
  const std::uint32_t m = program.bit_count;
  std::string out(m, '0');
  for (const auto& [q, b] : program.pairs) {
    // With two bits, pair (0, 1) writes out[2 - 1 - 1], the leftmost character. Pairs out of range
    // are skipped, and a bit that nothing is measured into stays 0.
    if (q < shot.size() && b < m && shot[q] == 1) out[m - 1 - b] = '1';
  }
  return out;
}

}  // namespace

double mps_cutoff(const catalog::Request& form) { return form.options.mps.cutoff; }

std::uint64_t mps_run_budget(const catalog::Request& form, std::uint64_t priced) {
  // A program without qubits is priced as a chain of one site.
  const zuverur_mpsim::Chain fresh =
      zuverur_mpsim::Chain::fresh(std::max<std::uint32_t>(form.program.qubit_count, 1), 1, 0, 0.0);
  const std::uint64_t reserved = readings_units(fresh, form);
  // Compared before subtracting because the type is unsigned: 100 less 30 leaves 70, while a
  // reserve of 120 gives 0 and not a huge budget.
  return reserved <= priced ? priced - reserved : 0;
}

void write_mps_accuracy(const zuverur_mpsim::ChainReport& report, std::uint64_t bond_limit, Json& document) {
  Json accuracy = Json::object();
  // The class rests on the number of truncations alone; a low fidelity estimate with none counted
  // still reads as exact.
  const bool truncated = report.truncations != 0;
  accuracy["class"] = truncated ? "heuristic" : "exact";
  accuracy["max_bond"] = bond_limit;
  accuracy["max_bond_used"] = report.max_bond_used;
  if (truncated) {
    accuracy["discarded_weight"] = number(report.discarded_weight);
    accuracy["fidelity_estimate"] = number(report.fidelity_estimate);
    accuracy["truncations"] = report.truncations;
  } else {
    accuracy["note"] = "no truncation dropped weight beyond the cutoff's rounding";
  }
  document["accuracy"] = std::move(accuracy);
  // The estimate is compared unrounded but printed to three places, so 0.89951 warns and reads
  // 0.900.
  if (truncated && report.fidelity_estimate < kWarnedFidelity) {
    document["warning"] = "the truncation dropped weight: the fidelity estimate is " +
                          text::fixed(report.fidelity_estimate, 3) +
                          "; a larger max_bond may help, or the circuit may be too entangled for this method";
  }
}

Status mps(const catalog::Request& form, const catalog::Plan& plan, const std::atomic<bool>* stop, Json& document) {
  const qasm::Program& program = form.program;
  const std::uint32_t n = program.qubit_count;
  const std::uint64_t bond = catalog::mps_bond(form);
  const double cutoff = mps_cutoff(form);
  KIV_TRY(const std::vector<gates::Gate> gates, program.local_matrices());
  auto ran = zuverur_mpsim::Chain::run_within(n, gates, bond, mps_run_budget(form, plan.work), cutoff, stop);
  if (!ran) {
    const auto& stopped = ran.error().stop;
    if (const auto* over = std::get_if<zuverur_mpsim::ChainStop::OverBudget>(&stopped)) {
      // The message quotes the job's whole figure, not the smaller budget the gates ran within, so
      // the work it reports may lie well below that limit.
      return over_budget(*over, plan.work);
    }
    if (std::holds_alternative<zuverur_mpsim::ChainStop::Cancelled>(stopped)) return stop_flag::cancelled();
    // std::get throws on any other alternative, so a new kind of stop needs its own branch above
    // this line.
    return std::get<zuverur_mpsim::ChainStop::Failed>(stopped).error.to_error();
  }
  zuverur_mpsim::Chain& chain = ran.value();
  const zuverur_mpsim::ChainReport report = chain.report();
  // The readings walk the chain at the bonds it reached.
  if (saturating_add(chain.work_spent, readings_units(chain, form)) > plan.work) {
    const std::string ask = form.shots > 0 && form.observables.empty() && form.amplitudes.empty()
                                ? "ask for fewer shots"
                                : "ask for fewer readings";
    return Error{refusal::tag(readings_text(form) + " at the bond the circuit reached (" +
                                  decimal(report.max_bond_used) + ") are more work than one job has left; " + ask,
                              "J011")};
  }
  write_mps_accuracy(report, bond, document);
  if (form.shots > 0) {
    Tally tally;
    // Tallied as they are drawn: a million shots of thousands of qubits are
    // never held at once.
    const bool whole = chain.sample_each(
        form.shots, form.seed, [&](std::span<const std::uint8_t> shot) { ++tally[outcome_of_shot(program, shot)]; },
        stop);
    if (!whole) return stop_flag::cancelled();
    merge(document, counts(std::move(tally)));
  }
  if (!form.observables.empty()) {
    // Collected apart and moved in at the end, so a failing observable leaves no partial list in
    // the document.
    Json list = Json::array();
    for (const catalog::Observable& o : form.observables) {
      auto value = chain.expectation(o.factors);
      if (!value) return value.error().to_error();
      // The chain gives the value of the bare Pauli product; the coefficient is applied here.
      list.push_back(expectation_entry(o, value.value() * o.coefficient));
    }
    document["expectations"] = std::move(list);
  }
  if (!form.amplitudes.empty()) {
    Json list = Json::array();
    for (const std::string& bits : form.amplitudes) {
      // The string names qubit values, not measured bits, so the program's measurement pairs play
      // no part.
      auto a = chain.amplitude(qubit_values(bits));
      if (!a) return a.error().to_error();
      list.push_back(amplitude_entry(bits, a.value().re, a.value().im));
    }
    document["amplitudes"] = std::move(list);
  }
  return success();
}

}  // namespace kiv_zuverur::engine::run
