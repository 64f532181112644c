/*
 * Checks single entries of a correctness record and gathers the poor answers among many into a
 * bundle. The entry point picks one of two paths by name. The first copies the known fields into a
 * new object, checks them one after another and gives back the entry or an error. The second is
 * lenient: it reads mistyped members as null, asks for each entry whether there is a reason to
 * take it, and writes a case for those that have one. The paths share no changing state, and
 * neither alters its argument.
 */
#include "engine/verdict/telemetry.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>

#include "engine/members.hpp"
#include "engine/named_call.hpp"
#include "engine/refusal.hpp"
#include "engine/verdict/document.hpp"
#include "qasm/diag.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::telemetry {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kEntryFormat = "kiv.zuverur.telemetry/1";
constexpr std::string_view kBundleFormat = "kiv.zuverur-intent-conformance-bundle/1";
constexpr std::string_view kAbout =
    "The answers a model gave that the engine did not check as holding, or that the person rejected, from a "
    "correctness record kept on the person's device: each the program the model wrote, what it was asked, its "
    "intent and the verdict it got.";

// The members an entry may keep, in the order it keeps them.
constexpr std::array<std::string_view, 12> kMembers = {"at",      "surface", "model",   "task",
                                                       "program", "intent",  "run",     "codes",
                                                       "verdict", "repairs", "decision", "receipt"};

// A code may come from either table, the job layer's or the reader's; one unknown to both fails
// the entry.
bool known_code(std::string_view code) {
  return refusal::find_code(code) != nullptr || qasm::diag::find_code(code) != nullptr;
}

// Checks "codes" or "repairs" and stores it, in place or at the end.
Status check_codes(Json& entry, const char* name) {
  // A missing list becomes an empty one, so an accepted entry has both "codes" and "repairs".
  Json list = entry.contains(name) ? entry[name] : Json::array();
  if (!list.is_array()) return Error{std::string(name) + " is a list of codes"};
  for (const Json& code : list) {
    // The type is tested first because get_ref throws on a value that is not a string. The message
    // uses dump(), which can print a value of another type too.
    if (!code.is_string() || !known_code(code.get_ref<const std::string&>())) {
      return Error{std::string(name) + ": " + code.dump() + " is not a code of the reader or of the job layer"};
    }
  }
  entry[name] = std::move(list);
  return success();
}

// An entry may lack a verdict, but one that is present must name a level that Level::parse knows.
Status check_verdict(Json& entry) {
  if (!entry.contains("verdict")) return success();
  const Json& verdict = entry["verdict"];
  const Json* level = verdict.is_object() && verdict.contains("level") ? &verdict["level"] : nullptr;
  if (level == nullptr || !level->is_string()) return Error{std::string("verdict takes its level")};
  const std::string& name = level->get_ref<const std::string&>();
  if (!verdict::Level::parse(name)) return Error{"verdict: no level " + name};
  // Keeps level and holds alone, so a statement or any other member of a full verdict is dropped.
  // A missing "holds" becomes null.
  Json rebuilt = Json::object();
  rebuilt["level"] = name;
  rebuilt["holds"] = verdict.contains("holds") ? verdict["holds"] : Json(nullptr);
  // `verdict` and `name` refer into the member replaced here, so the new object is complete before
  // this line and neither may be used after it.
  entry["verdict"] = std::move(rebuilt);
  return success();
}

// Tests the form alone: 64 characters, each a hex digit in either case.
bool hex_digest(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 64) return false;
  for (const char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

Result<Json> record(const Json& args) {
  // One refusal says what a record is, coded as what is wrong with it: the
  // arguments or their fields no object, or no fields at all (null being
  // none, as everywhere in a call's arguments).
  const std::string record_is = "a record is an object";
  if (!args.is_object()) return named_call::not_an_object(record_is);
  const auto given = args.find("fields");
  if (given == args.end() || given->is_null()) return members::missing(record_is);
  if (!given->is_object()) return named_call::not_an_object(record_is);
  const Json& fields = *given;
  Json entry = Json::object();
  entry["format"] = kEntryFormat;
  // The table sets both the choice and the order. Fields {"note": 1, "task": "x", "run": null}
  // leave just "task": unknown names are not copied, and null counts as absent.
  for (const std::string_view name : kMembers) {
    const std::string key(name);
    if (fields.contains(key) && !fields[key].is_null()) entry[key] = fields[key];
  }
  KIV_CHECK(check_codes(entry, "codes"));
  KIV_CHECK(check_codes(entry, "repairs"));
  KIV_CHECK(check_verdict(entry));
  // A decision that is missing or not a string becomes "pending"; a string outside the three words
  // is an error.
  const std::string decision =
      entry.contains("decision") && entry["decision"].is_string() ? entry["decision"].get<std::string>() : "pending";
  if (decision != "accepted" && decision != "rejected" && decision != "pending") {
    return Error{"decision: " + decision + " is not accepted, rejected or pending"};
  }
  entry["decision"] = decision;
  // A null receipt was already left out by the copying loop, so this tests only one that was
  // really given.
  if (entry.contains("receipt") && !hex_digest(entry["receipt"])) {
    return Error{std::string("receipt is the receipt's digest, 64 hex digits")};
  }
  return entry;
}

// The member `name` of an entry, or null when the entry is no object or
// lacks it.
const Json& member_of(const Json& entry, const char* name) {
  // A static null gives the reference something lasting to point to. It is no object either, so a
  // lookup inside a missing member gives null again, which taken_for uses to go from verdict to
  // level.
  static const Json null_value;
  return entry.is_object() && entry.contains(name) ? entry[name] : null_value;
}

// Why an entry is taken into the bundle, or nothing when it is not.
std::optional<std::string> taken_for(const Json& entry) {
  const Json& decision = member_of(entry, "decision");
  if (decision.is_string() && decision.get_ref<const std::string&>() == "rejected") return "the person rejected it";
  const Json& codes = member_of(entry, "codes");
  if (codes.is_array()) {
    std::string drawn;
    for (const Json& code : codes) {
      // Codes whose row is not a failure are passed over, so an entry with nothing but those goes
      // on to the verdict tests.
      if (!code.is_string() || !failure(code.get_ref<const std::string&>())) continue;
      if (!drawn.empty()) drawn += ", ";
      drawn += code.get_ref<const std::string&>();
    }
    if (!drawn.empty()) return "it drew " + drawn;
  }
  const Json& verdict = member_of(entry, "verdict");
  const Json& level = member_of(verdict, "level");
  // An entry that is no object, or has no verdict, ends here and is taken.
  if (!level.is_string()) return "no verdict";
  const std::string& name = level.get_ref<const std::string&>();
  if (name == "parsed" || name == "refused") return "checked only as " + name;
  // A run without an intent had nothing to check, so it is not taken for this reason.
  if (name == "executed" && entry.contains("intent")) return "its intent went unchecked";
  const Json& holds = member_of(verdict, "holds");
  // Only an explicit false counts; null or a missing "holds" leaves the entry out of the bundle.
  if (holds.is_boolean() && !holds.get<bool>()) return "its intent did not hold";
  return std::nullopt;
}

Json corpus(const Json& args) {
  Json cases = Json::array();
  // Without a list of records the bundle is still complete, with an empty "cases".
  const Json& records = member_of(args, "records");
  if (records.is_array()) {
    for (const Json& entry : records) {
      std::optional<std::string> reason = taken_for(entry);
      if (!reason) continue;
      Json one = Json::object();
      // Numbered by cases taken, not by place in the record: if the first and third of three
      // entries are taken, they are "failure-1" and "failure-2".
      one["name"] = "failure-" + std::to_string(cases.size() + 1);
      one["covers"] = Json::array({*reason});
      one["run"] = entry.is_object() && entry.contains("run") ? entry["run"] : Json{{"shots", 100}};
      const Json& verdict = member_of(entry, "verdict");
      // These three members are present in every case, null where the entry has none.
      one["expect"] = Json{{"level", member_of(verdict, "level")},
                           {"holds", member_of(verdict, "holds")},
                           {"codes", member_of(entry, "codes")}};
      // Pairs of the entry's name and the bundle's name: "program" becomes "qasm" and "task"
      // becomes "ask". A member the entry lacks is skipped, not written as null.
      const std::pair<const char*, const char*> copied[] = {
          {"program", "qasm"}, {"task", "ask"}, {"intent", "intent"}, {"model", "model"}, {"receipt", "receipt"}};
      for (const auto& [from, to] : copied) {
        if (entry.is_object() && entry.contains(from)) one[to] = entry[from];
      }
      cases.push_back(std::move(one));
    }
  }
  Json bundle = Json::object();
  bundle["format"] = kBundleFormat;
  bundle["about"] = kAbout;
  bundle["cases"] = std::move(cases);
  return bundle;
}

}  // namespace

bool failure(std::string_view code) {
  // A code found in the job layer's table is settled there and the reader's is not asked. A code
  // in neither table is no failure.
  if (const refusal::CodeRow* row = refusal::find_code(code)) {
    return row->outcome == refusal::Outcome::Refused || row->outcome == refusal::Outcome::Dropped;
  }
  const qasm::diag::CodeRow* row = qasm::diag::find_code(code);
  return row != nullptr && row->outcome == qasm::diag::Outcome::Refused;
}

// The name must match exactly; an unknown one is an error that quotes an excerpt of it and lists
// the two calls.
Result<Json> call(std::string_view op, const Json& args) {
  if (op == "record") return record(args);
  if (op == "corpus") return corpus(args);
  return Error{"no telemetry call " + text::excerpt(op) + ": record or corpus"};
}

}  // namespace kiv_zuverur::engine::telemetry
