// The cohort analysis of a study: every participant's sealed record admitted
// only when it belongs to the study, is unchanged, is sealed by its
// participant, carries the assigned condition and is the participant's
// first; the conditions compared on every measure, the primary measure's
// difference against the control bounded by a seeded bootstrap, and the
// reliability of the ownership items. A pure computation on the caller's
// thread; the draws come from the protocol's seed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "result.hpp"

namespace kiv_zuverur::engine::study {

using Json = nlohmann::ordered_json;

// Every admitted record is measured (its edits checked for equivalence) and
// every comparison draws resamples × records: the analysis runs on the
// desktop's command thread, so it takes at most this many records and
// refuses more before it opens the protocol.
inline constexpr std::size_t kMostRecords = 1'000;

// The analysis document of `records` (an array of sealed records) for the
// sealed protocol: a record that cannot be admitted is listed under
// "refused" with the first check it fails. Fails only for more than
// `kMostRecords` records or a protocol that does not open (that message
// unchanged), or "cancelled" once `stop`, when given, is seen set: it is
// read between two records admitted, inside each record's measures and
// every 1,024 resamples of a bootstrap.
Result<Json> cohort(const Json& sealed_protocol, const Json& records, const std::atomic<bool>* stop = nullptr);

// A condition's difference of means from the control and its bootstrap
// interval, unrounded.
struct Interval {
  double difference = 0;
  double low = 0;
  double high = 0;
};

// The positions of the lower and upper percentiles among `resamples` sorted
// differences: round(q_lo × (B − 1)) and round((B − 1) × q_hi), halves away
// from zero, within 0 and B − 1.
std::pair<std::size_t, std::size_t> percentile_positions(double level, std::uint64_t resamples);

// The observed difference of means and the percentile interval of
// `resamples` differences, each group resampled with replacement at the
// positions output % size of one SplitMix64 stream started at `seed`: the
// control's draws first, then the condition's, resample after resample. Both
// groups must be non-empty and `resamples` at least 1. A bootstrap its
// `stop` flag ended is not an interval: its ends are not numbers.
Interval bootstrap(const std::vector<double>& control, const std::vector<double>& condition, std::uint64_t resamples,
                   std::uint64_t seed, double level, const std::atomic<bool>* stop = nullptr);

// The comparison of a condition's values of the primary measure with the
// control's: {"difference", "low", "high", "excludes_zero"} rounded (zero
// excluded by the unrounded ends), or nulls and "why" when either side has
// no value.
Json primary_comparison(const std::vector<double>& control, const std::vector<double>& condition,
                        std::uint64_t resamples, std::uint64_t seed, double level,
                        const std::atomic<bool>* stop = nullptr);

// Cronbach's alpha of rows of equal length, or none for fewer than two rows
// or totals without spread.
std::optional<double> cronbach_alpha(const std::vector<std::vector<double>>& rows);

}  // namespace kiv_zuverur::engine::study
