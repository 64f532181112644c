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

// Of the offered pairs (u, v, saving): detectors u and v, numbered below
// `detectors`, and what joining them saves over their two ways out, the
// numbers of those joined in a cover of least total length, ascending; the
// detectors of no joined pair leave by their way out. Every saving above 0
// and below 2^61 (anything else stops the program). The list is the calling
// thread's, good until its next call. None when `stop` was set during the
// matching.
std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::size_t detectors, std::span<const Edge> pairs,
                                                               const std::atomic<bool>* stop);
// The same cost of cover, over `pairs` and the pairs `far` offers too,
// matched first on the pairs numbered in `near` (ascending), those likeliest
// to be joined, and then on more only where that matching's duals leave an
// offered pair uncovered: a shot whose detectors each join one of their
// nearest few matches on those few rather than on every pair offered, and
// `far` is asked only for the pairs those duals leave uncovered (numbered
// after `pairs`, in the order it gives them). Where covers tie, the one
// chosen may differ.
std::optional<std::span<const std::uint32_t>> cheapest_pairing(std::size_t detectors, std::span<const Edge> pairs,
                                                               std::span<const std::uint32_t> near, EdgesElsewhere* far,
                                                               const std::atomic<bool>* stop);

}  // namespace kiv_zuverur::zuverur_match
