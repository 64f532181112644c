/*
 * Judges the energy a result states and appends a rule 36 sentence for each fault it finds.
 * `energy` has the member names checked, passes the run's figure to `figure`, then matches the
 * callouts' figures by name against the callouts the fuel counts and passes each of them on too.
 * Both functions only append to the caller's list, so sentences stand in the order of the checks.
 */
#include "engine/wasmq/v2_energy.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/wasmq/form.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::wasmq2 {

namespace {

constexpr std::array<std::string_view, 3> kProvenances = {"CalibratedInstrument", "OnChipCounter", "HwShunt"};

std::optional<std::uint64_t> positive_count(const Json& value) {
  const auto n = wasmq::count(value);
  return n && *n >= 1 ? n : std::nullopt;
}

// Exactly one member, "unmetered", holding a reason that says something.
bool unmetered_form(const Json& value) {
  // The size is tested first: the caller has already found `unmetered` here, so a size of one
  // makes it the sole member, and `at`, which throws on a missing key, finds it.
  if (value.size() != 1) return false;
  const Json& reason = value.at("unmetered");
  return reason.is_string() && !reason.get_ref<const std::string&>().empty();
}

}  // namespace

void figure(const Json& value, std::string_view name, std::vector<std::string>& problems) {
  if (!value.is_object()) {
    problems.push_back(wasmq::sentence({"rule 36: ", name, " is ", json::dump(value), ", not a figure"}));
    return;
  }
  // The presence of `unmetered` alone picks this form: a reading beside it costs one sentence
  // about the form and is not itself judged.
  if (value.contains("unmetered")) {
    if (!unmetered_form(value)) {
      problems.push_back(wasmq::sentence({"rule 36: ", name, " is unmetered and says ", json::dump(value),
                                          ", where the unmetered form is exactly a reason"}));
    }
    return;
  }
  // The reading, its provenance and its uncertainty are each told apart.
  const Json& joules = json::member_or_null(value, "joules_micro");
  const auto reading = wasmq::count(joules);
  // A zero is reported here but still holds a value, so it also goes on to the rounding test; -2
  // is no count and skips that test.
  if (!reading || *reading == 0) {
    problems.push_back(
        wasmq::sentence({"rule 36: ", name, " reads ", json::dump(joules),
                         " microjoules: a reading is at least one, and a run with none is unmetered, never zero"}));
  }
  const Json& provenance = json::member_or_null(value, "energy_provenance");
  const bool known = provenance.is_string() &&
                     std::find(kProvenances.begin(), kProvenances.end(), provenance.get_ref<const std::string&>()) !=
                         kProvenances.end();
  if (!known) {
    problems.push_back(wasmq::sentence({"rule 36: ", name, "'s provenance is ", json::dump(provenance),
                                        ", not a reading's (CalibratedInstrument, OnChipCounter, HwShunt)"}));
  }
  const Json& uncertainty = json::member_or_null(value, "energy_uncertainty");
  const auto ppm = positive_count(json::member_or_null(uncertainty, "relative_ppm"));
  if (!ppm || !positive_count(json::member_or_null(uncertainty, "window_us"))) {
    problems.push_back(wasmq::sentence({"rule 36: ", name, "'s declared uncertainty is ", json::dump(uncertainty),
                                        ", not a relative_ppm and a window_us of at least one"}));
    // The rounding test reads `ppm`, which may be empty here.
    return;
  }
  // Both are below 2^53, so their product is exact in 128 bits.
  if (reading && static_cast<wasmq::Wide>(*ppm) * *reading < kRoundingPpm) {
    problems.push_back(wasmq::sentence({"rule 36: ", name, " declares ", std::to_string(*ppm), " ppm of ",
                                        std::to_string(*reading), " microjoules, below the ",
                                        std::to_string(kRoundingPpm), " its rounding to whole microjoules gives"}));
  }
}

void energy(const Json& result, std::vector<std::string>& problems) {
  const Json& energy = json::member_or_null(result, "energy");
  wasmq::members(36, energy, "the energy", wasmq::kEnergyMembers, {}, problems);
  if (!energy.is_object()) return;
  // A missing `run` arrives as null, so it gets a second sentence here after the one on the
  // missing member.
  figure(json::member_or_null(energy, "run"), "the run's energy", problems);

  std::vector<std::string> called;
  const Json& counted = json::member_or_null(json::member_or_null(result, "fuel"), "callouts");
  // When the fuel counts no callouts `called` stays empty, and each figure below is then reported
  // as uncalled.
  if (counted.is_object()) {
    for (const auto& [name, entry] : counted.items()) called.push_back(name);
  }
  const Json& figures = json::member_or_null(energy, "callouts");
  if (!figures.is_object()) {
    problems.push_back(wasmq::sentence({"rule 36: the callouts' energy is ", json::dump(figures), ", not an object"}));
    return;
  }
  for (const std::string& name : called) {
    if (!figures.contains(name)) {
      problems.push_back(
          wasmq::sentence({"rule 36: the energy names no figure for ", name, ", a callout the run called"}));
    }
  }
  for (const auto& [name, value] : figures.items()) {
    // An uncalled callout's figure is still judged below, so one entry can give several sentences.
    if (std::find(called.begin(), called.end(), name) == called.end()) {
      problems.push_back(wasmq::sentence({"rule 36: the energy of ", name, ", a callout the fuel counts no call of"}));
    }
    figure(value, wasmq::sentence({"callout ", name, "'s energy"}), problems);
  }
}

}  // namespace kiv_zuverur::engine::wasmq2
