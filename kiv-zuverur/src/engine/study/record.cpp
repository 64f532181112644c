/*
 * Turns a participant's record into a sealed one, tests such a sealed record against a study's
 * digest, and flattens a measures document into named numbers. Sealing and checking meet in the
 * record request: both build it from the protocol digest and the participant's did:key, so a seal
 * holds for that one pair. Sealing writes the signer's name into the record before it signs, and
 * checking compares that name with the key in the seal. The scalar view stands apart from both and
 * is driven by a table of places.
 */
#include "engine/study/record.hpp"

#include <array>
#include <optional>
#include <string>

#include "engine/job/job.hpp"
#include "engine/receipt.hpp"
#include "engine/study/protocol.hpp"
#include "json.hpp"
#include "signing/zuverur_receipt.hpp"

namespace kiv_zuverur::engine::study {

namespace {

// Where each measure lies in a participant's measures document: a member of
// a member, or (authorship) a member of the document itself.
struct Place {
  std::string_view measure;
  std::string_view member;
  // Empty when the measure is itself a member of the document; scalars then skips the second
  // lookup.
  std::string_view inner;
};

constexpr std::array<Place, 11> kPlaces = {{
    {"quality", "quality", "share"},
    {"quality_trend", "quality", "trend"},
    {"selection", "selection", "rate"},
    {"calibration_off", "calibration", "mean_off"},
    {"calibration_slope", "calibration", "slope"},
    {"unassisted", "unassisted", "mean"},
    {"ownership", "ownership", "mean"},
    {"authorship", "authorship", ""},
    {"novelty", "novelty", "mean"},
    {"diversity", "diversity", "vendi"},
    {"convergence", "convergence", "share"},
}};

}  // namespace

Result<Json> seal_record(const Json& record, const sig::SigningKey& key) {
  const std::string participant = zuverur_receipt::did_key(key.public_key());
  // Tested before the assignments below, since nlohmann's operator[] with a key throws on an array
  // or a number and turns null into an object.
  if (!record.is_object()) return Error{"the record names no protocol"};
  Json sealed_record = record;
  // Overwrites whatever the caller gave, so a record that arrives with "record": 7 and someone
  // else's did:key leaves with 1 and the signer's own.
  sealed_record["record"] = 1;
  sealed_record["participant"] = participant;
  const Json* protocol = json::member(sealed_record, "protocol");
  if (protocol == nullptr || !protocol->is_string()) return Error{"the record names no protocol"};
  // Must come before the move below: `protocol` points into sealed_record, and the seal covers the
  // record with both members already set.
  Json seal = receipt::seal(key, record_request(protocol->get_ref<const std::string&>(), participant), sealed_record);
  Json out = Json::object();
  out["record"] = std::move(sealed_record);
  out["seal"] = std::move(seal);
  return out;
}

Status check_record(const Json& sealed, std::string_view digest) {
  const Json* record = json::member(sealed, "record");
  if (record == nullptr) return Error{"a sealed record is {record, seal}"};
  const Json* seal = json::member(sealed, "seal");
  if (seal == nullptr) return Error{"the record is not sealed"};
  const Json* participant = json::member(*record, "participant");
  if (participant == nullptr || !participant->is_string()) return Error{"the record names no participant"};
  const Json* protocol = json::member(*record, "protocol");
  // Compared before the seal is verified, so a record whose protocol was edited is reported as
  // another study's and not as changed.
  if (protocol == nullptr || !protocol->is_string() || protocol->get_ref<const std::string&>() != digest)
    return Error{"it was made for another study"};
  const std::string& who = participant->get_ref<const std::string&>();
  if (!receipt::verify(record_request(digest, who), *record, *seal))
    return Error{"its seal does not verify: it changed after it was sealed"};
  // A seal can verify and still come from another key, because the request holds just the
  // participant's name. The key inside the seal is therefore turned into a did:key and compared
  // with that name; a missing or unreadable key fails the same way.
  const Json* key = json::member(*seal, "key");
  std::optional<std::string> signer = key != nullptr && key->is_string()
                                          ? job::did_of(key->get_ref<const std::string&>())
                                          : std::nullopt;
  if (!signer || *signer != who) return Error{"it is sealed by a key other than its participant's"};
  return success();
}

Scalars scalars(const Json& measures) {
  Scalars out;
  for (const Place& place : kPlaces) {
    const Json* value = json::member(measures, place.member);
    if (value != nullptr && !place.inner.empty()) value = json::member(*value, place.inner);
    // Integers are converted, so 2 becomes 2.0, while null or a text such as "high" leaves the
    // measure out instead of counting as zero.
    if (value != nullptr && value->is_number()) out.emplace(std::string(place.measure), value->get<double>());
  }
  return out;
}

}  // namespace kiv_zuverur::engine::study
