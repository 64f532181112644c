// The version history document of one program, {"versions": [...]}, as the
// interface keeps it: its records, their reader and their writers. Reading
// checks only the form; whether ids, parents, digests and seals hold is the
// verifier's matter, so a history that fails it still reads.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"
#include "typed_json.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur::engine::versions {

// The kind of hand that made a version.
enum class Kind { person, assistant, agent, engine, origin };

// How a version came about.
enum class How { start, edit, proposal, merge };

std::string_view word(Kind kind);
std::string_view word(How how);

struct By {
  Kind kind = Kind::person;
  // Which one of that kind: a model's name, the feature that made the text,
  // a proposer's name, or where text from outside came from.
  std::optional<std::string> name;

  // A `By` record alone; the fault is the reader's description unprefixed.
  static Result<By> from_json(const typed_json::Value& value);
  bool operator==(const By&) const = default;
};

// The review of a proposal: which of the changes it offered were accepted,
// and which the person's rules blocked.
struct Review {
  std::string proposed;
  std::size_t offered = 0;
  std::vector<std::size_t> accepted;
  std::vector<std::size_t> blocked;
  bool operator==(const Review&) const = default;
};

struct Version {
  std::string id;
  std::vector<std::string> parents;
  std::string source;
  By by;
  How how = How::start;
  std::optional<std::string> note;
  std::optional<Review> review;
  std::uint64_t at = 0;  // milliseconds since the Unix epoch, as the caller gave it
  std::string digest;
  std::optional<nlohmann::ordered_json> seal;  // kept as read, whatever its shape
  bool operator==(const Version&) const = default;
};

// A program's integer inputs by name (the reader's own map).
using Inputs = std::map<std::string, std::int64_t, std::less<>>;

// What the operations on a history answer; each is defined by the module
// that computes it (versions_verify, versions_authorship).
struct Check;
struct Cell;
struct Line;
struct Authorship;
enum class Hand : std::uint8_t;

// The operations on a history live in modules of their own: recording,
// proposals and the log in versions_record, verification and the job check
// in versions_verify, and attribution in versions_authorship.
struct History {
  std::vector<Version> versions;

  // The document read; the first fault is "not a history: {fault}".
  static Result<History> from_json(const nlohmann::ordered_json& document);
  static Result<History> from_json(const typed_json::Value& document);

  // {"versions": [...]}
  nlohmann::ordered_json to_json() const;

  // Each version's place in the list by id; of two sharing an id, the later.
  std::map<std::string, std::size_t> positions() const;

  // The first version in the list with that id, or none.
  const Version* find(std::string_view id) const;

  // Recording. Every version is appended by `push`: named "v" and its
  // number, its digest chained to its parents' digests, and sealed with
  // `key`. Nothing reads a clock: `at` (milliseconds) comes from the caller,
  // so a version is a function of the arguments and the key. A failure
  // leaves the history as it was.

  // `parents` are positions of earlier versions. Refused past 100000
  // versions or at 2^53 milliseconds or later; an empty note is no note.
  Result<const Version*> push(const std::vector<std::size_t>& parents, std::string source, By by, How how,
                              std::optional<std::string> note, std::optional<Review> review, std::uint64_t at,
                              const sig::SigningKey& key);
  // A new history holding only its start, v0.
  static Result<History> start(std::string source, By by, std::optional<std::string> note, std::uint64_t at,
                               const sig::SigningKey& key);
  // An edit of `parent`: "{id}: no such version"; "nothing changed from {id}".
  Result<const Version*> commit(std::string_view parent, std::string source, By by, std::optional<std::string> note,
                                std::uint64_t at, const sig::SigningKey& key);
  // A merge of `a` and `b`, in that order: "{id} cannot be merged with itself".
  Result<const Version*> merge(std::string_view a, std::string_view b, std::string source, By by,
                               std::optional<std::string> note, std::uint64_t at, const sig::SigningKey& key);
  // A proposal for `parent` of which only the `accepted` changes are made;
  // the review keeps what was offered, accepted and blocked. Gives the new
  // version's id.
  Result<std::string> propose_with(std::string_view parent, std::string_view proposed,
                                   std::vector<std::size_t> accepted, std::vector<std::size_t> blocked, By by,
                                   std::optional<std::string> note, std::uint64_t at, const sig::SigningKey& key);

  // The versions no version names as a parent, in history order.
  std::vector<const Version*> heads() const;
  // The single head: "the history is empty"; "the history has {n} heads
  // ({ids}): name the version".
  Result<const Version*> head() const;
  // One summary row per version for the history pane.
  nlohmann::ordered_json log() const;

  // The walks below over the versions take a `stop` flag, read between two
  // versions: once it is seen set, a walk that answers a Result fails
  // "cancelled", and `verify` ends its list early, a list the caller that
  // gave the flag does not read.

  // Verification: every problem of every version, in order. With `signer`
  // (a did:key), a version whose seal holds under another key, or that has
  // no seal, is a problem too: a seal alone shows only that some key signed
  // it.
  Check verify(const std::optional<std::string>& signer = std::nullopt, const std::atomic<bool>* stop = nullptr) const;
  // Whether a job whose request names a version of this history ran that
  // version's program, and whether its account of the version agrees:
  // {"ok", "version", "problems"}, the history's own problems first. A job
  // whose request carries no history, or a history without a head, is
  // refused [J001], as a member missing is.
  Result<nlohmann::ordered_json> check_job(const nlohmann::ordered_json& job,
                                           const std::optional<std::string>& signer = std::nullopt,
                                           const std::atomic<bool>* stop = nullptr) const;

  // Attribution, recomputed from v0 on every call. "by" is what each
  // recording's caller declared; a seal proves which key recorded a version,
  // not whose hand wrote its lines, and nothing here claims more.

  // The cells of every line of the versions 0 to `target`, one list per version.
  Result<std::vector<std::vector<Cell>>> cells(std::size_t target, const std::atomic<bool>* stop = nullptr) const;
  Result<std::vector<Line>> blame(std::string_view id, const std::atomic<bool>* stop = nullptr) const;
  Result<std::vector<Hand>> gate_hands(std::string_view id, const Inputs& inputs,
                                       const std::atomic<bool>* stop = nullptr) const;
  Result<Authorship> authorship(std::string_view id, const Inputs& inputs,
                                const std::atomic<bool>* stop = nullptr) const;
  Result<nlohmann::ordered_json> attest(std::string_view id, const Inputs& inputs,
                                        const std::atomic<bool>* stop = nullptr) const;

  bool operator==(const History&) const = default;
};

// The writers, members in their fixed order, empty lists and absent optional
// members left out. Version digests hash their output.
nlohmann::ordered_json to_json(const By& by);
nlohmann::ordered_json to_json(How how);
nlohmann::ordered_json to_json(const Review& review);
nlohmann::ordered_json to_json(const Version& version);

}  // namespace kiv_zuverur::engine::versions
