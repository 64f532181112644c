/*
 * Reads a version history from JSON into records and writes the records back as JSON. Each reader
 * describes its members as typed_json fields that refer to a local record, has typed_json::record
 * fill them, and returns the record; a history is built from versions, and a version from its By
 * and Review. The writers leave out what the readers accept as absent, so a member added or made
 * optional on one side needs the same change on the other. The two word tables serve both
 * directions.
 */
#include "engine/versions/history.hpp"

#include <array>

namespace kiv_zuverur::engine::versions {

namespace {

using typed_json::Value;

// A word's place is the value of its enumerator: "agent" is at 2 and reads as Kind::agent, and
// `word` goes back by the same index. Reordering only the table or only the enum would change the
// meaning of stored histories without any error.
constexpr std::array<std::string_view, 5> kKindWords = {"person", "assistant", "agent", "engine", "origin"};
// Must follow the order of How in the same way: "proposal" at 2 is How::proposal.
constexpr std::array<std::string_view, 4> kHowWords = {"start", "edit", "proposal", "merge"};

Result<std::string> text_of(const Value& value) { return typed_json::string(value); }

// Negative numbers and fractions fail in typed_json::u64, before the cast.
Result<std::size_t> count_of(const Value& value) {
  KIV_TRY(const std::uint64_t n, typed_json::u64(value));
  return static_cast<std::size_t>(n);
}

// A member that may be left out or null: none; otherwise read by `read`.
template <class T>
typed_json::Field optional_member(std::string_view name, std::optional<T>& into,
                                  const std::function<Result<T>(const Value&)>& read) {
  // `into` is held by reference, so the record must outlive the field, while `read` is copied.
  // Callers spell out T because it cannot be deduced from a lambda or function passed as a
  // std::function.
  return {name, false, [&into, read](const Value& value) -> Status {
            if (value.is_null()) return success();
            KIV_TRY(T got, read(value));
            // Reached only after a successful read, so a failed one leaves the target empty.
            into = std::move(got);
            return success();
          }};
}

// The `true` makes an absent member a fault, and null gets no special treatment: it goes to `read`
// like any other value.
template <class T>
typed_json::Field required_member(std::string_view name, T& into, const std::function<Result<T>(const Value&)>& read) {
  return {name, true, [&into, read](const Value& value) -> Status {
            KIV_TRY(into, read(value));
            return success();
          }};
}

// When the list is not required, an absent one leaves `into` empty. Null is not taken as absent
// here but handed to typed_json::sequence.
template <class T>
typed_json::Field list_member(std::string_view name, bool required, std::vector<T>& into,
                              const std::function<Result<T>(const Value&)>& element) {
  return {name, required, [&into, element](const Value& value) -> Status {
            KIV_TRY(into, typed_json::sequence<T>(value, element));
            return success();
          }};
}

Result<By> read_by(const Value& value) {
  By by;
  KIV_CHECK(typed_json::record(
      value, "struct By",
      {required_member<Kind>("kind", by.kind,
                             [](const Value& v) -> Result<Kind> {
                               KIV_TRY(const std::size_t k, typed_json::variant(v, kKindWords));
                               return static_cast<Kind>(k);
                             }),
       optional_member<std::string>("name", by.name, text_of)}));
  return by;
}

// The numbers are not compared with one another: accepted [7] with offered 2 still reads.
Result<Review> read_review(const Value& value) {
  Review review;
  KIV_CHECK(typed_json::record(value, "struct Review",
                               {required_member<std::string>("proposed", review.proposed, text_of),
                                required_member<std::size_t>("offered", review.offered, count_of),
                                list_member<std::size_t>("accepted", true, review.accepted, count_of),
                                list_member<std::size_t>("blocked", false, review.blocked, count_of)}));
  return review;
}

// An empty note stays a note, distinct from an absent one, and `at` may use the full 64 bits. The
// seal is turned back into a plain document, so it can have any shape, but a null seal reads as
// none.
Result<Version> read_version(const Value& value) {
  Version version;
  KIV_CHECK(typed_json::record(
      value, "struct Version",
      {required_member<std::string>("id", version.id, text_of),
       list_member<std::string>("parents", false, version.parents, text_of),
       required_member<std::string>("source", version.source, text_of),
       required_member<By>("by", version.by, read_by),
       required_member<How>("how", version.how,
                            [](const Value& v) -> Result<How> {
                              KIV_TRY(const std::size_t k, typed_json::variant(v, kHowWords));
                              return static_cast<How>(k);
                            }),
       optional_member<std::string>("note", version.note, text_of),
       optional_member<Review>("review", version.review, read_review),
       required_member<std::uint64_t>("at", version.at, typed_json::u64),
       required_member<std::string>("digest", version.digest, text_of),
       optional_member<nlohmann::ordered_json>(
           "seal", version.seal, [](const Value& v) -> Result<nlohmann::ordered_json> { return typed_json::to_document(v); })}));
  return version;
}

Result<History> read_history(const Value& value) {
  History history;
  KIV_CHECK(typed_json::record(value, "struct History",
                               {list_member<Version>("versions", true, history.versions, read_version)}));
  return history;
}

}  // namespace

Result<By> By::from_json(const typed_json::Value& value) { return read_by(value); }

// The index is not checked, so `kind` must be one of the enumerators. The view refers to a
// constant table and stays valid for the whole run.
std::string_view word(Kind kind) { return kKindWords[static_cast<std::size_t>(kind)]; }

std::string_view word(How how) { return kHowWords[static_cast<std::size_t>(how)]; }

Result<History> History::from_json(const nlohmann::ordered_json& document) {
  return from_json(typed_json::from_document(document));
}

Result<History> History::from_json(const typed_json::Value& document) {
  Result<History> read = read_history(document);
  // The prefix is added once, here, so the nested readers can return their faults bare.
  if (!read.ok()) return Error::wrapped("not a history: ", read.error());
  return read;
}

nlohmann::ordered_json History::to_json() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // The qualification is needed: inside this member function a plain to_json would find only
  // History's own. Before "::" the name versions means the namespace, not the list.
  for (const Version& version : versions) list.push_back(versions::to_json(version));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["versions"] = std::move(list);
  return out;
}

std::map<std::string, std::size_t> History::positions() const {
  std::map<std::string, std::size_t> out;
  for (std::size_t k = 0; k < versions.size(); ++k) out[versions[k].id] = k;
  return out;
}

// The pointer refers into the list, so it must not be kept across an append, which may move the
// records.
const Version* History::find(std::string_view id) const {
  for (const Version& version : versions) {
    if (version.id == id) return &version;
  }
  return nullptr;
}

nlohmann::ordered_json to_json(const By& by) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["kind"] = word(by.kind);
  if (by.name) out["name"] = *by.name;
  return out;
}

nlohmann::ordered_json to_json(How how) { return word(how); }

// An empty `accepted` is still written because the reader requires it; an empty `blocked` may go,
// as its absence reads as an empty list.
nlohmann::ordered_json to_json(const Review& review) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["proposed"] = review.proposed;
  out["offered"] = review.offered;
  out["accepted"] = review.accepted;
  if (!review.blocked.empty()) out["blocked"] = review.blocked;
  return out;
}

// ordered_json keeps members in the order they are assigned, so that order is part of the output.
// Moving a line, or writing an empty list, would change the bytes that digests are computed from.
nlohmann::ordered_json to_json(const Version& version) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = version.id;
  if (!version.parents.empty()) out["parents"] = version.parents;
  out["source"] = version.source;
  out["by"] = to_json(version.by);
  out["how"] = to_json(version.how);
  if (version.note) out["note"] = *version.note;
  if (version.review) out["review"] = to_json(*version.review);
  out["at"] = version.at;
  out["digest"] = version.digest;
  if (version.seal) out["seal"] = *version.seal;
  return out;
}

}  // namespace kiv_zuverur::engine::versions
