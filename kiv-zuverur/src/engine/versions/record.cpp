/*
 * Builds a version history that grows only at its end: push makes and appends each version, and
 * start, commit, merge and propose_with check their own conditions before going through it. The
 * digest is taken first, then the seal over it, then the id from the position in `versions`;
 * appending comes last, so a refused version leaves the history as it was. Parents are handed over
 * as positions because appending may move the vector's elements. heads, head and log work out
 * their answers anew from that vector on each call.
 */
#include "engine/versions/record.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <utility>

#include "domain_tags.hpp"
#include "engine/receipt.hpp"
#include "engine/versions/lines.hpp"
#include "hash.hpp"
#include "signing/sig.hpp"

namespace kiv_zuverur::engine::versions {

namespace {

using Json = nlohmann::ordered_json;

Error no_such_version(std::string_view id) { return Error{std::string(id) + ": no such version"}; }

}  // namespace

std::string version_digest(const std::vector<std::string>& parent_digests, std::string_view source, const By& by,
                           How how, const std::optional<std::string>& note, const std::optional<Review>& review,
                           std::uint64_t at) {
  // The record leaves out the version's id and seal, so neither affects the digest. A missing note
  // or review is written as null, so the same seven members are present each time.
  Json record = Json::object();
  record["parents"] = parent_digests;
  record["source"] = source;
  record["by"] = to_json(by);
  record["how"] = to_json(how);
  record["note"] = note ? Json(*note) : Json();
  record["review"] = review ? to_json(*review) : Json();
  record["at"] = at;
  std::string text;
  receipt::write(record, text);
  hash::Blake3Hasher hasher;
  // The tag goes into the hash ahead of the text, so the same text hashed under another tag gives
  // another digest.
  hasher.update(domain_tags::kHistoryVersion).update(text);
  return hash::hex(hasher.finish());
}

Json seal_request(std::string_view digest) {
  Json request = Json::object();
  request["history_version"] = digest;
  return request;
}

// `parents` holds positions in `versions`, which must be below its size because they are used
// without a check. The returned pointer leads into the vector and may dangle after the next push.
Result<const Version*> History::push(const std::vector<std::size_t>& parents, std::string source, By by, How how,
                                     std::optional<std::string> note, std::optional<Review> review, std::uint64_t at,
                                     const sig::SigningKey& key) {
  if (versions.size() >= kMostVersions) {
    return Error{"a history holds at most " + std::to_string(kMostVersions) + " versions"};
  }
  if (at > kLatestTime) {
    return Error{std::to_string(at) + ": a time is in milliseconds, at most " + std::to_string(kLatestTime)};
  }
  // An empty note is dropped before the digest is taken, so "" and no note give the same digest,
  // and the stored note agrees with the one hashed.
  if (note && note->empty()) note.reset();
  Version version;
  std::vector<std::string> parent_digests;
  for (const std::size_t parent : parents) {
    parent_digests.push_back(versions[parent].digest);
    version.parents.push_back(versions[parent].id);
  }
  // This must come before the moves below, which may leave `source`, `by`, `note` and `review`
  // empty.
  version.digest = version_digest(parent_digests, source, by, how, note, review, at);
  // A digest names one version: a second under another id would pass for
  // a copy of the first, which verification refuses.
  const auto same = std::find_if(versions.begin(), versions.end(),
                                 [&](const Version& held) { return held.digest == version.digest; });
  if (same != versions.end()) return Error{"this version is recorded already, as " + same->id};
  version.seal = receipt::seal(key, seal_request(version.digest), Json::object());
  // The id is the position the version is about to take: v0 for the first, v99999 for the last
  // that fits under the limit.
  version.id = "v" + std::to_string(versions.size());
  version.source = std::move(source);
  version.by = std::move(by);
  version.how = how;
  version.note = std::move(note);
  version.review = std::move(review);
  version.at = at;
  versions.push_back(std::move(version));
  return &versions.back();
}

Result<History> History::start(std::string source, By by, std::optional<std::string> note, std::uint64_t at,
                               const sig::SigningKey& key) {
  History history;
  KIV_CHECK(history.push({}, std::move(source), std::move(by), How::start, std::move(note), std::nullopt, at, key));
  return history;
}

Result<const Version*> History::commit(std::string_view parent, std::string source, By by,
                                       std::optional<std::string> note, std::uint64_t at,
                                       const sig::SigningKey& key) {
  const Version* found = find(parent);
  if (found == nullptr) return no_such_version(parent);
  // The texts are compared in full, so a difference in white space alone is enough for a new
  // version.
  if (found->source == source) return Error{"nothing changed from " + found->id};
  // Subtracting the start of the vector turns the pointer into a position, which stays valid when
  // push appends and the storage moves. `found` must not be used after that.
  const auto position = static_cast<std::size_t>(found - versions.data());
  return push({position}, std::move(source), std::move(by), How::edit, std::move(note), std::nullopt, at, key);
}

// No text is merged here: `source` is the finished result and is recorded as given. The order of a
// and b matters, since log measures changes against the first parent.
Result<const Version*> History::merge(std::string_view a, std::string_view b, std::string source, By by,
                                      std::optional<std::string> note, std::uint64_t at,
                                      const sig::SigningKey& key) {
  const Version* first = find(a);
  if (first == nullptr) return no_such_version(a);
  const Version* second = find(b);
  if (second == nullptr) return no_such_version(b);
  if (first == second) return Error{first->id + " cannot be merged with itself"};
  const std::vector<std::size_t> parents = {static_cast<std::size_t>(first - versions.data()),
                                            static_cast<std::size_t>(second - versions.data())};
  return push(parents, std::move(source), std::move(by), How::merge, std::move(note), std::nullopt, at, key);
}

// The new source is the parent with the accepted changes applied, while the review keeps the full
// proposed text beside the chosen numbers. Unlike commit, it does not compare the resulting source
// with the parent's.
Result<std::string> History::propose_with(std::string_view parent, std::string_view proposed,
                                          std::vector<std::size_t> accepted, std::vector<std::size_t> blocked, By by,
                                          std::optional<std::string> note, std::uint64_t at,
                                          const sig::SigningKey& key) {
  for (const std::size_t number : accepted) {
    if (std::find(blocked.begin(), blocked.end(), number) != blocked.end()) {
      return Error{"change " + std::to_string(number) + " is blocked by the rules, so it cannot be accepted"};
    }
  }
  const Version* found = find(parent);
  if (found == nullptr) return no_such_version(parent);
  const std::size_t offered = changes(found->source, proposed).size();
  if (offered == 0) return Error{"the proposal is " + found->id + " as it is"};
  KIV_TRY(std::string source, apply(found->source, proposed, accepted));
  // Sorting and dropping repeats gives the same choice one form, {2, 0, 2} becoming {0, 2}, before
  // it enters the review. The range check below also needs `blocked` sorted.
  for (std::vector<std::size_t>* numbers : {&accepted, &blocked}) {
    std::sort(numbers->begin(), numbers->end());
    numbers->erase(std::unique(numbers->begin(), numbers->end()), numbers->end());
  }
  // Changes are numbered from 0, so with 3 offered the highest valid number is 2. For blocked {1,
  // 5, 7} the last is out of range, and the search then names the smallest such number, 5.
  if (!blocked.empty() && blocked.back() >= offered) {
    const std::size_t first_out = *std::lower_bound(blocked.begin(), blocked.end(), offered);
    return Error{"blocked change " + std::to_string(first_out) + ": the proposal makes " + std::to_string(offered)};
  }
  const auto position = static_cast<std::size_t>(found - versions.data());
  Review review{std::string(proposed), offered, std::move(accepted), std::move(blocked)};
  KIV_TRY(const Version* recorded, push({position}, std::move(source), std::move(by), How::proposal, std::move(note),
                                        std::move(review), at, key));
  return recorded->id;
}

std::vector<const Version*> History::heads() const {
  // The views point at ids stored in `versions`, which stay put because nothing is added while the
  // set lives.
  std::set<std::string_view> named;
  for (const Version& version : versions) named.insert(version.parents.begin(), version.parents.end());
  std::vector<const Version*> out;
  for (const Version& version : versions) {
    if (!named.contains(version.id)) out.push_back(&version);
  }
  return out;
}

// Two commits on v0 leave two heads, and the fault then reads "the history has 2 heads (v1, v2):
// name the version".
Result<const Version*> History::head() const {
  const std::vector<const Version*> found = heads();
  if (found.empty()) return Error{"the history is empty"};
  if (found.size() == 1) return found.front();
  std::string ids;
  for (const Version* version : found) ids += (ids.empty() ? "" : ", ") + version->id;
  return Error{"the history has " + std::to_string(found.size()) + " heads (" + ids + "): name the version"};
}

Json History::log() const {
  // Heads are recognised by address, so the loop over `versions` must go by reference; copies
  // would never be found in the set.
  std::set<const Version*> head_set;
  for (const Version* version : heads()) head_set.insert(version);
  Json rows = Json::array();
  for (const Version& version : versions) {
    // A merge is measured against its first parent alone, and a version without parents against an
    // empty text.
    const Version* base = version.parents.empty() ? nullptr : find(version.parents.front());
    std::size_t added = 0;
    std::size_t removed = 0;
    for (const Change& change : changes(base == nullptr ? std::string_view() : base->source, version.source)) {
      added += change.added.size();
      removed += change.removed.size();
    }
    Json row = Json::object();
    row["id"] = version.id;
    row["parents"] = version.parents;
    row["by"] = versions::to_json(version.by);
    row["how"] = versions::to_json(version.how);
    row["at"] = version.at;
    row["added"] = added;
    row["removed"] = removed;
    row["head"] = head_set.contains(&version);
    row["sealed"] = version.seal.has_value();
    if (version.note) row["note"] = *version.note;
    if (version.review) {
      row["review"] = Json{{"offered", version.review->offered},
                           {"accepted", version.review->accepted.size()},
                           {"blocked", version.review->blocked.size()}};
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kiv_zuverur::engine::versions
