// Recording versions into a history: each version's digest covers its record
// and, through its parents' digests, its whole ancestry; its seal signs that
// digest with the person's key. The operations themselves are History's
// members (push, start, commit, merge, propose_with, heads, head, log).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/versions/history.hpp"

namespace kiv_zuverur::engine::versions {

// The most versions a history holds.
inline constexpr std::size_t kMostVersions = 100000;
// The latest time a version may be recorded at, in milliseconds: 2^53 - 1,
// the largest whole number every JSON reader holds exactly.
inline constexpr std::uint64_t kLatestTime = (std::uint64_t{1} << 53) - 1;

// The version's digest as 64 lower-case hexadecimal digits: BLAKE3 of the
// version tag and the canonical text of the record {"parents": the parents'
// digests, "source", "by", "how", "note" (or null), "review" (or null), "at"}.
std::string version_digest(const std::vector<std::string>& parent_digests, std::string_view source, const By& by,
                           How how, const std::optional<std::string>& note, const std::optional<Review>& review,
                           std::uint64_t at);

// {"history_version": digest}: what a version's seal signs, with the empty
// object as its result.
nlohmann::ordered_json seal_request(std::string_view digest);

}  // namespace kiv_zuverur::engine::versions
