/*
 * Runs a pulse request and writes its result. The request is prepared again, a model is built from
 * its schedule and device, and the integrated outcome is turned into a distribution by reading_of,
 * from which the counts are drawn. The populations, captures, digests and verdict are then added
 * around it. A check runs the same request again and compares the results member by member, so
 * whatever is written here has to come out the same each time.
 */
#include "engine/pulse_job/run.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/compile/counts.hpp"
#include "engine/pulse/pulse.hpp"
#include "engine/pulse/device.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "engine/run/run.hpp"
#include "engine/judge/entry.hpp"
#include "zuverur_pulse/evolve.hpp"
#include "zuverur_pulse/model.hpp"

namespace kiv_zuverur::engine::pulse {

namespace {

// This text and the ones below are part of the result. Rewording one makes a check of a job sealed
// earlier report a difference, here as "accuracy.note".
constexpr std::string_view kNote =
    "every probability is within bound of the exact solution of the pulse model's master equation: the series' "
    "truncation proved, the rounding an estimate; the model itself (its levels, the rotating frame and the "
    "rotating-wave approximation, the envelope held for each sample) is what is solved";
constexpr std::string_view kFrame =
    "each sample in the frame of each qubit's tone, the generator constant over it, then a diagonal phase back";
constexpr std::string_view kReadoutNotModelled =
    "the readout: a capture reads its qubit's state at its first sample, a level above 0 as 1";
constexpr std::string_view kMeasurePlays = "plays on measurement ports: scheduled and timed, driving nothing simulated";

// Writes JSON without spaces, with members in their stored order. The digests are taken over these
// bytes, so a change of order, escaping or number format changes them.
void write_compact(const Json& value, std::string& out) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [name, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        receipt::write_str(name, out);
        out += ':';
        write_compact(member, out);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) out += ',';
        write_compact(value[i], out);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      receipt::write_str(value.get_ref<const std::string&>(), out);
      return;
    case Json::value_t::number_float:
      // Floats go through es_number and not dump, so their digits in a digest do not depend on how
      // the JSON library prints a double.
      out += receipt::es_number(value.get<double>());
      return;
    default:
      out += value.dump();  // integers by their digits, booleans, null
      return;
  }
}

// The reading of the outcome: its text, outcome bits and distribution.
struct Readout {
  // A view, so it may point only at text that outlives the readout; reading_of assigns string
  // literals.
  std::string_view read;
  // Names the digits of a distribution key from left to right, hence the reversed loops that fill
  // it.
  Json outcome_bits = Json::array();
  // Absent when the captures have no joint reading. The run then writes a null distribution and
  // draws no counts.
  std::optional<std::vector<std::pair<std::string, double>>> distribution;
};

Readout reading_of(const zuverur_pulse::Outcome& outcome, const qasm::pulse::Schedule& schedule) {
  Readout r;
  const auto& captures = outcome.captures;
  if (captures.empty()) {
    r.read = "the final state, each simulated qubit read at the schedule's end";
    // Bit j of a population's index belongs to qubits[j], and key puts bit 0 on the right. For
    // qubits 0 and 1 the names are therefore "$1", "$0", and index 1 becomes "01": $0 read as 1.
    for (auto q = outcome.plan.qubits.rbegin(); q != outcome.plan.qubits.rend(); ++q) {
      r.outcome_bits.push_back("$" + std::to_string(*q));
    }
    const auto width = static_cast<std::uint32_t>(outcome.plan.qubits.size());
    r.distribution.emplace();
    for (std::size_t i = 0; i < outcome.populations.size(); ++i) {
      r.distribution->emplace_back(key(i, width), outcome.populations[i]);
    }
    return r;
  }
  std::vector<std::optional<std::uint32_t>> bits;
  for (const auto& c : captures) bits.push_back(schedule.instructions.at(c.instruction).bit);
  std::set<std::uint32_t> distinct;
  for (const auto& b : bits) {
    if (b) distinct.insert(*b);
  }
  // True when each capture has a bit of its own. Two captures into one bit give one distinct value
  // for two entries, and the outcomes are then named by qubit, since a shared bit could not hold
  // both readings.
  const bool own_bits = distinct.size() == bits.size() &&
                        std::all_of(bits.begin(), bits.end(), [](const auto& b) { return b.has_value(); });
  if (!outcome.joint) {
    r.read = "the captures, each at its own sample: their joint reading needs the readout's back-action, which is not "
             "modelled";
  } else if (!own_bits) {
    r.read = "the captures, at their one first sample";
  } else {
    r.read = "the captures, at their one first sample, into the program's bits";
  }
  if (outcome.joint && own_bits) {
    for (auto b = schedule.bits.rbegin(); b != schedule.bits.rend(); ++b) r.outcome_bits.push_back(*b);
    const std::size_t width = schedule.bits.size();
    std::map<std::string, double> summed;
    // Moves each capture's digit to the place of its program bit. With three bits, capture 0 into
    // bit 2 and capture 1 into bit 0, index 1 has only capture 0 set, so place 3 - 1 - 2 = 0 is
    // written and the key is "100". Bits that no capture writes stay '0'.
    for (std::size_t i = 0; i < outcome.joint->size(); ++i) {
      std::string text(width, '0');
      for (std::size_t c = 0; c < bits.size(); ++c) {
        if ((i >> c) & 1) text[width - 1 - *bits[c]] = '1';
      }
      const auto [at, fresh] = summed.try_emplace(text, (*outcome.joint)[i]);
      if (!fresh) at->second += (*outcome.joint)[i];
    }
    // The map hands the keys over in ascending order, the same order the other two cases get by
    // counting up.
    r.distribution.emplace(summed.begin(), summed.end());
    return r;
  }
  // Reached when the captures share or lack bits, or have no joint reading. The names are listed
  // in either case, but a distribution follows only from a joint reading.
  for (auto c = captures.rbegin(); c != captures.rend(); ++c) r.outcome_bits.push_back("$" + std::to_string(c->qubit));
  if (outcome.joint) {
    r.distribution.emplace();
    const auto width = static_cast<std::uint32_t>(captures.size());
    for (std::size_t i = 0; i < outcome.joint->size(); ++i) r.distribution->emplace_back(key(i, width), (*outcome.joint)[i]);
  }
  return r;
}

Json accuracy_of(const zuverur_pulse::Plan& plan) {
  Json a = Json::object();
  a["class"] = "bounded";
  // The sum of a proved part and an estimated one; both are also written on their own, so a reader
  // can tell them apart.
  a["bound"] = run::number(plan.truncation_bound + plan.rounding_estimate);
  a["truncation_bound"] = run::number(plan.truncation_bound);
  a["rounding_estimate"] = run::number(plan.rounding_estimate);
  a["tolerance"] = run::number(plan.tolerance);
  a["norm"] = "trace";
  a["note"] = std::string(kNote);
  return a;
}

Json integrator_of(const zuverur_pulse::Plan& plan) {
  Json i = Json::object();
  i["name"] = "taylor";
  i["order"] = plan.order;
  i["dt_ns"] = run::number(plan.dt_ns);
  i["substeps"] = plan.substeps;
  i["step_ns"] = run::number(plan.step_ns);
  i["steps"] = plan.steps;
  i["norm_max"] = run::number(plan.norm_max);
  i["frame"] = std::string(kFrame);
  return i;
}

Json counts_of(const std::vector<std::pair<std::string, double>>& distribution, std::uint64_t shots,
               std::uint64_t seed) {
  std::vector<double> weights;
  // Also turns a slightly negative probability, which rounding can leave, into 0. No entry is
  // dropped, so a drawn index still points at its own key.
  for (const auto& [ignored, p] : distribution) weights.push_back(p > 0.0 ? p : 0.0);  // NaN counts as 0
  run::Tally tally;
  for (std::uint64_t drawn : run::sample_distribution(weights, shots, seed)) ++tally[distribution[drawn].first];
  return run::counts(std::move(tally));
}

}  // namespace

std::string hash_json(const Json& value) {
  std::string text;
  write_compact(value, text);
  return compile::hash_hex(text);
}

Json digests(std::string_view program, const qasm::pulse::Schedule& schedule) {
  std::string calibrations;
  for (std::size_t i = 0; i < schedule.calibrations.size(); ++i) {
    // The separator keeps the boundaries in the digest: without it "ab", "c" and "a", "bc" would
    // hash alike.
    if (i > 0) calibrations += '\n';
    calibrations += schedule.calibrations[i];
  }
  Json d = Json::object();
  d["program"] = compile::hash_hex(program);
  d["calibrations"] = compile::hash_hex(calibrations);
  // Hashes the whole schedule. The schedule call uses this function too, so its digests can be
  // compared with those of a run.
  d["schedule"] = hash_json(schedule.to_json());
  return d;
}

Result<Json> run(const Json& request, const catalog::Plan& plan) {
  // The given plan is asked for its method alone. The numbers of the integration come from
  // preparing the request again.
  if (plan.method != "pulse") {
    return Error{refusal::tag("a pulse run's plan has the method pulse, not " + plan.method, "J040")};
  }
  KIV_TRY(const Prepared prepared, prepare(request));
  const qasm::pulse::Schedule& schedule = prepared.reading.schedule;
  Result<zuverur_pulse::Model> model = zuverur_pulse::model(schedule, prepared.device);
  if (!model.ok()) return Error{refusal::tag(model.error(), "J040")};
  // The integration takes the model, the plan and the schedule together, so their qubits,
  // dimension and sample count have to agree before it starts.
  if (model->qubits != prepared.plan.qubits || model->dim != prepared.plan.dim ||
      prepared.plan.samples != schedule.duration) {
    return Error{refusal::tag("the plan is for another schedule or device", "J040")};
  }
  const zuverur_pulse::Outcome outcome = zuverur_pulse::integrate(*model, prepared.plan, schedule);
  const Readout reading = reading_of(outcome, schedule);

  Json result = Json::object();
  result["method"] = "pulse";
  result["qubits"] = outcome.plan.qubits.size();
  result["gates"] = schedule.calls.size();
  result["accuracy"] = accuracy_of(outcome.plan);
  // With zero shots or no joint reading the result has neither counts nor a "shots" member.
  if (reading.distribution && prepared.shots > 0) {
    run::merge(result, counts_of(*reading.distribution, prepared.shots, prepared.seed));
    result["shots"] = prepared.shots;
  }
  if (!prepared.reading.notes.empty()) {
    Json notes = Json::array();
    for (const auto& note : prepared.reading.notes) notes.push_back(note.to_json());
    result["diagnostics"] = std::move(notes);
  }

  const auto width = static_cast<std::uint32_t>(outcome.plan.qubits.size());
  Json pulse = Json::object();
  pulse["read"] = std::string(reading.read);
  pulse["outcome_bits"] = reading.outcome_bits;
  if (reading.distribution) {
    Json distribution = Json::object();
    for (const auto& [k, p] : *reading.distribution) distribution[k] = run::number(p);
    pulse["distribution"] = std::move(distribution);
  } else {
    // Written as null and not left out, so the member is there in every pulse result.
    pulse["distribution"] = nullptr;
  }
  Json populations = Json::object();
  // The keys cover all simulated qubits, even when the distribution above is over captures or
  // program bits; the two can differ in width.
  for (std::size_t i = 0; i < outcome.populations.size(); ++i) populations[key(i, width)] = run::number(outcome.populations[i]);
  pulse["populations"] = std::move(populations);
  pulse["simulated_qubits"] = outcome.plan.qubits;
  Json captures = Json::array();
  for (const auto& c : outcome.captures) {
    const auto& ins = schedule.instructions.at(c.instruction);
    Json capture = Json::object();
    capture["frame"] = schedule.frames.at(ins.frame).name;
    capture["qubit"] = c.qubit;
    capture["start"] = c.sample;
    capture["start_ns"] = run::number(static_cast<double>(c.sample) * schedule.dt_ns);
    // Null for a capture that stores into no bit, or whose index lies past the declared bits.
    capture["bit"] = ins.bit && *ins.bit < schedule.bits.size() ? Json(schedule.bits[*ins.bit]) : Json();
    capture["p1"] = run::number(c.p1);
    capture["p2"] = run::number(c.p2);
    captures.push_back(std::move(capture));
  }
  pulse["captures"] = std::move(captures);
  pulse["trace"] = run::number(outcome.trace);
  // Stands for the whole final density matrix in the result. A check shows the given and the
  // recomputed hash side by side.
  pulse["density_hash"] = zuverur_pulse::density_hash(outcome.density);
  pulse["duration"] = schedule.duration;
  pulse["duration_ns"] = run::number(static_cast<double>(schedule.duration) * schedule.dt_ns);
  pulse["integrator"] = integrator_of(outcome.plan);
  pulse["device"] = prepared.description;
  Json calibration = digests(prepared.text, schedule);
  // Hashes the same description that is written out under "device", so a reader can recompute it
  // from the result.
  calibration["device"] = hash_json(prepared.description);
  if (prepared.target) calibration["target"] = *prepared.target;
  pulse["calibration"] = std::move(calibration);
  Json not_modelled = Json::array({std::string(kReadoutNotModelled)});
  // Looks for a play on a measurement port, and adds the second remark only if there is one, since
  // such a pulse takes up time in the schedule but does not act on the simulated state.
  const bool plays_on_measure = std::any_of(schedule.instructions.begin(), schedule.instructions.end(), [&](const auto& i) {
    return i.op == qasm::pulse::Op::Play &&
           schedule.ports.at(schedule.frames.at(i.frame).port).kind == qasm::pulse::PortKind::Measure;
  });
  if (plays_on_measure) not_modelled.push_back(std::string(kMeasurePlays));
  pulse["not_modelled"] = std::move(not_modelled);
  // With two levels there is no level 2 to leak into, so the member is left out.
  if (outcome.plan.levels == 3) {
    Json leakage = Json::array();
    for (std::size_t j = 0; j < outcome.plan.qubits.size(); ++j) {
      leakage.push_back(Json{{"qubit", outcome.plan.qubits[j]}, {"p2", run::number(outcome.leakage[j])}});
    }
    pulse["leakage"] = std::move(leakage);
  }
  result["pulse"] = std::move(pulse);
  // The verdict is worked out from the result, so it comes after "pulse" and everything else has
  // been put in.
  result["verdict"] = verdict::of_pulse(result);
  return result;
}

}  // namespace kiv_zuverur::engine::pulse
