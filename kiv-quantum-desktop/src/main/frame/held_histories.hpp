// The version histories the application has lately answered or found sound,
// held so that a call may name one by its digest instead of sending it again:
// the page keeps its history, and an edit it records, the log and blame it
// draws, a run's attestation and the check of its job need only say which one
// it is.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "json.hpp"

namespace kiv_zuverur_desktop {

// A history's digest: the digest of its newest version, the last in
// "versions". Versions are only ever appended, and a version's digest covers
// its record, its time and, through its parents' digests, its whole ancestry.
// None when the document holds no version with a text "digest".
std::optional<std::string> history_digest(const kiv_zuverur::json::Json& history);

class HeldHistories {
 public:
  // The most histories held; holding one more lets the longest unused go.
  static constexpr std::size_t kMost = 8;

  // Holds `history` under its digest, in the place of one held under the
  // same digest; a document without a digest is not held.
  void hold(const kiv_zuverur::json::Json& history);

  // The history held under `digest`, or null; it is then the latest used.
  std::shared_ptr<const kiv_zuverur::json::Json> find(std::string_view digest);

  // The latest used history holding a version whose digest is
  // `version_digest`, or null.
  std::shared_ptr<const kiv_zuverur::json::Json> holding(std::string_view version_digest);

 private:
  std::mutex mutex_;
  // Latest used first.
  std::deque<std::pair<std::string, std::shared_ptr<const kiv_zuverur::json::Json>>> held_;
};

}  // namespace kiv_zuverur_desktop
