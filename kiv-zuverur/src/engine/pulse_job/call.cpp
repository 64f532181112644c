/*
 * Answers two questions about pulse programs. A schedule request is read, turned into JSON,
 * thinned if its waveforms are long, and given its digests without any simulation. A check
 * verifies a sealed job's receipt, compares the program digest with the request's text, plans and
 * runs the request again, and lists where the two results differ. In a check the refusals that
 * need no simulation come before the re-run, which is the costly step.
 */
#include "engine/request/job_request.hpp"
#include "engine/pulse_job/call.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/compile/counts.hpp"
#include "engine/job/job.hpp"
#include "engine/pulse/pulse.hpp"
#include "engine/pulse_job/run.hpp"
#include "engine/receipt.hpp"
#include "engine/refusal.hpp"
#include "engine/methods/runner.hpp"
#include "engine/schema.hpp"
#include "json.hpp"
#include "qasm/diag.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::pulse {

namespace {

// Limits the total over all waveforms: exactly 65536 samples are shown whole, and one more thins
// them.
constexpr std::uint64_t kMostShownSamples = 65536;
constexpr std::uint64_t kSamplesPerWaveform = 1024;

Error call_refusal(std::string message) { return Error{refusal::tag(std::move(message), "J040")}; }

// Each waveform shown through every k-th sample, when all of them hold more
// than can be shown.
void thin(Json& answer, const qasm::pulse::Schedule& schedule) {
  std::uint64_t total = 0;
  for (const auto& w : schedule.waveforms) total += w.samples.size();
  if (total <= kMostShownSamples) return;
  for (Json& waveform : answer["waveforms"]) {
    const Json samples = json::member_or_null(waveform, "samples");
    const std::uint64_t length = samples.is_array() ? samples.size() : 0;
    // Division rounded up, so at most 1024 samples are kept per waveform. 3000 samples give (3000
    // + 1023) / 1024 = 3 and keep 1000 of them; 1024 give 1 and keep all. The max turns the 0 of
    // an empty waveform into 1.
    const std::uint64_t every = std::max<std::uint64_t>(1, (length + kSamplesPerWaveform - 1) / kSamplesPerWaveform);
    Json kept = Json::array();
    for (std::uint64_t i = 0; i < length; i += every) kept.push_back(samples[i]);
    waveform["samples"] = std::move(kept);
    waveform["samples_every"] = every;
  }
  answer["decimated"] = "the waveforms hold " + std::to_string(total) + " samples, more than " +
                        std::to_string(kMostShownSamples) +
                        ": each is drawn from every k-th sample (samples_every), which a run does not do";
}

Result<Json> schedule_of(const Json& document) {
  if (document.is_object()) {
    for (const auto& [name, ignored] : document.items()) {
      // "method" is let through so that a request written for a run can be shown as it is.
      // Settings such as shots are refused by name, because a schedule would not use them. A
      // document that is not an object skips this loop and is left to the steps after it.
      if (name != "qasm" && name != "pulse" && name != "method") {
        return call_refusal("\"" + name + "\": a schedule takes qasm and pulse");
      }
    }
  }
  KIV_TRY(const Opts options, opts(document));
  KIV_TRY(const Program program, read_program(document, options));
  const qasm::pulse::Schedule& schedule = program.reading.schedule;
  Json answer = schedule.to_json();
  thin(answer, schedule);
  answer["answer"] = "schedule";
  Json notes = Json::array();
  for (const auto& note : program.reading.notes) notes.push_back(note.to_json());
  answer["diagnostics"] = std::move(notes);
  // Taken from the schedule itself and not from the thinned answer, so the digests match those of
  // a run of the same program.
  answer["calibration"] = digests(program.text, schedule);
  schema::stamp_as(answer, kPulseSchema);
  return answer;
}

// The union of both member lists, so a member present on one side alone is still compared. A value
// that is not an object adds no names.
std::vector<std::string> names_of(const Json& a, const Json& b) {
  std::set<std::string> names;  // ascending by their bytes
  for (const Json* o : {&a, &b}) {
    if (!o->is_object()) continue;
    for (const auto& [name, ignored] : o->items()) names.insert(name);
  }
  return {names.begin(), names.end()};
}

// Equality is that of the canonical texts, not of the JSON values in memory.
bool same(const Json& a, const Json& b) { return receipt::canonical(a) == receipt::canonical(b); }

// The members in which the given result and the re-run differ.
std::vector<std::string> differences(const Json& given, const Json& again) {
  // These names are passed over at the top level alone; a member called "energy" inside "pulse"
  // would still be compared.
  static const std::set<std::string> kPassedOver = {"receipt", "provenance", "elapsed_ms", "energy", "engine"};
  std::vector<std::string> listed;
  for (const std::string& name : names_of(given, again)) {
    if (kPassedOver.contains(name)) continue;
    // A missing member reads as null, so leaving a member out and setting it to null count as the
    // same.
    const Json& a = json::member_or_null(given, name);
    const Json& b = json::member_or_null(again, name);
    if (same(a, b)) continue;
    // Goes one level down and no further. A changed density hash is listed as
    // "pulse.density_hash", a changed shot count as "shots", and a change deep inside the captures
    // as "pulse.captures".
    if (!a.is_object() || !b.is_object()) {
      listed.push_back(name);
      continue;
    }
    for (const std::string& member : names_of(a, b)) {
      if (!same(json::member_or_null(a, member), json::member_or_null(b, member))) listed.push_back(name + "." + member);
    }
  }
  return listed;
}

Result<Json> check_of(const Json& document, std::uint64_t job_bytes, std::optional<std::string_view> expected_signer) {
  if (!document.is_object() || !document.contains("request") || !document.contains("result")) {
    return call_refusal(
        "expected a pulse job as a host returns it: {\"request\", \"result\"}, the result with its receipt");
  }
  const Json& request = document["request"];
  const catalog::JobRequest typed(request);
  // is_object comes first, so the method is asked of an object only.
  if (!request.is_object() || typed.method() != "pulse") {
    return call_refusal("the job is not a pulse run: its request's method is not \"pulse\"");
  }
  // A signature that does not match is no refusal at this point: it comes back as a false
  // signature, and the check goes on to report it beside the other findings.
  KIV_TRY(const auto verified, job::verify(document));
  const auto& [signature, key] = verified;
  const std::optional<std::string> signer = key.is_string() ? job::did_of(key.get<std::string>()) : std::nullopt;
  // An absent signer is unequal to every expected one, so a job without a valid key is refused
  // too. This compares identities; whether the signature holds is reported apart.
  if (expected_signer && signer != *expected_signer) {
    return call_refusal("the receipt is signed by " + signer.value_or("no valid key") + ", not by the expected " +
                        std::string(*expected_signer));
  }
  const Json& given = document["result"];
  const std::optional<std::string_view> text = typed.qasm();
  const Json& stated = given.is_object() && given.contains(Json::json_pointer("/pulse/calibration/program"))
                           ? given.at(Json::json_pointer("/pulse/calibration/program"))
                           : Json();
  // False if the request has no text or the result no digest string. The run seals this digest
  // with the same hash_hex, so equal texts agree.
  const bool program = text && stated.is_string() && stated.get<std::string>() == compile::hash_hex(*text);

  // The re-run is planned within this host's budget for one job, as any job
  // here is: a job sent in to be checked never runs unbounded.
  KIV_TRY(const catalog::Plan planned, plan(request, job_bytes));
  std::optional<Json> noted;
  KIV_TRY(const Json again, run::run_noting(request, planned, noted));

  const std::vector<std::string> listed = differences(given, again);
  const bool reproduced = listed.empty();
  std::string statement;
  // The first failure in this order gives the statement: signature, program, then result. The
  // separate members below still show the others, so a job can have a false signature and a list
  // of differences at once.
  if (!signature) {
    statement = "the receipt does not verify: the result is not the one its key sealed";
  } else if (!program) {
    statement = "the result's program digest is not its request's text";
  } else if (reproduced) {
    statement = "the receipt verifies, the program is the one its digest names, and running the request again here "
                "gives the same result, bit for bit";
  } else {
    std::string joined;
    for (const std::string& name : listed) joined += (joined.empty() ? "" : ", ") + name;
    statement = "the receipt verifies, but running the request again here gives another result: " + joined;
  }
  // Null when the result has no such member, so a given result of another shape still gets an
  // answer.
  const auto hash_at = [](const Json& result) {
    const Json::json_pointer at("/pulse/density_hash");
    return result.is_object() && result.contains(at) ? result.at(at) : Json();
  };
  Json answer = Json::object();
  answer["answer"] = "check";
  answer["verified"] = signature && program && reproduced;
  answer["signer"] = signer ? Json(*signer) : Json();
  answer["signature"] = signature;
  answer["key"] = key;
  answer["program"] = program;
  answer["reproduced"] = reproduced;
  answer["differences"] = listed;
  answer["density_hash"] = Json{{"given", hash_at(given)}, {"recomputed", hash_at(again)}};
  const Json::json_pointer calibration("/pulse/calibration");
  // Comes from the re-run, so these are the digests of what was played here and not what the job
  // claims.
  answer["calibration"] = again.is_object() && again.contains(calibration) ? again.at(calibration) : Json();
  answer["statement"] = statement;
  schema::stamp_as(answer, kPulseSchema);
  return answer;
}

}  // namespace

Result<Json> call(std::string_view name, const Json& document, std::uint64_t job_bytes,
                  std::optional<std::string_view> expected_signer) {
  // Runs ahead of both operations, so a number it refuses never reaches a digest or a comparison.
  KIV_CHECK(job::exact_request(document));
  if (name == "schedule") return schedule_of(document);
  if (name == "check") return check_of(document, job_bytes, expected_signer);
  return call_refusal("no pulse call " + text::excerpt(name) + ": schedule or check");
}

}  // namespace kiv_zuverur::engine::pulse
