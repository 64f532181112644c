/*
 * Runs the study's operations by name, reading their arguments from one JSON object and handing
 * the work to the protocol, probe, record, measure and cohort code. The name is checked first, and
 * a chain of comparisons then picks the operation. Operations with several arguments have helpers
 * that look up one, use or check it, and go on to the next, so the first problem in that order is
 * the one reported. A failure at any step ends the call with that step's error.
 */
#include "engine/study/study.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/study/cohort.hpp"
#include "engine/study/measure.hpp"
#include "engine/study/probe.hpp"
#include "engine/study/protocol.hpp"
#include "engine/study/record.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::study {

namespace {

using named_call::required;

// One of the study's fixed tables as a list of {label: name, "what": sentence}.
template <std::size_t N>
Json table(const std::array<Named, N>& rows, const char* label) {
  // Starts as an array so that an empty table would give [] and not null. Rows keep their order,
  // and callers may rely on positions in the list.
  Json out = Json::array();
  for (const Named& row : rows) {
    Json entry = Json::object();
    entry[label] = row.name;
    entry["what"] = row.sentence;
    out.push_back(std::move(entry));
  }
  return out;
}

Json probe_list() {
  Json out = Json::array();
  for (const Probe& probe : probes()) {
    // Copies just the id and the task; anything else a Probe holds has to stay out of this answer.
    Json entry = Json::object();
    entry["probe"] = probe.id;
    entry["task"] = probe.task;
    out.push_back(std::move(entry));
  }
  return out;
}

// A member the call must be given, under a message of its own that does not
// name the call.
Result<const Json*> given(const Json& args, const char* key) {
  // The result points into `args`, so it is valid only as long as the arguments are.
  const Json* found = json::member(args, key);
  if (found == nullptr) return members::missing("give \"" + std::string(key) + "\"");
  return found;
}

Result<Json> assign_call(const Json& args) {
  KIV_TRY(const Json* sealed, required(args, "assign", "sealed"));
  // Opened before the participant is looked up: a bad sealed protocol is reported even when the
  // participant is missing too.
  KIV_TRY(const Opened opened, open_protocol(*sealed));
  KIV_TRY(const Json* participant, required(args, "assign", "participant"));
  if (!participant->is_string()) return Error{"participant: a did:key"};
  return assign(opened.protocol, opened.digest, participant->get_ref<const std::string&>());
}

Result<Json> score_probe_call(const Json& args) {
  KIV_TRY(const Json* probe, required(args, "score_probe", "probe"));
  if (!probe->is_string()) return Error{"probe: an id"};
  KIV_TRY(const Json* qasm, required(args, "score_probe", "qasm"));
  if (!qasm->is_string()) return Error{"qasm: the answer"};
  return score_probe(probe->get_ref<const std::string&>(), qasm->get_ref<const std::string&>());
}

Result<Json> cohort_call(const Json& args, const std::atomic<bool>* stop) {
  KIV_TRY(const Json* sealed, required(args, "cohort", "sealed"));
  KIV_TRY(const Json* records, required(args, "cohort", "records"));
  // Just the outer list is checked here; the records in it and the sealed protocol go to cohort as
  // they are.
  if (!records->is_array()) return Error{"records: a list of sealed records"};
  return cohort(*sealed, *records, stop);
}

}  // namespace

Result<Json> call(std::string_view name, const Json& args, const sig::SigningKey& key, const std::atomic<bool>* stop) {
  // Refuses unknown names before any argument is read. The list must match the branches below: a
  // name added here without its own branch would reach the last line and run as a cohort.
  KIV_CHECK(named_call::pick(name,
                             {"seal_protocol", "open_protocol", "check_protocol", "assign", "flags", "measures",
                              "probes", "ownership_items", "score_probe", "seal_record", "measure", "cohort"},
                             "the study"));
  if (name == "seal_protocol") {
    KIV_TRY(const Json* protocol, given(args, "protocol"));
    return seal_protocol(*protocol, key);
  }
  if (name == "open_protocol") {
    KIV_TRY(const Json* sealed, required(args, name, "sealed"));
    KIV_TRY(const Opened opened, open_protocol(*sealed));
    // The researcher's key, so that the protocol is shown as theirs.
    return Json{{"protocol", opened.protocol.document()}, {"digest", opened.digest}, {"signer", opened.signer}};
  }
  if (name == "check_protocol") {
    KIV_TRY(const Json* protocol, required(args, name, "protocol"));
    // The parsed protocol is dropped, as just its success matters; a refusal leaves with the
    // parser's own message.
    KIV_CHECK(Protocol::from_json(*protocol));
    return Json{{"ok", true}};
  }
  if (name == "assign") return assign_call(args);
  if (name == "flags") return table(kFlags, "flag");
  if (name == "measures") return table(kMeasures, "measure");
  if (name == "probes") return probe_list();
  if (name == "ownership_items") return Json(kOwnershipItems);
  if (name == "score_probe") return score_probe_call(args);
  if (name == "seal_record") {
    KIV_TRY(const Json* record, given(args, "record"));
    return seal_record(*record, key);
  }
  if (name == "measure") {
    KIV_TRY(const Json* record, required(args, name, "record"));
    return measure(*record, stop);
  }
  // No comparison is needed, since "cohort" is the one accepted name still left.
  return cohort_call(args, stop);
}

}  // namespace kiv_zuverur::engine::study
