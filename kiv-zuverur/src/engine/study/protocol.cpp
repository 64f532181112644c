/*
 * Checks a study's protocol, seals it, opens it again and assigns participants to its conditions.
 * Protocol::from_json is the one gate: sealing and opening both pass through it, so a Protocol in
 * hand has met each rule of check_protocol. seal_protocol signs the checked document together with
 * protocol_request, and open_protocol verifies against that same request before it answers the
 * digest and the signer. assign then hashes the digest with the participant, so the same inputs
 * give the same condition with nothing stored.
 */
#include "engine/study/protocol.hpp"

#include <cstdint>
#include <string>

#include "engine/job/job.hpp"
#include "engine/receipt.hpp"
#include "hash.hpp"
#include "json.hpp"
#include "text.hpp"

namespace kiv_zuverur::engine::study {

namespace {

Error missing_member(std::string_view name) { return Error{"the protocol needs \"" + std::string(name) + "\""}; }

template <std::size_t N>
std::string joined_names(const std::array<Named, N>& table) {
  std::string out;
  for (const Named& row : table) {
    if (!out.empty()) out += ", ";
    out += row.name;
  }
  return out;
}

// Names match exactly, case included: "Quality" is not "quality".
template <std::size_t N>
bool in_table(const std::array<Named, N>& table, std::string_view name) {
  for (const Named& row : table)
    if (row.name == name) return true;
  return false;
}

// A number written without fraction, exponent or sign; a value built in code
// as a non-negative signed integer counts too, as the reader would hold it
// unsigned.
bool whole_number(const Json& value) {
  // The type decides, not the value: 1000.0 and 1e3 are held as floating point and refused,
  // although both equal a whole number.
  if (value.is_number_unsigned()) return true;
  return value.is_number_integer() && value.get<std::int64_t>() >= 0;
}

// Call this only after whole_number has accepted the value; the cast of a signed integer relies on
// it not being negative.
std::uint64_t whole_value(const Json& value) {
  return value.is_number_unsigned() ? value.get<std::uint64_t>()
                                    : static_cast<std::uint64_t>(value.get<std::int64_t>());
}

// A non-empty array of strings; an empty string is a sentence too.
bool sentences(const Json& value) {
  // The array test is needed because nlohmann iterates a lone value as a sequence of one: without
  // it the plain string "a" would pass as a list of sentences.
  if (!value.is_array() || value.empty()) return false;
  for (const Json& element : value)
    if (!element.is_string()) return false;
  return true;
}

Status check_conditions(const Json& conditions) {
  if (!conditions.is_array()) return Error{"conditions: a list"};
  if (conditions.size() < 2) return Error{"a study compares two conditions or more"};
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const Json& condition = conditions[i];
    // The order of these tests matters: looking up a missing member of a const object is undefined
    // in nlohmann, so contains comes before each lookup.
    if (!condition.is_object() || !condition.contains("name") || !condition["name"].is_string())
      return Error{"each condition needs a name"};
    const std::string& name = condition["name"].get_ref<const std::string&>();
    // Only earlier conditions are compared. Their names were already found to be strings, so
    // get_ref cannot throw, and each pair is still met once.
    for (std::size_t j = 0; j < i; ++j)
      if (conditions[j]["name"].get_ref<const std::string&>() == name)
        return Error{text::excerpt(name) + ": two conditions have this name"};
    // Flags that are absent or not an object are passed over here, and assign later hands them out
    // as they stand.
    if (!condition.contains("flags") || !condition["flags"].is_object()) continue;
    for (const auto& [flag, value] : condition["flags"].items())
      if (!in_table(kFlags, flag) || !value.is_boolean())
        return Error{text::excerpt(name) + ": " + text::excerpt(flag) + " is not a flag (flags: " + joined_names(kFlags) +
                     "), or is not true or false"};
  }
  return success();
}

Status check_analysis(const Json& analysis) {
  const Json& resamples = json::member_or_null(analysis, "resamples");
  if (!whole_number(resamples)) return Error{"analysis.resamples: a whole number"};
  const std::uint64_t count = whole_value(resamples);
  // Both ends are allowed: 100 and 1,000,000 pass, 99 and 1,000,001 do not.
  if (count < 100 || count > 1'000'000) return Error{"analysis.resamples: 100 to 1,000,000"};
  if (!whole_number(json::member_or_null(analysis, "seed"))) return Error{"analysis.seed: a whole number"};
  const Json& level = json::member_or_null(analysis, "level");
  if (!level.is_number()) return Error{"analysis.level: as 0.95"};
  const double value = level.get<double>();
  // Written as a negated range so that a NaN, for which every comparison is false, is refused too.
  // 0.5 passes and 1 does not.
  if (!(value >= 0.5 && value < 1)) return Error{"analysis.level: between 0.5 and 1"};
  return success();
}

// Rules are tested in a fixed order and the first broken one is answered, so moving a block
// changes which message a document with several mistakes gets.
Status check_protocol(const Json& value) {
  if (!value.is_object() || !value.contains("study")) return missing_member("study");
  if (!value["study"].is_string() || value["study"].get_ref<const std::string&>().empty())
    return Error{"the study needs a name"};

  if (!value.contains("hypotheses")) return missing_member("hypotheses");
  if (!sentences(value["hypotheses"]))
    return Error{"the protocol needs hypotheses: one sentence or more, written before any data"};

  if (!value.contains("primary")) return missing_member("primary");
  const Json& primary = value["primary"];
  if (!primary.is_string()) return Error{"primary: a measure's name"};
  if (!in_table(kMeasures, primary.get_ref<const std::string&>()))
    return Error{text::excerpt(primary.get_ref<const std::string&>()) + ": the primary measure is one of " +
                 joined_names(kMeasures)};

  if (!value.contains("conditions")) return missing_member("conditions");
  // This has to come before the control is looked up, because that loop reads the name of each
  // condition without testing that it exists.
  KIV_CHECK(check_conditions(value["conditions"]));

  if (!value.contains("control")) return missing_member("control");
  const Json& control = value["control"];
  if (!control.is_string()) return Error{"control: a condition's name"};
  bool named = false;
  for (const Json& condition : value["conditions"]) named = named || condition["name"] == control;
  if (!named) return Error{text::excerpt(control.get_ref<const std::string&>()) + ": the control is not one of the conditions"};

  if (!value.contains("analysis")) return missing_member("analysis");
  return check_analysis(value["analysis"]);
}

}  // namespace

Result<Protocol> Protocol::from_json(const Json& value) {
  KIV_CHECK(check_protocol(value));
  return Protocol(value);
}

Json protocol_request() { return Json{{"study_protocol", 1}}; }

Json record_request(std::string_view study, std::string_view participant) {
  Json request = Json::object();
  request["study_record"] = std::string(study);
  request["participant"] = std::string(participant);
  return request;
}

Result<Json> seal_protocol(const Json& value, const sig::SigningKey& key) {
  // The check comes first, so a document that breaks a rule is never signed.
  KIV_TRY(Protocol protocol, Protocol::from_json(value));
  Json sealed = Json::object();
  sealed["protocol"] = protocol.document();
  sealed["seal"] = receipt::seal(key, protocol_request(), protocol.document());
  return sealed;
}

Result<Opened> open_protocol(const Json& sealed, std::optional<std::string_view> expected) {
  if (!sealed.is_object() || !sealed.contains("protocol")) return Error{"a sealed protocol is {protocol, seal}"};
  // The document is checked before its seal, so a sealed document that breaks a rule is answered
  // with that rule's message.
  KIV_TRY(Protocol protocol, Protocol::from_json(sealed["protocol"]));
  if (!sealed.contains("seal")) return Error{"the protocol is not sealed"};
  const Json& seal = sealed["seal"];
  const std::string changed = "the protocol's seal does not verify: it changed after it was sealed";
  if (!receipt::check(protocol_request(), protocol.document(), seal).empty()) return Error{changed};
  // A seal that verifies names a valid key, so its did:key always exists.
  std::optional<std::string> signer = job::did_of(json::string_member(seal, "key").value_or(""));
  // Guards the reads of the signer below; a seal without a usable key gets the same message as one
  // that does not verify.
  if (!signer) return Error{changed};
  if (expected && *signer != *expected)
    return Error{"the protocol is sealed by " + *signer + ", not by the expected researcher " + text::excerpt(*expected)};
  std::string digest(json::string_member(seal, "digest").value_or(""));
  return Opened{std::move(protocol), std::move(digest), std::move(*signer)};
}

Json assign(const Protocol& protocol, std::string_view digest, std::string_view participant) {
  std::string bytes(digest);
  // The separator keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would hash
  // alike.
  bytes += '|';
  bytes += participant;
  const hash::Digest hashed = hash::blake3(bytes);
  std::uint64_t number = 0;
  // Going from byte 7 down to byte 0 leaves byte 0 lowest. If the bytes are 1, 2 and then zeros,
  // the number is 0x0201 = 513, which picks position 1 of two conditions and position 0 of three.
  for (int i = 7; i >= 0; --i) number = (number << 8) | hashed[static_cast<std::size_t>(i)];

  static const Json kNoConditions = Json::array();
  const Json* given = json::member(protocol.document(), "conditions");
  const Json& conditions = given != nullptr && given->is_array() ? *given : kNoConditions;
  // A count of 1 for an empty list avoids a modulo by zero. Position 0 then fails the size test
  // below, and the answer keeps its null condition and empty flags.
  const std::uint64_t count = conditions.empty() ? 1 : conditions.size();
  const std::size_t position = static_cast<std::size_t>(number % count);

  Json assignment = Json::object();
  assignment["condition"] = nullptr;
  assignment["flags"] = Json::object();
  if (position < conditions.size() && conditions[position].is_object()) {
    const Json& condition = conditions[position];
    if (condition.contains("name")) assignment["condition"] = condition["name"];
    if (condition.contains("flags")) assignment["flags"] = condition["flags"];
  }
  return assignment;
}

}  // namespace kiv_zuverur::engine::study
