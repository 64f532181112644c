// The archive of one discovery: every program kept for a specification, who
// proposed it and what it was derived from, each sealed with the person's
// key; the cheapest program of each cell of the two axes (the elites); the
// key of every text ever submitted, so that no program is judged twice; and
// the counters. The engine keeps no archive between calls: the interface
// holds its JSON document and passes it back with every discovery command.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/discover/evaluator.hpp"
#include "engine/discover/spec.hpp"
#include "result.hpp"
#include "typed_json.hpp"

namespace kiv_zuverur::sig {
class SigningKey;
}

namespace kiv_zuverur::engine::discover {

struct Entry {
  std::string id;  // "e" and the entry's index
  std::optional<std::string> parent;
  std::string proposer;  // "reference", "mutate" or the caller's word
  std::optional<std::string> note;
  std::string source;  // as submitted
  double cost = 0.0;
  std::array<std::uint64_t, 2> axes{};
  std::string strength;  // empty when the evaluation had none
  std::uint64_t at = 0;  // the evaluation count just after it was judged
  // {"request", "result", "receipt"}; none when submitted without a key.
  std::optional<Json> sealed;
};

struct Stats {
  std::uint64_t evaluations = 0;
  std::uint64_t verified = 0;
  std::uint64_t kept = 0;
  std::uint64_t improvements = 0;
  std::uint64_t duplicates = 0;
  double seconds = 0.0;          // spent searching, on a monotonic clock
  std::optional<double> joules;  // carried as read
};

// What one submission came to: a duplicate; judged and refused; verified
// but no cheaper than its cell's elite; or kept.
struct Outcome {
  bool duplicate = false;
  std::optional<std::string> kept;
  bool improvement = false;
  std::optional<Evaluation> evaluation;

  // {"duplicate", "kept", "improvement", "evaluation"}, absent ones left out.
  Json to_json() const;
};

// The note of the reference's entry.
inline constexpr std::string_view kReferenceNote = "the reference the specification brought";

struct Archive {
  std::string spec;                          // the specification's digest
  std::vector<Entry> entries;                // in the order kept; never shortened
  std::map<std::string, std::size_t> cells;  // cell key → index of its elite
  std::set<std::string> seen;                // the text key of every text submitted
  Stats stats;
  // The receipt over the whole document but itself ("seal"), as read; none
  // for an archive made before archives were sealed whole.
  std::optional<Json> seal;

  // An archive whose first entry is the specification's reference; refused
  // when the reference does not pass its own specification.
  static Result<Archive> new_sealed(const Evaluator& evaluator, const sig::SigningKey* key);

  // Judges a text not seen before and keeps it when it is verified and
  // strictly cheaper than its cell's elite (or its cell is empty); sealed
  // with `key` when one is given. A cost that is not finite is refused, so
  // that the archive always reads back. Never fails as a call.
  Outcome submit_sealed(const Evaluator& evaluator, std::string_view source, std::optional<std::string> parent,
                        std::string_view proposer, std::optional<std::string> note, const sig::SigningKey* key);

  // The elite of each cell, in ascending order of cell key.
  std::vector<const Entry*> elites() const;
  // The elites no other elite dominates on both axes, ascending by (x, y).
  std::vector<const Entry*> front() const;
  // What the interface shows: the specification's name, task and axes, the
  // counters, the reference, the best elite, the front and every cell.
  Json summary(const Spec& spec) const;

  // Refuses the first entry that is not sealed, whose receipt does not
  // verify, or whose receipt binds other than what stands beside it in the
  // entry (this archive's specification, the program, proposer and parent,
  // the cost, axes and strength), naming the entry and why; given `signer`
  // (a did:key), also the first sealed by any other key, naming both.
  // Anything can write the document the interface keeps; an entry the
  // person's key never sealed must not be taken for one, however well it is
  // sealed by another. `stop`, when given, is read between two entries: once
  // seen set, the check fails "cancelled".
  Status check_seals(const std::optional<std::string>& signer = std::nullopt,
                     const std::atomic<bool>* stop = nullptr) const;

  // The members no entry's seal covers held to what the sealed entries give,
  // for an archive read back from where anything can edit it: every entry's
  // text key is added to `seen`; then the first of these that fails is
  // refused, naming what: there is an entry; the ids are "e" and the entry's
  // place; the first entry is `reference` as the archive began with it
  // (proposer "reference", no parent, the reference's note); a parent names
  // an earlier entry; no program is kept twice; the entries were judged in
  // order, the first as the first evaluation; each entry is cheaper than its
  // cell's elite before it; the cells are those the entries give; and the
  // counters kept, improvements, evaluations (one a text seen) and verified
  // agree with them. What the entries cannot give (duplicates, seconds,
  // joules, notes after the first) only the archive's own seal covers.
  // `stop` is read between two entries.
  Status hold_to_entries(std::string_view reference, const std::atomic<bool>* stop = nullptr);

  // Refuses a seal over the whole archive that does not verify over its
  // document, or, given `signer` (a did:key), was made by another key; and
  // refuses an archive without one whose entries' seals bind their ids, as
  // every entry kept since archives are sealed whole does: no seal covers its
  // counters, notes or the entries it holds otherwise, so it is one whose
  // seal was taken off.
  Status check_whole_seal(const std::optional<std::string>& signer = std::nullopt) const;

  // The archive's document {"spec", "entries", "cells", "seen", "stats"}.
  Json to_json() const;
  // The same with "seal" last: a receipt with `key` over the request
  // {"archive": spec} and the document, so that nothing in it, counters and
  // notes and the list of entries among it, can change unseen.
  Json sealed_json(const sig::SigningKey& key) const;
  // Reads the document from its text (strictly: one JSON value, a member
  // named twice refused); a cell that names an entry past the end, or one
  // with other axes, is refused naming the cell.
  static Result<Archive> read(std::string_view text);
  static Result<Archive> from_json(const typed_json::Value& document);
};

// The key of a program text: BLAKE3 of its words joined by single blanks,
// in 64 hexadecimal digits, so that texts differing only in white space
// share it.
std::string text_key(std::string_view text);

// "x,y" in decimal.
std::string cell_key(const std::array<std::uint64_t, 2>& axes);

}  // namespace kiv_zuverur::engine::discover
