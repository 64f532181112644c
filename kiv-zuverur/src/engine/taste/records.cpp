/*
 * Reads a taste profile from JSON, writes it back, and takes the candidates out of a command's
 * arguments. Reading runs inward, from the profile's list to the choice reader and on to the side
 * reader, and a failure inside becomes the failure of the whole. Writing follows the same nesting,
 * and the order in which members are set is their order in the text. Candidates are read from
 * plain JSON instead, with their own messages.
 */
#include "engine/taste/records.hpp"

#include <nlohmann/json.hpp>

#include "engine/members.hpp"
#include "json.hpp"

namespace kiv_zuverur::engine::taste {

namespace {

using Json = nlohmann::ordered_json;
using typed_json::member;
using typed_json::Value;

Result<FeatureMap> feature_map(const Value& value) { return typed_json::map<FeatureMap>(value, typed_json::f64); }

// Null and an absent member both end as no part.
Result<std::optional<std::string>> optional_text(const Value& value) {
  if (value.is_null()) return std::optional<std::string>();
  KIV_TRY(std::string text, typed_json::string(value));
  return std::optional<std::string>(std::move(text));
}

}  // namespace

Result<Side> Side::from_json(const Value& value) {
  Side side;
  // The table's order is also the order of the values when a side comes as a sequence, so moving
  // an entry changes how such a side reads.
  KIV_CHECK(typed_json::record(value, "struct Side",
                               {member("digest", true, side.digest, typed_json::string),
                                member("source", true, side.source, typed_json::string),
                                member("features", true, side.features, feature_map)}));
  return side;
}

Json Side::to_json() const {
  Json out = Json::object();
  out["digest"] = digest;
  out["source"] = source;
  // Maps keep their keys in byte order, which the objects keep.
  out["features"] = features;
  return out;
}

// The 5 is the shortest sequence taken, so part may be missing by name but must hold its place in
// a sequence: [side, side, null, "prepares", "state"] reads, with inputs empty and at 0.
Result<Choice> Choice::from_json(const Value& value) {
  Choice choice;
  // As a sequence the last two, inputs and at, may be left off.
  KIV_CHECK(typed_json::record(
      value, "struct Choice",
      {member("chosen", true, choice.chosen, Side::from_json), member("other", true, choice.other, Side::from_json),
       member("part", false, choice.part, optional_text), member("task", true, choice.task, typed_json::string),
       member("how", true, choice.how, typed_json::string),
       member("inputs", false, choice.inputs,
              [](const Value& v) { return typed_json::map<std::map<std::string, std::int64_t>>(v, typed_json::i64); }),
       member("at", false, choice.at, typed_json::u64)},
      5));
  return choice;
}

// An absent part and empty inputs are left out, but at is written even when 0, so a choice read
// without it gains "at":0 and still reads back equal.
Json Choice::to_json() const {
  Json out = Json::object();
  out["chosen"] = chosen.to_json();
  out["other"] = other.to_json();
  if (part) out["part"] = *part;
  out["task"] = task;
  out["how"] = how;
  if (!inputs.empty()) out["inputs"] = inputs;
  out["at"] = at;
  return out;
}

Result<Profile> Profile::from_json(const Value& value) {
  Profile profile;
  KIV_CHECK(typed_json::record(
      value, "struct Profile",
      {member("taste", true, profile.taste, typed_json::u32), member("name", true, profile.name, typed_json::string),
       member("choices", true, profile.choices,
              [](const Value& v) { return typed_json::sequence<Choice>(v, Choice::from_json); })}));
  return profile;
}

Result<Profile> Profile::from_json(const nlohmann::ordered_json& document) {
  return from_json(typed_json::from_document(document));
}

Json Profile::to_json() const {
  Json list = Json::array();
  for (const Choice& choice : choices) list.push_back(choice.to_json());
  Json out = Json::object();
  out["taste"] = taste;
  out["name"] = name;
  out["choices"] = std::move(list);
  return out;
}

Result<std::vector<Candidate>> candidates_of(const nlohmann::ordered_json& args) {
  const Json* list = json::member(args, "candidates");
  if (list == nullptr || !list->is_array()) return members::missing("give \"candidates\": [{name, qasm, cost?}]");
  std::vector<Candidate> out;
  // The first item that fails ends the call, so no partial list comes back; an item lacking both
  // texts is reported for its name.
  for (const Json& item : *list) {
    const auto name = json::string_member(item, "name");
    if (!name) return Error{"a candidate needs a name"};
    const auto qasm = json::string_member(item, "qasm");
    if (!qasm) return Error{"a candidate needs its qasm"};
    const Json* cost = json::member(item, "cost");
    out.push_back({std::string(*name), std::string(*qasm),
                   cost != nullptr && cost->is_number() ? std::optional<double>(cost->get<double>()) : std::nullopt});
  }
  return out;
}

}  // namespace kiv_zuverur::engine::taste
