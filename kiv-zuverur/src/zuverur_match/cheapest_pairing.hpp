// The cheapest way to deal with fired detectors that all have a way out to
// the boundary: join some of them two by two along offered paths and send
// every other one out. Leaving costs the sum of all ways out; joining i and
// j saves exit(i) + exit(j) - length(i, j). The cheapest cover is therefore
// the heaviest matching on those savings, of any number of pairs.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "zuverur_match/zuverur_match.hpp"

namespace kiv_zuverur::zuverur_match {

// An offered pair as a shot lists it: detectors u and v, numbered by place
// in `exits`, and where the length of the path joining them lies (read once,
// as the savings are made). No member initializers, so that a list's
// room can be taken without writing it.
struct OfferedPair {
  std::uint32_t u;
  std::uint32_t v;
  const std::int64_t* length;
};

// Of the offered pairs, the numbers of those joined in a cover of least
// total length, ascending; the detectors of no joined pair leave by their way
// out, of length `exits[i]`. At most one pair per two detectors, each
// shorter than its two ways out together; lengths and ways out below 2^60
// (anything else stops the program). The list is the calling thread's, good
// until its next call. None when `stop` was set during the matching.
std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::span<const std::int64_t> exits,
                                                               std::span<const OfferedPair> pairs,
                                                               const std::atomic<bool>* stop);

}  // namespace kiv_zuverur::zuverur_match
