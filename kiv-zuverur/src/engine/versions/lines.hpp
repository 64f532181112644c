// The one line matcher of program texts: every comparison of two versions of
// a program (the changes a proposal makes, accepting some of them, who wrote
// which line, and the check of locked lines against an edit) goes through
// it, so that all of them agree on what changed.
//
// Texts are cut at every line feed and lines compared byte for byte: a
// carriage return or a trailing space is part of its line.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::versions {

// The most passes of the edit search over the differing middle of two texts;
// a middle that needs more is taken as one whole change.
inline constexpr std::size_t kMostSearchPasses = 2000;

// Line `first` of one text (from 0) and line `second` of the other are equal
// and taken to be the same line.
using Pair = std::pair<std::size_t, std::size_t>;

// The matched lines of two texts, strictly increasing in both: the common
// first and last lines, and between them a shortest edit script.
std::vector<Pair> matches(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

// One stretch of differing lines: base[base_begin .. base_end) against
// proposed[proposed_begin .. proposed_end).
struct Hunk {
  std::size_t base_begin, base_end, proposed_begin, proposed_end;
};

// The stretches between the matched lines of two texts' lines, in order; the
// changes are numbered as these are.
std::vector<Hunk> hunks(const std::vector<std::string_view>& base, const std::vector<std::string_view>& proposed);

// One stretch where a proposal differs from its base.
struct Change {
  // The first base line replaced (from 1); for a change that only adds, the
  // base line the new lines go before (one past the last to append).
  std::size_t line = 0;
  std::vector<std::string> removed;
  std::vector<std::string> added;

  // {"line", "removed", "added"}
  nlohmann::ordered_json to_json() const;
  bool operator==(const Change&) const = default;
};

// The changes that turn `base` into `proposed`, numbered from 0 in order.
std::vector<Change> changes(std::string_view base, std::string_view proposed);

// `base` with exactly the changes numbered in `accepted` made (any order,
// repeats allowed). A number past the last change: "change {n}: the proposal
// makes {count} change{s}".
Result<std::string> apply(std::string_view base, std::string_view proposed, const std::vector<std::size_t>& accepted);

// The distinct words of a line in byte order: runs of letters, digits
// (Unicode alphabetic or numeric), "_" and ".".
std::set<std::string> words(std::string_view line);

}  // namespace kiv_zuverur::engine::versions
