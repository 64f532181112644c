/*
 * Weighs a job against the limits a `Capacity` declares and returns the first one it exceeds, as a
 * sentence. A limit without a value is not declared and refuses nothing. `admits` compares sizes
 * first, then the limits for temperature 0 and above it, and last the two that need the reachable
 * fields worked out. The same limits are written out by `json` and `phrases`, while `under_floor`
 * reads them back from JSON. `uncertain_span` measures how wide the reachable values are whose
 * outcome still depends on chance at a temperature.
 */
#include "zuverur_landscape/capacity.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "text.hpp"
#include "zuverur_landscape/price.hpp"
#include "zuverur_landscape/kernels/reach.hpp"
#include "zuverur_landscape/sample.hpp"

namespace kiv_zuverur::zuverur_landscape::capacity {
namespace {

// A cut point of 2^53 under the deterministic rule takes every draw, and one of 0 takes none.
constexpr std::uint64_t kAllDraws = std::uint64_t{1} << 53;
constexpr std::int64_t kMostValue = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeastValue = std::numeric_limits<std::int64_t>::min();

// |v|, the most negative value counting as 2^63.
std::uint64_t limit_magnitude(std::int64_t v) {
  // Negated as unsigned, because the signed negation of the most negative value would overflow.
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Takes 128 bits so that callers can add and subtract near the ends of the 64-bit range before the
// result is cut back to it.
std::int64_t clamped(__int128 v) {
  return static_cast<std::int64_t>(std::clamp<__int128>(v, kLeastValue, kMostValue));
}

// An absent limit leaves no key at all, so a reader can tell "not declared" from 0.
void add_limit(json::Json& out, const char* name, const std::optional<std::int64_t>& limit) {
  if (limit) out[name] = *limit;
}

void add_limit(json::Json& out, const char* name, const std::optional<std::uint64_t>& limit) {
  if (limit) out[name] = *limit;
}

// "fields to ±{}", "a field bound to {}", "a cost to {}" for the present limits.
std::vector<std::string> limit_words(const Limits& limits) {
  std::vector<std::string> words;
  if (limits.field) words.push_back("fields to ±" + price::group(limit_magnitude(*limits.field)));
  if (limits.field_bound) words.push_back("a field bound to " + price::group(limit_magnitude(*limits.field_bound)));
  if (limits.cost) words.push_back("a cost to " + price::group(limit_magnitude(*limits.cost)));
  return words;
}

using text::joined;

// Returns an optional so that a check can hand its refusal straight back.
std::optional<std::string> past(std::string what) { return "past its declared capacity: " + what; }

// Checks the field, the field bound and the cost in that order and reports only the first
// exceeded. A value equal to its limit is admitted: a field limit of 127 holds fields of 127 and
// refuses 128. The field limit is compared by magnitude, so its sign does not matter.
std::optional<std::string> limits_refusal(const Limits& limits, std::string_view subject, std::uint64_t most_field,
                                          std::int64_t bound, std::int64_t cost) {
  const std::string at(subject);
  if (limits.field && limit_magnitude(*limits.field) < most_field) {
    return past("a field of " + std::to_string(most_field) + " " + at + ", and it holds fields to ±" +
                std::to_string(limit_magnitude(*limits.field)));
  }
  if (limits.field_bound && *limits.field_bound < bound) {
    return past("its field bound is " + std::to_string(bound) + " " + at + ", and it holds " +
                std::to_string(*limits.field_bound));
  }
  if (limits.cost && *limits.cost < cost) {
    return past("a cost of " + std::to_string(cost) + " " + at + ", and it holds " + std::to_string(*limits.cost));
  }
  return std::nullopt;
}

// True when the cut points at inverse temperature `g` differ from the rule at temperature 0. With
// cost 1 that rule gives both cuts in full for v = -2, only the second for v = 0 and neither for v
// = 2.
bool uncertain(std::int64_t v, std::int64_t cost, double g) {
  const sample::Cuts at_zero{v < -cost ? kAllDraws : 0, v <= cost ? kAllDraws : 0};
  return sample::cuts(v, cost, g) != at_zero;
}

// The values that can be uncertain at temperature T: within 40 T (plus a
// margin) of -cost or +cost. Farther out every Boltzmann weight but the
// largest is below e^-40, under half an ulp of 1, so the cut points round
// to the deterministic rule's. Merged when they meet; ascending.
std::vector<std::pair<std::int64_t, std::int64_t>> uncertain_windows(std::int64_t cost, double temperature) {
  const double reach_of_weights = std::ceil(40.0 * temperature) + 2.0;
  // Capped before the cast, since a double too large for the integer type, or infinite, has no
  // defined conversion. The cap still fits the sums below.
  const __int128 k = reach_of_weights >= 4.0e18 ? __int128{4'000'000'000'000'000'000} : static_cast<__int128>(reach_of_weights);
  const __int128 c = cost;
  std::pair<std::int64_t, std::int64_t> below{clamped(-c - k), clamped(-c + k)};
  std::pair<std::int64_t, std::int64_t> above{clamped(c - k), clamped(c + k)};
  // A negative cost puts -cost above cost, so the windows are put back in ascending order.
  if (below.first > above.first) std::swap(below, above);
  // Windows that touch are merged too, so no value is visited twice. At cost 1 and temperature 0.5
  // the reach is 22, and -23..21 and -21..23 become -23..23. At cost 100 and temperature 1 the
  // reach is 42, and -142..-58 and 58..142 stay apart. The sum is widened because the upper end
  // may be the largest 64-bit value.
  if (static_cast<__int128>(below.second) + 1 >= above.first) return {{below.first, std::max(below.second, above.second)}};
  return {below, above};
}

}  // namespace

json::Json Capacity::json() const {
  json::Json out = json::Json::object();
  add_limit(out, "cells", cells);
  add_limit(out, "couplings", couplings);
  for (const auto& [name, limits] : {std::pair<const char*, const Limits*>{"at_zero", &at_zero}, {"above_zero", &above_zero}}) {
    // A group with nothing declared is left out instead of written as an empty object.
    if (!limits->any()) continue;
    json::Json group = json::Json::object();
    add_limit(group, "field", limits->field);
    add_limit(group, "field_bound", limits->field_bound);
    add_limit(group, "cost", limits->cost);
    out[name] = std::move(group);
  }
  add_limit(out, "table_entries", table_entries);
  add_limit(out, "uncertain_span", uncertain_span);
  add_limit(out, "sweeps", sweeps);
  add_limit(out, "chains_per_call", chains_per_call);
  // With no limit declared at all the result is null, not an empty object.
  return out.empty() ? json::Json(nullptr) : out;
}

// Returns nothing when the job fits. The order of the checks decides which refusal is reported
// when several limits are exceeded.
std::optional<std::string> Capacity::admits(const settle::Workload& workload, std::span<const double> schedule) const {
  if (sweeps && *sweeps < schedule.size()) {
    return past(std::to_string(schedule.size()) + " sweeps, and it holds " + std::to_string(*sweeps));
  }
  if (cells && workload.n > *cells) {
    return past(std::to_string(workload.n) + " cells, and it holds " + std::to_string(*cells));
  }
  if (couplings && *couplings < workload.nnz()) {
    return past(std::to_string(workload.nnz()) + " couplings, and it holds " + std::to_string(*couplings));
  }
  // The largest field by magnitude, 0 when there are none; both temperature groups are weighed
  // with it.
  std::uint64_t most_field = 0;
  for (const std::int64_t h : workload.fields) most_field = std::max(most_field, limit_magnitude(h));
  // `all_of` is true for an empty range, so without the first test an empty schedule would count
  // as hot. As it is, it is weighed as a run at temperature 0.
  const bool all_hot = !schedule.empty() && std::all_of(schedule.begin(), schedule.end(), [](double t) { return t > 0.0; });
  const bool any_hot = std::any_of(schedule.begin(), schedule.end(), [](double t) { return t > 0.0; });
  // Only the groups a job asks for are weighed, and the field bound only then.
  const auto refused_by = [&](const Limits& limits, std::string_view subject) -> std::optional<std::string> {
    if (!limits.any()) return std::nullopt;
    return limits_refusal(limits, subject, most_field, workload.field_bound(), workload.cost);
  };
  // A schedule of 1.0 then 0.0 is weighed against both groups. One that is never above 0 ends
  // here, before the cut points and the span, which matter only above 0.
  if (!all_hot) {
    if (auto refusal = refused_by(at_zero, "at temperature 0")) return refusal;
    if (!any_hot) return std::nullopt;
  }
  if (auto refusal = refused_by(above_zero, "above temperature 0")) return refusal;
  if (table_entries) {
    const std::int64_t entries = reach::reach(workload).entries;
    // The declared limit is unsigned, so it is lowered to the largest signed value before the
    // cast; otherwise a huge limit would turn negative and refuse everything.
    if (static_cast<std::int64_t>(std::min<std::uint64_t>(*table_entries, kMostValue)) < entries) {
      return past("a sweep's cut points are " + std::to_string(entries) + " entries, and it holds " +
                  std::to_string(*table_entries));
    }
  }
  if (uncertain_span) {
    // The windows of uncertain values widen with the temperature, so the hottest sweep is the one
    // measured. It is above 0 here, as `uncertain_span` needs for its division.
    double hottest = 0.0;
    for (const double t : schedule) hottest = std::max(hottest, t);
    // Qualified because inside the class the plain name means the declared limit, not the
    // function.
    const std::uint64_t span = capacity::uncertain_span(workload, hottest);
    if (*uncertain_span < span) {
      return past("its uncertain fields at temperature " + text::display(hottest) + " span " + std::to_string(span) +
                  ", and it holds a span of " + std::to_string(*uncertain_span));
    }
  }
  return std::nullopt;
}

std::vector<std::string> Capacity::phrases() const {
  std::vector<std::string> out;
  if (cells) out.push_back("at most " + price::group(*cells) + " cells");
  if (couplings) out.push_back("at most " + price::group(*couplings) + " couplings");
  if (at_zero.any()) out.push_back("at temperature 0, " + joined(limit_words(at_zero), ", "));
  // The limits on cut points and on the span apply only above temperature 0, so they join that
  // group's phrase, which appears even when they are its only members.
  std::vector<std::string> hot = limit_words(above_zero);
  if (table_entries) hot.push_back(price::group(*table_entries) + " entries of cut points a sweep");
  if (uncertain_span) {
    hot.push_back("uncertain fields within a span of " + price::group(*uncertain_span) + " at a temperature");
  }
  if (!hot.empty()) out.push_back("above temperature 0, " + joined(hot, ", "));
  if (sweeps) out.push_back("at most " + price::group(*sweeps) + " sweeps a run");
  return out;
}

// Works on raw JSON, so it tolerates other shapes: a value that is no object, a missing key or an
// entry that is not a number counts as not under the floor.
bool under_floor(const json::Json& capacity) {
  if (!capacity.is_object()) return false;
  const auto below = [](const json::Json& object, const char* name, std::uint64_t floor) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number()) return false;
    // The number is compared in the form it is stored in. A negative integer must be compared
    // signed, since read as unsigned it would look huge and pass the floor.
    if (found->is_number_unsigned()) return found->get<std::uint64_t>() < floor;
    if (found->is_number_integer()) return found->get<std::int64_t>() < static_cast<std::int64_t>(floor);
    return found->get<double>() < static_cast<double>(floor);
  };
  if (below(capacity, "cells", kCellsFloor) || below(capacity, "couplings", kCouplingsFloor) ||
      below(capacity, "table_entries", kTableEntriesFloor) || below(capacity, "uncertain_span", kUncertainSpanFloor) ||
      below(capacity, "sweeps", kSweepsFloor)) {
    return true;
  }
  for (const char* side : {"at_zero", "above_zero"}) {
    const auto group = capacity.find(side);
    if (group == capacity.end() || !group->is_object()) continue;
    if (below(*group, "field", kFieldFloor) || below(*group, "field_bound", kFieldBoundFloor) ||
        below(*group, "cost", kCostFloor)) {
      return true;
    }
  }
  return false;
}

// Counts from the lowest to the highest reachable uncertain value, both included, so certain
// values between them count too: from -3 to 4 is 8. The temperature must be above 0.
std::uint64_t uncertain_span(const settle::Workload& workload, double temperature) {
  const double g = 1.0 / temperature;
  const std::int64_t cost = workload.cost;
  const auto ranges = reach::reach(workload).ranges;
  const auto windows = uncertain_windows(cost, temperature);
  std::optional<std::int64_t> first;
  // Searches upwards and stops at the first hit, which is the lowest only if ranges and windows
  // both ascend.
  for (auto range = ranges.begin(); range != ranges.end() && !first; ++range) {
    for (auto window = windows.begin(); window != windows.end() && !first; ++window) {
      // The overlap of range and window; when they do not meet, `lo` is above `hi` and the loop
      // does not run.
      const std::int64_t lo = std::max(range->first, window->first);
      const std::int64_t hi = std::min(range->second, window->second);
      for (std::int64_t v = lo; v <= hi && !first; ++v) {
        if (uncertain(v, cost, g)) first = v;
        // Leaves before the increment, which would overflow when `hi` is the largest 64-bit value.
        if (v == hi) break;
      }
    }
  }
  // No reachable value is uncertain, so the span is 0 and the second search is skipped.
  if (!first) return 0;
  std::optional<std::int64_t> last;
  // The same search from the top down, so the values between the two ends need not be evaluated.
  // It covers the same values and must end at `first` or above, which is why `last` can be
  // dereferenced below.
  for (auto range = ranges.rbegin(); range != ranges.rend() && !last; ++range) {
    for (auto window = windows.rbegin(); window != windows.rend() && !last; ++window) {
      const std::int64_t lo = std::max(range->first, window->first);
      const std::int64_t hi = std::min(range->second, window->second);
      for (std::int64_t v = hi; v >= lo && !last; --v) {
        if (uncertain(v, cost, g)) last = v;
        if (v == lo) break;
      }
    }
  }
  // Subtracted as unsigned, since the distance between two signed values can be more than a signed
  // one holds.
  return static_cast<std::uint64_t>(*last) - static_cast<std::uint64_t>(*first) + 1;
}

}  // namespace kiv_zuverur::zuverur_landscape::capacity
